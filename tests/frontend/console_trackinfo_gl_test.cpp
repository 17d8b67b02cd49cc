// The console's savetrackinfo on a track loaded by the game's loader.
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "frontend/console.h"
#include "game/menu_state.h"
#include "game/track.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "support/world_track.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <string>

TEST_F(GlTest, SaveTrackInfoOfTheLoadedTrack)
{
    const TestDataFolders f = test_data_folders_fresh();
    test_write_world_track(f.game, "tk_info");
    test_env_write_file(f.game + "/tk_info/desc", "Info Hill\n");
    // Each lap list has three entries, and 100001 counts as one of them, so both counts in the
    // saved file are expected to be 3.
    test_env_write_file(f.game + "/tk_info/timing_gates",
                        "checkpoints:\n8 [60 3 60] [0 0 1]\n8 [100 3 100] [1 0 0]\n8 [30 3 100] [-1 0 0]\n"
                        "firstlap:\n0 1 2\nnormallap:\n0 100001 2\n");
    ASSERT_GE(track_list_discover(), 1);
    current_track = string_intern("tk_info");
    ASSERT_EQ(track_load(), 1);
    char hash[41];
    // Taken from the loaded track, so the file's hash line is held to the same value.
    track_hash_hex(hash);

    console_reset();
    // Bound before the typing, because the code for enter is read from menu_keys below.
    menu_keys_bind(nullptr);
    for (const char* c = "/savetrackinfo"; *c; c++)
        console_input((unsigned char)*c);
    console_input(menu_keys.menu_key_enter);
    EXPECT_EQ(test_env_read_file(f.user + "/tk_info.trackinfo"),
              "dir=tk_info\nlongname=Info Hill\nfirstlap=3\nnormallap=3\nhash=" + std::string(hash) + "\n");
    // message_next is the slot after the newest message. Adding MESSAGE_LINES before the modulo
    // keeps the index from going negative: with message_next 0 it gives the last slot.
    std::string last = message_ring.message_lines[(message_ring.message_next + MESSAGE_LINES - 1) % MESSAGE_LINES];
    EXPECT_EQ(last, "Track info saved to tk_info.trackinfo");
    track_free();
    current_track = nullptr;
}
