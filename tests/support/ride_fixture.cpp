/*
 * Gives ride tests a flat world with simulated bikes on top of the OpenGL fixture. Bikes from
 * make_bike belong to the fixture, and run ticks them all together.
 */
#include "support/ride_fixture.h"

#include <ode/ode.h>

#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "support/data_folders.h"
#include "terrain/terrain.h"
#include "tools/common/ride_scene.h"

void RideTest::SetUp()
{
    GlTest::SetUp();
    const TestDataFolders f = test_data_folders_fresh();
    ASSERT_EQ(ride_scene_write_shapes(f.game), 1);
    sim_world_open();
    ride_scene_flat_ground(terrain);
    race = RaceState{};
}

void RideTest::TearDown()
{
    // Bikes and contact joints are released while the physics world that holds them is still open.
    for (Bike* b : bikes)
        bike_destroy(b);
    bikes.clear();
    dJointGroupEmpty(contact_group);
    sim_world_close();
    terrain_free(terrain);
    race = RaceState{};
    // Comes last, so OpenGL errors raised during the clean-up are caught too.
    GlTest::TearDown();
}

Bike* RideTest::make_bike(float x, float z, float yaw, const char* model)
{
    Bike* b = bike_create(model, 0, "7", nullptr, nullptr, nullptr, nullptr);
    bike_drop_onto_ground(b, x, z, yaw);
    bikes.push_back(b);
    return b;
}

void RideTest::run(int n)
{
    for (int i = 0; i < n; ++i)
        ride_scene_tick(bikes.data(), (int)bikes.size());
}

// Counts the joints attached to the body that have the given ODE type.
int ride_joints_on(void* body, int type)
{
    dBodyID b = static_cast<dBodyID>(body);
    int n = 0;
    for (int i = 0; i < dBodyGetNumJoints(b); ++i)
        if (dJointGetType(dBodyGetJoint(b, i)) == type)
            ++n;
    return n;
}
