// The multiplayer client against the loopback race server of tests/support: the handshake
// to racing, reliability, the test hook and hostile datagrams, with real bikes of the
// sample data set in the slots. The client and the server run in this thread, one step
// each per simulation step, so every run is the same.
#include "game/net_client.h"

#include "engine/game_clock.h"
#include "engine/msg.h"
#include "engine/ripemd160.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/net_session.h"
#include "support/race_server.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for tests that run the real client against a scripted server in one thread. The track
// and the simulation world live for the whole suite, while SetUp puts the client's globals back to
// a known state before each test. A test calls connect(), advances both ends with step(), steps()
// or run_until(), and then checks the client's globals, the datagrams the server recorded, or the
// messages posted since the test began.
class NetClientTest : public GlTest {
protected:
    RaceServer server;
    std::string address;
    // Where the message ring stood at the end of SetUp. The ring is not cleared between tests, so
    // messages() starts here to leave out what earlier tests and SetUp itself posted.
    int first_message = 0;

    // Copied from the loaded track once for the suite. SetUp gives each server its own copy, so a
    // test may alter the announced hash without touching this one.
    static uint8_t millbrook_hash[TRACK_HASH_BYTES];

    static void SetUpTestSuite()
    {
        // The sample data set; millbrook is loaded once for its hash, which the server
        // announces, and race set-up keeps it loaded from race to race.
        const TestDataFolders f = test_data_folders_fresh();
        const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
        ASSERT_EQ(made.code, 0) << made.err;
        ASSERT_TRUE(gl_context_open()) << gl_context_error();
        sim_world_open();
        ASSERT_GE(track_list_discover(), 1);
        current_track = track_folders[track_list_find("millbrook")];
        ASSERT_EQ(track_load(), 1);
        memcpy(millbrook_hash, track_hash, TRACK_HASH_BYTES);
    }
    // Bikes go first, then the track, then the simulation world they were built in.
    static void TearDownTestSuite()
    {
        race_free_bikes();
        if (current_track_name)
            track_free();
        sim_world_close();
    }
    // The order matters: the client goes offline before race_net is overwritten, and the bikes are
    // freed before race is, because the assignments would otherwise drop the socket and the rider
    // pointers while still in use.
    void SetUp() override
    {
        GlTest::SetUp();
        settings_reset();
        net_client_go_offline();
        net_peers = NetPeers{};
        race_net = RaceNet{};
        race_free_bikes();
        race = RaceState{};
        // A fixed start time gives the client's timers the same values in every test, whatever an
        // earlier test did to the clock.
        game_clock = 10.0;
        net_password = nullptr;
        net_fake_lag = 0;
        net_fake_loss = 0;
        ASSERT_EQ(race_server_open(&server), 1);
        memcpy(server.script.track_hash, millbrook_hash, TRACK_HASH_BYTES);
        address = race_server_address(&server);
        // Taken last, so anything posted while resetting the client is not counted as the test's
        // own.
        first_message = message_ring.message_next;
    }
    // The client goes offline while the server is still open. Lag and loss are globals, so they
    // are cleared here as well, to keep them from reaching tests outside this fixture.
    void TearDown() override
    {
        race_free_bikes();
        net_client_go_offline();
        race_server_close(&server);
        net_fake_lag = 0;
        net_fake_loss = 0;
        GlTest::TearDown();
    }

    // Stores only a pointer into address; the connection itself begins in a later client step.
    // Assigning to address can leave that pointer stale, so a test that reopens the server must go
    // offline first and call connect() again afterwards.
    void connect() { net_connect_address = address.c_str(); }

    void step() { net_session_step(&server); }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            step();
    }
    // Steps until the client's state is s (at most 10 s of game time).
    bool run_until(int s)
    {
        // 1280 steps at 128 a second make the 10 s.
        for (int i = 0; i < 1280; i++) {
            // Tested before stepping, so a state that is already reached costs no step.
            if (net_client.net_state == s)
                return true;
            step();
        }
        // The last step of the loop may be the one that reaches s.
        return net_client.net_state == s;
    }
    // Messages posted since the test began.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        // Walks the ring from the mark to the next free line, wrapping at MESSAGE_LINES. A test
        // must post fewer than MESSAGE_LINES lines, since a full turn brings both indices together
        // and the walk would find nothing.
        for (int i = first_message; i != message_ring.message_next; i = (i + 1) % MESSAGE_LINES)
        {
            std::string line = message_ring.message_lines[i];
            // One trailing newline is cut, so tests can name the bare text.
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    // Counts whole lines equal to text, over the entire test so far. Expected counts therefore add
    // up: a message seen once early on and once again later is expected as 2.
    int count_messages(const std::string& text) const
    {
        int n = 0;
        for (const std::string& m : messages())
            n += m == text;
        return n;
    }
    // Sends raw bytes to the client from the server's socket.
    void send(const std::vector<uint8_t>& bytes) { race_server_send(&server, 0, bytes); }
};

