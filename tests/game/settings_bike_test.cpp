// The riding settings reach a bike with their conversions.
#include "game/net_client.h"
#include "game/settings.h"
#include "sim/bike.h"
#include "sim/bike_info.h"
#include "sim/bike_internal.h"
#include "sim/race.h"
#include "sim/race_timing.h"
#include "sim/sim_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// A bike of the first row on the physics world, with the bike's own defaults.
struct SettingsBikeTest : ::testing::Test {
    // Each test gets a new bike; SetUp allocates it and TearDown releases it.
    Bike* b = nullptr;
    void SetUp() override
    {
        // The world has to be open first, because the bodies below are created in ode_world.
        sim_world_open();
        race = RaceState{};
        net_client.net_no_arcade = 0;
        settings_reset();
        // The preset goes on after the reset, so that its values replace the record defaults.
        settings_apply_stability(100);
        // Zeroed memory means no flag bit is set before the settings are applied.
        b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
        b->info = *bike_infos[0];
        for (dBodyID& body : b->bodies)
            body = dBodyCreate(ode_world);
        bike_place_at_rest(b);
        bike_init_settings(b);
    }
    void TearDown() override
    {
        // The progress data hangs off the bike, so it goes before the bike's own memory does.
        timing_progress_free(&b->progress);
        free(b);
        race = RaceState{};
        net_client.net_no_arcade = 0;
        sim_world_close();
    }
};

} // namespace

TEST_F(SettingsBikeTest, ConversionsReachTheBike)
{
    settings.max_dab_speed.value = 15;
    settings.roll_limit_angle.value = 35;
    settings.stop_wheelies.index = 2; // Front Only
    settings.rear_brake.index = 1;
    settings.fork_compression_adjustment.value = 50;
    settings.fork_rebound_adjustment.value = 100;
    settings.shock_compression_adjustment.value = 0;
    settings.rider_yspring.value = 30;
    settings.rider_zdamping.value = 80;
    settings_apply_to_bike(b);
    const BikeSettings& s = b->settings;
    // 15 * 5280 / 3600 = 22.
    EXPECT_FLOAT_EQ(s.max_dab_speed, 22.0f) << "15 MPH is 22 ft/s";
    EXPECT_FLOAT_EQ(s.roll_limit_angle, float(35 * M_PI / 180));
    // These four values reach the bike unconverted, from the preset and the record defaults.
    EXPECT_FLOAT_EQ(s.roll_damping, 80);
    EXPECT_FLOAT_EQ(s.direct_steering, 0);
    EXPECT_FLOAT_EQ(s.slow_damping_speed, 40);
    EXPECT_FLOAT_EQ(s.brake_torque, 250);
    // The mode sits in bits 1 and 2 of the flags. It is not the menu index: Front Only is index 2
    // and mode 2, but Yes is index 1 and mode 3.
    EXPECT_EQ((b->flags >> 1) & 3, 2) << "stop wheelies Front Only is mode 2";
    // The front brake keeps its default, Antilock, while the rear one needed index 1.
    EXPECT_TRUE(b->flags & BIKE_FLAG_FRONT_ANTILOCK);
    EXPECT_TRUE(b->flags & BIKE_FLAG_REAR_ANTILOCK);
    EXPECT_TRUE(b->flags & BIKE_FLAG_ARCADE);
    EXPECT_TRUE(b->flags & BIKE_FLAG_AUTO_SHIFT);
    EXPECT_TRUE(b->flags & BIKE_FLAG_AUTO_DAB);
    // Damping 50 is the bike's own, 100 is 1.5 times it, 0 half of it.
    EXPECT_FLOAT_EQ(b->fork_compression_damping, b->info.fork_compression_damping);
    EXPECT_FLOAT_EQ(b->fork_rebound_damping, b->info.fork_rebound_damping * 1.5f);
    EXPECT_FLOAT_EQ(b->shock_compression_damping, b->info.shock_compression_damping * 0.5f);
    // The rider values are plain fractions, 30 / 100, not multiples of a bike value.
    EXPECT_FLOAT_EQ(b->rider_vertical_spring, 0.3f);
    EXPECT_FLOAT_EQ(b->rider_fore_aft_damping, 0.8f);

    settings.stop_wheelies.index = 1; // Yes
    net_client.net_no_arcade = 1;
    // The second call works on flags that already have the arcade bit set, so it must clear the
    // bit as well as set it.
    settings_apply_to_bike(b);
    EXPECT_EQ((b->flags >> 1) & 3, 3);
    EXPECT_FALSE(b->flags & BIKE_FLAG_ARCADE) << "the server's no_arcade wins";
}
