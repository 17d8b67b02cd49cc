/*
 * Plays the server's side of the race protocol over loopback UDP, following a script that the test
 * can change. Each step empties the socket through handle, which records a datagram before
 * answering it, then advances server_time and relays rider states when they are due. A client
 * normally moves from CONNECT through CLIENT_INFO and the acknowledgements to READY, and only then
 * receives states. Clients are addressed by their index in the list, and these indices shift when
 * one disconnects.
 */
#include "support/race_server.h"

#include "platform/host/host_clock.h"
#include "platform/host/host_udp.h"

#include <cstring>

namespace {

// Message types as the protocol numbers them.
enum {
    // The type is the first byte of a message in both directions.
    CONNECT = 0, SERVER_FULL = 1, ACCEPT = 2, CLIENT_INFO = 3, TRACK = 4, TRACK_ACK = 5,
    RIDER_INFO = 6, BIKE_ACK = 7, OWN_INFO = 8, READY = 9, TIMING = 10, STATE = 11,
    RESTART_REQUEST = 13, RESTART = 14, DISCONNECT = 15, RELIABLE = 17, ACK = 18,
};

std::vector<uint8_t> message(int type)
{
    return std::vector<uint8_t>(1, uint8_t(type));
}

void append_text(std::vector<uint8_t>* m, const std::string& text)
{
    m->insert(m->end(), text.begin(), text.end());
}

// A client is known by its address alone; -1 means that the sender has not been accepted.
int find_client(const RaceServer* s, const UdpAddress& from)
{
    for (size_t i = 0; i < s->clients.size(); i++)
        if (udp_address_equal(&s->clients[i].address, &from))
            return int(i);
    return -1;
}

void send_own_info(RaceServer* s, int i)
{
    const RaceServerClient& c = s->clients[size_t(i)];
    // The other riders first, in increasing slot order, then our own start position.
    std::vector<int> order;
    for (size_t k = 0; k < s->clients.size(); k++)
        if (int(k) != i)
            order.push_back(int(k));
    // Sorts indices by slot. With slots 3, 7 and 5 connected, the client in slot 7 is told of 3,
    // then 5.
    for (size_t a = 0; a < order.size(); a++)
        for (size_t b = a + 1; b < order.size(); b++)
            if (s->clients[size_t(order[b])].slot < s->clients[size_t(order[a])].slot)
                std::swap(order[a], order[b]);
    for (int k : order) {
        std::vector<uint8_t> m = message(RIDER_INFO);
        race_server_put_u32(&m, s->script.race_id);
        race_server_put_u32(&m, uint32_t(s->clients[size_t(k)].slot));
        append_text(&m, s->clients[size_t(k)].info);
        race_server_send(s, i, m);
    }
    std::vector<uint8_t> m = message(OWN_INFO);
    race_server_put_u32(&m, s->script.race_id);
    int position = s->script.warm_up ? 40 : c.slot + s->script.start_position_of_slot_plus;
    race_server_put_u32(&m, uint32_t(position));
    append_text(&m, c.info);
    race_server_send(s, i, m);
}

// Enough riders have sent their client info for the race to be set up.
bool gathered(const RaceServer* s)
{
    int n = 0;
    for (const RaceServerClient& c : s->clients)
        n += !c.info.empty();
    return n >= s->script.gather;
}

void handle(RaceServer* s, const uint8_t* d, int n, const UdpAddress& from)
{
    int i = find_client(s, from);
    // Recorded before any check, so a test also sees datagrams that are empty, from strangers or
    // left unanswered.
    s->received.push_back({ i, std::vector<uint8_t>(d, d + n), s->server_time });
    if (!s->script.answer || n < 1)
        return;
    std::vector<uint8_t> bytes(d, d + n);
    switch (d[0]) {
    case CONNECT: {
        // A repeated CONNECT from a known address skips this block and gets the same slot and
        // session again, so a lost ACCEPT does no harm.
        if (i < 0) {
            if (s->clients.size() >= s->script.slots.size()) {
                std::vector<uint8_t> full = message(SERVER_FULL);
                int error = 0;
                // The refused sender has no index in clients, so race_server_send cannot reach it.
                host_udp_send_to(s->socket, full.data(), int(full.size()), &from.address,
                                 &error);
                return;
            }
            RaceServerClient c;
            c.address = from;
            c.slot = s->script.slots[s->clients.size()];
            c.session = s->script.session + uint32_t(s->clients.size());
            s->clients.push_back(c);
            i = int(s->clients.size()) - 1;
            // The datagram was recorded with -1 before its sender was accepted; this gives it the
            // new index.
            s->received.back().client = i;
        }
        std::vector<uint8_t> m = message(ACCEPT);
        race_server_put_u32(&m, uint32_t(s->clients[size_t(i)].slot));
        race_server_put_u32(&m, s->clients[size_t(i)].session);
        race_server_put_u32(&m, uint32_t(s->script.version));
        race_server_send(s, i, m);
        break;
    }
    case CLIENT_INFO:
        // The text starts at byte 41, so a shorter message would make the length n - 41 negative.
        if (i < 0 || n < 41)
            return;
        memcpy(s->clients[size_t(i)].proof, d + 9, 4);
        s->clients[size_t(i)].info.assign(reinterpret_cast<const char*>(d + 41), size_t(n - 41));
        race_server_send_track(s, i);
        break;
    case TRACK_ACK:
    case BIKE_ACK:
        // Only the acknowledging client is answered. With gather at 2, one that acknowledges while
        // alone hears nothing and must acknowledge again once the second rider's info is in.
        if (i >= 0 && !s->script.hold_own_info && gathered(s))
            send_own_info(s, i);
        break;
    case READY:
        if (i >= 0 && s->script.answer_ready) {
            // From here on send_states includes this client.
            s->clients[size_t(i)].racing = 1;
            std::vector<uint8_t> m = message(TIMING);
            race_server_put_u32(&m, s->script.race_id);
            race_server_put_u32(&m, s->server_time);
            race_server_put_u32(&m, 0);
            race_server_send(s, i, m);
        }
        break;
    case STATE:
        // The tick takes bytes 17 to 20 and the frame bytes 21 to 59, hence 60.
        if (i >= 0 && n >= 60) {
            RaceServerClient& c = s->clients[size_t(i)];
            c.states++;
            uint32_t tick = race_server_get_u32(bytes, 17);
            // A late or repeated state is counted but does not overwrite the newer frame.
            if (tick > c.last_tick) {
                c.last_tick = tick;
                memcpy(c.frame, d + 21, 39);
            }
        }
        break;
    case RESTART:
        if (i >= 0)
            race_server_send_track(s, i);
        break;
    case DISCONNECT:
        if (i >= 0) {
            // The farewell is sent before the erase, while index i still names this client; those
            // behind it then move down by one.
            race_server_send(s, i, message(DISCONNECT));
            s->clients.erase(s->clients.begin() + i);
        }
        break;
    case RELIABLE:
        if (i >= 0 && n >= 14 && s->script.acknowledge) {
            std::vector<uint8_t> ack = message(ACK);
            // Every sequence number is acknowledged, but only the expected one moves reliable_in
            // on. While 4 is expected, 6 gets its ACK and 4 is still expected.
            race_server_put_u32(&ack, race_server_get_u32(bytes, 9));
            race_server_send(s, i, ack);
            if (race_server_get_u32(bytes, 9) == s->clients[size_t(i)].reliable_in)
                s->clients[size_t(i)].reliable_in++;
        }
        break;
    default:
        break;
    }
}

// Each racing client gets the newest frame of every other racing rider that has sent a state. With
// no such rider the message still goes out with a count of 0, carrying the time and the client's
// own last tick.
void send_states(RaceServer* s)
{
    for (size_t i = 0; i < s->clients.size(); i++) {
        if (!s->clients[i].racing)
            continue;
        std::vector<uint8_t> m = message(STATE);
        race_server_put_u32(&m, s->script.race_id);
        race_server_put_u32(&m, s->server_time);
        race_server_put_u32(&m, s->clients[i].last_tick);
        // Collected apart because the count comes before the entries in the message.
        std::vector<uint8_t> entries;
        uint32_t count = 0;
        for (size_t k = 0; k < s->clients.size(); k++) {
            const RaceServerClient& o = s->clients[k];
            if (k == i || !o.racing || o.states == 0)
                continue;
            // The shift binds tighter than the or, so slot 5 gives 5 + 192 = 197.
            race_server_put_u32(&entries, uint32_t(o.slot) | 3u << 6);
            race_server_put_u32(&entries, o.last_tick);
            entries.insert(entries.end(), o.frame, o.frame + 39);
            count++;
        }
        race_server_put_u32(&m, count);
        m.insert(m.end(), entries.begin(), entries.end());
        race_server_send(s, int(i), m);
    }
}

} // namespace