// A static array member that is not inline needs this one definition outside the class.
uint8_t NetClientTest::millbrook_hash[TRACK_HASH_BYTES];

// Builds a datagram: the type byte, each field as four bytes, then the text without a terminating
// zero. One field and no text give 5 bytes, so an acknowledgment of sequence 0 is msg(NET_MSG_ACK,
// { 0 }).
std::vector<uint8_t> msg(int type, std::initializer_list<uint32_t> fields, const std::string& text = "")
{
    std::vector<uint8_t> m(1, uint8_t(type));
    for (uint32_t f : fields)
        race_server_put_u32(&m, f);
    m.insert(m.end(), text.begin(), text.end());
    return m;
}

// Works out the password proof separately from net_password_proof, so the two can be compared. It
// hashes the password without its terminating zero, then the session number. An empty password
// leaves just the four session bytes to hash; a null one is not allowed here because of strlen.
void expected_proof(const char* password, uint32_t session, uint8_t out[4])
{
    Ripemd160State st;
    ripemd160_init(&st);
    ripemd160_update(&st, password, strlen(password));
    // Low byte first, whatever the machine's byte order: session 0xA1B2C3D4 is hashed as D4 C3 B2
    // A1.
    const uint8_t s[4] = { uint8_t(session), uint8_t(session >> 8), uint8_t(session >> 16),
                           uint8_t(session >> 24) };
    ripemd160_update(&st, s, 4);
    ripemd160_final(&st);
    // The proof is the first four digest entries in reverse order.
    out[0] = st.digest[3];
    out[1] = st.digest[2];
    out[2] = st.digest[1];
    out[3] = st.digest[0];
}

