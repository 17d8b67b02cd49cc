// Gate progress on a track of four gates on the x axis, 100 ft apart, each crossed toward
// +x: passing, cutting, backing through and returning for gates, the lap-end block, the
// down state and finishing; then the learning of a human's laps and the judging of a
// robot's passes. A bare bike (bodies, no joints) is placed by hand each tick.
#include "sim/timing_progress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/runtime.h"
#include "sim/autopilot.h"
#include "sim/bike.h"
#include "sim/bike_internal.h"
#include "sim/lines.h"
#include "sim/race.h"
#include "sim/racing_line.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "terrain/timing_gates.h"

namespace {

int classification_updates = 0;
void count_update() { ++classification_updates; }

struct GateTest : ::testing::Test {
    Bike* b = nullptr;
    TimingGate gates[4];
    std::vector<int> list = { 0, 1, 2, 3, 0, 1, 2, 3 };

    void SetUp() override
    {
        runtime_reset();
        sim_world_open();
        race = RaceState{};
        race.gate_drop_tick = 100;
        race.race_total_laps = 3;
        for (int g = 0; g < 4; ++g)
            gates[g] = TimingGate{ { 100.0f * g, 0, 0 }, { 1, 0, 0 }, 10.0f, 0 };
        timing_gates = gates;
        timing_gate_count = 4;
        lap_gate_list = list.data();
        first_lap_gates = lap_gates = 4;
        first_lap_segments = lap_segments = 4;
        racing_line_tables_alloc(8);
        b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
        b->info = *bike_infos[0];
        for (dBodyID& body : b->bodies)
            body = dBodyCreate(ode_world);
        bike_place_at_rest(b);
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 1, 0, -M_PI / 2); // facing +x
        dBodySetRotation(b->bodies[BIKE_BODY_FRAME], r);
        classification_updates = 0;
        const WorldTickHooks hooks = { count_update, nullptr, nullptr, nullptr, nullptr, nullptr };
        world_tick_set_hooks(&hooks);
    }
    void TearDown() override
    {
        world_tick_set_hooks(nullptr);
        timing_progress_free(&b->progress);
        for (GrowArray& a : b->line_recordings)
            talc_array_free(&a);
        talc_array_free(&b->followed_line);
        free(b);
        racing_line_tables_free();
        timing_gates = nullptr;
        lap_gate_list = nullptr;
        timing_gate_count = first_lap_gates = lap_gates = first_lap_segments = lap_segments = 0;
        race = RaceState{};
        sim_world_close();
    }
    // The front wheel at (x, z) moving toward +x at speed; one step at the next tick.
    void at(float x, float z = 0, float speed = 20)
    {
        dBodySetPosition(b->bodies[BIKE_BODY_FRONT_WHEEL], x, 1, z);
        dBodySetPosition(b->bodies[BIKE_BODY_FRAME], x - 3, 2, z);
        dBodySetLinearVel(b->bodies[BIKE_BODY_FRAME], speed, 0, 0);
        timing_progress_step(b);
        race.sim_tick++;
    }
    // Rides from x0 to x1 at 0.5 ft a tick (64 ft/s), z off the gates' axis by z.
    void ride(float x0, float x1, float z = 0)
    {
        for (float x = x0; x < x1; x += 0.5f)
            at(x, z, 64);
    }
    int counter() const { return bike_get_gate_counter(b); }
    int tick(int e) const { return bike_get_gate_tick(b, e); }
    int filled(int row) const
    {
        int n = 0;
        for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i)
            n += lines_row(row)[i].sample_count > 0;
        return n;
    }
    // Gate ticks of indices 0 .. n - 1 and the counter at n, as if passed.
    void passed(std::vector<int> ticks)
    {
        for (int e = 0; e < (int)ticks.size(); ++e)
            timing_set_gate_tick(&b->progress, e, ticks[e]);
        b->progress.gate_counter = (int)ticks.size();
    }
    void record(int parity, int n, float x0 = 0)
    {
        GrowArray* a = &b->line_recordings[parity];
        if (!a->data)
            talc_array_init(a, sizeof(LineSample));
        for (int i = 0; i < n; ++i) {
            const LineSample s = { x0 + i, 0, 0, 30, 0 };
            talc_array_append(a, &s);
        }
    }
    // Crosses gate g at the given tick (a tick that takes no line sample).
    void cross_at(int g, int t)
    {
        race.sim_tick = t;
        at(100.0f * g + 1);
    }
};

} // namespace

