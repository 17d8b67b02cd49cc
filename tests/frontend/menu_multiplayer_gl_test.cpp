// The Multiplayer screen against the loopback race server of tests/support: the address
// typed into the Server field and connected to, the race joined through the real race
// set-up on millbrook, the rider table, Request Restart and Disconnect, and the password
// of the command line never shown or written out. Client and server run in this thread,
// one step each per simulation step.
#include "frontend/menu_multiplayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/game_clock.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/net_protocol.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/race.h"
#include "support/gl_context.h"
#include "support/menu_fixture.h"
#include "support/race_data.h"
#include "support/net_session.h"
#include "support/race_server.h"
#include "support/test_env.h"
#include "terrain/track_list.h"

namespace {

std::vector<std::string> texts;
void sink_rect(void*, const float*, float, float, float, float) {}
void sink_text(void*, const float*, float, float, float, const char* text, int)
{
    texts.push_back(text);
}

enum { MAIN_MULTIPLAYER = 4, CONNECT = 1, RESTART = 2, SERVER = 3 };
const char* const PASSWORD = "Kept-Secret-0451";

struct MenuMultiplayerGlTest : GlTest {
    static TestDataFolders folders;
    static uint8_t millbrook_hash[TRACK_HASH_BYTES];
    MenuSink sink = { nullptr, sink_rect, sink_text };
    RaceServer server;

    static void SetUpTestSuite()
    {
        folders = test_race_data_open();
        ASSERT_TRUE(gl_context_open()) << gl_context_error();
        current_track = track_folders[track_list_find("millbrook")];
        ASSERT_EQ(track_load(), 1);
        memcpy(millbrook_hash, track_hash, TRACK_HASH_BYTES);
    }
    static void TearDownTestSuite() { test_race_data_close(); }
    void SetUp() override
    {
        GlTest::SetUp();
        settings_reset();
        net_client_go_offline();
        net_password = PASSWORD;
        game_clock = 10;
        ASSERT_EQ(race_server_open(&server), 1);
        memcpy(server.script.track_hash, millbrook_hash, TRACK_HASH_BYTES);
        test_menu_start(MENU_MAIN, &sink, 10);
    }
    void TearDown() override
    {
        menu_set_sink(nullptr);
        net_client_go_offline();
        net_password = nullptr;
        race_server_close(&server);
        GlTest::TearDown();
    }

    static void draw()
    {
        texts.clear();
        menu_draw();
    }
    static void key(int item, int code)
    {
        draw();
        menu_state.menu_highlight = item;
        menu_state.menu_input_blocked = 0;
        menu_input(code);
    }
    static bool shown(const std::string& s)
    {
        draw();
        for (const std::string& t : texts)
            if (t == s)
                return true;
        return false;
    }
    void step() { net_session_step(&server); }
    bool run_until(bool (*done)())
    {
        for (int i = 0; i < 1280 && !done(); i++)
            step();
        return done();
    }
};
TestDataFolders MenuMultiplayerGlTest::folders;
uint8_t MenuMultiplayerGlTest::millbrook_hash[TRACK_HASH_BYTES];

TEST_F(MenuMultiplayerGlTest, ARaceJoinedFromTheScreenThenRestartedAndLeft)
{
    const int enter = menu_keys.menu_key_enter;
    const int first_message = message_ring.message_next;
    key(MAIN_MULTIPLAYER, enter);
    ASSERT_EQ(menu_state.menu_screen, MENU_MULTIPLAYER);
    EXPECT_TRUE(shown("Connect"));
    // The default server deleted and the address typed character by character into the field.
    for (int i = 0; i < SETTING_TEXT_MAX && settings.server_name.buffer[0]; i++)
        key(SERVER, 127);
    for (char c : race_server_address(&server))
        key(SERVER, c);
    EXPECT_EQ(std::string(settings.server_name.buffer), race_server_address(&server));
    key(CONNECT, enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    EXPECT_EQ(std::string(settings.server_history[0]), race_server_address(&server));
    ASSERT_TRUE(run_until([] { return net_client.net_state == NET_STATE_RACING; }));
    EXPECT_NE(race.riders[race_net.net_own_slot], nullptr);
    // The password went out only as its proof.
    ASSERT_EQ(server.clients.size(), 1u);
    uint8_t none[4] = {};
    EXPECT_NE(memcmp(server.clients[0].proof, none, 4), 0);

    // Racing: the table lists us in our slot with our number and name.
    menu_open(MENU_MULTIPLAYER);
    EXPECT_TRUE(shown("Disconnect"));
    const std::string slot = std::to_string(race_net.net_own_slot);
    std::string table;
    for (size_t i = 0; i < texts.size(); i++)
        if (texts[i] == "Slot")
            for (size_t j = i; j < texts.size(); j++)
                table += texts[j] + "|";
    EXPECT_EQ(table.rfind("Slot|Ping|No.|Bike|Name|" + slot + "|", 0), 0u) << table;
    EXPECT_NE(table.find("|999|"), std::string::npos) << table;

    // Request Restart: one datagram of slot, session and 1; the menu closes.
    key(RESTART, enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    race_server_step(&server);
    const std::vector<RaceServerReceived> asked = race_server_received(&server, NET_MSG_RESTART_REQUEST);
    ASSERT_EQ(asked.size(), 1u);
    std::vector<uint8_t> want = { 13 };
    race_server_put_u32(&want, uint32_t(race_net.net_own_slot));
    race_server_put_u32(&want, net_client.net_session);
    race_server_put_u32(&want, 1);
    EXPECT_EQ(asked[0].bytes, want);

    // Disconnect: the client says goodbye until the server drops it; the menu stays.
    menu_open(MENU_MULTIPLAYER);
    key(CONNECT, enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_MULTIPLAYER);
    EXPECT_EQ(net_client.net_state, NET_STATE_DISCONNECTING);
    ASSERT_TRUE(run_until([] { return race_net.net_socket < 0; }));
    EXPECT_FALSE(race_server_received(&server, NET_MSG_DISCONNECT).empty());
    EXPECT_TRUE(shown("Connect"));

    // Nothing the player or the log sees holds the password in the clear.
    std::vector<std::string> posted;
    for (int i = first_message; i != message_ring.message_next; i = (i + 1) % MESSAGE_LINES)
        posted.push_back(message_ring.message_lines[i]);
    EXPECT_NE(std::find(posted.begin(), posted.end(), std::string("Requesting restart\n")), posted.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), std::string("Disconnected\n")), posted.end());
    for (const std::string& m : posted)
        EXPECT_EQ(m.find(PASSWORD), std::string::npos) << m;
    const std::string log = test_env_read_file(test_env_log_path());
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find(PASSWORD), std::string::npos);
    menu_open(MENU_MULTIPLAYER);
    draw();
    for (const std::string& t : texts)
        EXPECT_EQ(t.find(PASSWORD), std::string::npos) << t;
    for (const RaceServerReceived& r : server.received)
        EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()).find(PASSWORD), std::string::npos);
}

} // namespace