// Walks the handshake in stages. Holding back our own info keeps the client from setting up the
// race, which leaves time to send rider infos and look at the line-up; releasing it lets the
// client go on to racing.
TEST_F(NetClientTest, HandshakeReachesRacingWithTheServersRiders)
{
    net_password = "";
    server.script.hold_own_info = 1;
    server.script.slots = { 1 };
    connect();
    step();
    // A password "" counts as set.
    std::vector<RaceServerReceived> connects = race_server_received(&server, NET_MSG_CONNECT);
    ASSERT_FALSE(connects.empty());
    // The type byte and three four-byte fields, at offsets 1, 5 and 9.
    EXPECT_EQ(connects[0].bytes.size(), 13u);
    EXPECT_EQ(race_server_get_u32(connects[0].bytes, 1), 1u);
    EXPECT_EQ(race_server_get_u32(connects[0].bytes, 9), 5u);

    ASSERT_TRUE(run_until(NET_STATE_TRACK_ACKED));
    EXPECT_EQ(race_net.net_own_slot, 1);
    EXPECT_EQ(net_client.net_session, server.script.session);
    uint8_t proof[4];
    expected_proof("", server.script.session, proof);
    EXPECT_EQ(memcmp(server.clients[0].proof, proof, 4), 0);
    // Three lines: the bike with its four graphics names separated by bars, the number, and the
    // rider's name. These are the values settings_reset leaves, so the graphics are empty.
    EXPECT_EQ(server.clients[0].info, std::string(settings_bike_names[0]) + "||||\n999\nJoe Motocross");
    EXPECT_STREQ(net_client.net_track_folder, "millbrook");

    // Rider infos for slots 3, 7, 5: 3 and 7 are taken, 5 is dropped.
    for (int slot : { 3, 7, 5 })
        send(msg(NET_MSG_RIDER_INFO, { 1, uint32_t(slot) },
                 "rb125|@rider_body-alt1.png|||\n" + std::to_string(slot * 11) + "\nRider"));
    steps(1);
    EXPECT_EQ(net_client.net_state, NET_STATE_BIKES_ACKED);
    // Stays at 7 after the info for slot 5 has come in. This is also the slot the acknowledgment
    // below must name.
    EXPECT_EQ(net_client.net_rider_info_slot, 7);
    EXPECT_EQ(net_peers.net_line_up[3], LINEUP_REMOTE);
    EXPECT_EQ(net_peers.net_line_up[7], LINEUP_REMOTE);
    EXPECT_EQ(net_peers.net_line_up[5], LINEUP_EMPTY);
    EXPECT_STREQ(net_peers.peer_number[7], "77");
    EXPECT_STREQ(net_peers.peer_rider_body[3], "@rider_body-alt1.png");
    steps(2);
    std::vector<RaceServerReceived> acks = race_server_received(&server, NET_MSG_BIKE_ACK);
    ASSERT_FALSE(acks.empty());
    // The type byte and four fields; the last, at offset 13, is the highest rider slot taken.
    EXPECT_EQ(acks.back().bytes.size(), 17u);
    EXPECT_EQ(race_server_get_u32(acks.back().bytes, 13), 7u);
    EXPECT_EQ(count_messages("Sending bike acknowledgment 7"), 1);

    // Our own info sets up the race with the line-up: us in slot 1, the peers in 3 and 7,
    // the server's length and countdown, on the track already loaded.
    server.script.hold_own_info = 0;
    // Kept to compare after race set-up: an unchanged number shows that the textures of the loaded
    // track were not loaded anew.
    const int generation = texture_generation;
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    // Every slot is checked, so a bike built for the dropped slot 5 would be noticed too.
    for (int m = 0; m < MAX_RIDERS; m++) {
        const bool filled = m == 1 || m == 3 || m == 7;
        EXPECT_EQ(race.riders[m] != nullptr, filled) << m;
        if (filled) {
            EXPECT_EQ(race.rider_kind[m], m == 1 ? RIDER_KIND_LOCAL : RIDER_KIND_REMOTE) << m;
        }
    }
    // Ten minutes at 128 ticks a second, 76,800 ticks.
    EXPECT_EQ(race.race_duration_ticks, 10 * 60 * 128);
    EXPECT_EQ(race.race_laps, 2);
    // 13 seconds at 128 ticks a second.
    EXPECT_EQ(race.gate_drop_tick, 1664);
    EXPECT_EQ(race.time_trial, 0);
    EXPECT_EQ(viewed_rider, 1);
    EXPECT_EQ(texture_generation, generation);
    EXPECT_EQ(terrain->locked, 1);
    EXPECT_EQ(race_net.net_start_position, 1);
    EXPECT_EQ(count_messages("10 minutes + 2 laps"), 1);
    EXPECT_EQ(count_messages("Client track modified - does not match server's track (millbrook)"), 0);

    // Racing: a 60-byte state on every 4th tick, and the gate reports.
    EXPECT_STREQ(bike_get_number(race.riders[7]), "77");
    EXPECT_STREQ(bike_get_model_name(race.riders[3]), "rb125");
    // Makes it look as if our bike had passed its first gate at tick 2000. The counter is the
    // number of gates passed, so the report must name index 0.
    bike_set_gate_counter(race.riders[1], 1);
    bike_set_gate_tick(race.riders[1], 0, 2000);
    steps(64);
    std::vector<RaceServerReceived> states = race_server_received(&server, NET_MSG_STATE);
    // 64 steps hold 16 ticks divisible by four; 15 leaves room for one state that falls outside
    // the window or has not arrived.
    ASSERT_GE(states.size(), 15u);
    for (const RaceServerReceived& r : states) {
        EXPECT_EQ(r.bytes.size(), 60u);
        EXPECT_EQ(race_server_get_u32(r.bytes, 17) % 4, 0u);
        EXPECT_EQ(race_server_get_u32(r.bytes, 1), 1u);
    }
    std::vector<RaceServerReceived> gates = race_server_received(&server, NET_MSG_RELIABLE);
    // Exactly one: the server acknowledges the report, so it is not sent again.
    ASSERT_EQ(gates.size(), 1u);
    // A 13-byte header, the kind at offset 13, and three four-byte fields at 14, 18 and 22.
    ASSERT_EQ(gates[0].bytes.size(), 26u);
    EXPECT_EQ(gates[0].bytes[13], NET_REL_GATE_TIMES);
    EXPECT_EQ(race_server_get_u32(gates[0].bytes, 18), 0u);    // gate index counter - 1
    EXPECT_EQ(race_server_get_u32(gates[0].bytes, 22), 2000u); // its tick
}

