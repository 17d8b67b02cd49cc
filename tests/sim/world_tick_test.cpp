// The world tick's own rules on bare bikes (bodies and loose joints) over flat ground: the
// start-gate flaps, the false start of a network race, the fastest-first order of the
// contacts, the time trial's laps and the best-lap ghost copied through the save helper.
#include "sim/world_tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/msg.h"
#include "engine/runtime.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/race_timing.h"
#include "sim/sim_world.h"
#include "support/data_folders.h"
#include "support/test_env.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"
#include "tools/common/terrain_fixture.h"

namespace fs = std::filesystem;

namespace {

int restarts = 0, releases = 0, restart_gate = -1;
void count_release() { ++releases; }
void count_restart(int g)
{
    ++restarts;
    restart_gate = g;
}

struct WorldTickTest : ::testing::Test {
    std::vector<int> list = { 0, 1, 2, 3, 0, 1, 2, 3 };
    TimingGate gates[4];

    void SetUp() override
    {
        runtime_reset();
        sim_world_open();
        race = RaceState{};
        race_net = RaceNet{};
        false_start_ticks = 0;
        terrain_fixture_build(terrain, 65, 2.0f, [](int, int) { return 0.0f; });
        track_objects_init();
        const WorldTickHooks hooks = { nullptr, nullptr, nullptr, nullptr, count_release, count_restart };
        world_tick_set_hooks(&hooks);
        releases = restarts = 0;
        restart_gate = -1;
    }
    void TearDown() override
    {
        for (Bike*& b : race.riders) {
            bike_destroy(b);
            b = nullptr;
        }
        world_tick_set_hooks(nullptr);
        start_gate_count = 0;
        timing_gates = nullptr;
        lap_gate_list = nullptr;
        timing_gate_count = first_lap_gates = lap_gates = first_lap_segments = lap_segments = 0;
        time_trial_best_lap = time_trial_last_lap = 0;
        track_objects_free();
        terrain_free(terrain);
        race = RaceState{};
        sim_world_close();
        runtime_reset();
    }
    // A bare bike in slot (whose table owns it): bodies at (x, 1, z), loose joints.
    Bike* bike(int slot, float x = 64, float z = 64)
    {
        Bike* b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
        for (dBodyID& body : b->bodies) {
            body = dBodyCreate(ode_world);
            dBodySetPosition(body, x, 1, z);
        }
        for (dJointID& j : b->joints)
            j = dJointCreateBall(ode_world, nullptr);
        bike_destroy(race.riders[slot]);
        race.riders[slot] = b;
        return b;
    }
    // One start gate whose flap is a statue without a shape, standing square to x.
    Statue* flap()
    {
        const int s = statues_add(40, 0, 40, 0, nullptr, nullptr, nullptr);
        start_gate_count = 1;
        start_gate_statues[0] = s;
        race.start_gate_drop[0] = 1.0f;
        return statue_at(s);
    }
    // Four gates on the x axis; laps of four gates.
    void timed_track()
    {
        for (int g = 0; g < 4; ++g)
            gates[g] = TimingGate{ { 100.0f * g, 0, 0 }, { 1, 0, 0 }, 10.0f, 0 };
        timing_gates = gates;
        timing_gate_count = 4;
        lap_gate_list = list.data();
        first_lap_gates = lap_gates = 4;
        first_lap_segments = lap_segments = 4;
    }
    static void passed(Bike* b, const std::vector<int>& ticks)
    {
        bike_set_gate_counter(b, 0);
        for (int e = 0; e < (int)ticks.size(); ++e)
            bike_set_gate_tick(b, e, ticks[e]);
        b->progress.gate_counter = (int)ticks.size();
    }
};

std::string last_message()
{
    return message_ring.message_lines[(message_ring.message_next + MESSAGE_LINES - 1) % MESSAGE_LINES];
}

} // namespace

