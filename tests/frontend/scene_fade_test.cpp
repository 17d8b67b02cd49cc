#include "frontend/scene_fade.h"

#include <gtest/gtest.h>

namespace {
// A local rider in slot 0 at the origin and a ghost in slot 3 at x feet along x.
FadeRace ghost_race(float g, float x)
{
    FadeRace r = {};
    r.own_slot = 40;
    r.sim_tick = 5000;
    r.ghost_fade_distance = g;
    r.riders[0].present = 1;
    r.riders[0].local = 1;
    r.riders[3].present = 1;
    r.riders[3].remote = 1;
    r.riders[3].frame_position[0] = x;
    r.riders[5].present = 1; // a robot: never faded
    r.riders[5].frame_position[0] = 0.5f;
    return r;
}
} // namespace

TEST(RiderFades, GhostsFadeNearTheLocalRiderAndStaleOnlineRidersVanish)
{
    struct Case {
        const char* name;
        FadeRace race;
        float ghost;
    } cases[] = {
        { "ghost at G/2", ghost_race(10, 5), 0 },
        { "ghost at 3G/4", ghost_race(10, 7.5f), 0.5f },
        { "ghost at G", ghost_race(10, 10), 1 },
        { "ghost beyond G", ghost_race(10, 50), 1 },
        { "ghost on the rider", ghost_race(10, 0), 0 },
        { "G = 0", ghost_race(0, 0), 1 },
        { "G below 0", ghost_race(-4, 1), 1 },
        { "no local rider", [] { FadeRace r = ghost_race(10, 1); r.riders[0].local = 0; return r; }(), 1 },
        { "local slot without a bike", [] { FadeRace r = ghost_race(10, 1); r.riders[0].present = 0; return r; }(), 1 },
    };
    for (const Case& c : cases) {
        float fade[SCENE_FADE_RIDERS];
        scene_rider_fades(c.race, fade);
        EXPECT_FLOAT_EQ(fade[3], c.ghost) << c.name;
        for (int i = 0; i < SCENE_FADE_RIDERS; ++i) {
            if (i != 3) {
                EXPECT_FLOAT_EQ(fade[i], 1) << c.name << ", slot " << i;
            }
        }
    }
}

TEST(RiderFades, OnlineRidersHeardFromWithinASecondStay)
{
    FadeRace r = ghost_race(10, 0); // near the local rider: online that does not matter
    r.online = 1;
    r.own_slot = 7;
    r.riders[3].peer_last_tick = r.sim_tick - 127;
    r.riders[4].remote = 1;         // a stale peer: 128 ticks, exactly 1 s
    r.riders[4].present = 1;
    r.riders[4].peer_last_tick = r.sim_tick - 128;
    r.riders[7].remote = 1;         // our own slot is never faded
    r.riders[7].present = 1;
    r.riders[7].peer_last_tick = 0;
    r.riders[0].local = 0;          // with or without a reference rider
    float fade[SCENE_FADE_RIDERS];
    scene_rider_fades(r, fade);
    EXPECT_FLOAT_EQ(fade[3], 1);
    EXPECT_FLOAT_EQ(fade[4], 0);
    EXPECT_FLOAT_EQ(fade[7], 1);
    EXPECT_FLOAT_EQ(fade[5], 1);
}
