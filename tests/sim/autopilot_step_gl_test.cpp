#include "sim/autopilot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/mt.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/racing_line.h"
#include "sim/sim_vec.h"
#include "support/ride_fixture.h"
#include "terrain/timing_gates.h"

namespace {

constexpr int N = LINE_SLOTS_PER_SEGMENT;

// A robot on flat ground with line tables of one first-lap and one later-lap row.
class AutopilotStep : public RideTest {
protected:
    std::vector<std::vector<LineSample>> samples;
    void SetUp() override
    {
        RideTest::SetUp();
        first_lap_segments = 1;
        lap_segments = 1;
        racing_line_tables_alloc(2);
        samples.resize(2 * N);
        race.race_five_second_ticks = 640;
        race.gate_drop_tick = 640;
        mt_seed(5);
    }
    void TearDown() override
    {
        for (int i = 0; i < 2 * N; ++i)
            line_slots[i].samples = nullptr;
        racing_line_tables_free();
        first_lap_segments = lap_segments = 0;
        RideTest::TearDown();
    }
    Bike* robot(int personality = 1)
    {
        Bike* b = make_bike(512, 512, 0);
        b->robot.personality = personality;
        b->robot.lean_limit_tick = -1000000;
        race.riders[0] = b;
        return b;
    }
    // A piece of n samples from (x, z) heading -z, 5 ft apart, at 20 ft/s.
    LineSlot& fill(int row, int k, float x, float z, int n = 8, int tests = 10, int failures = 0)
    {
        std::vector<LineSample>& s = samples[row * N + k];
        s.clear();
        for (int i = 0; i < n; ++i)
            s.push_back({x, 0.5f, z - 5.0f * i, 20.0f, 0.0f});
        LineSlot& slot = line_slots[row * N + k];
        slot.samples = s.data();
        slot.sample_count = n;
        slot.tests = tests;
        slot.failures = failures;
        slot.sum_a = 300 * tests;
        slot.last_picked = -1000000;
        slot.id = ++line_id_counter;
        return slot;
    }
    static int followed(const Bike* b) { return b->followed_line.count; }
};

} // namespace

TEST_F(AutopilotStep, WithoutLinesTheRobotStandsOnItsBrakes)
{
    Bike* b = robot();
    for (int tick : {0, 700, 2000}) {
        race.sim_tick = tick;
        autopilot_step(b);
        EXPECT_EQ(b->throttle, 0.0f);
        EXPECT_EQ(b->front_brake, 1.0f);
        EXPECT_EQ(b->rear_brake, 1.0f);
        EXPECT_EQ(b->sit, 1.0f);
    }
    // Tables but no timing at all (a practice track): the same.
    racing_line_tables_free();
    first_lap_segments = lap_segments = 0;
    autopilot_step(b);
    EXPECT_EQ(b->front_brake, 1.0f);
    racing_line_tables_alloc(2);
    first_lap_segments = lap_segments = 1;
}

