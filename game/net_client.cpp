/*
 * Runs the multiplayer client: net_client_step opens the socket, receives, and sends whatever
 * net_state calls for. Incoming datagrams pass from net_receive through net_handle_datagram, which
 * checks length by type, to handlers that store values and move the handshake forward from
 * connecting to racing. Until racing, the message of the current state is resent once a second;
 * while racing, the rider's own frames and gate times go out instead. Messages that must arrive
 * wait in a queue whose head is resent until acknowledged. State is shared through net_client,
 * race_net and net_peers, and net_client_go_offline resets the connection.
 */
#include "game/net_client.h"

#include "engine/game_clock.h"
#include "engine/le32.h"
#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/rand15.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "game/track.h"
#include "sim/sim_world.h"
#include "terrain/track_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

NetClient net_client;
NetPeers net_peers;

// Non-null is what makes net_client_step do anything; a failed resolve or socket and going offline
// set it back to null. Only the pointer is kept, so the string must outlive the connection.
const char* net_connect_address = nullptr;
const char* net_password = nullptr;
// Either test option being non-zero makes net_receive read through receive_delayed instead of
// receive_direct.
double net_fake_lag = 0.0;
int net_fake_loss = 0;

// Resets the options only: an open socket stays open, but net_client_step returns early once the
// address is null. net_client_leave_server is what ends a connection.
void net_client_reset_options()
{
    net_connect_address = nullptr;
    net_password = nullptr;
    net_fake_lag = 0.0;
    net_fake_loss = 0;
}

// handle_track clears the line-up by assigning NetPeers{}, which gives empty places only while
// LINEUP_EMPTY is 0.
static_assert(LINEUP_EMPTY == 0, "a cleared line-up is all empty places");
static_assert(int(NET_NO_SLOT) == int(MAX_RIDERS), "race_net keeps the simulation's \"no slot\"");

