/*
 * Turns the tyre's deepest contact with the ground into one soft ODE contact joint and a drag
 * force on the wheel body. contact_wheel_terrain drives the step: contact_wheel_prepare runs the
 * torus query, stores point, normal, depth and point velocity in the WheelContact and fills the
 * dContact. The rolling resistance then works from those stored fields, so it can only follow a
 * successful prepare.
 */
#include "sim/contact_wheel.h"

#include <cmath>
#include <cstring>

#include "engine/vec3.h"
#include "sim/contact_terrain.h"
#include "sim/shape.h"
#include "sim/sim_world.h"
#include "sim/wheel_contact.h"
#include "terrain/terrain.h"

namespace {

// Single precision in a fixed order, as the rest of the contact code: a race must replay
// exactly.
float clamp01(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

// The tyre's spring and damper at a depth fraction d (0..1): soft at a touch, stiff when
// the tube is pressed flat.
float tyre_kp(float d)
{
    // The cube keeps light touches soft: d = 0.5 gives 24000 * 0.125 + 1000 = 4000, d = 1 gives
    // 25000.
    return 24000 * d * d * d + 1000;
}

float tyre_kd(float d)
{
    return 2300 * d * d * d + 200;
}

// Depth over the tube radius, at most 1.
float depth_fraction(const WheelContact* w)
{
    const float d = w->depth / w->tube_radius;
    return d > 1 ? 1 : d;
}

} // namespace

int contact_wheel_tile(const Terrain* t, float x, float z)
{
    const float side = (float)(1 << t->level);
    float tx = x / (2 * t->spacing), tz = z / (2 * t->spacing);
    // Clamped as floats before the cast, so a far-off point cannot overflow the int. With level 3
    // the side is 8 and the limits are 0 and 7.
    tx = tx < 0 ? 0 : (tx > side - 1 ? side - 1 : tx);
    tz = tz < 0 ? 0 : (tz > side - 1 ? side - 1 : tz);
    if (!t->tile_map)
        return 0;
    return t->tile_map[(int)tz * (1 << t->level) + (int)tx];
}

float contact_wheel_friction(const Terrain* t, int tile, float speed)
{
    const FrictionPoint* p = t->tiles[tile].friction;
    const float v2 = speed * speed;
    int j = 0;
    // The curve ends at TERRAIN_FRICTION_POINTS or at the first zero slip speed; j stops there or
    // at the first point above the speed.
    while (j < TERRAIN_FRICTION_POINTS && p[j].slip_speed != 0 && !(v2 < p[j].slip_speed * p[j].slip_speed))
        ++j;
    if (j == 0)
        return p[0].coefficient;
    if (j == TERRAIN_FRICTION_POINTS || p[j].slip_speed == 0)
        return p[j - 1].coefficient;
    const float x0 = p[j - 1].slip_speed * p[j - 1].slip_speed, x1 = p[j].slip_speed * p[j].slip_speed;
    // Between points at 10 and 20, a speed of 15 gives (225 - 100) / (400 - 100), about 0.42 of
    // the way.
    const float s = clamp01((v2 - x0) / (x1 - x0));
    return p[j - 1].coefficient + s * (p[j].coefficient - p[j - 1].coefficient);
}

void contact_wheel_roll_resistance(const Terrain* t, int tile, float speed, float* a, float* b)
{
    const RollPoint* p = t->tiles[tile].roll_resist;
    int j = 0;
    while (j < TERRAIN_ROLL_POINTS && p[j].speed != 0 && !(speed < p[j].speed))
        ++j;
    if (j == 0) {
        *a = p[0].a;
        *b = p[0].b;
        return;
    }
    if (j == TERRAIN_ROLL_POINTS || p[j].speed == 0) {
        *a = p[j - 1].a;
        *b = p[j - 1].b;
        return;
    }
    const float s = clamp01((speed - p[j - 1].speed) / (p[j].speed - p[j - 1].speed));
    *a = p[j - 1].a + s * (p[j].a - p[j - 1].a);
    *b = p[j - 1].b + s * (p[j].b - p[j - 1].b);
}

int contact_wheel_prepare(const Terrain* t, WheelContact* w, float grip_weight, dContact* c)
{
    float point[3], normal[3], depth = 0;
    if (!contact_torus_terrain(t, w, point, normal, &depth)) {
        // A miss clears only the depth; point, normal and velocity keep their last values.
        w->depth = 0;
        return 0;
    }
    memcpy(w->point, point, sizeof point);
    memcpy(w->normal, normal, sizeof normal);
    w->depth = depth;
    dVector3 pv;
    dBodyGetPointVel(w->wheel_body, point[0], point[1], point[2], pv);
    for (int k = 0; k < 3; ++k)
        w->point_velocity[k] = (float)pv[k];

    const int tile = contact_wheel_tile(t, point[0], point[2]);
    const float slide = vec3_length(w->point_velocity);
    const float d = depth_fraction(w);
    memset(c, 0, sizeof *c);
    // With dContactApprox1 ODE scales mu by the normal force, so mu acts as a friction coefficient
    // instead of a fixed force limit.
    c->surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    c->surface.mu = contact_wheel_friction(t, tile, slide) * grip_weight;
    c->surface.soft_erp = contact_soft_erp(tyre_kp(d), tyre_kd(d));
    c->surface.soft_cfm = contact_soft_cfm(tyre_kp(d), tyre_kd(d));

    // The first friction direction lies across the sliding direction; a point almost at
    // rest (or sliding along the normal) takes the one across the axle.
    const Vec3 n = vec3_load(normal);
    Vec3 f = vec3_cross(n, vec3_load(w->point_velocity));
    // The normal has unit length, so this is the squared sliding speed along the ground; 1/1024
    // means slower than 1/32 ft/s.
    if (vec3_dot(f, f) < 0.0009765625f) {
        dVector3 axle;
        dBodyVectorToWorld(w->wheel_body, w->axle[0], w->axle[1], w->axle[2], axle);
        f = vec3_cross(n, Vec3{ (float)axle[0], (float)axle[1], (float)axle[2] });
    }
    const float f2 = vec3_dot(f, f);
    // With the axle along the normal the cross product is zero; the flag stays off and ODE picks
    // the directions itself.
    if (f2 > 0) {
        const float l = std::sqrt(f2);
        c->surface.mode |= dContactFDir1;
        c->fdir1[0] = f.x / l;
        c->fdir1[1] = f.y / l;
        c->fdir1[2] = f.z / l;
    }
    for (int k = 0; k < 3; ++k) {
        c->geom.pos[k] = point[k];
        c->geom.normal[k] = normal[k];
    }
    c->geom.depth = depth;
    return 1;
}

int contact_wheel_terrain(const Terrain* t, WheelContact* w, float grip_weight)
{
    dContact c;
    if (!contact_wheel_prepare(t, w, grip_weight, &c))
        return 0;
    dJointID j = dJointCreateContact(ode_world, contact_group, &c);
    dJointAttach(j, w->wheel_body, nullptr);
    // ODE writes into this struct during the world step, so the WheelContact must stay in place
    // until then.
    dJointSetFeedback(j, &w->feedback);

    // Rolling resistance along the ground: grows with speed up to 1 ft/s, then constant.
    const float* normal = w->normal;
    const dReal* lv = dBodyGetLinearVel(w->wheel_body);
    const float v[3] = { (float)lv[0], (float)lv[1], (float)lv[2] };
    const float vn = vec3_dot(v, normal);
    float vt[3] = { v[0] - normal[0] * vn, v[1] - normal[1] * vn, v[2] - normal[2] * vn };
    const float u = vec3_length(vt);
    float a = 0, b = 0;
    contact_wheel_roll_resistance(t, contact_wheel_tile(t, w->point[0], w->point[2]), u, &a, &b);
    // Below 1 the vector keeps its length, so the force fades to nothing at rest; above it only
    // the direction remains.
    if (u > 1)
        for (float& x : vt)
            x /= u;
    const float k = a + (b - a) * depth_fraction(w);
    dBodyAddForce(w->wheel_body, -k * vt[0], -k * vt[1], -k * vt[2]);
    return 1;
}