// Checks the proof against the separate calculation, then connects once per case to see how the
// race length is worded.
TEST_F(NetClientTest, PasswordProofAndRaceLengths)
{
    uint8_t got[4], want[4];
    net_password_proof("pw", 0xA1B2C3D4u, got);
    expected_proof("pw", 0xA1B2C3D4u, want);
    EXPECT_EQ(memcmp(got, want, 4), 0);
    // No password gives four zero bytes, unlike an empty password, which is hashed with the
    // session.
    net_password_proof(nullptr, 7, got);
    EXPECT_EQ(got[0] | got[1] | got[2] | got[3], 0);

    // A part that is zero is left out of the text. The second case is 90 seconds, 1.5 minutes, and
    // is worded as 2 minutes.
    struct Case { uint32_t duration, laps; const char* text; } cases[] = {
        { 10 * 60 * 128, 2, "10 minutes + 2 laps" },
        { 90 * 128, 0, "2 minutes" },
        { 0, 5, "5 laps" },
    };
    for (const Case& c : cases) {
        // Each case needs a fresh connection: the client lets go of the old address before the
        // string changes, and the server's records of the previous client are cleared before it
        // opens again.
        net_client_go_offline();
        race_server_close(&server);
        server.clients.clear();
        server.received.clear();
        ASSERT_EQ(race_server_open(&server), 1);
        address = race_server_address(&server);
        server.script.duration_ticks = c.duration;
        server.script.laps = c.laps;
        connect();
        ASSERT_TRUE(run_until(NET_STATE_RACING)) << c.text;
        // Counts run over all the cases, so this works because each case has a different text.
        EXPECT_EQ(count_messages(c.text), 1) << c.text;
    }
}

// In a warm-up the client has no start position. The gate counter is raised to 3 so that there
// would be something to report, and 128 steps cover 32 ticks on which a state would otherwise be
// due.
TEST_F(NetClientTest, WarmUpSendsNoStatesAndNoGateReports)
{
    server.script.warm_up = 1;
    connect();
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    EXPECT_EQ(race_net.net_start_position, NET_NO_SLOT);
    ASSERT_NE(race.riders[race_net.net_own_slot], nullptr);
    bike_set_gate_counter(race.riders[race_net.net_own_slot], 3);
    steps(128);
    EXPECT_TRUE(race_server_received(&server, NET_MSG_STATE).empty());
    EXPECT_TRUE(race_server_received(&server, NET_MSG_RELIABLE).empty());
}

// The first half covers receiving: each datagram is acknowledged, but its text is handled only
// once and in sequence. The second half covers sending, with the server's acknowledgments switched
// off so that the client has to repeat itself.
TEST_F(NetClientTest, ReliableMessagesAreAcknowledgedHandledOnceAndResent)
{
    connect();
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    // The handshake may have sent acknowledgments already, so the new ones are counted from here.
    const size_t acks_before = race_server_received(&server, NET_MSG_ACK).size();
    auto text = [](const char* t) { return std::vector<uint8_t>(t, t + strlen(t)); };
    race_server_send_reliable(&server, 0, NET_REL_TEXT, text("hello"), 0);
    race_server_send_reliable(&server, 0, NET_REL_TEXT, text("hello"), 0); // a repeat
    race_server_send_reliable(&server, 0, NET_REL_TEXT, text("later"), 5); // out of order
    race_server_send_reliable(&server, 0, NET_REL_TEXT, text("second"), 1);
    steps(1);
    std::vector<RaceServerReceived> acks = race_server_received(&server, NET_MSG_ACK);
    // Four datagrams, four acknowledgments: the repeat is answered again, and the one out of order
    // is answered although its text is not posted.
    ASSERT_EQ(acks.size() - acks_before, 4u);
    EXPECT_EQ(race_server_get_u32(acks[acks_before + 1].bytes, 9), 0u);
    EXPECT_EQ(race_server_get_u32(acks[acks_before + 2].bytes, 9), 5u);
    EXPECT_EQ(acks[acks_before].bytes.size(), 13u);
    EXPECT_EQ(count_messages("hello"), 1);
    EXPECT_EQ(count_messages("later"), 0);
    EXPECT_EQ(count_messages("second"), 1);

    // Our messages: resent every 0.5 s until acknowledged, only the head in flight.
    server.script.acknowledge = 0;
    net_queue_text("first line");
    net_queue_text("second line");
    steps(3 * 128);
    std::vector<RaceServerReceived> sent = race_server_received(&server, NET_MSG_RELIABLE);
    // In three seconds a message sent at once and then every half second goes out six times, or
    // seven if the last repeat still falls inside.
    ASSERT_GE(sent.size(), 6u);
    ASSERT_LE(sent.size(), 7u);
    for (size_t i = 0; i < sent.size(); i++) {
        // Sequence 0 each time: the second line waits until the first is acknowledged.
        EXPECT_EQ(race_server_get_u32(sent[i].bytes, 9), 0u);
        if (i > 0) {
            uint32_t gap = sent[i].server_time - sent[i - 1].server_time;
            // Half a second is 64 ticks; the timer is looked at once a step, so a repeat may come
            // one tick late.
            EXPECT_GE(gap, 64u);
            EXPECT_LE(gap, 65u);
        }
    }
    send(msg(NET_MSG_ACK, { 0 }));
    steps(2);
    sent = race_server_received(&server, NET_MSG_RELIABLE);
    EXPECT_EQ(race_server_get_u32(sent.back().bytes, 9), 1u);
    // The text starts at byte 14, after the 13-byte header and the kind byte, and runs to the end
    // of the datagram.
    EXPECT_EQ(std::string(sent.back().bytes.begin() + 14, sent.back().bytes.end()), "second line");
}

