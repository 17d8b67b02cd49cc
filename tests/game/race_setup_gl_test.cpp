// Race set-up on the sample data set: the roster and its shuffle, the line-up rules, the
// start places, the time trial, keeping or switching the loaded track, the robots'
// personalities and the learned lines of each level.
#include "game/race_setup.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/texture.h"
#include "engine/vfs.h"
#include "game/options.h"
#include "game/demo.h"
#include "game/race_links.h"
#include "game/race_results.h"
#include "game/world_tick_links.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/autopilot.h"
#include "sim/bike.h"
#include "sim/lines.h"
#include "sim/race_timing.h"
#include "sim/racing_line.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/race_data.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

namespace {

TEST(RobotRoster, RowsAndGraphics)
{
    struct Case { int number; const char* bike; const char* body; const char* helmet; const char* graphics; const char* wheels; const char* personality; } cases[] = {
        { 20, "rb125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr, "thistle" },
        { 23, "rb125", "@rider_body-alt1.png", nullptr, "@rb125-alt1.png", "@wheels-alt1.png", "thistle" },
        { 53, "rc250f", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr, "bramble" },
        { 59, "rd250f_se(2006)", nullptr, nullptr, nullptr, nullptr, "bramble" },
        { 81, "ra250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@ra250f-alt2.png", "@wheels-alt2.png", "nettle" },
        { 99, "rc250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rc250f-alt1.png", "@wheels-alt1.png", "nettle" },
    };
    auto same = [](const char* a, const char* b) { return (!a && !b) || (a && b && strcmp(a, b) == 0); };
    for (const Case& c : cases) {
        const RobotRosterRow* r = robot_roster_row(c.number - 20);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(std::string(r->number), std::to_string(c.number));
        EXPECT_STREQ(r->bike, c.bike) << c.number;
        EXPECT_STREQ(r->personality, c.personality) << c.number;
        EXPECT_TRUE(same(r->rider_body, c.body)) << c.number;
        EXPECT_TRUE(same(r->helmet, c.helmet)) << c.number;
        EXPECT_TRUE(same(r->bike_graphics, c.graphics)) << c.number;
        EXPECT_TRUE(same(r->wheel_graphics, c.wheels)) << c.number;
    }
    EXPECT_EQ(robot_roster_row(80), nullptr);
}

TEST(RobotRoster, ShuffleFollowsTheStandardGenerator)
{
    for (int seed : { 0, 38400 }) {
        int order[ROBOT_ROSTER_ROWS];
        robot_roster_shuffle(seed, order);
        std::mt19937 mt((uint32_t)seed);
        int expect[ROBOT_ROSTER_ROWS];
        for (int i = 0; i < ROBOT_ROSTER_ROWS; i++)
            expect[i] = i;
        for (int n = ROBOT_ROSTER_ROWS - 1; n >= 1; n--)
            std::swap(expect[n], expect[(mt() >> 16) % n]);
        for (int i = 0; i < ROBOT_ROSTER_ROWS; i++)
            EXPECT_EQ(order[i], expect[i]) << seed << " " << i;
    }
}

TEST(RaceStart, PlacesBehindTwelveGates)
{
    const int saved = start_gate_count;
    start_gate_count = 12;
    const float a = start_gate_angles[0] = 0.5f;
    start_gate_positions[0][0] = 100;
    start_gate_positions[0][2] = 200;
    float x, z, yaw;
    race_start_point(12, &x, &z, &yaw); // place 13: the second row behind gate 1
    EXPECT_NEAR(std::hypot(x - 100, z - 200), 10.625, 1e-4);
    EXPECT_NEAR(x - 100, std::sin(a) * 10.625, 1e-4);
    EXPECT_FLOAT_EQ(yaw, a);
    race_start_point(0, &x, &z, &yaw);
    EXPECT_NEAR(std::hypot(x - 100, z - 200), 0.625, 1e-4);
    start_gate_count = saved;
}

struct RaceSetupGlTest : GlTest {
    static void SetUpTestSuite() { test_race_data_open(); }
    static void TearDownTestSuite() { test_race_data_close(); }
    void SetUp() override
    {
        GlTest::SetUp();
        settings_reset();
        settings.track.index = track_list_find("millbrook");
    }
    static int kinds(RiderKind k)
    {
        int n = 0;
        for (int m = 0; m < MAX_RIDERS; m++)
            n += race.riders[m] && race.rider_kind[m] == k;
        return n;
    }
};

TEST_F(RaceSetupGlTest, LineUps)
{
    int places[MAX_RIDERS] = {};
    // All empty: one robot in place 1.
    ASSERT_NE(race_reset(places, 0, 0, 0, 2, 0), nullptr);
    EXPECT_NE(race.riders[0], nullptr);
    EXPECT_EQ(race.rider_kind[0], RIDER_KIND_ROBOT);
    EXPECT_EQ(kinds(RIDER_KIND_ROBOT), 1);
    EXPECT_EQ(race.race_total_laps, 2);
    EXPECT_EQ(race.race_halfway_lap, 1);
    EXPECT_GE(race.gate_drop_tick, 1664);
    EXPECT_LE(race.gate_drop_tick, 1919);
    EXPECT_EQ(race.sim_tick, 0);

    // Two humans: only the first stays, and it is viewed; two- and four-stroke picks and
    // series numbers in the roster and outside it.
    places[3] = LINEUP_HUMAN;
    places[5] = LINEUP_HUMAN;
    places[6] = LINEUP_SERIES_BASE + 42; // first drawn, so its row is still to be drawn
    places[7] = LINEUP_SERIES_BASE + 7;
    places[8] = LINEUP_ROBOT_2STROKE;
    places[9] = LINEUP_ROBOT_4STROKE;
    Bike* viewed = race_reset(places, 0, 0, 0, 3, 0);
    ASSERT_NE(viewed, nullptr);
    EXPECT_EQ(viewed_rider, 3);
    EXPECT_EQ(viewed, race.riders[3]);
    EXPECT_EQ(race.rider_kind[3], RIDER_KIND_LOCAL);
    EXPECT_EQ(race.riders[5], nullptr);
    EXPECT_EQ(race.riders[0], nullptr);
    EXPECT_STREQ(bike_get_number(race.riders[6]), "42");
    EXPECT_STREQ(bike_get_model_name(race.riders[6]), "ra250f(2008)");
    EXPECT_STREQ(bike_get_number(race.riders[7]), "7"); // not in the roster: the next row's bike
    EXPECT_NE(strstr(bike_get_model_name(race.riders[8]), "125"), nullptr);
    EXPECT_NE(strstr(bike_get_model_name(race.riders[9]), "250"), nullptr);
    EXPECT_EQ(kinds(RIDER_KIND_ROBOT), 4);
    EXPECT_EQ(race.classification_count, 5);
    // The local rider stands where it was dropped.
    const dReal* p = dBodyGetPosition(bike_get_frame_body(viewed));
    EXPECT_NEAR(race.local_start_position[0], p[0], 1e-4);
}

TEST_F(RaceSetupGlTest, KeepsOrSwitchesTheTrack)
{
    int places[MAX_RIDERS] = {};
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    const int generation = texture_generation;
    // A texture of this track's generation lives while the track stays, and goes with it.
    const unsigned tid = texture_load("@tach.png");
    ASSERT_NE(tid, 0u);
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(texture_generation, generation); // kept loaded
    EXPECT_NE(texture_name(tid), nullptr);
    settings.track.index = track_list_find("millbrook_practice");
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(texture_generation, generation + 1);
    EXPECT_EQ(texture_name(tid), nullptr) << "purged with the track it was loaded for";
    EXPECT_STREQ(current_track, "millbrook_practice");
    // An offline race on a terrain a network race had locked may dig again.
    terrain->locked = 1;
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(terrain->locked, 0);
}

// Robots take their roster row's personality, or "tester" every one in practice; the lines
// of the race's level are read at set-up and saved at the next, under the level's name.
TEST_F(RaceSetupGlTest, PersonalitiesAndTheLinesOfEachLevel)
{
    int places[MAX_RIDERS] = {};
    for (int m = 0; m < 6; m++)
        places[m] = LINEUP_ROBOT;
    for (int practice : { 0, 1 }) {
        practice_mode = practice;
        ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
        for (int m = 0; m < 6; m++) {
            SCOPED_TRACE(m);
            const Bike* b = race.riders[m];
            ASSERT_NE(b, nullptr);
            int number = 0;
            ASSERT_EQ(sscanf(bike_get_number(b), "%d", &number), 1);
            const char* want = practice ? "tester" : robot_roster_row(number - 20)->personality;
            EXPECT_STREQ(autopilot_personalities[b->robot.personality].name, want);
        }
    }
    practice_mode = 0;

    // A piece learnt in a novice race is saved when the next race is set up, and read again
    // by the next novice race; an amateur race starts from its own (missing) file.
    ASSERT_NE(line_slots, nullptr);
    LineSlot* row = lines_row(1);
    row[3].samples = static_cast<LineSample*>(malloc(sizeof(LineSample) * 2));
    row[3].samples[0] = LineSample{ 10, 1, 20, 30, 0.25f };
    row[3].samples[1] = LineSample{ 11, 1, 27, 31, 0.25f };
    row[3].sample_count = 2;
    row[3].time_a = 500;
    row[3].time_b = 1100;
    row[3].id = ++line_id_counter;
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 1), nullptr);
    const std::string novice = std::string(vfs_data_folder(0)) + "millbrook/lines_novice";
    EXPECT_NE(test_env_read_file(novice).find("2 500 1100 0"), std::string::npos);
    EXPECT_EQ(lines_row(1)[0].sample_count, 0);
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(lines_row(1)[0].sample_count, 2);
    EXPECT_EQ(lines_row(1)[0].time_b, 1100);
    EXPECT_FALSE(test_env_read_file(std::string(vfs_data_folder(0)) + "millbrook/lines_amateur").empty());
}

