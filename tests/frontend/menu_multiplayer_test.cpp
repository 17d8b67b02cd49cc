// The Multiplayer screen without a server: the remembered addresses and paging through
// them, Connect handing the address over, Disconnect before the server answered, Request
// Restart while offline, and the rider table, driven by synthetic keys with the drawing
// going to a sink.
#include "frontend/menu_multiplayer.h"

#include "engine/msg.h"
#include "engine/udp.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "sim/race.h"
#include "support/menu_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What one draw leaves behind: the texts in drawing order and the number of light bars. draw()
// replaces the whole value, so a test sees only the latest draw and not a sum over several.
struct Drawn {
    std::vector<std::string> texts;
    int light_bars = 0;
};

void sink_rect(void* user, const float* c, float, float, float, float)
{
    // The comparison adds 0 or 1. Exact float equality works because 1 and 0.25 have exact binary
    // forms; a bar of any other colour is not counted.
    static_cast<Drawn*>(user)->light_bars += c[0] == 1 && c[1] == 1 && c[2] == 1 && c[3] == 0.25f;
}

void sink_text(void* user, const float*, float, float, float, const char* text, int)
{
    // The text is copied into a std::string, so the record does not depend on how long the
    // caller's buffer keeps it.
    static_cast<Drawn*>(user)->texts.push_back(text);
}

// Item indexes of the screen as frame() writes them to the highlight. CONNECT is also the item
// that reads "Disconnect" during a session.
enum { BACK = 0, CONNECT = 1, RESTART = 2, SERVER = 3 };

struct MenuMultiplayerTest : ::testing::Test {
    Drawn drawn;
    // Keeps a pointer to drawn, which therefore has to stay in place: draw() assigns a fresh value
    // to the same object instead of making another.
    MenuSink sink = { &drawn, sink_rect, sink_text };
    int first_message = 0;

    // Session, peers, settings and paging position are globals that outlive a test, so each one is
    // put back here. An index of -1 means that no remembered server has been paged to.
    void SetUp() override
    {
        settings_reset();
        net_client_go_offline();
        net_peers = NetPeers{};
        server_history_index = -1;
        test_menu_start(MENU_MULTIPLAYER, &sink, 100);
        // Taken last, so that messages() leaves out whatever the set-up itself posted.
        first_message = message_ring.message_next;
    }
    void TearDown() override
    {
        // The sink points into this fixture, so it is taken away before the fixture is destroyed.
        menu_set_sink(nullptr);
        net_client_go_offline();
    }

    // The screen is drawn before the key is handled, so drawn shows the state before the key. A
    // test that wants to see the effect on the screen calls draw() again.
    void frame(int item, int key)
    {
        menu_open(MENU_MULTIPLAYER);
        draw();
        // Set after opening and drawing, so that neither of those decides which item gets the key.
        menu_state.menu_highlight = item;
        menu_state.menu_input_blocked = 0;
        menu_input(key);
    }
    void draw()
    {
        drawn = Drawn{};
        menu_draw();
    }
    // Replaces the text and puts the cursor behind its last character. The cursor comes from the
    // full length of text, so callers pass text that fits the buffer.
    void set_field(const char* text)
    {
        snprintf(settings.server_name.buffer, sizeof settings.server_name.buffer, "%s", text);
        settings.server_name.cursor = int(strlen(text));
    }
    // Walks the ring from the position noted in SetUp to the next free line, wrapping at
    // MESSAGE_LINES, and drops one trailing newline from each. Equal positions mean no messages,
    // so a test has to post fewer than MESSAGE_LINES.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (int i = first_message; i != message_ring.message_next; i = (i + 1) % MESSAGE_LINES) {
            std::string line = message_ring.message_lines[i];
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    bool drawn_text(const std::string& s) const
    {
        for (const std::string& t : drawn.texts)
            if (t == s)
                return true;
        return false;
    }
};

} // namespace

