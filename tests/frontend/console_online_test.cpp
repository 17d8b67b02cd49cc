// Chat from the console reaches the race server as a reliable text message.
#include "engine/game_clock.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "frontend/console.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/net_protocol.h"
#include "game/net_race_link.h"
#include "game/track.h"
#include "sim/race.h"
#include "support/data_folders.h"
#include "support/net_session.h"
#include "support/race_server.h"
#include "support/test_env.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Connects to a local race server, types one line into the console and looks for it in what the
// server received.
TEST(ConsoleChat, OnlineLineReachesTheServerAsText)
{
    TestDataFolders folders = test_data_folders_fresh();
    // An empty terrain.hf is enough for the track list to find one track.
    test_env_write_file(folders.game + "/millbrook/terrain.hf", "");
    ASSERT_GE(track_list_discover(), 1);
    net_client_go_offline();
    race = RaceState{};
    memset(track_hash, 0, TRACK_HASH_BYTES);
    game_clock = 10.0;
    RaceServer server;
    ASSERT_EQ(race_server_open(&server), 1);
    // Held in a named local, so the pointer from c_str() stays valid while the session steps.
    const std::string address = race_server_address(&server);
    net_connect_address = address.c_str();
    auto step = [&] { net_session_step(&server); };
    // The bound ends the loop if the connection never reaches racing; the assert after it then
    // fails.
    for (int i = 0; i < 1280 && net_client.net_state != NET_STATE_RACING; i++)
        step();
    ASSERT_EQ(net_client.net_state, NET_STATE_RACING);

    console_reset();
    menu_keys_bind(nullptr);
    const int before = message_ring.message_next;
    for (const char* c = "good race"; *c; c++)
        console_input((unsigned char)*c);
    console_input(menu_keys.menu_key_enter);
    EXPECT_EQ(console.line.buffer[0], 0);
    EXPECT_EQ(console.history_count, 1);
    EXPECT_EQ(message_ring.message_next, before) << "nothing posted online";
    // Gives the message up to 16 steps to arrive.
    for (int i = 0; i < 16; i++)
        step();
    int texts = 0;
    for (const RaceServerReceived& r : race_server_received(&server, NET_MSG_RELIABLE)) {
        // The length check comes before byte 13 is read; that byte tells text from other reliable
        // messages.
        ASSERT_GT(r.bytes.size(), size_t(NET_RELIABLE_HEADER_OUT));
        if (r.bytes[13] != NET_REL_TEXT)
            continue;
        // The text runs to the end of the message, so a trailing zero byte would fail the
        // comparison.
        EXPECT_EQ(std::string(r.bytes.begin() + NET_RELIABLE_HEADER_OUT, r.bytes.end()), "good race");
        texts++;
    }
    EXPECT_EQ(texts, 1);
    net_client_go_offline();
    race_server_close(&server);
}
