/*
 * Prepares flat ground and shape files, then steps bikes through the shared ODE world, contact
 * group and race tick. A caller that uses the two halves must do the world step and empty the
 * contact group between them.
 */
#include "tools/common/ride_scene.h"

#include <ode/ode.h>

#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/bike_dynamics.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "tools/common/image_write.h"
#include "tools/common/sample_shapes.h"
#include "tools/common/terrain_fixture.h"

void ride_scene_flat_ground(Terrain* t)
{
    terrain_fixture_build(t, RIDE_SCENE_SAMPLES, 2.0f, [](int, int) { return 0.0f; });
    TileMaterial& tile = t->tiles[0];
    tile.friction[0] = { 1.0f, 1.0f };
    tile.roll_resist[0] = { 1.0f, 4.0f, 1.0f };
}

int ride_scene_write_shapes(const std::string& folder)
{
    // Stops at the first failure, leaving the files already written; folder must exist.
    for (const SafMember& m : sample_shapes_bike())
        if (!image_write_file(folder + "/" + m.name, m.bytes))
            return 0;
    return 1;
}

void ride_scene_contacts(Bike* const* bikes, int n)
{
    for (int i = 0; i < n; ++i)
        bike_collide_terrain(bikes[i]);
    // Starting at i + 1 meets each pair once: three bikes give 0-1, 0-2 and 1-2.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            bike_collide_bike(bikes[i], bikes[j]);
}

void ride_scene_updates(Bike* const* bikes, int n)
{
    for (int i = 0; i < n; ++i)
        bike_update(bikes[i], 1);
    ++race.sim_tick;
}

void ride_scene_tick(Bike* const* bikes, int n)
{
    ride_scene_contacts(bikes, n);
    dWorldStep(ode_world, sim_step);
    // Contacts serve one step only; left in the group, they would still act in the next.
    dJointGroupEmpty(contact_group);
    ride_scene_updates(bikes, n);
}