TEST_F(GateTest, PassingCuttingBackingAndReturning)
{
    race.sim_tick = 1;
    ride(-20, 120);
    EXPECT_EQ(counter(), 2);
    EXPECT_EQ(tick(0), 41) << "the first tick with the front wheel on the gate's far side";
    EXPECT_EQ(tick(1), 241);
    EXPECT_EQ(classification_updates, 2);

    ride(95, 110); // back through gate 1: it is not taken again
    EXPECT_EQ(counter(), 2);
    EXPECT_EQ(tick(1), 241);

    ride(120, 190, 50); // around gate 2, then through gate 3: gate 2 is cut
    ride(290, 310);
    EXPECT_EQ(counter(), 4);
    EXPECT_EQ(tick(2), -1);
    EXPECT_GT(tick(3), 0);

    ride(190, 210); // back for the missed gate: taken
    EXPECT_EQ(counter(), 3);
    EXPECT_GT(tick(2), tick(3));
}

TEST_F(GateTest, TheLapEndCannotBeSkipped)
{
    passed({ 10, 20, 30 });
    ride(-5, 20); // gate 0 of lap 2 while gate 3, the lap end, is owed
    ride(95, 120);
    EXPECT_EQ(counter(), 3);
    ride(295, 305);
    EXPECT_EQ(counter(), 4);
    ride(-5, 20);
    EXPECT_EQ(counter(), 5);
}

TEST_F(GateTest, StandingStillAfterTheDropMarksDown)
{
    // Two seconds after the drop at tick 100 is tick 356; from 357 a standing bike is down.
    race.sim_tick = 356;
    at(50, 0, 0);
    EXPECT_EQ(b->down_state, 0);
    at(50, 0, 0);
    EXPECT_EQ(b->down_state, 2);
    b->down_state = 0;
    at(50, 0, 4.9f);
    EXPECT_EQ(b->down_state, 2) << "below 5 ft/s";
    b->down_state = 0;
    at(50, 0, 5.0f);
    EXPECT_EQ(b->down_state, 0);
}

TEST_F(GateTest, FinishingAtTheLapEnd)
{
    race.race_total_laps = 2;
    passed({ 10, 20, 30 });
    cross_at(3, 41);
    EXPECT_FALSE(b->progress.finished) << "lap 1 of 2, nobody has finished";
    // The leader has passed the final gate (index 7): this rider finishes at his lap end.
    race.classification_count = 2;
    race.classification[0] = ClassificationEntry{ 5, 8, 300 };
    b->progress.gate_counter = 3;
    cross_at(3, 43);
    EXPECT_TRUE(b->progress.finished);
    const int before = counter();
    cross_at(0, 51);
    EXPECT_EQ(counter(), before) << "a finished rider passes no more gates";

    b->progress.finished = 0;
    race.classification_count = 0;
    passed({ 10, 20, 30, 40, 50, 60, 70 });
    cross_at(3, 81);
    EXPECT_TRUE(b->progress.finished) << "his own last lap";
}

TEST_F(GateTest, LearningALapRiddenTwice)
{
    // Three laps of 800 ticks each from x = -50 (gates at ticks 100, 300, 500, 700 of
    // each lap); laps 2 and 3 fill the later-lap rows, lap 3 with duplicates.
    for (int lap = 0; lap < 3; ++lap)
        ride(-50, 350);
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(filled(row), 1) << "row " << row;
    EXPECT_EQ(filled(7), 1) << "lap 2's piece; lap 3's would wait for gate 0 of lap 4";
    const LineSlot& first = lines_row(0)[0];
    EXPECT_EQ(first.time_a, 100) << "the first segment counts from tick 0";
    EXPECT_EQ(first.time_b, 300);
    const LineSlot& second = lines_row(1)[0];
    EXPECT_EQ(second.time_a, 200);
    EXPECT_EQ(second.time_b, 400);
    EXPECT_EQ(second.tests, 0);
    EXPECT_EQ(second.minimum_a, LINES_NO_TIME);
    EXPECT_NE(second.id, first.id);
    // Four samples a second over the 200 ticks of the segment.
    EXPECT_GE(second.sample_count, 6);
    EXPECT_LE(second.sample_count, 7);
    EXPECT_LT(second.samples[0].speed, 0) << "no wheel touched the ground";
}

