// bike_collide.h: which parts of a bike are tested against what, and what a touch sets off:
// the bike against the ground, against a track object's shape and against another bike;
// the down state raised when more than wheels and frame hit the ground; the rider thrown
// off on a hard touch; the steering calmed after bikes collide. The world tick calls these
// before each world step; race set-up drops bikes onto the ground with them.
#pragma once
#include <ode/ode.h>

struct Bike;
struct Shape;

// Part masks of the tests.
enum {
    BIKE_PART_FRAME = 1,
    BIKE_PART_FRONT_WHEEL = 2,
    BIKE_PART_REAR_WHEEL = 4,
    BIKE_PART_STEERING_HEAD = 8,
    BIKE_PART_LOWER_FORK = 16,
    BIKE_PART_SWINGARM = 32,
    BIKE_PART_RIDER = 64,
};

// ---- contacts (main thread, before the world step) ---------------------------------------
// Tyres and part shapes against the ground of the loaded terrain; non-zero when any part
// touched. May raise the down state and throw the rider off.
int bike_collide_terrain(Bike* bike);
// The bike's tyres and part shapes against one foreign shape (body null for a static
// object; position and row-major orientation of its pose): the mask of the parts touching.
int bike_collide_parts_shape(Bike* bike, Shape* shape, dBodyID body, const float position[3],
                             const float orientation[3][3], int penalty);
// A track object: 1 when the rider's own shape touched it (other parts still get their
// contacts); a rider hitting it faster than 20 ft/s is thrown off.
int bike_collide_shape(Bike* bike, Shape* shape, dBodyID body, const float position[3],
                       const float orientation[3][3]);
// Two bikes: the mask of b's parts that touched a; 0 for no contact and for a bike with
// itself. A pair after the first in one tick for either bike gets forces, not joints.
int bike_collide_bike(Bike* a, Bike* b);

// ---- queries ------------------------------------------------------------------------------
// How far from its frame's origin any part of the bike can touch anything (ft): every
// shape, the wheels' spheres and their tyres. It holds until the next world step moves
// the bodies, so a caller testing one bike against many computes it once.
float bike_collide_reach(const Bike* bike);
// 0 when no part of a can touch any part of b (bike_collide_bike's own first test), from
// their reaches.
int bike_collide_within_reach(const Bike* a, float reach_a, const Bike* b, float reach_b);
// 0 when no part of the bike can touch a shape of bounding radius at position (ft).
int bike_collide_may_touch(const Bike* bike, float reach, const float position[3], float radius);
// The tyres' share of the ground's grip: 1, or with the arcade assist 1 - 0.375 x
// clamp(4 |lean| / pi, 0, 1) (0.625 from a lean of pi/4 on).
float bike_grip_weight(const Bike* bike);

// ---- placing ------------------------------------------------------------------------------
// Drops a bike onto the ground: at rest, turned by yaw (rad) about the vertical, at (x, z)
// from the height sample under it, raised 0.25 ft at a time while it touches the ground.
// Empties contact_group afterwards. Race set-up, the time trial and the tools use it.
void bike_drop_onto_ground(Bike* bike, float x, float z, float yaw);