// Follows one connection through a restart into race 9 and then through an error from the server
// that ends it.
TEST_F(NetClientTest, RestartErrorAndDisconnect)
{
    connect();
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    // A track of another race is ignored until a restart.
    server.script.race_id = 9;
    race_server_send_track(&server, 0);
    steps(1);
    EXPECT_EQ(net_client.net_state, NET_STATE_RACING);
    send(msg(NET_MSG_RESTART, { 9 }));
    steps(1);
    EXPECT_EQ(net_client.net_state, NET_STATE_RESTARTING);
    EXPECT_EQ(net_client.net_race_id, 9);
    // The new race's set-up builds our bike afresh.
    ASSERT_NE(race.riders[race_net.net_own_slot], nullptr);
    // Marks the old bike: a count of 0 after the restart shows that a new one was built rather
    // than this one kept.
    bike_set_gate_counter(race.riders[race_net.net_own_slot], 5);
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    ASSERT_NE(race.riders[race_net.net_own_slot], nullptr);
    EXPECT_EQ(bike_get_gate_counter(race.riders[race_net.net_own_slot]), 0);

    send(msg(NET_MSG_ERROR, {}, "Kicked for testing"));
    steps(1);
    EXPECT_EQ(count_messages("Kicked for testing"), 1);
    EXPECT_EQ(net_client.net_state, NET_STATE_DISCONNECTING);
    // Steps for the disconnect to reach the server; the two after the check let its answer come
    // back, on which the client goes offline.
    steps(2);
    EXPECT_FALSE(race_server_received(&server, NET_MSG_DISCONNECT).empty());
    steps(2);
    EXPECT_EQ(count_messages("Disconnected"), 1);
    EXPECT_EQ(race_net.net_socket, -1);
    EXPECT_EQ(race_net.net_own_slot, NET_NO_SLOT);
    EXPECT_EQ(net_connect_address, nullptr);
    EXPECT_EQ(net_client.net_reliable_queue, nullptr);
}

TEST_F(NetClientTest, ModifiedTrackAndVersionMismatchDisconnect)
{
    server.script.track_hash[0] ^= 1; // differs from the loaded track's
    connect();
    ASSERT_TRUE(run_until(NET_STATE_DISCONNECTING));
    EXPECT_EQ(count_messages("Client track modified - does not match server's track (millbrook)"), 1);

    net_client_go_offline();
    // The same server stays open, so its record of the first connection is removed to let the
    // client join as a new one.
    server.clients.clear();
    server.script.version = 3;
    connect();
    ASSERT_TRUE(run_until(NET_STATE_DISCONNECTING));
    EXPECT_EQ(count_messages("Server version does not match client version"), 1);
    steps(130);
    EXPECT_EQ(race_net.net_socket, -1); // the server's answer to our disconnect
}

TEST_F(NetClientTest, UnknownTrackDisconnects)
{
    // A folder name the client's track list does not hold.
    server.script.track = "nowhere";
    connect();
    ASSERT_TRUE(run_until(NET_STATE_DISCONNECTING));
    EXPECT_EQ(count_messages("Can't find track 'nowhere'"), 1);
}