TEST_F(GateTest, ThePieceReplacesAVictimOnlyWhenNotSlower)
{
    for (int expected : { 1249, 1250 }) {
        SCOPED_TRACE(expected);
        LineSlot* row = lines_row(1);
        for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i) {
            lines_slot_clear(&row[i]);
            row[i].samples = static_cast<LineSample*>(calloc(1, sizeof(LineSample)));
            row[i].sample_count = 1;
            row[i].tests = 1;
            row[i].sum_b = expected;
            row[i].id = ++line_id_counter;
        }
        timing_progress_free(&b->progress);
        passed({ 100, 600 });
        record(1, 5);
        cross_at(2, 1100); // time B = 1100 - 100 = 1000: 1250 after the 5/4
        const bool replaced = row[0].sample_count == 5;
        EXPECT_EQ(replaced, expected == 1250);
        if (replaced) {
            EXPECT_EQ(row[0].time_a, 500);
            EXPECT_EQ(row[0].time_b, 1000);
            EXPECT_EQ(row[0].tests, 0);
        }
        for (GrowArray& a : b->line_recordings)
            a.count = 0;
    }
}

TEST_F(GateTest, AFallCancelsTheSegmentItHappensIn)
{
    passed({ 100, 300 });
    record(1, 4);       // segment 1, ended at gate 1
    record(0, 4, 200);  // segment 2, being ridden
    b->down_state = 2;  // down in segment 2
    cross_at(2, 500);
    EXPECT_EQ(filled(1), 1) << "segment 1 was ridden cleanly";
    record(0, 2, 204);
    cross_at(3, 701);
    EXPECT_EQ(filled(2), 0) << "segment 2 is spoilt";
    EXPECT_EQ(b->recording_cancel_mask, 0);

    // A cut gate teaches nothing either.
    passed({ 100, 300, 500, 700 });
    record(0, 4);
    record(1, 4);
    cross_at(1, 1101); // index 5, gate 1 of lap 2, with index 4 skipped
    EXPECT_EQ(tick(4), -1);
    EXPECT_EQ(filled(4), 0);
    EXPECT_EQ(b->line_recordings[0].count + b->line_recordings[1].count, 0);
}

