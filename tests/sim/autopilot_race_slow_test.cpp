// Robots racing millbrook on the lines mkdata rides for it: a seeded race of twelve run
// twice to the same results, every robot home, lap times near the recording rider's, few
// falls and nothing non-finite; and a run of short races with learning on, after which the
// pieces have been tested, the chains are built from them and the file keeps it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "engine/runtime.h"
#include "game/race_results.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/world_tick_links.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/racing_line.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

namespace {

// What one race gave.
struct RaceRun {
    std::string results;     // results.txt without its dated first line
    int riders = 0, finished = 0;
    int ejections = 0;       // a rider thrown off its bike, counted once a fall
    bool finite = true;      // every body's position and speed, every tick
    std::vector<float> laps; // s, lap `lap` of each finisher
    float best_first_lap = 1e9f; // s, from the drop
};

class AutopilotRace : public GlTest {
protected:
    static inline TestDataFolders folders;
    static void SetUpTestSuite()
    {
        folders = test_data_folders_fresh();
        const ToolRun made = test_tool("mkdata", "'" + folders.game + "'");
        ASSERT_EQ(made.code, 0) << made.err;
        sim_world_open();
        world_tick_links_set();
        ASSERT_EQ(track_list_discover(), 2);
    }
    static void TearDownTestSuite()
    {
        race_free_bikes();
        if (current_track_name)
            track_free();
        sim_world_close();
    }
    void SetUp() override
    {
        GlTest::SetUp();
        runtime_reset();
        settings_reset();
        settings.track.index = track_list_find("millbrook");
    }

    // A race of n robots set up from tick seed, run until its results are final (or 30
    // minutes of race clock), with the second lap of every finisher kept.
    static RaceRun race_robots(int n, int laps, int seed)
    {
        RaceRun run;
        int places[MAX_RIDERS] = {};
        for (int m = 0; m < n; m++)
            places[m] = LINEUP_ROBOT;
        race.sim_tick = seed;
        if (!race_reset(places, 0, 0, 0, laps, 0))
            return run;
        bool down[MAX_RIDERS] = {};
        while (!race_results_final && race.sim_tick < 30 * 60 * 128) {
            world_tick();
            for (int m = 0; m < MAX_RIDERS; m++) {
                const Bike* b = race.riders[m];
                if (!b)
                    continue;
                for (dBodyID body : b->bodies) {
                    const dReal* p = dBodyGetPosition(body);
                    const dReal* v = dBodyGetLinearVel(body);
                    for (int i = 0; i < 3; i++)
                        run.finite = run.finite && std::isfinite(p[i]) && std::isfinite(v[i]);
                }
                run.ejections += b->crash_timer > 0 && !down[m];
                down[m] = b->crash_timer > 0;
            }
        }
        for (int m = 0; m < MAX_RIDERS; m++) {
            Bike* b = race.riders[m];
            if (!b)
                continue;
            run.riders++;
            if (!bike_check_finished(b))
                continue;
            run.finished++;
            run.laps.push_back(bike_get_lap_time(b, std::min(laps, 2)));
            run.best_first_lap = std::min(run.best_first_lap, bike_get_lap_time(b, 1));
        }
        const std::string text = test_env_read_file(folders.user + "/results.txt");
        const size_t line = text.find('\n');
        run.results = line == std::string::npos ? text : text.substr(line + 1);
        return run;
    }

    // The recording rider's lap, s: the quickest recorded piece of each later-lap segment.
    static float recorded_lap()
    {
        int ticks = 0;
        for (int row = first_lap_segments; row < first_lap_segments + lap_segments; row++) {
            int best = 0;
            const LineSlot* slots = line_slots + (size_t)row * LINE_SLOTS_PER_SEGMENT;
            for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++)
                if (slots[k].sample_count > 0 && (best == 0 || slots[k].time_a < best))
                    best = slots[k].time_a;
            ticks += best;
        }
        return (float)(ticks * sim_step);
    }