// Sends malformed datagrams in the middle of a race and checks after each group that the state,
// the slot and the rider data did not move. Valid entries are mixed in, to show that the good part
// of a message still takes effect.
TEST_F(NetClientTest, HostileDatagramsAreCheckedBeforeUse)
{
    // The client gets one of these slots; slot 4 is then filled by hand with a remote bike.
    server.script.slots = { 2, 4 };
    connect();
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    // A second rider so that state entries have a remote bike to land on.
    race.riders[4] = bike_create("rb125", 4, "44", nullptr, nullptr, nullptr, nullptr);
    race.rider_kind[4] = RIDER_KIND_REMOTE;
    const int own = race_net.net_own_slot;
    const int tick = race.sim_tick;

    // A datagram one byte short of every type's fixed fields.
    for (int type = 0; type < 256; type++) {
        int minimum = net_message_min_length(type);
        // Types with a minimum of 0 or 1 are passed over, since one byte less would leave nothing
        // to send.
        if (minimum > 1)
            send(std::vector<uint8_t>(size_t(minimum - 1), uint8_t(type)));
    }
    steps(1);
    // Of all the short datagrams, just the state type posts a line; the others are dropped in
    // silence.
    EXPECT_EQ(count_messages("State packet too small"), 1);
    EXPECT_EQ(net_client.net_state, NET_STATE_RACING);
    EXPECT_EQ(race_net.net_own_slot, own);

    // A state claiming 1000 entries holding two: both apply, then the message.
    std::vector<uint8_t> state = msg(NET_MSG_STATE, { 1, uint32_t(tick + 10), 0, 1000 });
    // Each entry is 47 bytes: a word, a tick and 39 more bytes. The word holds the slot in its low
    // six bits and the ping above them, so 4 | 9 << 6 is slot 4 with ping 9.
    for (uint32_t t : { 5000u, 5004u }) {
        race_server_put_u32(&state, 4 | 9u << 6);
        race_server_put_u32(&state, t);
        state.insert(state.end(), 39, uint8_t(t));
    }
    state.insert(state.end(), 20, 0); // part of a third entry
    send(state);
    steps(1);
    EXPECT_EQ(count_messages("State packet too small"), 2);
    EXPECT_EQ(race_net.peer_last_tick[4], 5004);
    EXPECT_EQ(net_peers.peer_ping[4], 9);

    struct Hostile { const char* what; std::vector<uint8_t> bytes; } cases[] = {
        { "state entry slot 63", [] { auto m = msg(NET_MSG_STATE, { 1, 1, 0, 1, 63, 9000 });
                                      m.insert(m.end(), 39, 0); return m; }() },
        { "state entry tick 2^31", [] { auto m = msg(NET_MSG_STATE, { 1, 1, 0, 1, 4, 1u << 31 });
                                        m.insert(m.end(), 39, 0); return m; }() },
        { "server time 2^31", msg(NET_MSG_TIMING, { 1, 1u << 31, 0 }) },
        { "rider info slot 40", msg(NET_MSG_RIDER_INFO, { 1, 40 }, "x\n1\ny") },
        { "rider info slot 1000", msg(NET_MSG_RIDER_INFO, { 1, 1000 }, "x\n1\ny") },
        { "accept slot 1000", msg(NET_MSG_ACCEPT, { 1000, 1, 4 }) },
        { "own info position 41", msg(NET_MSG_OWN_INFO, { 1, 41 }, "x\n1\ny") },
        { "track duration 2^30", msg(NET_MSG_TRACK, { 1, 1u << 30, 1, 1, 0, 0, 0, 0, 0 }, "millbrook") },
        { "restart to a lower race", msg(NET_MSG_RESTART, { 0 }) },
        { "unknown type", msg(99, { 1, 2, 3 }) },
    };
    for (const Hostile& h : cases) {
        send(h.bytes);
        steps(1);
        EXPECT_EQ(net_client.net_state, NET_STATE_RACING) << h.what;
        EXPECT_EQ(race_net.net_own_slot, own) << h.what;
        EXPECT_LT(net_client.net_server_time, 1 << 30) << h.what;
    }
    // Still the tick of the last good entry: neither 9000 nor 2^31 from the cases above was
    // stored.
    EXPECT_EQ(race_net.peer_last_tick[4], 5004); // no entry applied
    EXPECT_EQ(race_net.net_start_position, own);

    // Gate times: index 2^31 (negative), 65,536, our own slot and an empty one are refused;
    // without timing gates every one is.
    const int track_gates = timing_gate_count;
    // Saved because the count is set to 0 further down to stand for a track without timing gates.
    ASSERT_GE(track_gates, 1);
    std::vector<uint8_t> g = { NET_MSG_RELIABLE };
    race_server_put_u32(&g, 0);
    g.push_back(NET_REL_GATE_TIMES);
    race_server_put_u32(&g, 1);
    // The number of entries that follow. One message carries the four bad ones and the good one,
    // so a refused entry must not stop those after it.
    race_server_put_u32(&g, 5);
    struct Entry { uint32_t slot, gate, tick; } entries[] = {
        { 4, 1u << 31, 100 }, { 4, 65536, 100 }, { uint32_t(own), 0, 100 }, { 9, 0, 100 },
        { 4, 2, 300 },
    };
    for (const Entry& e : entries) {
        race_server_put_u32(&g, e.slot);
        race_server_put_u32(&g, e.gate);
        race_server_put_u32(&g, e.tick);
    }
    send(g);
    steps(1);
    // Gate index 2 was reported, so three gates count as passed.
    EXPECT_EQ(bike_get_gate_counter(race.riders[4]), 3);
    EXPECT_EQ(bike_get_gate_tick(race.riders[4], 2), 300);
    EXPECT_EQ(bike_get_gate_counter(race.riders[own]), 0);
    ASSERT_GE(race.classification_count, 2);
    EXPECT_EQ(race.classification[0].slot, 4); // classified by the gates it was given
    EXPECT_EQ(race.classification[0].gates_passed, 3);
    timing_gate_count = 0;
    std::vector<uint8_t> untimed = { NET_MSG_RELIABLE };
    // Sequence 1, because 0 was used above; with 0 again this message would be ignored as a repeat
    // and the check would prove nothing.
    race_server_put_u32(&untimed, 1);
    untimed.push_back(NET_REL_GATE_TIMES);
    for (uint32_t v : { 1u, 1u, 4u, 5u, 900u })
        race_server_put_u32(&untimed, v);
    send(untimed);
    steps(1);
    // Put back before the check: the track stays loaded for later tests, which need its gates.
    timing_gate_count = track_gates;
    // Gate index 5 would have made it 6.
    EXPECT_EQ(bike_get_gate_counter(race.riders[4]), 3);

    // Client info with unsafe graphics names counts them as none.
    net_parse_client_info(4, "rb125|../x|x.png|@wheels-alt1.png|@a/../b\n123456\nName|x");
    // The fields after the bike are rider body, bike graphics, wheels and helmet. The first two
    // lack the leading "@" and the last one has "/../" in it, so only the wheels keep their name.
    EXPECT_STREQ(net_peers.peer_bike[4], "rb125");
    EXPECT_EQ(net_peers.peer_rider_body[4], nullptr);
    EXPECT_EQ(net_peers.peer_bike_graphics[4], nullptr);
    EXPECT_STREQ(net_peers.peer_wheel_graphics[4], "@wheels-alt1.png");
    EXPECT_EQ(net_peers.peer_helmet[4], nullptr);
    // The number is cut to three characters.
    EXPECT_STREQ(net_peers.peer_number[4], "123");
    // Bars separate fields on the first line only; in the name they are ordinary characters.
    EXPECT_STREQ(net_peers.peer_name[4], "Name|x");

    // A 1500-byte datagram fails the receive; another sender is ignored.
    send(std::vector<uint8_t>(1500, NET_MSG_SERVER_FULL));
    int other = udp_open();
    uint8_t full = NET_MSG_SERVER_FULL;
    // The client's address as the server saw it, so the stray datagram arrives at the right socket
    // from the wrong sender.
    UdpAddress client_address = server.clients[0].address;
    udp_send_to(other, &full, 1, &client_address);
    steps(1);
    EXPECT_EQ(count_messages("WSAEMSGSIZE"), 1);
    // Both datagrams carry this type, so a single line here would mean that the oversized one or
    // the stranger's was handled.
    EXPECT_EQ(count_messages("Server is full"), 0);
    udp_close(other);
    EXPECT_EQ(net_client.net_state, NET_STATE_RACING);
}

