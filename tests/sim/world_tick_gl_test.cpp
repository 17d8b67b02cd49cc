// The world tick with real bikes on flat ground: statues found through the grid touch the
// rider, which stamps their last-contact tick and holds a start-gate flap up; online only
// the local rider gets a false start, and a remote bike stays disabled.
#include "sim/world_tick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sim/bike.h"
#include "sim/race.h"
#include "sim/shape.h"
#include "sim/statue_grid.h"
#include "support/ride_fixture.h"
#include "support/test_env.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

// Runs whole ticks on the bikes of the ride fixture and adds statues to the shared array. A test
// places its statues first and then rebuilds the grid, since the tick finds them only through the
// grid.
struct WorldTickRide : RideTest {
    std::string post;
    void SetUp() override
    {
        RideTest::SetUp();
        track_objects_init();
        statue_grid_init();
        post = test_env_game_folder() + "/post.shp";
        test_env_write_file(post, "1\n0 0 0 2 1 1000 10\n"); // one sphere of 2 ft
    }
    void TearDown() override
    {
        // The slots are only emptied, not destroyed: the bikes came from the base fixture's
        // make_bike, and its TearDown runs last.
        for (Bike*& b : race.riders)
            b = nullptr;
        // Shapes go before the array that holds their pointers; a statue without one passes null
        // to free, which does nothing.
        for (int i = 0; i < statues.count; ++i)
            free(statue_at(i)->shape);
        talc_array_free(&statues);
        statue_grid_free();
        start_gate_count = 0;
        race_net = RaceNet{};
        false_start_ticks = 0;
        RideTest::TearDown();
    }
    // Returns the index in the array, the form start_gate_statues takes. The position is copied,
    // so the statue stays put when the body it was taken from moves.
    int statue(const dReal* at, bool shape = true)
    {
        Statue s{};
        s.x = float(at[0]);
        s.y = float(at[1]);
        s.z = float(at[2]);
        s.orientation[0][0] = s.orientation[1][1] = s.orientation[2][2] = 1;
        s.shape = shape ? shape_instance(post.c_str()) : nullptr;
        talc_array_append(&statues, &s);
        return statues.count - 1;
    }
};

} // namespace

TEST_F(WorldTickRide, TheRiderTouchingAStatueStampsItAndHoldsAFlap)
{
    Bike* b = make_bike(512, 512);
    race.riders[0] = b;
    race.rider_kind[0] = RIDER_KIND_LOCAL;
    const dReal* rider = dBodyGetPosition(bike_get_rider_body(b));
    const int touched = statue(rider);
    const dReal far[3] = { 700, 1, 700 };
    const int away = statue(far);
    // Same spot as the touched statue, so only the missing shape can keep its stamp at 0.
    const int bare = statue(rider, false); // no shape: never in the grid
    ASSERT_EQ(statue_grid_rebuild(), 0);
    start_gate_count = 1;
    start_gate_statues[0] = touched;
    race.start_gate_drop[0] = 1.0f;
    race.gate_drop_tick = 0;
    // One tick past the drop, so an untouched flap would fall by 1/16 to 0.9375 in this tick.
    // Starting at 1 also tells a stamp from the initial 0.
    race.sim_tick = 1;

    world_tick();
    EXPECT_EQ(race.sim_tick, 2);
    EXPECT_EQ(statue_at(touched)->last_contact, 1);
    EXPECT_EQ(statue_at(away)->last_contact, 0);
    EXPECT_EQ(statue_at(bare)->last_contact, 0);
    EXPECT_EQ(race.start_gate_drop[0], 1.0f) << "leaned on, the flap stays up";
}

TEST_F(WorldTickRide, OnlineOnlyTheLocalRiderServesAFalseStart)
{
    Bike* mine = make_bike(512, 512);
    Bike* other = make_bike(530, 512);
    race.riders[0] = mine;
    race.rider_kind[0] = RIDER_KIND_LOCAL;
    race.riders[1] = other;
    race.rider_kind[1] = RIDER_KIND_REMOTE;
    bike_disable(other);
    const dReal* p = dBodyGetPosition(bike_get_frame_body(mine));
    // Only x is shifted, so the rider is 3.5 ft from his start, beyond the 3 ft limit.
    race.local_start_position[0] = float(p[0]) + 3.5f; // already out of place
    race.local_start_position[1] = float(p[1]);
    race.local_start_position[2] = float(p[2]);
    race.gate_drop_tick = 100;
    race.sim_tick = 10;
    ASSERT_EQ(statue_grid_rebuild(), 0);

    world_tick();
    EXPECT_EQ(false_start_ticks, 0) << "offline races have none";

    // Nothing about the bikes' places is changed between the two ticks; these network fields alone
    // bring on the penalty.
    race_net.net_socket = 7;
    race_net.net_own_slot = 0;
    race_net.net_start_position = 0;
    race_net.peer_last_tick[1] = race.sim_tick;
    world_tick(); // at tick 11
    // 15 s at 128 ticks a second is 1920, plus the 100 - 11 = 89 ticks left until the drop.
    EXPECT_EQ(false_start_ticks, 1920 + 89);
    EXPECT_FALSE(dBodyIsEnabled(bike_get_frame_body(other)));
    // Full throttle is set before the tick so that the 0 read afterwards must come from the
    // running penalty, which also counts down by one.
    bike_set_throttle(mine, 1);
    world_tick();
    EXPECT_EQ(false_start_ticks, 1920 + 88);
    EXPECT_EQ(bike_get_throttle(mine), 0.0f) << "held at the gate";
}