TEST_F(WorldTickTest, FlapsFallIn16TicksAndHoldWhileLeanedOn)
{
    Statue* s = flap();
    race.gate_drop_tick = 100;
    race.sim_tick = 100;
    world_tick_flaps();
    EXPECT_EQ(race.start_gate_drop[0], 1.0f) << "not before the drop tick is past";
    EXPECT_FLOAT_EQ(s->orientation[1][1], std::cos(0.5890486f)) << "up: 3 pi / 16 about the gate's right axis";
    EXPECT_FLOAT_EQ(s->orientation[1][2], std::sin(0.5890486f));

    for (int t = 1; t <= 4; ++t) {
        race.sim_tick = 100 + t;
        world_tick_flaps();
    }
    EXPECT_EQ(race.start_gate_drop[0], 0.75f);
    s->last_contact = race.sim_tick = 105; // a rider leans on it this tick
    world_tick_flaps();
    EXPECT_EQ(race.start_gate_drop[0], 0.75f);
    for (int t = 106; t <= 117; ++t) {
        race.sim_tick = t;
        world_tick_flaps();
    }
    EXPECT_EQ(race.start_gate_drop[0], 0.0f) << "16 falling ticks in all";
    EXPECT_FLOAT_EQ(s->orientation[1][1], 1.0f);
    s->orientation[1][1] = 5; // a flap that is down is not touched again
    race.sim_tick = 118;
    world_tick_flaps();
    EXPECT_EQ(s->orientation[1][1], 5.0f);
}

TEST_F(WorldTickTest, FlapsMoveOnlyUntilTenSecondsAfterTheDrop)
{
    flap();
    race.gate_drop_tick = 100;
    race.sim_tick = 100 + 1279;
    for (int i = 0; i < 4; ++i)
        world_tick();
    EXPECT_EQ(race.sim_tick, 100 + 1283);
    EXPECT_EQ(race.start_gate_drop[0], 0.875f) << "ticks 1279 and 1280 after the drop only";
}

TEST_F(WorldTickTest, FalseStartAtThreeFeetUpToTheDropTick)
{
    Bike* b = bike(0, 3, 0);
    dBodySetPosition(b->bodies[BIKE_BODY_FRAME], 3, 0, 0);
    race.gate_drop_tick = 100;
    struct Case { int tick; float x; int penalty; } cases[] = {
        { 50, 2.99f, 0 },
        { 50, 3.0f, 1920 + 50 },
        { 100, 3.0f, 1920 }, // at the drop tick itself
        { 101, 10.0f, 0 },   // after it never
    };
    for (const Case& c : cases) {
        false_start_ticks = 0;
        race.sim_tick = c.tick;
        dBodySetPosition(b->bodies[BIKE_BODY_FRAME], c.x, 0, 0);
        world_tick_false_start(b);
        EXPECT_EQ(false_start_ticks, c.penalty) << c.tick << " " << c.x;
        if (c.penalty) {
            EXPECT_EQ(last_message(), "15 second false start penalty");
        }
    }

    // A running penalty holds the rider at the gate, one tick at a time.
    false_start_ticks = 2;
    b->throttle = b->clutch = b->sit = b->back_up = 1;
    world_tick_false_start(b);
    EXPECT_EQ(false_start_ticks, 1);
    EXPECT_EQ(b->throttle, 0.0f);
    EXPECT_EQ(b->clutch, 0.0f);
    EXPECT_EQ(b->back_up, 0.0f);
    EXPECT_EQ(b->front_brake, 1.0f);
    EXPECT_EQ(b->rear_brake, 1.0f);
    EXPECT_EQ(b->sit, 1.0f);
}

TEST_F(WorldTickTest, FastestFirst)
{
    Bike* a = bike(0);
    Bike* b = bike(1);
    dBodySetLinearVel(a->bodies[BIKE_BODY_FRAME], 3, 0, 4);
    dBodySetLinearVel(b->bodies[BIKE_BODY_FRAME], 0, -5, 0);
    EXPECT_EQ(bike_compare_speed(a, b), 0);
    dBodySetLinearVel(b->bodies[BIKE_BODY_FRAME], 0, -6, 0);
    EXPECT_EQ(bike_compare_speed(b, a), -1);
    EXPECT_EQ(bike_compare_speed(a, b), 1);
}