TEST_F(RaceSetupGlTest, TimeTrial)
{
    ASSERT_NE(race_reset(nullptr, 0, 0, 0, 1000, 0), nullptr);
    EXPECT_EQ(race.time_trial, 1);
    EXPECT_EQ(race.sim_tick, 38400);
    EXPECT_GT(race.sim_tick, race.gate_drop_tick); // the gate is already down
    EXPECT_EQ(viewed_rider, 0);
    EXPECT_EQ(race.rider_kind[0], RIDER_KIND_LOCAL);
    ASSERT_GE(first_lap_gates, 2);
    // A flying start: the next gate owed is the one two before the end of the first lap.
    EXPECT_EQ(bike_get_gate_counter(race.riders[0]), first_lap_gates - 2);
    for (int m = 1; m < MAX_RIDERS; m++)
        EXPECT_EQ(race.riders[m], nullptr);
}

// Every row of the loaded track's tables full of parallel pieces 1 ft apart, each tested
// once; in the first-lap rows the last piece crosses four others.
void fill_every_row()
{
    for (int row = 0; row < line_segment_rows; row++) {
        LineSlot* slots = lines_row(row);
        for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; i++) {
            LineSlot& l = slots[i];
            lines_slot_clear(&l);
            const int n = 64;
            l.samples = static_cast<LineSample*>(malloc(sizeof(LineSample) * n));
            const bool across = i == LINE_SLOTS_PER_SEGMENT - 1 && row < first_lap_segments;
            for (int k = 0; k < n; k++) {
                const float t = (float)k / (n - 1);
                const float z = across ? -0.5f + 4.0f * t : (float)i;
                l.samples[k] = LineSample{ 100.0f + 40.0f * t, 0, 100.0f + z, 30, 0 };
            }
            l.sample_count = n;
            l.time_a = l.minimum_a = 500;
            l.time_b = l.minimum_b = 1000;
            l.tests = 1;
            l.sum_a = 500;
            l.sum_b = 1000 + i; // the last is the slowest
            l.id = ++line_id_counter;
        }
    }
}

