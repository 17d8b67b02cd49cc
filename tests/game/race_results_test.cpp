// Classification, cut-track penalties, the laps of a timed race and the results file, on
// bike records whose race progress the tests write gate by gate.
#include "game/race_results.h"

#include "engine/runtime.h"
#include "sim/bike.h"
#include "support/data_folders.h"
#include "support/test_env.h"
#include "terrain/timing_gates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int S = 128; // ticks a second

// A track of two gates a lap (both timed), and up to four riders whose gate ticks are
// given in seconds (-1 for a missed gate).
class RaceResultsTest : public ::testing::Test {
protected:
    int gate_list[4] = { 0, 1, 0, 1 };
    TimingGate gates[2] = {};
    Bike bikes[4] = {};

    void SetUp() override
    {
        race = RaceState{};
        race_results_final = 0;
        timing_gates = gates;
        timing_gate_count = 2;
        lap_gate_list = gate_list;
        first_lap_gates = lap_gates = 2;
        first_lap_segments = lap_segments = 2;
        race.race_halfway_lap = race.race_total_laps = 3;
        race.race_laps = 3;
    }
    void TearDown() override
    {
        for (Bike& b : bikes)
            timing_progress_free(&b.progress);
        race = RaceState{};
        timing_gates = nullptr;
        timing_gate_count = 0;
        lap_gate_list = nullptr;
        first_lap_gates = lap_gates = first_lap_segments = lap_segments = 0;
    }
    void rider(int slot, const std::vector<double>& seconds, const char* number = "1",
               const char* model = "ra250f(2008)")
    {
        Bike& b = bikes[slot];
        b.info.name = model;
        snprintf(b.number, sizeof b.number, "%s", number);
        for (size_t g = 0; g < seconds.size(); g++)
            bike_set_gate_tick(&b, (int)g, seconds[g] < 0 ? -1 : (int)(seconds[g] * S));
        b.progress.gate_counter = (int)seconds.size();
        race.riders[slot] = &b;
    }
};

TEST_F(RaceResultsTest, LiveOrderByGatesThenTickThenSlot)
{
    rider(0, { 10, 20 });
    rider(1, { 10, 19 });
    rider(2, { 10, 19 });
    rider(3, { 10, 20, 30 });
    race.race_total_laps = 50; // nobody finishes
    race_update_classification();
    ASSERT_EQ(race.classification_count, 4);
    const int order[] = { 3, 1, 2, 0 };
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(race.classification[i].slot, order[i]) << i;
    EXPECT_EQ(race.classification[0].last_gate_tick, 30 * S);
    EXPECT_EQ(race_results_final, 0);
}

TEST_F(RaceResultsTest, LapsOfGatesAndTheTrackWithoutTiming)
{
    struct Case { int g, laps; } cases[] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 7, 3 } };
    for (const Case& c : cases)
        EXPECT_EQ(race_laps_of_gates(c.g), c.laps) << c.g;
    EXPECT_EQ(race_last_gate_of_lap(3), 5);
    timing_gate_count = 0;
    lap_gates = 0;
    EXPECT_EQ(race_laps_of_gates(7), 0);
}

TEST_F(RaceResultsTest, CutPenalties)
{
    // Rider 0 rides cleanly: gate 1 to gate 3 takes 129 s. Rider 1 misses gate 2 and
    // reaches gate 3 after 60 s: 130 - 60 = 70 s short of the typical time plus 1 s.
    rider(0, { 10, 70, 130, 199, 230, 290 }, "7");
    rider(1, { 10, 70, -1, 130, 160, 220 }, "8");
    race_update_classification();
    EXPECT_EQ(race_typical_segment_ticks(1, 3), 129 * S);
    EXPECT_EQ(race_cut_penalty(&bikes[1], 6), 70 * S);
    EXPECT_EQ(race_cut_penalty(&bikes[0], 6), 0);
    // With no rider riding the segment cleanly the typical time is 60 s.
    EXPECT_EQ(race_typical_segment_ticks(-1, 40), 60 * S);
}

TEST_F(RaceResultsTest, ThreeGatesSkippedTwoSecondsEarly)
{
    // Gates 0..4 cleanly by rider 0 (gate 0 to gate 4: 40 s); rider 1 skips 1, 2 and 3
    // and reaches gate 4 2 s sooner than 40 s plus 1 s.
    rider(0, { 10, 20, 30, 40, 50 });
    rider(1, { 10, -1, -1, -1, 49 });
    race.race_total_laps = 50;
    race_update_classification();
    EXPECT_EQ(race_cut_penalty(&bikes[1], 5), 2 * S);
}