TEST_F(WorldTickTest, TimeTrialLapsAndTheGhost)
{
    const TestDataFolders f = test_data_folders_fresh();
    current_track = "trk";
    timed_track();
    race.time_trial = 1;
    Bike* rider = bike(0, 1000, 1000);
    Bike* ghost = bike(1, 1000, 1000);
    race.rider_kind[1] = RIDER_KIND_REMOTE;
    test_env_write_file(f.user + "/trk/lastlap.qbdemo", "lap one");

    // The ghost ends a lap of 500 ticks: the best lap; the rider has not changed laps.
    passed(ghost, { 0, 0, 0, 100, 200, 300, 400, 600 });
    world_tick_time_trial(std::vector<int>{ 0, 1 }.data());
    EXPECT_EQ(time_trial_best_lap, 500);
    EXPECT_EQ(restarts, 0);

    // Without a fastlap file the lap just ridden is copied whatever its time.
    passed(rider, { 0, 0, 0, 100, 200, 300, 400, 800 });
    int before[2] = { 1, 2 };
    world_tick_time_trial(before);
    EXPECT_EQ(time_trial_last_lap, 700);
    EXPECT_EQ(time_trial_best_lap, 500);
    EXPECT_EQ(test_env_read_file(f.user + "/trk/fastlap.qbdemo"), "lap one");
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(race.riders[1], nullptr) << "the ghost's bike goes";
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(restart_gate, 3) << "everyone owes the gate that ends lap 1";
    EXPECT_EQ(bike_get_gate_counter(rider), 3);

    // A slower lap behind a ghost keeps the fastlap file; an unknown gate tick gives a last
    // lap of 0 and still restarts the ghost.
    ghost = bike(1, 1000, 1000);
    passed(ghost, { 0, 0, 0, 100, 200, 300, 400, 500, 600 });
    test_env_write_file(f.user + "/trk/lastlap.qbdemo", "lap two");
    passed(rider, { 0, 0, 0, 100, -1, 300, 400, 900 });
    world_tick_time_trial(before);
    EXPECT_EQ(time_trial_last_lap, 0);
    EXPECT_EQ(time_trial_best_lap, 500);
    EXPECT_EQ(test_env_read_file(f.user + "/trk/fastlap.qbdemo"), "lap one");
    EXPECT_EQ(restarts, 2);

    // Ahead of the ghost with a lap time: the lap becomes the ghost.
    ghost = bike(1, 1000, 1000);
    passed(ghost, { 0, 0, 0, 100, 200 });
    passed(rider, { 0, 0, 0, 100, 200, 300, 400, 900 });
    world_tick_time_trial(before);
    EXPECT_EQ(time_trial_last_lap, 800);
    EXPECT_EQ(test_env_read_file(f.user + "/trk/fastlap.qbdemo"), "lap two");
    current_track = nullptr;
}

TEST_F(WorldTickTest, TheGhostIsCopiedWholeOrNotAtAll)
{
    const TestDataFolders f = test_data_folders_fresh();
    const std::string folder = f.user + "/trk/";
    std::string lap(5000, 0);
    for (size_t i = 0; i < lap.size(); ++i)
        lap[i] = char(i * 7);
    test_env_write_file(folder + "lastlap.qbdemo", lap);
    EXPECT_EQ(world_tick_keep_ghost("trk"), 1);
    EXPECT_EQ(test_env_read_file(folder + "fastlap.qbdemo"), lap) << "copied in blocks";

    test_env_write_file(folder + "lastlap.qbdemo", "another lap");
    fs::create_directories(folder + "fastlap.qbdemo.saving"); // the temporary file cannot be made
    EXPECT_EQ(world_tick_keep_ghost("trk"), 0);
    EXPECT_EQ(test_env_read_file(folder + "fastlap.qbdemo"), lap) << "a failed copy keeps the old ghost";
    fs::remove_all(folder + "fastlap.qbdemo.saving");

    fs::remove(folder + "lastlap.qbdemo");
    EXPECT_EQ(world_tick_keep_ghost("trk"), 0);
    EXPECT_EQ(test_env_read_file(folder + "fastlap.qbdemo"), lap);
    EXPECT_EQ(world_tick_keep_ghost("../trk"), 0);
    EXPECT_EQ(world_tick_keep_ghost(nullptr), 0);
}