    static int total_tests()
    {
        int n = 0;
        for (int i = 0; i < line_segment_rows * LINE_SLOTS_PER_SEGMENT; i++)
            n += line_slots[i].tests;
        return n;
    }
};

} // namespace

TEST_F(AutopilotRace, TwelveRobotsFinishTwoLapsAndTheSameRaceGivesTheSameResults)
{
    learning_enabled = 0; // the second race starts from the same lines as the first
    const RaceRun first = race_robots(12, 2, 77);
    ASSERT_NE(line_slots, nullptr);
    const float recorded = recorded_lap();
    const RaceRun second = race_robots(12, 2, 77);

    EXPECT_EQ(first.riders, 12);
    EXPECT_EQ(first.finished, 12);
    EXPECT_TRUE(first.finite);
    EXPECT_TRUE(second.finite);
    EXPECT_LT(first.ejections, 12);
    ASSERT_FALSE(first.results.empty());
    EXPECT_EQ(first.results, second.results);
    EXPECT_EQ(first.ejections, second.ejections);

    std::vector<float> laps = first.laps;
    ASSERT_EQ(laps.size(), 12u);
    std::sort(laps.begin(), laps.end());
    const float median = (laps[5] + laps[6]) / 2;
    EXPECT_GT(recorded, 30.0f);
    EXPECT_LE(median, 1.5f * recorded) << "median " << median << " s, recording " << recorded << " s";
}

TEST_F(AutopilotRace, ShortRacesTestThePiecesAndTheChainsFollow)
{
    std::vector<RaceRun> runs;
    std::vector<int> tests;
    for (int r = 0; r < 5; r++) {
        runs.push_back(race_robots(8, 1, 1000)); // one seed: the same field and start each time
        ASSERT_NE(line_slots, nullptr);
        tests.push_back(total_tests());
        EXPECT_EQ(runs.back().finished, 8) << "race " << r;
    }
    // The next set-up saves what the five races learnt and builds the chains from it.
    int places[MAX_RIDERS] = { LINEUP_ROBOT };
    ASSERT_NE(race_reset(places, 0, 0, 0, 1, 0), nullptr);
    EXPECT_GT(tests[0], 0);
    EXPECT_GT(tests[4], tests[0]);
    EXPECT_GE(total_tests(), tests[4]);

    int chained = 0;
    const int rows = first_lap_segments + lap_segments;
    for (int level = 0; level < LINE_CHAIN_LEVELS; level++)
        for (int row = 0; row < rows; row++) {
            const int id = line_chain[level * rows + row];
            if (id == 0)
                continue;
            chained++;
            const LineSlot* slots = line_slots + (size_t)row * LINE_SLOTS_PER_SEGMENT;
            const LineSlot* s = nullptr;
            for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++)
                if (slots[k].sample_count > 0 && slots[k].id == id)
                    s = &slots[k];
            ASSERT_NE(s, nullptr) << "level " << level << " row " << row;
            EXPECT_GE(s->tests, 5) << "level " << level << " row " << row;
        }
    EXPECT_GT(chained, 0);

    // The saved file holds the tests: some slot's fourth number is 5 or more.
    const std::string file = test_env_read_file(folders.user + "/millbrook/lines_novice");
    ASSERT_EQ(file.compare(0, 5, "ct03 "), 0);
    bool tested = false;
    size_t at = 0;
    while (!tested && (at = file.find('\n', at)) != std::string::npos) {
        int count, a, b, n;
        tested = sscanf(file.c_str() + ++at, "%d %d %d %d", &count, &a, &b, &n) == 4 && file[at] != '[' && n >= 5;
    }
    EXPECT_TRUE(tested);

    EXPECT_LE(runs[4].best_first_lap, runs[0].best_first_lap)
        << "first " << runs[0].best_first_lap << " s, fifth " << runs[4].best_first_lap << " s";
}