TEST_F(GateTest, JudgingARobotsPasses)
{
    b->robot.personality = 1;
    // The followed line along the gates' axis at 30 ft/s; the robot rides it at 20.
    talc_array_init(&b->followed_line, sizeof(LineSample));
    for (int i = 0; i <= 100; ++i) {
        const LineSample s = { 4.0f * i - 50, 2, 0, 30, 0 };
        talc_array_append(&b->followed_line, &s);
    }
    b->robot.followed_cursor = 101;
    LineSlot* piece[5];
    for (int r = 0; r < 5; ++r) {
        piece[r] = lines_row(r);
        piece[r]->samples = static_cast<LineSample*>(calloc(1, sizeof(LineSample)));
        piece[r]->sample_count = 1;
        piece[r]->id = ++line_id_counter;
    }
    for (int s = 0; s < 3; ++s)
        b->followed_line_ring[s] = piece[s]->id;

    passed({ 100, 300 });
    cross_at(2, 500); // ends segment 2: the piece of segment 1 passed
    EXPECT_EQ(piece[1]->tests, 1);
    EXPECT_EQ(piece[1]->sum_a, 200);
    EXPECT_EQ(piece[1]->sum_b, 400);
    EXPECT_EQ(piece[1]->minimum_a, 200);
    EXPECT_EQ(piece[1]->minimum_b, 400);
    EXPECT_EQ(piece[0]->tests + piece[2]->tests + piece[1]->failures, 0);

    // Down 0.5 s after gate 2: the piece ridden and the one before both fail.
    race.sim_tick = 564;
    b->down_state = 1;
    at(220);
    EXPECT_EQ(piece[2]->failures, 1) << "segment 3 has no piece; segment 2's was left 0.5 s ago";
    for (int id : b->followed_line_ring)
        EXPECT_EQ(id, 0);
    b->followed_line_ring[3] = piece[3]->id;
    b->followed_line_ring[2] = piece[2]->id;
    race.sim_tick = 692; // 1.5 s after gate 2: only the piece ridden
    b->down_state = 1;
    at(220);
    EXPECT_EQ(piece[3]->failures, 1);
    EXPECT_EQ(piece[2]->failures, 1);

    // With the ring cleared (a collision between bikes) a pass counts neither way, even
    // far off the line.
    passed({ 100, 300, 500 });
    race.sim_tick = 700;
    dBodySetPosition(b->bodies[BIKE_BODY_FRONT_WHEEL], 301, 1, 0);
    dBodySetPosition(b->bodies[BIKE_BODY_FRAME], 298, 2, 9);
    timing_progress_step(b);
    EXPECT_EQ(counter(), 4);
    const int counts[5][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 0, 1 }, { 0, 0 } };
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(piece[r]->tests, counts[r][0]) << r;
        EXPECT_EQ(piece[r]->failures, counts[r][1]) << r;
    }

    // Off the line (9 ft aside) at the end of segment 4: its piece fails.
    b->followed_line_ring[0] = piece[4]->id;
    b->followed_line_ring[3] = piece[3]->id;
    passed({ 100, 300, 500, 700 });
    race.sim_tick = 900;
    dBodySetPosition(b->bodies[BIKE_BODY_FRONT_WHEEL], 1, 1, 0);
    dBodySetPosition(b->bodies[BIKE_BODY_FRAME], -2, 2, 9);
    timing_progress_step(b);
    EXPECT_EQ(piece[4]->failures, 1);
    EXPECT_EQ(piece[3]->failures, 1);
    EXPECT_EQ(b->followed_line_ring[3], 0);

    // On the line again, with the piece of segment 4 in the ring: it passes at gate 1.
    b->followed_line_ring[0] = piece[4]->id;
    race.sim_tick = 1100;
    dBodySetPosition(b->bodies[BIKE_BODY_FRONT_WHEEL], 101, 1, 0);
    dBodySetPosition(b->bodies[BIKE_BODY_FRAME], 98, 2, 0);
    timing_progress_step(b);
    EXPECT_EQ(piece[4]->tests, 1);
    EXPECT_EQ(piece[4]->sum_a, 900 - 700);
    EXPECT_EQ(piece[4]->sum_b, 1100 - 700);
}

TEST(LineProgress, AlongTheFollowedLine)
{
    sim_world_open();
    Bike* b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
    b->bodies[BIKE_BODY_FRAME] = dBodyCreate(ode_world);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 1, 0, -M_PI / 2); // facing +x
    dBodySetRotation(b->bodies[BIKE_BODY_FRAME], r);
    talc_array_init(&b->followed_line, sizeof(LineSample));
    for (int i = 0; i < 5; ++i) {
        const LineSample s = { 10.0f * i, 0, 0, 10, 0 };
        talc_array_append(&b->followed_line, &s);
    }
    struct Case { float x; int cursor; float progress; } cases[] = {
        { 15, 5, 2.5f }, { 12.5f, 5, 2.25f }, { 20, 5, 2.0f }, { -5, 5, 0.0f }, { 45, 5, 5.0f },
        { 15, 2, 2.5f }, { 15, 1, 1.0f }, { 15, 0, 0.0f }, { 15, 9, 2.5f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        dBodySetPosition(b->bodies[BIKE_BODY_FRAME], c.x, 1, 0);
        b->robot.followed_cursor = c.cursor;
        EXPECT_FLOAT_EQ(autopilot_line_progress(b), c.progress);
    }
    talc_array_free(&b->followed_line);
    free(b);
    sim_world_close();
}

TEST(Personalities, ByNameWithTheFirstRobotAsFallback)
{
    Bike b{};
    bike_set_personality(&b, "nettle");
    EXPECT_EQ(b.robot.personality, 3);
    bike_set_personality(&b, "tester");
    EXPECT_EQ(b.robot.personality, 4);
    bike_set_personality(&b, "empty");
    EXPECT_EQ(b.robot.personality, 1) << "row 0 is no robot";
    bike_set_personality(&b, "Thistle");
    EXPECT_EQ(b.robot.personality, 1);
    EXPECT_STREQ(autopilot_personalities[2].name, "thistle");
    EXPECT_EQ(autopilot_personalities[2].near_level, 2);
    EXPECT_FLOAT_EQ(autopilot_personalities[3].reaction_max, 0.1f);
}