TEST_F(AutopilotStep, StartBlipsThenHoldsThenReleasesTheClutch)
{
    fill(0, 0, 512, 500, 40);
    fill(1, 0, 512, 300, 40);
    Bike* b = robot(1); // reaction 0.2 .. 0.4 s
    race.gate_drop_tick = 1024; // 8 s
    int blips = 0;
    float last = 0;
    for (race.sim_tick = 0; race.sim_tick < 640; ++race.sim_tick) {
        autopilot_step(b);
        EXPECT_EQ(b->front_brake, 1.0f);
        EXPECT_EQ(b->clutch, 0.0f);
        blips += b->throttle > last;
        last = b->throttle;
    }
    EXPECT_GE(blips, 1); // revving at random intervals
    // Past 5 s: quiet, then full throttle on the brakes until the reaction after the drop.
    int released = -1;
    for (; race.sim_tick < 1024 + 128; ++race.sim_tick) {
        if (race.sim_tick == 7 * 128) {
            EXPECT_EQ(b->throttle, 1.0f);
        }
        autopilot_step(b);
        if (released < 0 && b->clutch > 0.0f)
            released = race.sim_tick;
        if (released < 0) {
            EXPECT_EQ(b->front_brake, 1.0f);
        }
    }
    ASSERT_GE(released, 0);
    const float reaction = b->robot.reaction_time - 8.0f;
    EXPECT_GE(reaction, 0.2f);
    EXPECT_LE(reaction, 0.4f);
    EXPECT_NEAR(released / 128.0f, b->robot.reaction_time, 2.0f / 128);
    // The clutch is home 0.25 s after the reaction.
    EXPECT_FLOAT_EQ(autopilot_launch(b, 0.25f), 1.0f);
    EXPECT_EQ(b->clutch, 1.0f);
    EXPECT_FLOAT_EQ(autopilot_launch(b, 0.125f), 0.5f);
    EXPECT_FALSE(b->flags & BIKE_FLAG_AUTO_SHIFT);
}

TEST_F(AutopilotStep, AJustPickedPieceAndItsNeighboursRestForThreeSeconds)
{
    Bike* b = robot();
    // Cheap and dear start as near the bike, so only their scores tell them apart.
    LineSlot& cheap = fill(0, 3, 509, 508);
    LineSlot& near_cheap = fill(0, 4, 508.5f, 508); // ends within 3 ft of cheap's end
    LineSlot& dear = fill(0, 5, 515, 508);
    dear.sum_a = 500 * dear.tests;
    fill(1, 0, 509, 468);
    fill(1, 1, 508.5f, 468);
    fill(1, 2, 515, 468);
    race.sim_tick = 1280;
    cheap.last_picked = race.sim_tick - 128; // picked a second ago: counts nothing yet
    near_cheap.last_picked = race.sim_tick - 128;
    autopilot_step(b);
    EXPECT_EQ(b->followed_line_ring[0], dear.id);
    EXPECT_EQ(dear.last_picked, race.sim_tick);
    EXPECT_NE(cheap.last_picked, race.sim_tick);
    // Three seconds on, the cheap piece counts fully again and its neighbour rests with it.
    b->followed_line.count = 0;
    b->robot.followed_cursor = 0;
    b->robot.next_segment = 0;
    race.sim_tick += 384;
    autopilot_step(b);
    EXPECT_EQ(b->followed_line_ring[0], cheap.id);
    EXPECT_EQ(near_cheap.last_picked, race.sim_tick);
}

TEST_F(AutopilotStep, TheTesterPrefersUntriedPieces)
{
    for (int personality : {1, 4}) {
        Bike* b = robot(personality);
        const LineSlot& tried = fill(0, 0, 512, 508, 8, 10);
        const LineSlot& untried = fill(0, 1, 512.5f, 508, 8, 0);
        fill(1, 0, 512, 468, 8, 10);
        fill(1, 1, 512.5f, 468, 8, 0);
        race.sim_tick = 1280;
        autopilot_step(b);
        EXPECT_EQ(b->followed_line_ring[0], personality == 4 ? untried.id : tried.id) << personality;
    }
}

TEST_F(AutopilotStep, APieceFarFromTheLinesEndGetsNoFit)
{
    Bike* b = robot();
    // The followed line runs -z along x = 512 and ends at z = 480.
    for (int i = 0; i < 8; ++i) {
        const LineSample s{512, 0.5f, 515 - 5.0f * i, 20, 0};
        talc_array_append(&b->followed_line, &s);
    }
    b->robot.next_segment = 1;
    const LineSlot& aside = fill(1, 0, 542, 475); // 30 ft to the side; cheaper
    LineSlot& ahead = fill(1, 1, 512, 475);       // continues the line
    ahead.sum_a = 3 * 300 * ahead.tests;
    race.sim_tick = 1280;
    autopilot_step(b);
    EXPECT_EQ(b->followed_line_ring[1], ahead.id);
    // With the joining piece resting, the far one wins on its score alone.
    (void)aside;
}

