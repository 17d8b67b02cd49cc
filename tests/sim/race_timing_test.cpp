#include <gtest/gtest.h>

#include <vector>

#include "sim/race_timing.h"
#include "sim/sim_world.h"
#include "terrain/timing_gates.h"

namespace {

// A track with ten gates: five timed gates in lap 1, then a lap of four whose first entry
// must be passed but is not timed.
struct TimingTest : ::testing::Test {
    std::vector<int> list;
    void SetUp() override { set_lists({ 0, 1, 2, 3, 4 }, { UNTIMED_GATE + 5, 6, 7, 8 }); }
    void TearDown() override
    {
        lap_gate_list = nullptr;
        timing_gate_count = first_lap_gates = lap_gates = first_lap_segments = lap_segments = 0;
    }
    void set_lists(std::vector<int> first, std::vector<int> later)
    {
        list = first;
        list.insert(list.end(), later.begin(), later.end());
        lap_gate_list = list.data();
        first_lap_gates = (int)first.size();
        lap_gates = (int)later.size();
        first_lap_segments = lap_segments = 0;
        for (int e : first)
            first_lap_segments += e < UNTIMED_GATE;
        for (int e : later)
            lap_segments += e < UNTIMED_GATE;
        timing_gate_count = 10;
    }
};

RaceProgress progress_at(int counter, int first_tick = 100, int step = 10)
{
    RaceProgress p{};
    for (int e = 0; e < counter; ++e)
        timing_set_gate_tick(&p, e, first_tick + step * e);
    timing_set_gate_counter(&p, counter);
    return p;
}

} // namespace

TEST_F(TimingTest, GateEntriesCountsLapsAndGatesInLap)
{
    struct Case { int counter, entry, laps, in_lap, timed; } cases[] = {
        { 0, 0, 0, 0, 0 },
        { 3, 3, 0, 3, 3 },
        { 5, UNTIMED_GATE + 5, 1, 1, 5 },
        { 6, 6, 1, 2, 5 },     // the untimed entry ends no segment
        { 9, UNTIMED_GATE + 5, 2, 1, 8 },
        { 12, 8, 2, 4, 10 },   // index 12 maps to entry 5 + 7 mod 4 = 8
        { 13, UNTIMED_GATE + 5, 3, 1, 11 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        RaceProgress p{};
        timing_set_gate_counter(&p, c.counter);
        EXPECT_EQ(timing_gate_entry(c.counter), c.entry);
        EXPECT_EQ(timing_get_lap_and_gate(&p), c.laps);
        EXPECT_EQ(timing_get_gate_in_lap(&p), c.in_lap);
        EXPECT_EQ(timing_count_gates(c.counter), c.timed);
    }
    // The counted formula agrees with counting entry by entry.
    for (int n = 0; n < 40; ++n) {
        int timed = 0;
        for (int e = 0; e < n; ++e)
            timed += timing_gate_entry(e) < UNTIMED_GATE;
        EXPECT_EQ(timing_count_gates(n), timed) << n;
    }
    // Without timing gates nothing counts as a lap.
    timing_gate_count = 0;
    RaceProgress p{};
    timing_set_gate_counter(&p, 12);
    EXPECT_EQ(timing_get_lap_and_gate(&p), 0);
    EXPECT_EQ(timing_get_gate_in_lap(&p), 0);
    EXPECT_EQ(timing_get_lap_time(&p, 1, 0), 0.0f);
}

TEST_F(TimingTest, GateTicksGrowAndAreCutWithTheCounter)
{
    RaceProgress p{};
    timing_set_gate_tick(&p, 10, 777);
    EXPECT_EQ(p.gate_ticks.count, 11);
    for (int e = 0; e < 10; ++e)
        EXPECT_EQ(timing_get_gate_tick(&p, e), -1);
    EXPECT_EQ(timing_get_gate_tick(&p, 10), 777);
    EXPECT_EQ(timing_get_gate_tick(&p, 11), -1);
    EXPECT_EQ(timing_get_gate_tick(&p, -1), -1);
    timing_set_gate_counter(&p, 11);
    p.finished = 1;
    timing_set_gate_counter(&p, 12); // raising keeps the finish
    EXPECT_EQ(p.finished, 1);
    timing_set_gate_counter(&p, 4);  // lowering clears it and drops the later ticks
    EXPECT_EQ(p.finished, 0);
    EXPECT_EQ(p.gate_ticks.count, 4);
    EXPECT_EQ(timing_get_gate_tick(&p, 10), -1);
    timing_progress_free(&p);
    EXPECT_EQ(p.gate_ticks.data, nullptr);
}

TEST_F(TimingTest, LapTimesFromTheDropAndFromLapEnds)
{
    const int drop = 50;
    RaceProgress p = progress_at(13); // gate e passed at tick 100 + 10 e; three laps done
    struct Case { int k; float seconds; } cases[] = {
        { 1, (140 - 50) * (float)sim_step },  // lap 1 ends at index 4
        { 2, (180 - 140) * (float)sim_step }, // lap 2 at index 8
        { 3, (220 - 180) * (float)sim_step },
        { -1, (220 - 180) * (float)sim_step }, // the last completed lap
        { 0, 0 },
        { 4, 0 },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(timing_get_lap_time(&p, c.k, drop), c.seconds) << c.k;
    timing_set_gate_tick(&p, 8, -1); // a tick that was never learnt
    EXPECT_EQ(timing_get_lap_time(&p, 2, drop), 0.0f);
    EXPECT_EQ(timing_get_lap_time(&p, 3, drop), 0.0f);
    EXPECT_GT(timing_get_lap_time(&p, 1, drop), 0.0f);
    timing_progress_free(&p);
}

TEST_F(TimingTest, FinishingForTheLeaderAndALappedRider)
{
    // Three laps: the final gate is 4 + 2 * 4 = 12.
    RaceProgress leader = progress_at(13, 100, 60); // passes gate 12 at tick 820
    RaceProgress lapped = progress_at(5, 100, 60);  // one lap done at tick 340
    EXPECT_EQ(timing_check_finished(&leader, &leader, 3), 1);
    EXPECT_EQ(timing_check_finished(&lapped, &leader, 3), 0);
    // Mid-lap after the leader's finish: the lap end he last passed is still before it.
    timing_set_gate_tick(&lapped, 5, 900);
    timing_set_gate_counter(&lapped, 6);
    EXPECT_EQ(timing_check_finished(&lapped, &leader, 3), 0);
    for (int e = 6; e <= 8; ++e)
        timing_set_gate_tick(&lapped, e, 900 + e);
    timing_set_gate_counter(&lapped, 9); // ends lap 2 after the leader's finish
    EXPECT_EQ(timing_check_finished(&lapped, &leader, 3), 1);
    EXPECT_EQ(timing_get_lap_and_gate(&lapped), 2);
    timing_set_gate_counter(&lapped, 20); // latched
    EXPECT_EQ(timing_check_finished(&lapped, nullptr, 3), 1);

    // A leader short of the final gate, an unknown race length, and no leader.
    RaceProgress short_of = progress_at(12, 100, 60);
    EXPECT_EQ(timing_check_finished(&short_of, &short_of, 3), 0);
    EXPECT_EQ(timing_check_finished(&leader, &leader, 1000000) | leader.finished, 1);
    RaceProgress other = progress_at(13, 100, 60);
    EXPECT_EQ(timing_check_finished(&other, &other, 1000000), 0);
    EXPECT_EQ(timing_check_finished(&other, nullptr, 3), 0);
    for (RaceProgress* p : { &leader, &lapped, &short_of, &other })
        timing_progress_free(p);
}