int used_slots(int row)
{
    int n = 0;
    const LineSlot* slots = lines_row(row);
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; i++)
        n += slots[i].sample_count > 0;
    return n;
}

// Full tables go through the file and come back with only the first-lap rows thinned;
// with --nolearn nothing is written.
TEST_F(RaceSetupGlTest, FullLinesComeBackWithTheFirstLapThinned)
{
    int places[MAX_RIDERS] = {};
    places[0] = LINEUP_ROBOT;
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    ASSERT_GT(first_lap_segments, 0);
    ASSERT_GT(lap_segments, 0);
    fill_every_row();
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    for (int row = 0; row < line_segment_rows; row++) {
        SCOPED_TRACE(row);
        const bool first_lap = row < first_lap_segments;
        EXPECT_EQ(used_slots(row), first_lap ? 43 : 45);
        const LineSlot* slots = lines_row(row);
        EXPECT_EQ(slots[44].sample_count == 0, first_lap) << "the piece crossing four";
        EXPECT_EQ(slots[43].sample_count == 0, first_lap) << "the slowest of the rest";
        EXPECT_EQ(slots[0].last_picked, -1000000);
    }

    learning_enabled = 0;
    const std::string expert = std::string(vfs_data_folder(0)) + "millbrook/lines_expert";
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 2), nullptr);
    fill_every_row();
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    EXPECT_TRUE(test_env_read_file(expert).empty());
    learning_enabled = 1;
}