TEST_F(RaceResultsTest, PenaltyTakesLapsAway)
{
    rider(0, { 10, 70, 130, 199, 230, 290 }, "7");
    rider(1, { 10, 70, -1, 130, 160, 220 }, "8");
    race_update_classification();
    ASSERT_EQ(race_results_final, 1);
    // Rider 1's best lap (lap 2) took 60 s: one lap away, 10 s left on its finish tick.
    EXPECT_EQ(final_classification[0].slot, 0);
    EXPECT_EQ(final_classification[1].slot, 1);
    EXPECT_EQ(final_classification[1].gates_passed, 4);
    EXPECT_EQ(final_classification[1].last_gate_tick, 230 * S);
    // Frozen afterwards.
    bikes[0].progress.gate_counter = 1;
    race_update_classification();
    EXPECT_EQ(race.classification[0].slot, 1);
}

TEST_F(RaceResultsTest, OneLapKeepsItsLapsAndTheWholePenalty)
{
    race.race_total_laps = race.race_laps = 1;
    rider(0, { 10, 70 });
    rider(1, { -1, 20 });
    race_update_classification();
    ASSERT_EQ(race_results_final, 1);
    // Typical time from the start to gate 1: 70 s (+1 s); rider 1 took 20 s.
    EXPECT_EQ(final_classification[1].slot, 1);
    EXPECT_EQ(final_classification[1].gates_passed, 2);
    EXPECT_EQ(final_classification[1].last_gate_tick, (20 + 51) * S);
}

TEST_F(RaceResultsTest, SameSegmentCutEveryLap)
{
    // Rider 1 misses the first gate of every later lap (indexes 2, 4 and 6), 20 s a lap.
    // Rider 0 rides the later laps' segment in 60 and 62 s: typical 61 s; the first lap's
    // segment from gate 1 to gate 3 in 60 s. Rider 1's own laps count for nothing.
    rider(0, { 10, 40, 70, 100, 130, 160, 190, 222 });
    rider(1, { 10, 40, -1, 60, -1, 80, -1, 100 });
    race.race_total_laps = 50;
    race_update_classification();
    EXPECT_EQ(race_typical_segment_ticks(1, 3), 60 * S);
    EXPECT_EQ(race_typical_segment_ticks(3, 5), 61 * S);
    EXPECT_EQ(race_typical_segment_ticks(5, 7), 61 * S);
    EXPECT_EQ(race_cut_penalty(&bikes[1], 8), (41 + 42 + 42) * S);
}

TEST_F(RaceResultsTest, TimedRaceLaps)
{
    // A 10-minute race with 2 laps after the time: the leader has 7 laps at the time.
    race.race_duration_ticks = 600 * S;
    race.race_laps = 2;
    race.race_halfway_lap = race.race_total_laps = RACE_LAPS_UNKNOWN;
    std::vector<double> ticks;
    for (int g = 0; g < 2 + 6 * 2; g++)
        ticks.push_back(10 + g * 40);
    rider(0, ticks);
    race.sim_tick = 300 * S - 1;
    race_update_classification();
    EXPECT_EQ(race.race_halfway_lap, RACE_LAPS_UNKNOWN);
    race.sim_tick = 300 * S;
    race_update_classification();
    EXPECT_EQ(race.race_halfway_lap, 8);
    race.sim_tick = 600 * S;
    race_update_classification();
    EXPECT_EQ(race.race_total_laps, 10);
    // A crossing of the end of lap 8 stamped before the time arrives late: one more lap,
    // once.
    bike_set_gate_tick(&bikes[0], 14, 598 * S);
    bike_set_gate_tick(&bikes[0], 15, 599 * S);
    bikes[0].progress.gate_counter = 16;
    race.sim_tick++;
    race_update_classification();
    EXPECT_EQ(race.race_total_laps, 11);
    race_update_classification();
    EXPECT_EQ(race.race_total_laps, 11);
}

TEST_F(RaceResultsTest, NoRidersOverAtOnceWithoutResults)
{
    TestDataFolders f = test_data_folders_fresh();
    race_update_classification();
    EXPECT_EQ(race_results_final, 1);
    EXPECT_EQ(test_env_read_file(f.user + "/results.txt"), "");
}

TEST_F(RaceResultsTest, ResultsFileBytes)
{
    TestDataFolders f = test_data_folders_fresh();
    current_track = "millbrook";
    race.gate_drop_tick = 5 * S;
    rider(0, { 10, 70, 130, 199, 230, 290 }, "7");
    rider(1, { 10, 70, -1, 130, 160, 220 }, "18", "rc125(2009)");
    race_update_classification();
    ASSERT_EQ(race_write_results("@results.txt", 1234567890), 1);
    const std::string expected =
        "Time=0.00|Laps=3|Track=millbrook|Date=1234567890\r\n"
        " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
        "   7 | ra250f(2008) |    3 |   4:45.000 |    3 |   1:31.000\r\n"
        "  18 |  rc125(2009) |    2 |   3:45.000 |    2 |   1:00.000\r\n"
        "\r\n6\r\n"
        "   5.000   65.000\r\n 125.000  194.000\r\n 225.000  285.000\r\n"
        "\r\n6\r\n"
        "   5.000   65.000\r\n      -1  125.000\r\n 155.000  215.000\r\n";
    EXPECT_EQ(test_env_read_file(f.user + "/results.txt"), expected);
    current_track = nullptr;
}

} // namespace
