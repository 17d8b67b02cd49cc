// The thrown rider's feet: free points under gravity that stay above the ground, within
// reach of their hips and on the rider's lower side.
#include <cmath>

#include "engine/vec3.h"
#include "sim/bike.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"

namespace {

constexpr float GRAVITY = 32.0f;
constexpr float FOOT_CLEARANCE = 0.25f; // ft above the ground
constexpr float FOOT_DRAG = 0.9375f;    // velocity kept per step

void to_float(const dReal* v, float out[3])
{
    out[0] = (float)v[0];
    out[1] = (float)v[1];
    out[2] = (float)v[2];
}

// Replaces the component of v along unit u by that of w.
void replace_component(float v[3], const float u[3], const float w[3])
{
    const float d = vec3_dot(w, u) - vec3_dot(v, u);
    for (int k = 0; k < 3; ++k)
        v[k] += d * u[k];
}

void step_foot(dBodyID rider, float pos[3], float vel[3], const float hip[3], float reach, const float n[3],
               const float plane[3])
{
    const float h = (float)sim_step;
    vel[1] -= GRAVITY * h;
    if (terrain) {
        const float ground = terrain_height_at(terrain, pos[0], pos[2]) + FOOT_CLEARANCE;
        if (pos[1] < ground) {
            pos[1] = ground;
            vel[0] = vel[1] = vel[2] = 0;
        }
    }
    for (int k = 0; k < 3; ++k)
        vel[k] *= FOOT_DRAG;

    float d[3];
    vec3_sub(d, pos, hip);
    const float l = vec3_length(d);
    if (l > reach) {
        const float u[3] = { d[0] / l, d[1] / l, d[2] / l };
        for (int k = 0; k < 3; ++k)
            pos[k] = hip[k] + u[k] * reach;
        dVector3 w;
        dBodyGetPointVel(rider, hip[0], hip[1], hip[2], w);
        float wf[3];
        to_float(w, wf);
        replace_component(vel, u, wf);
    }

    float off[3];
    vec3_sub(off, pos, plane);
    const float s = vec3_dot(n, off);
    if (s < 0) {
        for (int k = 0; k < 3; ++k)
            pos[k] -= s * n[k];
        dVector3 w;
        dBodyGetPointVel(rider, pos[0], pos[1], pos[2], w);
        float wf[3];
        to_float(w, wf);
        replace_component(vel, n, wf);
    }
}

} // namespace

void bike_crash_limbs_step(Bike* bike)
{
    const float h = (float)sim_step;
    const float f = bike->foot_down - 4 * h;
    bike->foot_down = f > 0 ? f : 0;
    if (bike->crash_timer <= 0)
        return;

    for (int k = 0; k < 3; ++k) {
        bike->left_foot_position[k] += bike->left_foot_velocity[k] * h;
        bike->right_foot_position[k] += bike->right_foot_velocity[k] * h;
    }
    dBodyID rider = bike->bodies[BIKE_BODY_RIDER];
    const BikeInfo& r = bike->info;
    dVector3 w;
    float hl[3], hr[3], n[3];
    dBodyGetRelPointPos(rider, r.left_hip[0], r.left_hip[1], r.left_hip[2], w);
    to_float(w, hl);
    dBodyGetRelPointPos(rider, r.right_hip[0], r.right_hip[1], r.right_hip[2], w);
    to_float(w, hr);
    dBodyVectorToWorld(rider, 0, -1, 0, w);
    to_float(w, n);
    const float reach = r.thigh + r.shin;
    // A plane one foot below the left hip across the rider's down axis: feet stay under it.
    const float plane[3] = { hl[0] + n[0], hl[1] + n[1], hl[2] + n[2] };
    step_foot(rider, bike->left_foot_position, bike->left_foot_velocity, hl, reach, n, plane);
    step_foot(rider, bike->right_foot_position, bike->right_foot_velocity, hr, reach, n, plane);
}