TEST_F(RaceSetupGlTest, APenaltyDoesNotCarryIntoTheNextRace)
{
    int places[MAX_RIDERS] = {};
    false_start_ticks = 1500;
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    EXPECT_EQ(false_start_ticks, 0);
}

// The engine-sound calls race set-up and the ghost make, counted per slot.
struct SoundCalls {
    int setups[MAX_RIDERS];
    int releases[MAX_RIDERS];
};
SoundCalls sound_calls;

// The game's side of the time trial's ghost, through the world tick's hooks: released, and
// rebuilt from the fastest lap's demo with the next lap recorded.
TEST_F(RaceSetupGlTest, GhostReleasedAndRebuiltFromTheFastestLap)
{
    RaceLinks links{};
    links.setup = [](int slot, const Bike*, const char*) { sound_calls.setups[slot]++; };
    links.release = [](int slot) { sound_calls.releases[slot]++; };
    race_set_links(&links);
    world_tick_links_set();
    const WorldTickHooks& hooks = world_tick_hooks();
    const std::string folder = std::string(vfs_data_folder(0)) + "millbrook/";
    std::filesystem::remove(folder + "fastlap.qbdemo");

    ASSERT_NE(race_reset(nullptr, 0, 0, 0, 1000, 0), nullptr);
    demo_start_recording();
    ASSERT_NE(demo.demo_recording, nullptr);
    for (int i = 0; i < 4; i++)
        demo_write_frames();
    demo_finish_recording();
    std::filesystem::copy_file(folder + "lastlap.qbdemo", folder + "fastlap.qbdemo");

    sound_calls = SoundCalls{};
    hooks.ghost_restart(5);
    ASSERT_NE(race.riders[1], nullptr);
    EXPECT_EQ(race.rider_kind[1], RIDER_KIND_REMOTE);
    EXPECT_EQ(bike_get_gate_counter(race.riders[1]), 5);
    EXPECT_FALSE(dBodyIsEnabled(bike_get_frame_body(race.riders[1])));
    EXPECT_STREQ(bike_get_model_name(race.riders[1]), bike_get_model_name(race.riders[0]));
    EXPECT_EQ(sound_calls.setups[1], 1);
    EXPECT_EQ(race.riders[2], nullptr);
    EXPECT_EQ(demo.demo_riders, 1);
    EXPECT_NE(demo.demo_playback, nullptr);
    EXPECT_NE(demo.demo_recording, nullptr) << "the next lap is recorded";

    hooks.ghost_release();
    EXPECT_EQ(demo.demo_playback, nullptr);
    EXPECT_EQ(demo.demo_recording, nullptr);
    EXPECT_EQ(demo.demo_riders, 0);
    for (int m = 1; m < MAX_RIDERS; m++)
        EXPECT_EQ(sound_calls.releases[m], 1) << m;
    EXPECT_EQ(sound_calls.releases[0], 0);
    race_time_trial_restart(); // the ghost's bikes go

    // Without a fastlap demo no ghost is built, and the next lap is still recorded.
    std::filesystem::remove(folder + "fastlap.qbdemo");
    hooks.ghost_restart(5);
    EXPECT_EQ(race.riders[1], nullptr);
    EXPECT_NE(demo.demo_recording, nullptr);
    hooks.ghost_release();
    race_set_links(nullptr);
}