TEST_F(AutopilotStep, OnePieceSamplesAreNeverPicked)
{
    Bike* b = robot();
    fill(0, 0, 512, 508, 1);
    race.sim_tick = 1280;
    autopilot_step(b);
    EXPECT_EQ(followed(b), 0);
    EXPECT_EQ(b->followed_line_ring[0], 0);
    EXPECT_EQ(b->front_brake, 1.0f);
}

TEST_F(AutopilotStep, RecoveryAfterThreeSecondsPushAfterNineteenJumpAfterForty)
{
    fill(0, 0, 512, 400, 40);
    fill(1, 0, 512, 200, 40);
    Bike* b = robot();
    // A followed line that starts 100 ft ahead: the cursor cannot advance.
    for (int i = 0; i < 40; ++i) {
        const LineSample s{512, 0.5f, 412 - 5.0f * i, 20, 0};
        talc_array_append(&b->followed_line, &s);
    }
    b->robot.next_segment = 1;
    race.sim_tick = 20 * 128; // well after the start
    b->robot.last_advance_tick = race.sim_tick;
    autopilot_step(b);
    EXPECT_EQ(b->robot.recovery_count, 0);
    b->robot.last_advance_tick = race.sim_tick - 385;
    autopilot_step(b);
    EXPECT_EQ(b->robot.recovery_count, 3);
    // Within 19 s: steering back, no push.
    autopilot_step(b);
    const dReal* f = dBodyGetForce(b->bodies[BIKE_BODY_FRAME]);
    EXPECT_EQ(f[1], 0.0);
    b->robot.last_advance_tick = race.sim_tick - 19 * 128 - 1;
    autopilot_step(b);
    EXPECT_GT(dBodyGetForce(b->bodies[BIKE_BODY_FRAME])[1], 0.0);
    EXPECT_EQ(b->throttle, 0.0f);
    EXPECT_EQ(b->front_brake, 0.0f);
    // 40 s: the cursor jumps to a pseudo-random place and the clock restarts.
    b->robot.last_advance_tick = race.sim_tick - 40 * 128;
    autopilot_step(b);
    EXPECT_EQ(b->robot.last_advance_tick, race.sim_tick);
    EXPECT_EQ(b->robot.followed_cursor, race.sim_tick % followed(b));
}

// A rider who is not a robot, steered along a line laid for it: the robot step leaves it
// alone, the line ride moves the cursor and sets the inputs, without pieces or a start.
TEST_F(AutopilotStep, ALineLaidForAnyRiderIsRiddenWithoutPiecesOrStart)
{
    fill(0, 0, 512, 400, 40);
    Bike* b = robot(0);
    for (int i = 0; i < 40; ++i) {
        const LineSample s{512, 0.5f, 505 - 5.0f * i, 20, 0};
        talc_array_append(&b->followed_line, &s);
    }
    race.sim_tick = 100; // before the drop: a robot would hold at the gate
    b->robot.last_advance_tick = race.sim_tick;
    autopilot_step(b);
    EXPECT_EQ(b->robot.followed_cursor, 0);
    autopilot_ride_line(b);
    EXPECT_EQ(b->robot.followed_cursor, 1);
    EXPECT_EQ(b->robot.last_advance_tick, race.sim_tick);
    EXPECT_EQ(b->front_brake, 0.0f); // riding, not held at the gate
    EXPECT_EQ(b->flags & 0x3e, 0x3e);
    EXPECT_EQ(followed(b), 40);
    EXPECT_EQ(b->followed_line_ring[0], 0);
    // Past the line's end: on the brakes.
    b->robot.followed_cursor = 40;
    autopilot_ride_line(b);
    EXPECT_EQ(b->front_brake, 1.0f);
    EXPECT_EQ(b->throttle, 0.0f);
}
