// The world tick on the sample track: four scripted riders for 30 s with roost that digs
// the ground. Every packed rider frame goes into one hash, which must be the same for two
// races in one process (the ground reloaded between them), for a race in a fresh process,
// and equal to the recorded value. Change that value only on purpose, in its own commit.
#include "sim/world_tick.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/runtime.h"
#include "engine/vfs_internal.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/world_tick_links.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/roost.h"
#include "sim/sim_world.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/run_tool.h"
#include "terrain/terrain.h"
#include "terrain/track_list.h"

namespace {

constexpr uint64_t RECORDED_HASH = 0x66d0f29dfbc645a4ull;
constexpr const char* CHILD_DATA = "RM_WORLD_TICK_DATA"; // set for the fresh-process run
constexpr int RIDERS = 4;
constexpr int TICKS = 30 * 128;

struct Outcome {
    uint64_t hash = 1469598103934665603ull; // FNV-1a 64
    bool finite = true;
    int most_live = 0; // roost particles in flight at the busiest tick
    float dug = 0;     // ft the ground under the start moved
};

void add(Outcome* o, const uint8_t* bytes, int n)
{
    for (int i = 0; i < n; ++i)
        o->hash = (o->hash ^ bytes[i]) * 1099511628211ull;
}

bool body_finite(dBodyID b)
{
    for (const dReal* v : { dBodyGetPosition(b), dBodyGetLinearVel(b), dBodyGetAngularVel(b) })
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(v[i]))
                return false;
    return true;
}

// Each rider throttles, steers and brakes on its own rhythm, so the four spread out,
// wheelspin, slide and touch.
void script(Bike* b, int k, int tick)
{
    const float t = (float)tick * (float)sim_step;
    bike_set_auto_shift(b, 1);
    bike_set_clutch(b, 1);
    bike_set_throttle(b, 0.6f + 0.4f * std::sin(t * (1.3f + 0.2f * (float)k)));
    bike_set_steer(b, 0.3f * std::sin(t * (0.7f + 0.15f * (float)k) + (float)k));
    const bool braking = (tick / 128 + k) % 7 == 0;
    bike_set_front_brake(b, braking ? 0.8f : 0.0f);
    bike_set_rear_brake(b, braking ? 0.5f : 0.0f);
    bike_set_sit(b, 1);
}

// A race from a fresh load of the ground: four robots' bikes ridden by the script above.
Outcome ride()
{
    if (current_track_name)
        track_free(); // the roost of the last race dug this ground
    race.sim_tick = 0; // race set-up seeds the generator from the tick
    int places[MAX_RIDERS] = {};
    for (int k = 0; k < RIDERS; ++k)
        places[k] = LINEUP_ROBOT;
    Outcome o;
    if (!race_reset(places, 0, 0, 0, 3, 0)) {
        ADD_FAILURE() << "race set-up failed";
        return o;
    }
    race.gate_drop_tick = 128; // the flaps fall after one second of leaning on them
    for (int k = 0; k < RIDERS; ++k) {
        race.rider_kind[k] = RIDER_KIND_LOCAL;
        race.riders[k]->robot.personality = 0;
    }
    const dReal* start = dBodyGetPosition(bike_get_frame_body(race.riders[0]));
    const float sx = float(start[0]) + 3, sz = float(start[2]) - 6;
    const float ground_before = terrain_height_at(terrain, sx, sz);
    for (int tick = 0; tick < TICKS; ++tick) {
        for (int k = 0; k < RIDERS; ++k)
            script(race.riders[k], k, race.sim_tick);
        world_tick();
        for (int k = 0; k < RIDERS; ++k) {
            Bike* b = race.riders[k];
            uint8_t frame[RIDER_FRAME_SIZE];
            bike_pack_frame(b, frame);
            add(&o, frame, RIDER_FRAME_SIZE);
            for (dBodyID body : b->bodies)
                o.finite = o.finite && body_finite(body);
        }
        const int live = roost_live_count();
        o.most_live = live > o.most_live ? live : o.most_live;
    }
    o.dug = terrain_height_at(terrain, sx, sz) - ground_before;
    return o;
}

std::string hex(uint64_t v)
{
    char s[17];
    snprintf(s, sizeof s, "%016llx", (unsigned long long)v);
    return s;
}

// The data set (made by mkdata, or the parent's when given) and the world to ride in.
void open_world(std::string* game)
{
    if (const char* given = getenv(CHILD_DATA)) {
        *game = given;
        setenv("QB_HOME", given, 1);
        vfs_reset();
    } else {
        const TestDataFolders f = test_data_folders_fresh();
        const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
        ASSERT_EQ(made.code, 0) << made.err;
        *game = f.game;
    }
    sim_world_open();
    ASSERT_GE(track_list_discover(), 1);
    world_tick_links_set();
    settings_reset();
    settings.track.index = track_list_find("millbrook");
    roost_frequency = 100; // one particle per wheel and tick: each one digs, which costs
    roost_erode = 0.5f;
}

void close_world()
{
    race_free_bikes();
    if (current_track_name)
        track_free();
    world_tick_set_hooks(nullptr);
    sim_world_close();
    runtime_reset();
}

struct WorldTickRace : GlTest {
    std::string game;
    void SetUp() override
    {
        GlTest::SetUp();
        open_world(&game);
    }
    void TearDown() override
    {
        close_world();
        GlTest::TearDown();
    }
};

TEST_F(WorldTickRace, ReplaysBitForBitInThisProcessAndAFreshOne)
{
    const Outcome first = ride();
    EXPECT_TRUE(first.finite);
    EXPECT_GT(first.most_live, 100) << "the riders throw roost";
    EXPECT_NE(first.dug, 0.0f) << "the roost digs";
    const Outcome second = ride();
    EXPECT_EQ(hex(second.hash), hex(first.hash)) << "the second race in this process";
    EXPECT_EQ(second.dug, first.dug);

    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    const ToolRun child = test_run(std::string(CHILD_DATA) + "='" + game + "' '" + self
                                   + "' --gtest_filter=WorldTickFreshProcess.PrintsTheHashOfOneRace");
    ASSERT_EQ(child.code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("world tick hash: " + hex(first.hash)), std::string::npos) << child.out;

    EXPECT_EQ(hex(first.hash), hex(RECORDED_HASH)) << "the recorded race";
}

// Run by the test above in a process of its own, on the data set it made.
TEST(WorldTickFreshProcess, PrintsTheHashOfOneRace)
{
    if (!getenv(CHILD_DATA))
        GTEST_SKIP() << "run by WorldTickRace.ReplaysBitForBitInThisProcessAndAFreshOne";
    ASSERT_TRUE(gl_context_open()) << gl_context_error();
    std::string game;
    open_world(&game);
    const Outcome o = ride();
    close_world();
    printf("world tick hash: %s\n", hex(o.hash).c_str());
}

} // namespace
