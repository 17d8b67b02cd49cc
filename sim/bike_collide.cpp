/*
 * Tests a bike against the ground, against single shapes and against other bikes, and gathers the
 * touched parts in bit masks. Those masks then decide falls, ejections and steering caps, which
 * are kept in the bike's down_state, crash_timer and steering_ramp. Shape and bike collisions
 * share one routine that tests the tyres and then the other parts, and cheap distance tests come
 * before the costly ones. Placing a bike on the ground reuses the terrain test as a probe and
 * afterwards empties the contact group.
 */
#include "sim/bike_collide.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/bike.h"
#include "sim/bike_dynamics.h"
#include "sim/contact_wheel.h"
#include "sim/race.h"
#include "sim/shape.h"
#include "sim/sim_body.h"
#include "sim/sim_vec.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"

namespace {

constexpr float PI = 3.14159265358979f;

// Ties a shape to the body that carries it and to the bit reported when it touches.
struct Part {
    Shape* shape;
    int body; // BIKE_BODY_*
    int bit;  // BIKE_PART_*
};

// The parts with shapes tested against the ground and against foreign shapes, in order
// (the tyres go first, as tori, and are not listed).
int body_parts(const Bike* b, Part out[5])
{
    const Part all[5] = {
        { b->frame_shape, BIKE_BODY_FRAME, BIKE_PART_FRAME },
        { b->upper_fork_shape, BIKE_BODY_STEERING_HEAD, BIKE_PART_STEERING_HEAD },
        { b->lower_fork_shape, BIKE_BODY_LOWER_FORK, BIKE_PART_LOWER_FORK },
        { b->swingarm_shape, BIKE_BODY_SWINGARM, BIKE_PART_SWINGARM },
        { b->rider_shape, BIKE_BODY_RIDER, BIKE_PART_RIDER },
    };
    // Absent shapes are skipped, so out holds only valid ones and callers must stop at the
    // returned count.
    int n = 0;
    for (const Part& p : all)
        if (p.shape)
            out[n++] = p;
    return n;
}

// How far from the frame's origin any part of the bike can touch anything: every shape,
// the wheels' spheres and their tyres.
float reach_of(const Bike* b, Vec3 frame)
{
    const struct { Shape* shape; int body; } shapes[] = {
        { b->front_wheel_shape, BIKE_BODY_FRONT_WHEEL }, { b->rear_wheel_shape, BIKE_BODY_REAR_WHEEL },
        { b->frame_shape, BIKE_BODY_FRAME },             { b->upper_fork_shape, BIKE_BODY_STEERING_HEAD },
        { b->lower_fork_shape, BIKE_BODY_LOWER_FORK },   { b->swingarm_shape, BIKE_BODY_SWINGARM },
        { b->rider_shape, BIKE_BODY_RIDER },
    };
    float reach = 0.0f;
    // A part reaches as far as its body's distance from the frame plus its own radius; the largest
    // sum counts.
    for (const auto& s : shapes)
        if (s.shape)
            reach = std::max(reach, vec3_length(sim_vec_position(b->bodies[s.body]) - frame) +
                                        shape_get_radius(s.shape));
    const WheelContact* wheels[2] = { &b->front_contact, &b->rear_contact };
    // Tyres are measured from the wheel contacts, so they count even when a wheel has no shape. A
    // wheel 2.5 ft away with radii 0.9 and 0.15 reaches 3.55 ft.
    for (const WheelContact* w : wheels)
        reach = std::max(reach, vec3_length(sim_vec_position(w->wheel_body) - frame) +
                                    w->ring_radius + w->tube_radius);
    return reach;
}

// A little slack so that rounding never skips a test the parts would pass.
constexpr float REACH_SLACK = 0.01f;

int within_reach(const Bike* a, const Bike* b)
{
    return bike_collide_within_reach(a, bike_collide_reach(a), b, bike_collide_reach(b));
}

// Only ever lowers the ramp, and the stricter cap wins when both apply: 1000 goes to 80 and then
// 20, while 10 stays 10. Contacts of the rear wheel, frame, swingarm or rider cap nothing.
void cap_steering(Bike* b, int mask)
{
    if (mask & BIKE_PART_STEERING_HEAD)
        b->steering_ramp = std::min(b->steering_ramp, 80.0f);
    if (mask & (BIKE_PART_FRONT_WHEEL | BIKE_PART_LOWER_FORK))
        b->steering_ramp = std::min(b->steering_ramp, 20.0f);
}

// The height sample under (x, z): truncated grid indices, clamped into the grid.
float sample_under(const Terrain* t, float x, float z)
{
    const float last = float(t->samples - 1);
    const float ix = std::clamp(x / t->spacing, 0.0f, last);
    const float iz = std::clamp(z / t->spacing, 0.0f, last);
    // A NaN passes through std::clamp, and converting it to int is undefined, so the
    // self-comparison turns it into index 0.
    return terrain_sample(t, int(ix == ix ? ix : 0.0f), int(iz == iz ? iz : 0.0f));
}

} // namespace