TEST_F(NetClientTest, AtMost256DatagramsAreHandledPerStep)
{
    connect();
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    // The socket's buffer holds only about 256 small datagrams, so the test hook's queue
    // gathers 300 first: two bursts, neither old enough to be handled yet.
    net_fake_lag = 0.5;
    for (int burst = 0; burst < 2; burst++) {
        for (int i = 0; i < 150; i++)
            send({ NET_MSG_SERVER_FULL });
        // Calls the client alone, so the clock stands still and the burst moves from the socket
        // into the lag queue without coming of age.
        net_client_step();
    }
    EXPECT_EQ(count_messages("Server is full"), 0);
    // Twice the lag, so all 300 are due at once and the limit per step is what holds them back.
    game_clock += 1.0;
    net_client_step();
    EXPECT_EQ(count_messages("Server is full"), 256);
    net_client_step();
    // The remaining 44 follow in the next step; none are lost.
    EXPECT_EQ(count_messages("Server is full"), 300);
}

TEST_F(NetClientTest, FakeLagDelaysAndFakeLossDrops)
{
    connect();
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    net_fake_lag = 0.2;
    auto text = [](const char* t) { return std::vector<uint8_t>(t, t + strlen(t)); };
    race_server_send_reliable(&server, 0, NET_REL_TEXT, text("late news"));
    const double sent = game_clock;
    double handled = 0;
    // Gives up after 128 steps, one second, with handled still 0.
    for (int i = 0; i < 128 && handled == 0; i++) {
        step();
        if (count_messages("late news") == 1)
            handled = game_clock;
    }
    ASSERT_GT(handled, 0);
    EXPECT_GE(handled - sent, 0.2);
    // Arrival is noticed only at a step, so up to two ticks beyond the lag are allowed.
    EXPECT_LE(handled - sent, 0.2 + 2.0 / 128);

    net_fake_lag = 0;
    net_fake_loss = 100;
    for (int i = 0; i < 500; i++)
        send({ NET_MSG_SERVER_FULL });
    steps(4);
    // A bound rather than zero: the test accepts a few datagrams getting through even at this
    // setting.
    EXPECT_LE(count_messages("Server is full"), 10);
}

} // namespace