// A time trial end to end through the world tick: the first lap finished starts the
// recording of the next; that lap, finished without a ghost, is copied to the ghost, which
// then replays it beside the rider.
TEST_F(RaceSetupGlTest, TheLapJustRiddenComesBackAsTheGhost)
{
    const std::string folder = std::string(vfs_data_folder(0)) + "millbrook/";
    std::filesystem::remove(folder + "fastlap.qbdemo");
    std::filesystem::remove(folder + "lastlap.qbdemo");
    world_tick_links_set();
    ASSERT_NE(race_reset(nullptr, 0, 0, 0, 1000, 0), nullptr);
    Bike* rider = race.riders[0];
    ASSERT_NE(rider, nullptr);
    auto lap_done = [&] {
        const int laps[2] = { bike_get_lap_and_gate(rider) + 1, -1 };
        world_tick_time_trial(laps);
    };
    lap_done();
    ASSERT_NE(demo.demo_recording, nullptr) << "the next lap is recorded";
    EXPECT_EQ(race.riders[1], nullptr) << "no ghost yet";
    EXPECT_EQ(time_trial_last_lap, 0) << "a lap with unknown gate ticks";

    std::vector<std::array<uint8_t, RIDER_FRAME_SIZE>> ridden;
    for (int t = 0; t < 40; t++) {
        bike_translate(rider, 0.02f, 0, 0.03f);
        world_tick();
        std::array<uint8_t, RIDER_FRAME_SIZE> f;
        bike_pack_frame(rider, f.data());
        ridden.push_back(f);
    }
    lap_done();
    ASSERT_TRUE(std::filesystem::exists(folder + "fastlap.qbdemo")) << "copied without a ghost";
    ASSERT_NE(race.riders[1], nullptr);
    EXPECT_EQ(race.rider_kind[1], RIDER_KIND_REMOTE);
    EXPECT_NE(demo.demo_playback, nullptr);
    for (int t = 0; t < 30; t++) {
        world_tick();
        std::array<uint8_t, RIDER_FRAME_SIZE> g;
        bike_pack_frame(race.riders[1], g.data());
        // Positions (bytes 0..8) come back exactly; orientations through a matrix.
        ASSERT_EQ(memcmp(g.data(), ridden[t].data(), 9), 0) << "tick " << t;
    }
    demo_finish_recording();
    demo_close_playback();
    std::filesystem::remove(folder + "fastlap.qbdemo");
    world_tick_set_hooks(nullptr);
}

} // namespace