// Valid only for the current pose; compute it again once the bodies have moved.
float bike_collide_reach(const Bike* b)
{
    return reach_of(b, sim_vec_position(b->bodies[BIKE_BODY_FRAME]));
}

int bike_collide_within_reach(const Bike* a, float reach_a, const Bike* b, float reach_b)
{
    const Vec3 d = sim_vec_position(a->bodies[BIKE_BODY_FRAME]) - sim_vec_position(b->bodies[BIKE_BODY_FRAME]);
    const float r = reach_a + reach_b + REACH_SLACK;
    // Compares squares to spare a root. Reaches of 4 and 4 ft give r = 8.01, so frames 8 ft apart
    // pass and 8.1 ft apart do not. The negated >= lets a NaN distance through to the full tests
    // instead of skipping them.
    return !(vec3_dot(d, d) >= r * r);
}

// The same test against a sphere, so radius must enclose the whole object around position.
int bike_collide_may_touch(const Bike* b, float reach, const float position[3], float radius)
{
    const Vec3 d = sim_vec_position(b->bodies[BIKE_BODY_FRAME]) - vec3_load(position);
    const float r = reach + radius + REACH_SLACK;
    return !(vec3_dot(d, d) >= r * r);
}

float bike_grip_weight(const Bike* b)
{
    if (!(b->flags & BIKE_FLAG_ARCADE))
        return 1.0f;
    const float lean = std::fabs(sim_body_roll_angle(b->bodies[BIKE_BODY_FRAME]));
    // Falls linearly from 1 upright to 0.625 at a lean of pi/4 and stays there beyond; pi/8 gives
    // 1 - 0.375 * 0.5 = 0.8125.
    return 1.0f - 0.375f * std::clamp(4.0f * lean / PI, 0.0f, 1.0f);
}

int bike_collide_terrain(Bike* b)
{
    const float grip = bike_grip_weight(b);
    int mask = 0;
    if (contact_wheel_terrain(terrain, &b->front_contact, grip))
        mask |= BIKE_PART_FRONT_WHEEL;
    if (contact_wheel_terrain(terrain, &b->rear_contact, grip))
        mask |= BIKE_PART_REAR_WHEEL;
    Part parts[5];
    const int n = body_parts(b, parts);
    for (int i = 0; i < n; ++i) {
        dBodyID body = b->bodies[parts[i].body];
        float p[3], r[3][3];
        shape_body_pose(body, p, r);
        if (contact_shape_terrain(parts[i].shape, body, p, r, terrain))
            mask |= parts[i].bit;
    }
    // Wheels and frame on the ground are riding or lying; anything else is a fall.
    const int fallen = BIKE_PART_STEERING_HEAD | BIKE_PART_LOWER_FORK | BIKE_PART_SWINGARM | BIKE_PART_RIDER;
    // Only 0 becomes 1, so a fall already counted (2) is not reported as new.
    if ((mask & fallen) && b->down_state == 0)
        b->down_state = 1;
    if (mask & BIKE_PART_RIDER) {
        dBodyID rider = b->bodies[BIKE_BODY_RIDER];
        const Vec3 v = sim_vec_velocity(rider);
        // ODE stores rotations in rows of four, so element 5 is the vertical component of the
        // rider's own y axis, negative when upside down. The speed limit is 5 ft/s squared, and
        // the timer test prevents a second ejection.
        if (dBodyGetRotation(rider)[5] < 0.0 && vec3_dot(v, v) > 25.0f && b->crash_timer < 1)
            bike_eject_rider(b); // landed on the head
    }
    return mask;
}

// Reports the touched parts and leaves down_state, ejection and steering caps to the callers, who
// treat the mask differently.
int bike_collide_parts_shape(Bike* b, Shape* shape, dBodyID body, const float position[3],
                             const float orientation[3][3], int penalty)
{
    int mask = 0;
    if (contact_wheel_shape(shape, body, position, orientation, &b->front_contact, penalty))
        mask |= BIKE_PART_FRONT_WHEEL;
    if (contact_wheel_shape(shape, body, position, orientation, &b->rear_contact, penalty))
        mask |= BIKE_PART_REAR_WHEEL;
    Part parts[5];
    const int n = body_parts(b, parts);
    for (int i = 0; i < n; ++i) {
        dBodyID part_body = b->bodies[parts[i].body];
        const dReal* at = dBodyGetPosition(part_body);
        float p[3] = { (float)at[0], (float)at[1], (float)at[2] }, r[3][3];
        if (!shape_bounds_overlap(parts[i].shape, p, shape, position))
            continue; // out of reach: spared working out the part's orientation
        shape_body_pose(part_body, p, r);
        if (contact_shape_shape(parts[i].shape, part_body, p, r, shape, body, position, orientation,
                                penalty))
            mask |= parts[i].bit;
    }
    return mask;
}