namespace {

// The received datagrams the test hook holds back: a ring, so taking the oldest moves
// nothing.
struct FakeLagEntry {
    double time_received;            // game_clock
    uint8_t datagram[NET_DATAGRAM_MAX + 1];
    UdpAddress sender;
    int length;
};
struct FakeLagQueue {
    FakeLagEntry entries[NET_FAKE_LAG_ENTRIES];
    int head;                        // the oldest entry
    int count;
};
FakeLagQueue* fake_lag = nullptr;    // allocated on first use

void free_queue()
{
    ReliableMessage* m = net_client.net_reliable_queue;
    while (m) {
        // The link is read before the free, because the message's memory is gone afterwards.
        ReliableMessage* next = m->next;
        free(m);
        m = next;
    }
    net_client.net_reliable_queue = nullptr;
}

// 1 when the datagram went out; a failure is posted with the socket layer's reason.
int send_bytes(const uint8_t* data, int length)
{
    // A result of 0 or more counts as sent. UDP does not report whether the datagram arrived, so
    // delivery rests on the resends in net_client_step.
    if (udp_send_to(race_net.net_socket, data, length, &net_client.net_server_address) >= 0)
        return 1;
    if (udp_error_text)
        msg_postf("sendto error (%.100s)", udp_error_text);
    return 0;
}

// Type, own slot and session: the first 9 bytes of every message but the connect.
void put_header(uint8_t* m, int type)
{
    m[0] = uint8_t(type);
    le32_store(m + 1, uint32_t(race_net.net_own_slot));
    le32_store(m + 5, net_client.net_session);
}

// A 13-byte message whose third field is value.
int send_short(int type, uint32_t value)
{
    uint8_t m[13];
    put_header(m, type);
    le32_store(m + 9, value);
    return send_bytes(m, sizeof m);
}

void send_connect()
{
    // Bytes 5 to 8, where other messages carry the session, stay zero because the server has not
    // assigned one yet.
    uint8_t m[13] = {};
    m[0] = NET_MSG_CONNECT;
    // Tells the server only whether a password is set; the proof made from it follows in
    // net_send_client_info, once the session is known.
    le32_store(m + 1, net_password ? 1 : 0);
    le32_store(m + 9, 5);
    send_bytes(m, sizeof m);
}

// The message of the current handshake state, resent once a second.
void send_state_message()
{
    NetClient& c = net_client;
    switch (c.net_state) {
    case NET_STATE_CONNECTING:
        send_connect();
        msg_post("Contacting server\n");
        break;
    case NET_STATE_SENDING_INFO:
        net_send_client_info();
        msg_post("Sending client info\n");
        break;
    case NET_STATE_TRACK_ACKED:
        send_short(NET_MSG_TRACK_ACK, uint32_t(c.net_race_id));
        msg_post("Sending track acknowledgment\n");
        break;
    // Names the last rider slot taken, so a resend after a lost datagram repeats the same
    // acknowledgment until a higher slot or our own info arrives.
    case NET_STATE_BIKES_ACKED: {
        uint8_t m[17];
        put_header(m, NET_MSG_BIKE_ACK);
        le32_store(m + 9, uint32_t(c.net_race_id));
        le32_store(m + 13, uint32_t(c.net_rider_info_slot));
        send_bytes(m, sizeof m);
        msg_postf("Sending bike acknowledgment %d\n", c.net_rider_info_slot);
        break;
    }
    case NET_STATE_READY:
        send_short(NET_MSG_READY, uint32_t(c.net_race_id));
        break;
    case NET_STATE_RESTARTING:
        send_short(NET_MSG_RESTART, uint32_t(c.net_race_id));
        msg_post("Sending restart\n");
        break;
    case NET_STATE_DISCONNECTING:
        net_send_disconnect();
        msg_post("Disconnecting\n");
        break;
    // Nothing to resend: net_client_step sends frames and gate times in this state and does not
    // call here.
    case NET_STATE_RACING:
        break;
    }
}

// ---- receiving -------------------------------------------------------------------------------
enum { RECEIVED_NONE = -1, RECEIVED_ERROR = -2 };

// The next datagram straight from the socket: its length, RECEIVED_NONE or RECEIVED_ERROR.
int receive_direct(uint8_t* buffer, UdpAddress* from)
{
    int n = udp_receive_from(race_net.net_socket, buffer, NET_DATAGRAM_MAX, from);
    if (n < 0) {
        // A negative result without an error text means nothing is waiting, which ends the receive
        // loop rather than counting as a failure.
        if (!udp_error_text)
            return RECEIVED_NONE;
        msg_post(udp_error_text);
        return RECEIVED_ERROR;
    }
    // Terminates the text fields that handlers read straight from the datagram. The longest
    // datagram puts the NUL at index NET_DATAGRAM_MAX, hence the extra byte in the caller's
    // buffer.
    buffer[n] = 0;
    return n;
}

// The test hook: everything pending goes into the ring (some dropped), and the oldest
// entry comes out once it has waited net_fake_lag seconds.
int receive_delayed(uint8_t* buffer, UdpAddress* from)
{
    if (!fake_lag) {
        fake_lag = static_cast<FakeLagQueue*>(mem_alloc_or_die(sizeof(FakeLagQueue)));
        fake_lag->head = 0;
        fake_lag->count = 0;
    }
    FakeLagQueue& q = *fake_lag;
    int error = 0;
    // Stops when the ring is full, leaving further datagrams in the socket until an entry is
    // released.
    while (q.count < NET_FAKE_LAG_ENTRIES) {
        // The first free place follows the newest entry and wraps: in a ring of 8 with head 6 and
        // count 3, it is (6 + 3) % 8 = 1.
        FakeLagEntry& e = q.entries[(q.head + q.count) % NET_FAKE_LAG_ENTRIES];
        e.time_received = game_clock;
        int n = udp_receive_from(race_net.net_socket, e.datagram, NET_DATAGRAM_MAX, &e.sender);
        if (n < 0) {
            if (udp_error_text) {
                msg_post(udp_error_text);
                error = 1;
            }
            break;
        }
        e.length = n;
        // A net_fake_loss of 10 drops the datagram when the draw is below 3270. As count is not
        // raised, the next receive overwrites this entry.
        if (rand15_next() < net_fake_loss * 327)
            continue; // lost: the entry is used again
        q.count++;
    }
    if (q.count > 0) {
        FakeLagEntry& e = q.entries[q.head];
        // Testing the head is enough, since entries are in arrival order. With a lag of 0.2, one
        // stamped 10.0 comes out once the clock is past 10.2.
        if (game_clock - e.time_received > net_fake_lag) {
            memcpy(buffer, e.datagram, size_t(e.length));
            buffer[e.length] = 0;
            *from = e.sender;
            int n = e.length;
            q.head = (q.head + 1) % NET_FAKE_LAG_ENTRIES;
            q.count--;
            return n;
        }
    }
    // An error is reported only when no entry was due; a due datagram is returned first, the error
    // having been posted already.
    return error ? RECEIVED_ERROR : RECEIVED_NONE;
}

void refuse(const char* what, long long value)
{
    talc_log_printf("Refused %s %lld from the server\n", what, value);
}

bool tick_ok(uint32_t v, const char* what)
{
    // The comparison is unsigned, so a value that would be negative as an int, such as 0xFFFFFFFF,
    // is refused too. Callers can convert to int after this passes.
    if (v < uint32_t(NET_TICK_LIMIT))
        return true;
    refuse(what, (long long)v);
    return false;
}

// Keeps late datagrams of an earlier race from changing the current one; the race id must lie at
// offset 1, right after the type.
bool for_our_race(const uint8_t* d)
{
    return int(le32_load(d + 1)) == net_client.net_race_id;
}

// A non-zero echo of one of our ticks gives our own ping.
void take_echo(uint32_t echo)
{
    // The slot test also guards the peer_ping index below, as NET_NO_SLOT equals MAX_RIDERS.
    if (echo == 0 || race_net.net_own_slot >= NET_NO_SLOT)
        return;
    if (!tick_ok(echo, "echo tick"))
        return;
    // The ping is in ticks: an echo of 1000 arriving at tick 1012 gives 12.
    net_peers.peer_ping[race_net.net_own_slot] = race.sim_tick - int(echo);
}

void post_race_length()
{
    NetClient& c = net_client;
    if (c.net_race_duration < 1) {
        msg_postf("%d laps", c.net_race_laps);
        return;
    }
    // The duration is in ticks; adding 0.5 before the cast rounds to the nearest minute, so ticks
    // worth 270 seconds give 4.5 + 0.5 = 5.
    int minutes = int(c.net_race_duration * sim_step / 60.0 + 0.5);
    if (c.net_race_laps == 0)
        msg_postf("%d minutes", minutes);
    else
        msg_postf("%d minutes + %d laps", minutes, c.net_race_laps);
}

// Takes a server time already checked by tick_ok. The first one for a race sets the local clock,
// and one that arrives in READY completes the handshake.
void take_server_time(int t)
{
    NetClient& c = net_client;
    if (c.net_server_time == 0)
        race.sim_tick = t; // the race clock joins the server's
    // Datagrams can arrive out of order, so time only moves forward: 500 after 504 changes
    // nothing. net_server_tick restarts from the new time and is advanced by net_client_step
    // between messages.
    if (t > c.net_server_time) {
        c.net_server_time = t;
        c.net_server_tick = t;
    }
    if (c.net_state == NET_STATE_READY) {
        post_race_length();
        c.net_state = NET_STATE_RACING;
    }
}

void handle_accept(const uint8_t* d)
{
    NetClient& c = net_client;
    // A repeated accept is ignored, so the slot and session cannot change later in the connection.
    if (c.net_state != NET_STATE_CONNECTING)
        return;
    uint32_t slot = le32_load(d + 1);
    if (slot >= uint32_t(MAX_RIDERS)) {
        refuse("own slot", slot);
        return;
    }
    // Slot and session are stored before the version check because the disconnect message sent on
    // a mismatch carries both in its header.
    race_net.net_own_slot = int(slot);
    c.net_session = le32_load(d + 5);
    if (le32_load(d + 9) != NET_PROTOCOL_VERSION) {
        msg_post("Server version does not match client version\n");
        c.net_state = NET_STATE_DISCONNECTING;
        return;
    }
    c.net_state = NET_STATE_SENDING_INFO;
    // Zero makes the one-second wait in net_client_step count as over once game_clock has reached
    // 1, so the reply for the new state goes out without waiting for the next resend.
    c.net_handshake_time = 0;
}

void handle_track(const uint8_t* d)
{
    NetClient& c = net_client;
    if (c.net_state != NET_STATE_SENDING_INFO && c.net_state != NET_STATE_RESTARTING)
        return;
    int id = int(le32_load(d + 1));
    // A race id of 0 takes whichever track comes; after a restart the id is already set, so only
    // the track of that race is accepted.
    if (c.net_race_id != 0 && c.net_race_id != id)
        return;
    uint32_t duration = le32_load(d + 5), laps = le32_load(d + 9);
    uint32_t countdown = le32_load(d + 13);
    // All numbers are checked before the first is stored, so a refused message leaves the previous
    // race settings whole.
    if (!tick_ok(duration, "race duration") || !tick_ok(countdown, "start countdown"))
        return;
    if (laps > uint32_t(NET_LAPS_LIMIT)) {
        refuse("lap count", laps);
        return;
    }
    c.net_race_id = id;
    c.net_race_duration = int(duration);
    c.net_race_laps = int(laps);
    c.net_start_countdown = int(countdown);
    memcpy(c.net_track_hash, d + 17, sizeof c.net_track_hash);
    const char* folder = reinterpret_cast<const char*>(d + 37);
    int index = track_list_find(folder);
    if (index < 0) {
        msg_postf("Can't find track '%.150s'\n", folder);
        c.net_state = NET_STATE_DISCONNECTING;
        return;
    }
    // Points at the track list's entry, not into the datagram, whose buffer net_receive reuses for
    // the next one.
    c.net_track_folder = track_folders[index];
    net_peers = NetPeers{}; // every line-up place LINEUP_EMPTY
    // A new race counts ticks afresh; with the old values kept, handle_state would discard its
    // frames as out of date.
    for (int& t : race_net.peer_last_tick)
        t = 0;
    // Zero lets the first server time of this race set race.sim_tick again in take_server_time.
    c.net_server_time = 0;
    race_net.net_start_position = NET_NO_SLOT;
    c.net_rider_info_slot = NET_NO_SLOT;
    c.net_server_tick = 0;
    c.net_gates_sent = 0;
    net_race_history_clear();
    c.net_state = NET_STATE_TRACK_ACKED;
    c.net_handshake_time = 0;
}

// Both states count because rider infos arrive one after another: the first moves the client to
// BIKES_ACKED, where it must still take the rest and its own info.
bool taking_riders()
{
    return net_client.net_state == NET_STATE_TRACK_ACKED
        || net_client.net_state == NET_STATE_BIKES_ACKED;
}

void handle_rider_info(const uint8_t* d)
{
    NetClient& c = net_client;
    if (!taking_riders() || !for_our_race(d))
        return;
    uint32_t slot = le32_load(d + 5);
    if (slot >= uint32_t(MAX_RIDERS)) {
        refuse("rider slot", slot);
        return;
    }
    // Rider infos come in increasing slot order; a lower one is a late repeat.
    if (c.net_rider_info_slot != NET_NO_SLOT && int(slot) <= c.net_rider_info_slot)
        return;
    net_parse_client_info(int(slot), reinterpret_cast<const char*>(d + 9));
    c.net_rider_info_slot = int(slot);
    net_peers.net_line_up[slot] = LINEUP_REMOTE;
    c.net_state = NET_STATE_BIKES_ACKED;
    c.net_handshake_time = 0;
}

// Ends the line-up part of the handshake: stores the start position and own look, resets the race
// and goes to READY, where the first server time starts racing.
void handle_own_info(const uint8_t* d)
{
    NetClient& c = net_client;
    if (!taking_riders() || !for_our_race(d))
        return;
    uint32_t position = le32_load(d + 5);
    // NET_NO_SLOT itself is allowed and means no start position; net_send_state and report_gates
    // then send nothing.
    if (position > uint32_t(NET_NO_SLOT)) {
        refuse("start position", position);
        return;
    }
    race_net.net_start_position = int(position);
    net_peers.net_line_up[race_net.net_own_slot] = LINEUP_HUMAN;
    net_parse_client_info(race_net.net_own_slot, reinterpret_cast<const char*>(d + 9));
    net_race_reset(c.net_race_duration, c.net_race_laps);
    c.net_state = NET_STATE_READY;
    c.net_handshake_time = 0;
    // Runs after READY is set so that a mismatch overrides it. The zeroed handshake time then also
    // gets the disconnect sent promptly.
    if (memcmp(track_hash, c.net_track_hash, sizeof c.net_track_hash) != 0) {
        msg_postf("Client track modified - does not match server's track (%.100s)\n",
                  c.net_track_folder ? c.net_track_folder : "");
        c.net_state = NET_STATE_DISCONNECTING;
    }
}

bool timing_state()
{
    return net_client.net_state == NET_STATE_READY || net_client.net_state == NET_STATE_RACING;
}

void handle_timing(const uint8_t* d)
{
    if (!timing_state() || !for_our_race(d))
        return;
    uint32_t t = le32_load(d + 5);
    if (!tick_ok(t, "server time"))
        return;
    take_echo(le32_load(d + 9));
    take_server_time(int(t));
}

// Applies the frames of the other riders, then the server time. The count comes from the sender,
// so each entry is checked against the datagram's real length before it is read.
void handle_state(const uint8_t* d, int length)
{
    if (!timing_state() || !for_our_race(d))
        return;
    uint32_t t = le32_load(d + 5);
    if (!tick_ok(t, "server time"))
        return;
    uint32_t echo = le32_load(d + 9);
    uint32_t count = le32_load(d + 13);
    const uint8_t* entry = d + NET_STATE_HEADER_BYTES;
    for (uint32_t i = 0; i < count; i++, entry += NET_STATE_ENTRY_BYTES) {
        if (entry + NET_STATE_ENTRY_BYTES > d + length) {
            msg_post("State packet too small");
            break;
        }
        // The low 6 bits are the slot and the rest the ping: 1285 is 20 * 64 + 5, so slot 5 with
        // ping 20.
        uint32_t word = le32_load(entry);
        int slot = int(word & 63);
        uint32_t tick = le32_load(entry + 4);
        // The slot range is tested before the slot indexes anything, and only a tick newer than
        // the last one is used, which drops repeats and late frames.
        if (tick_ok(tick, "rider tick") && slot < MAX_RIDERS && net_race_is_remote_bike(slot)
            && int(tick) > race_net.peer_last_tick[slot]) {
            const uint8_t* frame = entry + 8;
            // Needs the old peer_last_tick, so it must run before the update below: tick 120 after
            // 116 passes a step of 4.
            if (race_net.net_start_position != NET_NO_SLOT)
                net_race_apply_frame(slot, frame, int(tick) - race_net.peer_last_tick[slot]);
            net_peers.peer_ping[slot] = int(word >> 6);
            race_net.peer_last_tick[slot] = int(tick);
            net_race_history_push(slot, int(tick), frame);
        }
        take_echo(echo);
    }
    take_server_time(int(t));
}

void handle_gate_times(const uint8_t* d, int length)
{
    NetClient& c = net_client;
    // The minimum length is looked up by message type alone, so the fields peculiar to this
    // subtype need their own check.
    if (length < NET_GATE_HEADER_BYTES) {
        talc_log_printf("Dropped gate times of %d bytes from the server\n", length);
        return;
    }
    // Type, sequence and subtype take bytes 0 to 5, so the race id is at 6 rather than at 1 as in
    // the unqueued messages.
    if (int(le32_load(d + 6)) != c.net_race_id)
        return;
    uint32_t count = le32_load(d + 10);
    const uint8_t* entry = d + NET_GATE_HEADER_BYTES;
    for (uint32_t i = 0; i < count && entry + NET_GATE_ENTRY_BYTES <= d + length;
         i++, entry += NET_GATE_ENTRY_BYTES) {
        uint32_t slot = le32_load(entry);
        int gate = int(le32_load(entry + 4));
        int tick = int(le32_load(entry + 8));
        // Our own gate times come from the local race, so the server's entry for our slot is
        // skipped. The range test must come first, as the slot is then passed on as an index.
        if (slot >= uint32_t(MAX_RIDERS) || int(slot) == race_net.net_own_slot
            || !net_race_has_bike(int(slot)))
            continue;
        if (gate < 0 || gate >= NET_GATE_INDEX_LIMIT || net_race_timing_gate_count() == 0) {
            refuse("gate index", gate);
            continue;
        }
        net_race_set_gate(int(slot), gate, tick);
    }
    // Once after the whole list, so the order is worked out from all the new times together.
    net_race_update_classification();
}

void handle_reliable(const uint8_t* d, int length)
{
    NetClient& c = net_client;
    uint32_t sequence = le32_load(d + 1);
    // Sent before the sequence check so that a repeat, which can mean our earlier acknowledgment
    // was lost, is answered again.
    send_short(NET_MSG_ACK, sequence);
    if (sequence != c.net_reliable_seq_in)
        return; // a repeat or out of order: acknowledged, not handled
    c.net_reliable_seq_in++;
    const char* text = reinterpret_cast<const char*>(d + NET_RELIABLE_HEADER_IN);
    switch (d[5]) {
    case NET_REL_TEXT:
        msg_post(text);
        break;
    case NET_REL_GATE_TIMES:
        handle_gate_times(d, length);
        break;
    case NET_REL_COMMAND:
        // strcmp relies on the NUL placed after the datagram; the length test, 9 being the letters
        // of the word, also refuses extra bytes behind an embedded NUL.
        if (strcmp(text, "no_arcade") == 0 && length == NET_RELIABLE_HEADER_IN + 9) {
            c.net_no_arcade = 1;
            if (net_race_disable_arcade())
                msg_post("Arcade physics disabled");
        }
        break;
    default:
        break;
    }
}

void handle_ack(const uint8_t* d)
{
    NetClient& c = net_client;
    ReliableMessage* head = c.net_reliable_queue;
    // Only the head is ever sent, so only its sequence can be acknowledged; a repeated
    // acknowledgment of an older message matches nothing and is ignored.
    if (head && le32_load(d + 1) == head->sequence) {
        c.net_reliable_queue = head->next;
        free(head);
    }
}

void report_gates()
{
    NetClient& c = net_client;
    if (race_net.net_own_slot == NET_NO_SLOT || race_net.net_start_position == NET_NO_SLOT)
        return;
    int counter = net_race_gate_counter(race_net.net_own_slot);
    // A negative counter gives nothing to report, and an unchanged one means the latest gate has
    // been queued already.
    if (counter < 0 || counter == c.net_gates_sent)
        return;
    c.net_gates_sent = counter;
    uint8_t payload[12];
    le32_store(payload, uint32_t(c.net_race_id));
    // The counter is one past the latest gate: when it goes from 0 to 1, gate 0 and its tick are
    // sent.
    le32_store(payload + 4, uint32_t(counter - 1));
    le32_store(payload + 8, uint32_t(net_race_gate_tick(race_net.net_own_slot, counter - 1)));
    net_queue_reliable(NET_REL_GATE_TIMES, payload, sizeof payload);
}

} // namespace