TEST_F(MenuMultiplayerTest, ConnectHandsTheAddressOverAndRemembersItOnce)
{
    const int enter = menu_keys.menu_key_enter;
    // Before the player types anything the field holds a server to connect to.
    frame(CONNECT, enter);
    ASSERT_NE(net_connect_address, nullptr);
    EXPECT_STREQ(net_connect_address, "localhost");
    EXPECT_STREQ(settings.server_history[0], "localhost");
    // The session has to end before the next Connect, because during one the same item
    // disconnects.
    net_client_go_offline();
    // Drops the "localhost" entry, so the order checked below starts from one known older entry.
    memset(settings.server_history, 0, sizeof settings.server_history);
    strcpy(settings.server_history[0], "older:19800");
    set_field("race.example:19801");
    frame(CONNECT, enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    ASSERT_NE(net_connect_address, nullptr);
    EXPECT_STREQ(net_connect_address, "race.example:19801");
    EXPECT_STREQ(settings.server_history[0], "race.example:19801");
    EXPECT_STREQ(settings.server_history[1], "older:19800");
    // Editing the field afterwards leaves the address the client uses.
    set_field("else");
    // Holds only if the client's address does not point into the text field.
    EXPECT_STREQ(net_connect_address, "race.example:19801");
    // The same address again is not stored twice; an empty field stores nothing.
    net_client_go_offline();
    set_field("race.example:19801");
    frame(CONNECT, enter);
    net_client_go_offline();
    set_field("");
    frame(CONNECT, enter);
    EXPECT_STREQ(settings.server_history[0], "race.example:19801");
    EXPECT_STREQ(settings.server_history[1], "older:19800");
    EXPECT_STREQ(settings.server_history[2], "");
    // Sixteen more push the oldest out.
    for (int i = 0; i < SERVER_HISTORY_COUNT; i++) {
        net_client_go_offline();
        set_field(("host" + std::to_string(i)).c_str());
        frame(CONNECT, enter);
    }
    EXPECT_STREQ(settings.server_history[0], "host15");
    // With 16 places, host0 has been pushed down to index 15 by the 15 hosts after it, and both
    // earlier addresses are gone.
    EXPECT_STREQ(settings.server_history[15], "host0");
}

TEST_F(MenuMultiplayerTest, PageUpAndDownWalkTheRememberedServers)
{
    const int up = menu_keys.menu_key_page_up, down = menu_keys.menu_key_page_down;
    strcpy(settings.server_history[0], "A");
    strcpy(settings.server_history[1], "B");
    set_field("A");
    // The key pressed, then the field text and history index expected after it. The steps form one
    // sequence: each starts from the field and index the step before left.
    struct Step {
        int key;
        const char* field;
        int index;
    } steps[] = {
        { up, "B", 1 },    // entry 0 is already shown
        { up, "B", 1 },    // entry 2 is empty
        { down, "A", 0 },
        { down, "A", -1 }, // paging ends
        { down, "A", -1 },
        { up, "B", 1 },
    };
    for (const Step& s : steps) {
        frame(SERVER, s.key);
        EXPECT_STREQ(settings.server_name.buffer, s.field);
        EXPECT_EQ(server_history_index, s.index);
        EXPECT_LE(settings.server_name.cursor, 1); // within the text
    }
    // From a field that shows something else, entry 0 comes first.
    server_history_index = -1;
    set_field("typed");
    frame(SERVER, up);
    EXPECT_STREQ(settings.server_name.buffer, "A");
    // Typing still goes to the field.
    frame(SERVER, 'x');
    // "Ax" and not "xA": paging leaves the cursor where typing appends to the entry.
    EXPECT_STREQ(settings.server_name.buffer, "Ax");
    // A Connect that stores a new address starts paging again from the newest entry.
    frame(CONNECT, menu_keys.menu_key_enter);
    // The page-up to "A" had moved the index off -1, so this value comes from the Connect.
    EXPECT_EQ(server_history_index, -1);
    EXPECT_STREQ(settings.server_history[0], "Ax");
}

TEST_F(MenuMultiplayerTest, OfflineRequestRestartOnlyClosesTheMenu)
{
    frame(RESTART, menu_keys.menu_key_enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(race_net.net_socket, -1);
}

TEST_F(MenuMultiplayerTest, DisconnectBeforeTheServerAnsweredEndsTheSessionAtOnce)
{
    // An open socket and an address, with the net state still as SetUp left it, stand for a client
    // waiting for its first answer.
    race_net.net_socket = udp_open();
    ASSERT_GE(race_net.net_socket, 0);
    net_connect_address = "127.0.0.1:9";
    draw();
    EXPECT_TRUE(drawn_text("Disconnect"));
    frame(CONNECT, menu_keys.menu_key_enter);
    // Compares the whole list, so a second message would fail as well.
    EXPECT_EQ(messages(), std::vector<std::string>{ "Disconnected" });
    EXPECT_EQ(race_net.net_socket, -1);
    EXPECT_EQ(net_connect_address, nullptr);
    EXPECT_EQ(menu_state.menu_screen, MENU_MULTIPLAYER);
    draw();
    EXPECT_TRUE(drawn_text("Connect"));
    EXPECT_FALSE(drawn_text("Disconnect"));
    // Once the server has answered, the client is asked to say goodbye instead.
    race_net.net_socket = udp_open();
    net_client.net_state = NET_STATE_RACING;
    frame(CONNECT, menu_keys.menu_key_enter);
    // Only the state changes at the key press. The socket stays open because the goodbye still has
    // to go out through it.
    EXPECT_EQ(net_client.net_state, NET_STATE_DISCONNECTING);
    EXPECT_GE(race_net.net_socket, 0);
    EXPECT_EQ(menu_state.menu_screen, MENU_MULTIPLAYER);
}

TEST_F(MenuMultiplayerTest, TheRiderTableListsThePlayersOnTheServerWhileRacing)
{
    race_net.net_socket = udp_open();
    ASSERT_GE(race_net.net_socket, 0);
    // Slots are spread out to show that the table skips the gaps but prints the real slot numbers.
    // Pings are in ticks of 1/128 second and are shown in whole milliseconds: 13 * 1000 / 128
    // gives 101, 128 gives 1000 and 64 gives 500. The last rider has no bike or name and must
    // still get a row with two empty cells.
    const struct {
        int slot, value, ping;
        const char* number;
        const char* bike;
        const char* name;
    } riders[] = {
        { 2, LINEUP_HUMAN, 13, "7", "rb250f", "Me" },
        { 5, LINEUP_REMOTE, 0, "12", "ra125", "Ann" },
        { 9, LINEUP_REMOTE, 128, "400", "rc250f", "Bo" },
        { 30, LINEUP_REMOTE, 64, "3", nullptr, nullptr },
    };
    for (const auto& r : riders) {
        net_peers.net_line_up[r.slot] = r.value;
        net_peers.peer_ping[r.slot] = r.ping;
        // The number is copied into the peer's own array, while bike and name below are stored as
        // pointers to string literals.
        snprintf(net_peers.peer_number[r.slot], sizeof net_peers.peer_number[0], "%s", r.number);
        net_peers.peer_bike[r.slot] = r.bike;
        net_peers.peer_name[r.slot] = r.name;
    }
    net_peers.net_line_up[20] = LINEUP_ROBOT; // not a player: not listed
    // A session that is ready but not yet racing shows no table; the same peers appear once the
    // state changes.
    net_client.net_state = NET_STATE_READY;
    draw();
    EXPECT_FALSE(drawn_text("Slot"));
    net_client.net_state = NET_STATE_RACING;
    draw();
    std::string table;
    bool on = false;
    // Collects everything from the "Slot" heading to the end of the drawing, so a missing cell, an
    // extra row or a text drawn after the table changes the string.
    for (const std::string& t : drawn.texts) {
        on = on || t == "Slot";
        if (on)
            table += t + "|";
    }
    EXPECT_EQ(table, "Slot|Ping|No.|Bike|Name|2|101|7|rb250f|Me|5|0|12|ra125|Ann|9|1000|400|rc250f|Bo|30|500|3|||");
    EXPECT_EQ(drawn.light_bars, 2); // the second and fourth rows
}