int bike_collide_shape(Bike* b, Shape* shape, dBodyID body, const float position[3],
                       const float orientation[3][3])
{
    const int mask = bike_collide_parts_shape(b, shape, body, position, orientation, 0);
    // Contacts of the other parts have been handled by now, but only a rider hit is reported to
    // the caller.
    if (!(mask & BIKE_PART_RIDER))
        return 0;
    if (b->crash_timer > 0)
        return 1;
    Vec3 v = sim_vec_velocity(b->bodies[BIKE_BODY_RIDER]);
    // A null body has no velocity to subtract. With a moving one the relative speed counts: a
    // rider at 30 ft/s hitting a body moving at 15 the same way gives 225, below 400, and stays
    // on.
    if (body)
        v = v - sim_vec_velocity(body);
    if (vec3_dot(v, v) > 400.0f && b->crash_timer < 1) // 20 ft/s
        bike_eject_rider(b);
    return 1;
}

int bike_collide_bike(Bike* a, Bike* b)
{
    // The online tick's list can hold the own bike: a bike never collides with itself.
    if (a == b || !within_reach(a, b))
        return 0;
    const int tick = race.sim_tick;
    // Set when either bike has already touched another in this tick. It is read before the ticks
    // are updated below, so all parts of this pair get the same value.
    const int penalty = tick == a->last_bike_contact_tick || tick == b->last_bike_contact_tick;
    // Here a's wheels take part as their shapes, while b's are tested as tyres, so the two bikes
    // are not treated alike.
    const Part parts[7] = {
        { a->front_wheel_shape, BIKE_BODY_FRONT_WHEEL, BIKE_PART_FRONT_WHEEL },
        { a->rear_wheel_shape, BIKE_BODY_REAR_WHEEL, BIKE_PART_REAR_WHEEL },
        { a->frame_shape, BIKE_BODY_FRAME, BIKE_PART_FRAME },
        { a->upper_fork_shape, BIKE_BODY_STEERING_HEAD, BIKE_PART_STEERING_HEAD },
        { a->lower_fork_shape, BIKE_BODY_LOWER_FORK, BIKE_PART_LOWER_FORK },
        { a->swingarm_shape, BIKE_BODY_SWINGARM, BIKE_PART_SWINGARM },
        { a->rider_shape, BIKE_BODY_RIDER, BIKE_PART_RIDER },
    };
    int mask_a = 0, mask_b = 0;
    for (const Part& part : parts) {
        if (!part.shape)
            continue;
        dBodyID body = a->bodies[part.body];
        float p[3], r[3][3];
        shape_body_pose(body, p, r);
        // Each part of a plays the foreign shape against the whole of b; the result names b's
        // parts, and any hit also marks the part of a.
        const int m = bike_collide_parts_shape(b, part.shape, body, p, r, penalty);
        mask_b |= m;
        if (m)
            mask_a |= part.bit;
    }
    if (mask_b) {
        cap_steering(a, mask_a);
        cap_steering(b, mask_b);
        a->last_bike_contact_tick = tick;
        b->last_bike_contact_tick = tick;
        memset(a->followed_line_ring, 0, sizeof a->followed_line_ring);
        memset(b->followed_line_ring, 0, sizeof b->followed_line_ring);
    }
    return mask_b;
}

// Lifts the bike from the sampled height in steps of 0.25 ft until no part touches. If the tries
// run out, the last pose stays.
void bike_drop_onto_ground(Bike* b, float x, float z, float yaw)
{
    float h = sample_under(terrain, x, z);
    // Bounded: far enough above the highest ground nothing can touch.
    const int tries = int(std::max(terrain->max_height - h, 0.0f) / 0.25f) + 64;
    for (int i = 0; i < tries; ++i, h += 0.25f) {
        // Each try starts afresh, since moves would add up and a touching try may have set
        // down_state. Turning must precede moving because bike_rotate turns about the world
        // origin.
        bike_reset_pose(b);
        bike_rotate(b, 0.0f, 1.0f, 0.0f, yaw);
        bike_translate(b, x, h, z);
        if (!bike_collide_terrain(b))
            break;
    }
    // The contacts made while probing belong to poses the bike has left and must not act in the
    // next world step. This empties the whole group, including contacts of other bikes.
    dJointGroupEmpty(contact_group);
}