// Lowest byte first: 0x01020304 is appended as 04 03 02 01.
void race_server_put_u32(std::vector<uint8_t>* bytes, uint32_t v)
{
    for (int k = 0; k < 4; k++)
        bytes->push_back(uint8_t(v >> (8 * k)));
}

uint32_t race_server_get_u32(const std::vector<uint8_t>& b, size_t o)
{
    // A read past the end gives 0, which the caller cannot tell from a stored 0.
    if (o + 4 > b.size())
        return 0;
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16
         | uint32_t(b[o + 3]) << 24;
}

int race_server_open(RaceServer* s)
{
    int error = 0;
    s->socket = host_udp_open(&error);
    // Port 0 lets the system choose a free port, which is read back below.
    if (s->socket < 0 || !host_udp_bind_loopback(s->socket, 0, &error))
        return 0;
    s->port = host_udp_local_port(s->socket);
    return 1;
}

void race_server_close(RaceServer* s)
{
    if (s->thread.joinable()) {
        // The thread uses the socket, so it must have ended before the socket is closed.
        s->stop = 1;
        s->thread.join();
    }
    host_udp_close(s->socket);
    s->socket = -1;
}

std::string race_server_address(const RaceServer* s)
{
    return "127.0.0.1:" + std::to_string(s->port);
}