// ---- per step ----------------------------------------------------------------------------------
void net_client_step()
{
    NetClient& c = net_client;
    if (!net_connect_address)
        return;
    if (race_net.net_socket < 0) {
        if (!udp_resolve(&c.net_server_address, net_connect_address, NET_DEFAULT_PORT)) {
            msg_post("Can't resolve address\n");
            // Clearing the address stops a failed attempt from being repeated on every step.
            net_connect_address = nullptr;
            return;
        }
        race_net.net_socket = udp_open();
        if (race_net.net_socket < 0) {
            msg_post("Can't create socket\n");
            net_connect_address = nullptr;
            return;
        }
        c.net_state = NET_STATE_CONNECTING;
        c.net_handshake_time = game_clock;
        send_connect();
        msg_post("Contacting server\n");
    }
    // Runs on between server messages; it stays 0 until the first server time, so it does not
    // count before the race clock is known.
    if (c.net_server_tick > 0)
        c.net_server_tick++;
    if (race_net.net_start_position != NET_NO_SLOT && race_net.net_own_slot != NET_NO_SLOT) {
        uint8_t frame[RIDER_FRAME_BYTES];
        if (net_race_pack_frame(race_net.net_own_slot, frame))
            net_race_history_push(race_net.net_own_slot, race.sim_tick, frame);
    }
    net_receive();
    // A disconnect handled in net_receive closes the socket and clears net_client, so nothing may
    // be sent after it.
    if (race_net.net_socket < 0)
        return;
    // One message at a time: the next waits until handle_ack removes this one, which keeps them in
    // order. A new message has resend time 0 and goes out as soon as it is the head, then every
    // half second.
    ReliableMessage* head = c.net_reliable_queue;
    if (head && game_clock > head->resend_time) {
        head->resend_time = game_clock + 0.5;
        send_bytes(head->bytes, head->length);
    }
    if (c.net_state != NET_STATE_RACING) {
        if (game_clock - c.net_handshake_time < 1.0)
            return;
        c.net_handshake_time = game_clock;
        send_state_message();
        return;
    }
    report_gates();
    net_send_state();
    // The flag is cleared only after queueing, so a change made while the menu does not allow
    // sending is kept for a later step.
    if (c.net_info_changed && net_race_menu_allows_info()) {
        char text[NET_RELIABLE_INFO_BUFFER];
        int n = net_format_client_info(text, sizeof text);
        net_queue_reliable(NET_REL_CLIENT_INFO, text, n);
        c.net_info_changed = 0;
    }
}

