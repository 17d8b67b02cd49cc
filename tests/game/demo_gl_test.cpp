// Demos on the sample data set: two scripted riders recorded and played back bit for bit,
// seeking back and forth with gate passages taken back, an accurate skip through the world
// tick, a version-4 demo, and a gzip demo that plays but does not seek.
#include "game/demo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "game/race_results.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/world_tick_links.h"
#include "sim/bike.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/race_data.h"
#include "support/test_env.h"
#include "terrain/track_list.h"

namespace {

using Frame = std::array<uint8_t, RIDER_FRAME_SIZE>;

Frame packed(const Bike* b)
{
    Frame f{};
    bike_pack_frame(b, f.data());
    return f;
}

// A frame applied to a bike and packed again: the same bytes, except that the orientations
// come back to within one step of their 16-bit codes (the bike turns them into matrices).
::testing::AssertionResult replayed(const Frame& got, const Frame& want)
{
    for (int i = 0; i < RIDER_FRAME_SIZE; i++) {
        const bool quaternion = (i >= 9 && i < 17 && (i - 9) % 2 == 0) || (i >= 26 && i < 34 && (i - 26) % 2 == 0);
        if (quaternion) {
            const int a = got[i] | got[i + 1] << 8, b = want[i] | want[i + 1] << 8;
            if (std::abs(a - b) > 1)
                return ::testing::AssertionFailure() << "orientation code at byte " << i;
            i++;
        } else if (got[i] != want[i]) {
            return ::testing::AssertionFailure() << "byte " << i;
        }
    }
    return ::testing::AssertionSuccess();
}

struct DemoGlTest : GlTest {
    static TestDataFolders folders;
    static void SetUpTestSuite() { folders = test_race_data_open(); }
    static void TearDownTestSuite() { test_race_data_close(); }
    void SetUp() override
    {
        GlTest::SetUp();
        settings_reset();
        settings.track.index = track_list_find("millbrook");
        demo_file_arg = nullptr;
    }
    void TearDown() override
    {
        demo_file_arg = nullptr;
        GlTest::TearDown();
    }
    // Records two robots moved by script for `ticks` ticks; the frames written, by tick.
    std::vector<std::array<Frame, 2>> record(int ticks)
    {
        int places[MAX_RIDERS] = {};
        places[0] = places[1] = LINEUP_ROBOT;
        EXPECT_NE(race_reset(places, 0, 1, 0, 2, 0), nullptr);
        std::vector<std::array<Frame, 2>> frames;
        frames.push_back({ packed(race.riders[0]), packed(race.riders[1]) });
        for (int t = 1; t < ticks; t++) {
            bike_translate(race.riders[0], 0.25f, 0, 0.1f);
            bike_translate(race.riders[1], -0.1f, 0.01f, 0.3f);
            race.sim_tick++;
            demo_write_frames();
            frames.push_back({ packed(race.riders[0]), packed(race.riders[1]) });
        }
        demo_finish_recording();
        return frames;
    }
    void play(const char* path)
    {
        demo_file_arg = path;
        int places[MAX_RIDERS] = {};
        race_reset(places, 1, 0, 0, 10, 0);
    }
};
TestDataFolders DemoGlTest::folders;

TEST_F(DemoGlTest, RecordedAndPlayedBackBitForBit)
{
    const auto frames = record(200);
    const std::string bytes = test_env_read_file(folders.user + "/demos/default.qbdemo");
    const size_t header = bytes.find("\n", bytes.find("\n") + 1) + 1;
    ASSERT_EQ(bytes.compare(0, 5, "QB05 "), 0);
    ASSERT_GT(bytes.size(), 200u * 2 * RIDER_FRAME_SIZE);
    const size_t data = bytes.size() - 200u * 2 * RIDER_FRAME_SIZE;
    EXPECT_GT(data, header);
    for (int t = 0; t < 200; t++)
        for (int r = 0; r < 2; r++)
            ASSERT_EQ(memcmp(bytes.data() + data + (t * 2 + r) * RIDER_FRAME_SIZE, frames[t][r].data(), RIDER_FRAME_SIZE), 0)
                << t << " " << r;

    play("@demos/default.qbdemo");
    ASSERT_NE(demo.demo_playback, nullptr);
    EXPECT_EQ(demo.demo_data_offset, (long long)data);
    ASSERT_NE(race.riders[0], nullptr);
    ASSERT_NE(race.riders[1], nullptr);
    EXPECT_EQ(race.rider_kind[0], RIDER_KIND_REMOTE);
    EXPECT_TRUE(replayed(packed(race.riders[0]), frames[0][0]));
    for (int t = 1; t < 200; t++) {
        race.sim_tick++;
        demo_play_frames();
        ASSERT_TRUE(replayed(packed(race.riders[0]), frames[t][0])) << t;
        ASSERT_TRUE(replayed(packed(race.riders[1]), frames[t][1])) << t;
    }
    EXPECT_EQ(demo.demo_ended, 0);
    race.sim_tick++;
    demo_play_frames();
    EXPECT_EQ(demo.demo_ended, 1);

    // Rewinding from tick 150 by 0.5 s: tick 86; the passage of gate 1 at tick 120 goes.
    race.sim_tick = 150;
    Bike* b = race.riders[0];
    bike_set_gate_tick(b, 0, 60);
    bike_set_gate_tick(b, 1, 120);
    bike_set_gate_counter(b, 2);
    race_results_final = 1;
    demo_seek(0.5f, -1);
    EXPECT_EQ(race.sim_tick, 86);
    EXPECT_EQ(bike_get_gate_counter(b), 1);
    EXPECT_EQ(race_results_final, 0);
    EXPECT_TRUE(replayed(packed(b), frames[85][0]));
    // Forward 0.25 s without accurate skipping: tick 118, no gates recorded on the way.
    demo_seek(0.25f, 1);
    EXPECT_EQ(race.sim_tick, 118);
    EXPECT_EQ(bike_get_gate_counter(b), 1);
    EXPECT_TRUE(replayed(packed(b), frames[117][0]));
    // Past the end: nothing happens.
    demo_seek(100.0f, 1);
    EXPECT_EQ(race.sim_tick, 118);
    race.sim_tick++;
    demo_play_frames();
    EXPECT_TRUE(replayed(packed(b), frames[118][0]));
}

// An accurate skip runs the world tick up to the target, the demo riders taking their
// frames on the way, and leaves the roost as it was.
TEST_F(DemoGlTest, AccurateSkipRunsTheWorldTickToTheTarget)
{
    const auto frames = record(200);
    play("@demos/default.qbdemo");
    ASSERT_NE(demo.demo_playback, nullptr);
    ASSERT_EQ(race.sim_tick, 0);
    world_tick_links_set();
    demo_set_tick_function(world_tick);
    accurate_skip = 1;
    roost_frequency = 250;
    demo_seek(1.0f, 1);
    EXPECT_EQ(race.sim_tick, 128);
    EXPECT_EQ(roost_frequency, 250);
    EXPECT_TRUE(replayed(packed(race.riders[0]), frames[128][0]));
    EXPECT_TRUE(replayed(packed(race.riders[1]), frames[128][1]));
    accurate_skip = 0;
    demo_set_tick_function(nullptr);
    world_tick_set_hooks(nullptr);
}

TEST_F(DemoGlTest, GzipDemoPlaysButDoesNotSeek)
{
    record(50);
    const std::string bytes = test_env_read_file(folders.user + "/demos/default.qbdemo");
    test_env_write_file(folders.game + "/demos/packed.qbdemo.gz", test_gzip_bytes(bytes));
    play("@demos/packed.qbdemo");
    ASSERT_NE(demo.demo_playback, nullptr);
    race.sim_tick = 30;
    demo_seek(0.1f, -1);
    EXPECT_EQ(race.sim_tick, 30);
    demo_play_frames();
    EXPECT_EQ(demo.demo_ended, 0);
}

TEST_F(DemoGlTest, VersionFourDemo)
{
    // One rider, three 26-byte frames: bytes 0-19 as version 5, then the old tail.
    std::string text = "QB04 1 0 1\nmillbrook\nrc125||||\n12\n";
    for (int t = 0; t < 3; t++) {
        std::string frame(RIDER_FRAME_V4_SIZE, '\x80');
        frame[0] = (char)(t * 20);
        text += frame;
    }
    test_env_write_file(folders.game + "/demos/old.qbdemo", text);
    play("@demos/old.qbdemo");
    ASSERT_NE(demo.demo_playback, nullptr);
    EXPECT_EQ(demo.demo_version, 4);
    ASSERT_NE(race.riders[0], nullptr);
    EXPECT_STREQ(bike_get_number(race.riders[0]), "12");
    EXPECT_EQ(race.race_laps, 1);
    EXPECT_EQ(race.gate_drop_tick, 1792);
    demo_play_frames();
    demo_play_frames();
    EXPECT_EQ(demo.demo_ended, 0);
    // Seeking works on 26-byte frames: back to tick 2 reads frames 0 and 1 again.
    race.sim_tick = 3;
    demo_seek(2 / 128.0f, -1);
    EXPECT_EQ(race.sim_tick, 2);
    demo_play_frames();
    EXPECT_EQ(demo.demo_ended, 0);
    demo_play_frames();
    EXPECT_EQ(demo.demo_ended, 1);
}

TEST_F(DemoGlTest, ABadDemoPlaysNothingOnTheChosenTrack)
{
    test_env_write_file(folders.game + "/demos/bad.qbdemo", "QB05 1 0 3\n../x\nra250f||||\n1\n");
    settings.track.index = track_list_find("millbrook_practice");
    play("@demos/bad.qbdemo");
    EXPECT_EQ(demo.demo_playback, nullptr);
    EXPECT_STREQ(current_track, "millbrook_practice");
}

} // namespace
