/*
 * Brings up and takes down the data, world and tracks that race tests share.
 */
#include "support/race_data.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include "game/demo.h"
#include "game/race_setup.h"
#include "game/track.h"
#include "sim/sim_world.h"
#include "support/run_tool.h"
#include "terrain/track_list.h"

TestDataFolders test_race_data_open()
{
    const TestDataFolders folders = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + folders.game + "' --no-lines");
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value.
    EXPECT_EQ(made.code, 0) << made.err;
    sim_world_open();
    EXPECT_EQ(track_list_discover(), 2);
    return folders;
}

void test_race_data_close()
{
    demo_finish_recording();
    demo_close_playback();
    // Bikes and track go while the world is still open.
    race_free_bikes();
    if (current_track_name)
        track_free();
    sim_world_close();
}