TEST_F(NetClientTest, LeavingTheServerSendsOneDisconnectAndGoesOffline)
{
    connect();
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    // Copied before leaving, which resets both.
    const uint32_t slot = uint32_t(race_net.net_own_slot), session = net_client.net_session;
    const size_t before = race_server_received(&server, NET_MSG_DISCONNECT).size();
    net_client_leave_server();
    // Only the server steps here, so the disconnect must have been sent inside the call itself.
    race_server_step(&server);
    const auto got = race_server_received(&server, NET_MSG_DISCONNECT);
    ASSERT_EQ(got.size(), before + 1);
    const std::vector<uint8_t>& m = got.back().bytes;
    ASSERT_EQ(m.size(), 9u);
    // The plain number, not the constant, so a change to the value sent over the network is
    // caught.
    EXPECT_EQ(m[0], 15);
    EXPECT_EQ(race_server_get_u32(m, 1), slot);
    EXPECT_EQ(race_server_get_u32(m, 5), session);
    EXPECT_EQ(count_messages("Disconnecting"), 1);
    EXPECT_EQ(race_net.net_socket, -1);
    EXPECT_EQ(race_net.net_own_slot, NET_NO_SLOT);
    EXPECT_EQ(race_net.net_start_position, NET_NO_SLOT);
    EXPECT_EQ(net_client.net_session, 0u);
    EXPECT_EQ(net_client.net_reliable_queue, nullptr);
    EXPECT_EQ(net_connect_address, nullptr);

    // Offline nothing more is sent or posted.
    net_client_leave_server();
    // The second call must leave both the server's count and the message count as they were.
    race_server_step(&server);
    EXPECT_EQ(race_server_received(&server, NET_MSG_DISCONNECT).size(), before + 1);
    EXPECT_EQ(count_messages("Disconnecting"), 1);
}

TEST_F(NetClientTest, AFailedDisconnectIsPostedAndTheClientResetsAllTheSame)
{
    connect();
    ASSERT_TRUE(run_until(NET_STATE_RACING));
    // Something is left in the queue so that the check at the end shows it being emptied.
    net_queue_text("still queued");
    ASSERT_NE(net_client.net_reliable_queue, nullptr);
    // The broadcast address refuses a socket without the broadcast option.
    const uint8_t broadcast[4] = { 255, 255, 255, 255 };
    // Only the IP is replaced, and the socket stays open, so the send itself is what fails.
    memcpy(net_client.net_server_address.address.ip, broadcast, 4);
    net_client_leave_server();
    std::vector<std::string> m = messages();
    ASSERT_FALSE(m.empty());
    // Matches the beginning of the line only, since the error's details follow the bracket.
    EXPECT_EQ(m.back().rfind("sendto error (", 0), 0u) << m.back();
    // This line belongs to a disconnect that was sent; after a failed one the error stands in its
    // place.
    EXPECT_EQ(count_messages("Disconnecting"), 0);
    EXPECT_EQ(race_net.net_socket, -1);
    EXPECT_EQ(race_net.net_own_slot, NET_NO_SLOT);
    EXPECT_EQ(net_client.net_reliable_queue, nullptr);
}