void race_server_step(RaceServer* s)
{
    uint8_t buffer[2048];
    for (;;) {
        HostInet4Address from;
        int error = 0;
        int n = host_udp_receive_from(s->socket, buffer, sizeof buffer, &from, &error);
        // A negative result ends the loop; an empty datagram gives 0 and is still handled.
        if (n < 0)
            break;
        UdpAddress a;
        a.length = HOST_INET4_ADDRESS_BYTES;
        a.address = from;
        handle(s, buffer, n, a);
    }
    // Advanced after the socket is drained, so arrivals carry the time before this tick. From 1,
    // with states_every at 4, the third step is the first to send states.
    s->server_time++;
    if (s->script.answer && s->script.states_every > 0
        && s->server_time % uint32_t(s->script.states_every) == 0)
        send_states(s);
}

void race_server_start_thread(RaceServer* s)
{
    s->thread = std::thread([s] {
        uint64_t start = host_time_ms();
        uint64_t steps = 0;
        while (!s->stop) {
            // Worked out from the total time elapsed, so rounding does not add up. After 500 ms 64
            // steps are due, and a late wake-up runs the missed ones in a row.
            uint64_t due = (host_time_ms() - start) * 128 / 1000;
            while (steps < due) {
                race_server_step(s);
                steps++;
            }
            host_sleep_ms(1);
        }
    });
}

void race_server_send(RaceServer* s, int i, const std::vector<uint8_t>& bytes)
{
    // An index that names no client is ignored, and so are send errors below.
    if (i < 0 || size_t(i) >= s->clients.size())
        return;
    int error = 0;
    host_udp_send_to(s->socket, bytes.data(), int(bytes.size()), &s->clients[size_t(i)].address.address,
                     &error);
}

void race_server_send_reliable(RaceServer* s, int i, int subtype,
                               const std::vector<uint8_t>& payload, long long sequence)
{
    if (i < 0 || size_t(i) >= s->clients.size())
        return;
    RaceServerClient& c = s->clients[size_t(i)];
    // An explicit number leaves reliable_out alone, so a test can repeat or skip numbers without
    // disturbing the normal sequence.
    uint32_t seq = sequence < 0 ? c.reliable_out++ : uint32_t(sequence);
    std::vector<uint8_t> m = message(RELIABLE);
    race_server_put_u32(&m, seq);
    m.push_back(uint8_t(subtype));
    m.insert(m.end(), payload.begin(), payload.end());
    race_server_send(s, i, m);
}

void race_server_send_track(RaceServer* s, int i)
{
    std::vector<uint8_t> m = message(TRACK);
    race_server_put_u32(&m, s->script.race_id);
    race_server_put_u32(&m, s->script.duration_ticks);
    race_server_put_u32(&m, s->script.laps);
    race_server_put_u32(&m, s->script.countdown_ticks);
    // The hash starts at byte 17 and the track name at 37, running unterminated to the end of the
    // message.
    m.insert(m.end(), s->script.track_hash, s->script.track_hash + 20);
    append_text(&m, s->script.track);
    race_server_send(s, i, m);
}

std::vector<RaceServerReceived> race_server_received(const RaceServer* s, int type)
{
    std::vector<RaceServerReceived> out;
    for (const RaceServerReceived& r : s->received)
        if (!r.bytes.empty() && r.bytes[0] == type)
            out.push_back(r);
    return out;
}