void net_receive()
{
    uint8_t buffer[NET_DATAGRAM_MAX + 1]; // room for the NUL after the longest datagram
    // A bounded number per step, so a flood cannot stall the game; the rest wait.
    for (int handled = 0; handled < NET_MAX_DATAGRAMS_PER_STEP; handled++) {
        // Checked on every pass because the datagram just handled may have been a disconnect that
        // closed the socket.
        if (race_net.net_socket < 0)
            return;
        UdpAddress from;
        int n = net_fake_lag != 0 || net_fake_loss != 0 ? receive_delayed(buffer, &from)
                                                        : receive_direct(buffer, &from);
        if (n == RECEIVED_NONE)
            return;
        // An error still uses up one of the allowed passes, so a socket that keeps failing cannot
        // hold the loop.
        if (n == RECEIVED_ERROR)
            continue;
        if (!udp_address_equal(&from, &net_client.net_server_address)) {
            if (debug_level)
                talc_log_printf("Ignored a datagram from another sender\n");
            continue;
        }
        net_handle_datagram(buffer, n);
    }
}

// Handlers read their fixed fields without checking the length, relying on the minimum tested
// here; those with lists also take the length. The datagram must be followed by a NUL, as some
// handlers read text from it.
void net_handle_datagram(const uint8_t* d, int length)
{
    NetClient& c = net_client;
    if (length < 1) {
        talc_log_printf("Dropped an empty datagram from the server\n");
        return;
    }
    const int type = d[0];
    const int minimum = net_message_min_length(type);
    if (minimum == 0)
        return; // a type the client does not use
    if (length < minimum) {
        if (type == NET_MSG_STATE)
            msg_post("State packet too small");
        else
            talc_log_printf("Dropped message %d of %d bytes from the server (needs %d)\n", type,
                            length, minimum);
        return;
    }
    switch (type) {
    case NET_MSG_TRACK:
    case NET_MSG_RIDER_INFO:
    case NET_MSG_OWN_INFO:
    case NET_MSG_TIMING:
    case NET_MSG_STATE:
    case NET_MSG_RESTART:
        // Before an accept there is no own slot, and handle_own_info uses it as an array index.
        if (race_net.net_own_slot == NET_NO_SLOT)
            return;
        break;
    default:
        break;
    }
    switch (type) {
    case NET_MSG_SERVER_FULL: msg_post("Server is full\n"); break;
    case NET_MSG_ACCEPT: handle_accept(d); break;
    case NET_MSG_TRACK: handle_track(d); break;
    case NET_MSG_RIDER_INFO: handle_rider_info(d); break;
    case NET_MSG_OWN_INFO: handle_own_info(d); break;
    case NET_MSG_TIMING: handle_timing(d); break;
    case NET_MSG_STATE: handle_state(d, length); break;
    case NET_MSG_RESTART:
        // Only a higher race id starts a restart, so repeats and late copies are ignored. Storing
        // the id here makes handle_track wait for that race's track.
        if (timing_state() && int(le32_load(d + 1)) > c.net_race_id) {
            c.net_race_id = int(le32_load(d + 1));
            c.net_state = NET_STATE_RESTARTING;
        }
        break;
    case NET_MSG_DISCONNECT:
        msg_post("Disconnected\n");
        net_client_go_offline();
        break;
    case NET_MSG_ERROR:
        msg_post(reinterpret_cast<const char*>(d + 1));
        c.net_state = NET_STATE_DISCONNECTING;
        c.net_handshake_time = 0;
        break;
    case NET_MSG_RELIABLE: handle_reliable(d, length); break;
    case NET_MSG_ACK: handle_ack(d); break;
    default: break;
    }
}

