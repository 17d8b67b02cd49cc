#include "frontend/scene_flaggers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/texture.h"
#include "terrain/flaggers.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"
#include "tools/common/terrain_fixture.h"

namespace {
// Ticks of a time in seconds: 128 a second.
int ticks(double seconds)
{
    return (int)std::lround(seconds * 128);
}
const float NAN_F = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST(Flaggers, StartFlaggerWalksAndShowsItsBoards)
{
    // The countdown's five seconds are 640 ticks: F = 5 s.
    struct Case { double t; float walk; float u; int board; } cases[] = {
        { 0, 1, 0, 0 },
        { 5.05, 1, 0, 0 },      // just after F
        { 5.2, 1, 0, 1 },
        { 5.5, 1, 0, 2 },
        { 6.0, 1, 0, 3 },       // the walk starts
        { 6.5, 1, 0.5f, 3 },
        { 7.0, 1, 1, 4 },       // 6 s + walk: at point b
        { 30, 1, 1, 4 },
        { 7.5, 2, 0.75f, 3 },
        { 5.99, 0, 0, 2 },      // walk 0: no division by zero ...
        { 6.0, 0, 1, 4 },       // ... at point b from the start of the walk
        { 6.0, -3, 1, 4 },
        { 6.0, NAN_F, 1, 4 },
        { 5.9, NAN_F, 0, 2 },
        { 6.0, std::numeric_limits<float>::infinity(), 1, 4 },
    };
    for (const Case& c : cases) {
        const StartFlaggerPose p = scene_flaggers_start_pose(ticks(c.t), 640, c.walk);
        EXPECT_NEAR(p.u, c.u, 1e-6) << "t " << c.t << " walk " << c.walk;
        EXPECT_EQ(p.board, c.board) << "t " << c.t << " walk " << c.walk;
    }
}

TEST(Flaggers, LapFlaggerCountsTheLapOfTheLeadersNextGate)
{
    // 3 gates on the first lap, 4 on each later one; 3 laps, halfway at lap 1.
    FlaggerRace race = {};
    race.first_lap_gates = 3;
    race.lap_gates = 4;
    race.total_laps = 3;
    race.halfway_lap = 1;
    struct Case { int classified, gates; int board; } cases[] = {
        { 0, 9, 0 },  // nobody classified yet
        { 1, 0, 0 },  // on the first lap
        { 1, 1, 0 },
        { 1, 2, 1 },  // the next gate ends the first lap: halfway
        { 1, 5, 1 },
        { 1, 6, 2 },  // the last lap
        { 1, 9, 2 },
        { 1, 10, 3 }, // all but the last gate of the final lap
        { 1, 40, 3 },
    };
    for (const Case& c : cases) {
        race.classified = c.classified;
        race.leader_gates = c.gates;
        EXPECT_EQ(scene_flaggers_lap_board(race), c.board) << c.classified << " classified, " << c.gates << " gates";
    }
}

TEST(Flaggers, FallenRidersFlagTheGateTheyOweNext)
{
    // First lap 5, 1 (untimed), 2; later laps 3, 4 (untimed), 1, 2.
    int list[] = { 5, UNTIMED_GATE + 1, 2, 3, UNTIMED_GATE + 4, 1, 2 };
    TimingGate gates[6] = {};
    lap_gate_list = list;
    first_lap_gates = 3;
    lap_gates = 4;
    timing_gates = gates;
    timing_gate_count = 6;
    struct Case { int gates, next; } cases[] = {
        { 0, 5 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 6, 2 }, { 7, 3 }, { 8, 4 }, { 99, 3 }, { -1, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene_flaggers_next_gate(c.gates), c.next) << c.gates;

    gates[0].flagged = 1; // last frame's flag is cleared
    const int fallen[] = { 1, 7, 102 }; // across an untimed entry, a later lap, lap 25
    scene_flaggers_flag_gates(fallen, 3);
    const int flagged[6] = { 0, 1, 1, 1, 0, 0 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gates[i].flagged, flagged[i]) << "gate " << i;
    scene_flaggers_flag_gates(nullptr, 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gates[i].flagged, 0) << "gate " << i;

    lap_gates = 0; // no timing: nothing to flag
    EXPECT_EQ(scene_flaggers_next_gate(1), -1);
    lap_gate_list = nullptr;
    first_lap_gates = 0;
    timing_gates = nullptr;
    timing_gate_count = 0;
}

namespace {
// Flaggers standing on a flat ground 2 ft high, with boards whose animations are plain
// records (no GL is needed to start or stop one).
class FlaggersOnTrack : public ::testing::Test {
protected:
    Terrain ground = {};
    Terrain* saved = nullptr;
    TextureAnim anims[3] = {};
    TimingGate gates[4] = {};

    void SetUp() override
    {
        terrain_fixture_build(&ground, 33, 2.0f, [](int, int) { return 2.0f; });
        saved = terrain;
        terrain = &ground;
        track_objects_init();
        // Billboards 0..2: start, lap and one track flagger.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(billboards_add(0, 0, 0, 4, 0.5f, nullptr), i);
        start_flagger = {};
        start_flagger.billboard = 0;
        for (int i = 0; i < START_FLAGGER_BOARDS; ++i)
            start_flagger.boards[i] = 100 + i;
        const float a[3] = { 0, 1, 0 }, b[3] = { 10, 3, 20 };
        for (int i = 0; i < 3; ++i) {
            start_flagger.a[i] = a[i];
            start_flagger.b[i] = b[i];
        }
        start_flagger.walk_time = 1;
        billboard_at(0)->texture = 100;
        lap_flagger = {};
        lap_flagger.billboard = 1;
        for (int i = 0; i < LAP_FLAGGER_BOARDS; ++i)
            lap_flagger.boards[i] = 200 + i;
        billboard_at(1)->texture = 200;
        talc_array_init(&track_flaggers, sizeof(Flagger));
        Flagger f = { 2, 300, 301, { -1, 2, -1, -1 } };
        talc_array_append(&track_flaggers, &f);
        Flagger off_list = { 99, 400, 401, { 2, -1, -1, -1 } }; // no such billboard
        talc_array_append(&track_flaggers, &off_list);
        timing_gates = gates;
        timing_gate_count = 4;
        // Animated boards: the start flagger's 102 and 103 and the lap flagger's 201.
        talc_array_init(&texture_anims, sizeof(TextureAnim*));
        const unsigned tids[3] = { 102, 103, 201 };
        for (int i = 0; i < 3; ++i) {
            anims[i].tid = tids[i];
            anims[i].start_tick = -1;
            TextureAnim* p = &anims[i];
            talc_array_append(&texture_anims, &p);
        }
    }
    void TearDown() override
    {
        texture_anims.count = 0;
        timing_gates = nullptr;
        timing_gate_count = 0;
        talc_array_free(&track_flaggers);
        start_flagger = {};
        start_flagger.billboard = -1;
        lap_flagger = {};
        lap_flagger.billboard = -1;
        track_objects_free();
        terrain = saved;
        terrain_free(&ground);
    }
    FlaggerRace at(double seconds)
    {
        FlaggerRace r = {};
        r.sim_tick = ticks(seconds);
        r.five_second_ticks = 640;
        r.total_laps = 3;
        r.halfway_lap = 1;
        r.first_lap_gates = 2;
        r.lap_gates = 2;
        return r;
    }
};
} // namespace

TEST_F(FlaggersOnTrack, BoardsChangeWithTheRaceAndAnimationsRestartOnlyOnAChange)
{
    scene_flaggers_apply(at(5.5));
    const Billboard* start = billboard_at(0);
    EXPECT_EQ(start->texture, 102u);
    EXPECT_EQ(anims[0].start_tick, ticks(5.5));
    EXPECT_FLOAT_EQ(start->x, 0);
    EXPECT_FLOAT_EQ(start->y, 3); // 1 ft above the 2 ft ground
    EXPECT_EQ(billboard_at(1)->texture, 200u); // nobody classified: board 0
    EXPECT_EQ(billboard_at(2)->texture, 300u);

    scene_flaggers_apply(at(5.9)); // the same board: no restart
    EXPECT_EQ(anims[0].start_tick, ticks(5.5));
    EXPECT_EQ(anims[0].paused, 0);

    scene_flaggers_apply(at(6.5)); // board 3, halfway along the walk
    EXPECT_EQ(start->texture, 103u);
    EXPECT_EQ(anims[0].paused, 1);
    EXPECT_EQ(anims[1].start_tick, ticks(6.5));
    EXPECT_FLOAT_EQ(start->x, 5);
    EXPECT_FLOAT_EQ(start->z, 10);
    EXPECT_FLOAT_EQ(start->y, 4);

    // The leader is past the first lap's end: the halfway board, restarted there.
    FlaggerRace r = at(20);
    r.classified = 1;
    r.leader_gates = 1;
    gates[2].flagged = 1;
    scene_flaggers_apply(r);
    EXPECT_EQ(billboard_at(1)->texture, 201u);
    EXPECT_EQ(anims[2].start_tick, ticks(20));
    EXPECT_EQ(billboard_at(2)->texture, 301u); // its gate 2 is flagged
    EXPECT_EQ(start->texture, 104u);
    EXPECT_FLOAT_EQ(start->x, 10);
    EXPECT_FLOAT_EQ(start->y, 5);

    gates[2].flagged = 0;
    scene_flaggers_apply(r);
    EXPECT_EQ(billboard_at(2)->texture, 300u);
}
