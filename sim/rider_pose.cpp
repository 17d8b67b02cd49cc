/*
 * Finds both foot positions in layers: the pegs first, then a blend toward the ground by
 * foot_down, then a blend toward the crash limb points by crash_timer. Each layer starts from the
 * result of the one before, so their order matters.
 */
#include "sim/rider_pose.h"

#include <cmath>

#include "sim/bike.h"
#include "sim/sim_body.h"
#include "terrain/terrain.h"

namespace {

float clampf(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

void world_point(dBodyID body, const float p[3], float out[3])
{
    dVector3 w;
    dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
    out[0] = (float)w[0];
    out[1] = (float)w[1];
    out[2] = (float)w[2];
}

float ground_height(float x, float z)
{
    // Without a terrain the ground is taken as height 0.
    return terrain ? terrain_height_at(terrain, x, z) : 0.0f;
}

void move_toward(float p[3], const float target[3], float t)
{
    for (int k = 0; k < 3; ++k)
        p[k] += (target[k] - p[k]) * t;
}

} // namespace

void rider_pose_feet(const Bike* bike, float left_foot[3], float* left_weight, float right_foot[3],
                     float* right_weight)
{
    const BikeInfo& r = bike->info;
    dBodyID frame = bike->bodies[BIKE_BODY_FRAME], rider = bike->bodies[BIKE_BODY_RIDER];
    const int c = bike->crash_timer;
    float lw = 0, rw = 0;

    // On the pegs; a thrown rider's legs spread, rise and swing back while the crash is young.
    float left_peg[3] = { r.left_peg[0], r.left_peg[1], r.left_peg[2] };
    float right_peg[3] = { r.right_peg[0], r.right_peg[1], r.right_peg[2] };
    if (c >= 1) {
        // The feet rise fully by tick 64, swing back fully by 96 and spread from 64 to 128. At
        // tick 96, w is 0.75, which gives a = 0.25, b = 1 and k = 1.
        const float w = (float)(c < 128 ? c : 128) / 128;
        const float a = 0.5f * clampf(2 * (w - 0.5f), 0, 1), b = clampf(2 * w, 0, 1), k = clampf(4 * w / 3, 0, 1);
        left_peg[0] -= a;
        right_peg[0] += a;
        left_peg[1] += 1.75f * b;
        right_peg[1] += 1.75f * b;
        left_peg[2] += k;
        right_peg[2] += k;
    }
    world_point(frame, left_peg, left_foot);
    world_point(frame, right_peg, right_foot);

    const float f = bike->foot_down;
    // From crash tick 128 the last blend replaces the foot positions entirely, so the ground
    // search is skipped.
    if (f != 0 && c < 128) {
        const dReal* v = dBodyGetLinearVel(frame);
        const dReal* m = dBodyGetRotation(frame);
        const float z[3] = { (float)m[2], (float)m[6], (float)m[10] }; // the back axis
        // Share of slow_speed in forward travel; standing still or rolling back gives 0.
        const float g = clampf(-(float)(z[0] * v[0] + z[1] * v[1] + z[2] * v[2]) / slow_speed, 0, 1);
        const float roll = sim_body_roll_angle(frame);
        const float e = clampf(std::fabs(roll) * 4 / 3.14159265358979323846f, 0, 1);
        // At a lean of 45 degrees or more (e = 1) the foot lands 2.5 ft ahead at slow_speed and
        // 0.625 ft behind at a standstill; upright it has no offset.
        const float reach = (1.25f * g - 0.25f) * e * 2.5f;
        const float ox = -reach * z[0], oz = -reach * z[2];
        float hl[3], hr[3];
        world_point(rider, r.left_hip, hl);
        world_point(rider, r.right_hip, hr);
        const float line_x = hr[0] - hl[0], line_z = hr[2] - hl[2];
        // Within 0.1 rad of upright both this block and the next run and both feet go down.
        // Upright, a foot lands half a hip width outside its hip; at full lean, level with the
        // hip.
        if (roll > -0.1f) {
            float ground[3];
            ground[0] = hl[0] + (0.5f * e - 0.5f) * line_x + ox;
            ground[2] = hl[2] + (0.5f * e - 0.5f) * line_z + oz;
            ground[1] = ground_height(ground[0], ground[2]) + 0.125f;
            lw = f;
            move_toward(left_foot, ground, f);
        }
        if (roll < 0.1f) {
            float ground[3];
            ground[0] = hr[0] + (0.5f - 0.5f * e) * line_x + ox;
            ground[2] = hr[2] + (0.5f - 0.5f * e) * line_z + oz;
            ground[1] = ground_height(ground[0], ground[2]) + 0.125f;
            rw = f;
            move_toward(right_foot, ground, f);
        }
    }

    if (c > 0) {
        // The pull stays at 1/128 up to tick 64, is 0.5 at 96 and reaches 1 at 128.
        const float pull = clampf((float)(2 * c - 128), 1, 128) / 128;
        move_toward(left_foot, bike->left_foot_position, pull);
        move_toward(right_foot, bike->right_foot_position, pull);
        lw = rw = 1;
    }
    if (left_weight)
        *left_weight = lw;
    if (right_weight)
        *right_weight = rw;
}