// ---- sending ----------------------------------------------------------------------------------
void net_send_client_info()
{
    // The header takes 9 bytes and the proof 4; bytes 13 to 40 stay zero and the text starts at
    // 41.
    uint8_t m[41 + NET_CLIENT_INFO_BUFFER] = {};
    put_header(m, NET_MSG_CLIENT_INFO);
    uint8_t proof[4];
    // Built from the password and the session, so it can be made only after handle_accept has
    // stored the session.
    net_password_proof(net_password, net_client.net_session, proof);
    memcpy(m + 9, proof, 4);
    int n = net_format_client_info(reinterpret_cast<char*>(m + 41), NET_CLIENT_INFO_BUFFER);
    send_bytes(m, 41 + n);
}

void net_send_state()
{
    NetClient& c = net_client;
    if (race_net.net_start_position == NET_NO_SLOT || race_net.net_own_slot == NET_NO_SLOT
        || race.sim_tick % 4 != 0)
        return;
    uint8_t m[NET_STATE_OUT_BYTES];
    // The frame goes in first, behind 9 header bytes and three 4-byte fields, so nothing else is
    // filled in when there is no frame to send.
    if (!net_race_pack_frame(race_net.net_own_slot, m + 21))
        return;
    put_header(m, NET_MSG_STATE);
    le32_store(m + 9, uint32_t(c.net_race_id));
    le32_store(m + 13, uint32_t(c.net_server_time));
    // Our own tick; when the server echoes it, take_echo turns it into our ping.
    le32_store(m + 17, uint32_t(race.sim_tick));
    send_bytes(m, sizeof m);
}

int net_send_restart_request()
{
    return send_short(NET_MSG_RESTART_REQUEST, 1);
}

int net_send_disconnect()
{
    uint8_t m[9];
    put_header(m, NET_MSG_DISCONNECT);
    return send_bytes(m, sizeof m);
}

// Copies the payload into a new message at the end of the queue, which owns it until handle_ack or
// free_queue frees it. Nothing is sent here; net_client_step does that.
void net_queue_reliable(int subtype, const void* payload, int length)
{
    NetClient& c = net_client;
    // Refused before a sequence number is taken, so the numbering has no gap for the receiver to
    // wait on.
    if (length < 0 || length > NET_RELIABLE_MAX - NET_RELIABLE_HEADER_OUT) {
        talc_log_printf("Reliable message of %d bytes not queued\n", length);
        return;
    }
    ReliableMessage* m = static_cast<ReliableMessage*>(mem_alloc_or_die(sizeof(ReliableMessage)));
    m->resend_time = 0;
    m->next = nullptr;
    m->sequence = c.net_reliable_seq_out++;
    m->length = NET_RELIABLE_HEADER_OUT + length;
    // Slot and session are written now, so each resend is byte for byte the same.
    put_header(m->bytes, NET_MSG_RELIABLE);
    le32_store(m->bytes + 9, m->sequence);
    m->bytes[13] = uint8_t(subtype);
    memcpy(m->bytes + NET_RELIABLE_HEADER_OUT, payload, size_t(length));
    // Walks the links rather than the messages, so an empty queue needs no special case: tail then
    // still points at the queue head.
    ReliableMessage** tail = &c.net_reliable_queue;
    while (*tail)
        tail = &(*tail)->next;
    *tail = m;
}

void net_queue_text(const char* line)
{
    int n = int(strlen(line));
    const int room = NET_RELIABLE_MAX - NET_RELIABLE_HEADER_OUT;
    // A line that is too long is cut to fit rather than refused by net_queue_reliable; the NUL is
    // not sent.
    net_queue_reliable(NET_REL_TEXT, line, n < room ? n : room);
}

int net_format_client_info(char* buffer, int size)
{
    const NetLocalRider r = net_race_local_rider();
    return net_format_client_info_text(buffer, size, r.bike, r.rider_body, r.bike_graphics,
                                       r.wheel_graphics, r.helmet, r.number, r.name);
}

void net_parse_client_info(int slot, const char* text)
{
    // Also stops NET_NO_SLOT, which equals MAX_RIDERS and would index one past the arrays.
    if (slot < 0 || slot >= MAX_RIDERS)
        return;
    NetClientInfo info;
    net_split_client_info(text, &info);
    net_peers.peer_bike[slot] = info.bike;
    net_peers.peer_rider_body[slot] = info.rider_body;
    net_peers.peer_bike_graphics[slot] = info.bike_graphics;
    net_peers.peer_wheel_graphics[slot] = info.wheel_graphics;
    net_peers.peer_helmet[slot] = info.helmet;
    memcpy(net_peers.peer_number[slot], info.number, sizeof info.number);
    net_peers.peer_name[slot] = info.name;
}

// Sends a single disconnect and does not wait for an answer, unlike NET_STATE_DISCONNECTING, which
// repeats it each second. It must go first, as going offline clears the slot, session and address
// it needs.
void net_client_leave_server()
{
    if (race_net.net_socket >= 0) {
        if (net_send_disconnect())
            msg_post("Disconnecting\n");
    }
    net_client_go_offline();
}

void net_client_go_offline()
{
    if (race_net.net_socket >= 0)
        udp_close(race_net.net_socket);
    // Must come before net_client is reset, which would lose the only pointer to the queued
    // messages.
    free_queue();
    net_client = NetClient{};
    race_net.net_socket = -1;
    race_net.net_own_slot = NET_NO_SLOT;
    race_net.net_start_position = NET_NO_SLOT;
    net_connect_address = nullptr;
    // Drops datagrams held from the old connection; the ring itself stays allocated for the next
    // use.
    if (fake_lag)
        fake_lag->count = 0;
}

const char* net_state_name(int state)
{
    switch (state) {
    case NET_STATE_CONNECTING: return "CONNECTING";
    case NET_STATE_SENDING_INFO: return "SENDING_INFO";
    case NET_STATE_TRACK_ACKED: return "TRACK_ACKED";
    case NET_STATE_BIKES_ACKED: return "BIKES_ACKED";
    case NET_STATE_READY: return "READY";
    case NET_STATE_RACING: return "RACING";
    case NET_STATE_RESTARTING: return "RESTARTING";
    case NET_STATE_DISCONNECTING: return "DISCONNECTING";
    default: return "UNKNOWN";
    }
}
