/*
 * Throws, flies and lands dirt particles that move between two linked lists, roost_free and
 * roost_live. Roost_emit_bike draws a budget, roost_emit_wheel finds the tile under the contact
 * and passes its roost types to splash or spin, and both throw through roost_spawn. Roost_update
 * then moves the live list and returns landed particles to the free one. Both lists start out
 * empty, so roost_reset must run before anything can be thrown.
 */
#include "sim/roost.h"

#include <cmath>

#include <ode/ode.h>

#include "engine/mt.h"
#include "engine/runtime.h"
#include "engine/vec3.h"
#include "sim/bike.h"
#include "sim/contact_terrain.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

RoostParticle roost_particles[ROOST_PARTICLES];
RoostParticle* roost_live = nullptr;
RoostParticle* roost_free = nullptr;

namespace {

// Single precision throughout, each draw in the order written: the roost of a race must
// replay exactly, and every draw moves the generator that the robots share.
float u24()
{
    // 24 bits fit a float exactly, so the result stays below 1.
    return (float)(mt_next() & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

float u31()
{
    // 31 bits are rounded to fit a float, so the largest draws can give exactly 1.
    return (float)(mt_next() & 0x7FFFFFFFu) * (1.0f / 2147483648.0f);
}

Vec3 from_ode(const dReal* v)
{
    return { float(v[0]), float(v[1]), float(v[2]) };
}

Vec3 point_velocity(dBodyID body, Vec3 p)
{
    dVector3 v;
    dBodyGetPointVel(body, p.x, p.y, p.z, v);
    return from_ode(v);
}

// Rotation of v about the unit axis a by phi, right-handed.
Vec3 rotate(Vec3 v, Vec3 a, float phi)
{
    const float c = std::cos(phi), s = std::sin(phi);
    return v * c + vec3_cross(a, v) * s + a * (vec3_dot(a, v) * (1.0f - c));
}

Billboard* sprite(int i)
{
    // A particle whose index has no billboard still flies and digs, just unseen.
    return i >= 0 && i < billboards.count ? billboard_at(i) : nullptr;
}

uint8_t saturate_byte(int v)
{
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

void spawn(Vec3 p, Vec3 v, float amount, const RoostType* r)
{
    float pos[3], vel[3];
    vec3_store(pos, p);
    vec3_store(vel, v);
    roost_spawn(pos, vel, amount, r); // an empty pool leaves the particle out
}

void splash(const WheelContact* wc, const RoostType* r, int m)
{
    const Vec3 v = from_ode(dBodyGetLinearVel(wc->wheel_body));
    const Vec3 n = vec3_load(wc->normal);
    const Vec3 vt = v - n * vec3_dot(v, n);
    const float len = vec3_length(vt);
    if (!(len > 0.0f))
        return; // no motion along the ground: no direction to throw in
    const Vec3 t = vt * (1.0f / len);
    const Vec3 s = vec3_cross(n, t);
    // The sum of two perpendicular unit vectors is 1.414 long; the factor brings it back, so at 20
    // ft/s both sprays leave at 20 ft/s, 45 degrees up to either side.
    const Vec3 d1 = (s + n) * len * 0.70710677f;
    const Vec3 d2 = (n - s) * len * 0.70710677f;
    const Vec3 point = vec3_load(wc->point);
    for (int i = 0; i < m; ++i) {
        // The tick's parity swaps the sides, so an odd m evens out: with m = 3, one tick throws
        // two along d1 and one along d2, and the next the reverse.
        const Vec3 d = ((race.sim_tick ^ i) & 1) == 0 ? d1 : d2;
        // Start points are spread along one step of travel, so the particles of a tick do not
        // leave as one clump.
        const Vec3 p = point + d * ((float)i * (float)sim_step / (float)m);
        const float rx = u24() - 0.5f, ry = u24() - 0.5f, rz = u24() - 0.5f;
        const float k = u31();
        const Vec3 vel = (d + Vec3{ rx, ry, rz } * r->randomize) * r->vscale * k;
        spawn(p, vel, std::fmin(wc->depth, 0.1f) * r->dig, r);
    }
}

void spin(const WheelContact* wc, const RoostType* r, int m, float arc_limit, Vec3 omega, Vec3 axle)
{
    const Vec3 cpv = vec3_load(wc->point_velocity);
    // Compared as squares to save a root; a tyre that slips less than the threshold throws nothing
    // and draws no numbers here.
    if (r->slip_threshold * r->slip_threshold > vec3_dot(cpv, cpv))
        return;
    const Vec3 v = from_ode(dBodyGetLinearVel(wc->wheel_body));
    float arc;
    if (vec3_dot(v, cpv) >= 0.0f) {
        arc = 0.049087387f; // the tyre slides with the wheel's travel, as when braking
    } else {
        const float lo = r->slow_speed * r->slow_speed, range = r->fast_speed * r->fast_speed - lo;
        const float w2 = vec3_dot(omega, omega);
        // The blend runs over squared wheel speed: between 10 and 30 rad/s, a wheel at 20 gives
        // (400 - 100) / (900 - 100) = 0.375. Equal speeds would divide by zero, so they become a
        // plain switch.
        float t = range != 0.0f ? (w2 - lo) / range : (w2 >= lo ? 1.0f : 0.0f);
        t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
        arc = std::fmin(r->slow_angle + (r->fast_angle - r->slow_angle) * t, arc_limit);
    }
    const Vec3 centre = from_ode(dBodyGetPosition(wc->wheel_body));
    const Vec3 arm = vec3_load(wc->point) - centre;
    for (int i = 0; i < m; ++i) {
        const float theta = u24() * arc;
        // The contact point is turned about the axle to a random place within the arc, and the
        // particle takes the tyre's own velocity there.
        Vec3 p = centre + rotate(arm, axle, -theta);
        const Vec3 pv = point_velocity(wc->wheel_body, p);
        p = p + pv * ((float)i * (float)sim_step / (float)m);
        const float rx = u24() - 0.5f, ry = u24() - 0.5f, rz = u24() - 0.5f;
        const Vec3 vel = (pv + Vec3{ rx, ry, rz } * r->randomize) * r->vscale;
        spawn(p, vel, std::fmin(wc->depth, 0.1f) * r->dig, r);
    }
}

} // namespace

void roost_reset()
{
    roost_live = nullptr;
    roost_free = nullptr;
    // Counting down puts particle 0 at the head of the free list, so the lowest indices are used
    // first.
    for (int i = ROOST_PARTICLES - 1; i >= 0; --i) {
        RoostParticle* p = &roost_particles[i];
        *p = RoostParticle{};
        p->billboard = i;
        p->next = roost_free;
        roost_free = p;
        if (Billboard* b = sprite(i))
            b->texture = 0;
    }
}

int roost_spawn(const float position[3], const float velocity[3], float amount, const RoostType* r)
{
    RoostParticle* p = roost_free;
    if (!p)
        return 0;
    roost_free = p->next;
    for (int k = 0; k < 3; ++k) {
        p->position[k] = position[k];
        p->velocity[k] = velocity[k];
    }
    // The cap of 0.25 maps to 255, the most a byte holds; an amount of 0.1 is stored as 102.
    const float a = amount < 0.0f ? 0.0f : amount > 0.25f ? 0.25f : amount;
    p->dig = saturate_byte((int)(a * 1020.0f));
    p->roost_type = r;
    // Digs the rounded byte, not the amount passed in, so that landing puts back the same height
    // while roost_erode is unchanged.
    terrain_dig(terrain, position[0], position[2], -(float)p->dig * roost_erode / 1020.0f);
    if (Billboard* b = sprite(p->billboard)) {
        b->x = position[0];
        b->y = position[1];
        b->z = position[2];
        b->size = r->size;
        b->texture = r->texture;
        for (int k = 0; k < 4; ++k)
            b->tint[k] = r->color[k];
    }
    p->next = roost_live;
    roost_live = p;
    return 1;
}

void roost_emit_wheel(WheelContact* wc, int has_contact, int n, float arc_limit)
{
    const dBodyID body = wc->wheel_body;
    const Vec3 omega = from_ode(dBodyGetAngularVel(body));
    const dReal* rot = dBodyGetRotation(body);
    const Vec3 axle = { float(rot[0]), float(rot[4]), float(rot[8]) };
    // Tests the tyre here and sets depth to 0 on a miss, so that an old contact throws nothing.
    if (!has_contact) {
        if (!contact_torus_terrain(terrain, wc, wc->point, wc->normal, &wc->depth))
            wc->depth = 0.0f;
        else
            vec3_store(wc->point_velocity, point_velocity(body, vec3_load(wc->point)));
    }
    if (!(wc->depth > 0.0f) || !terrain->tile_map)
        return;
    const float last = (float)((1 << terrain->level) - 1);
    auto cell = [&](float c) {
        // A tile spans two height spacings: at spacing 1, x = 7 falls in tile 3. Positions off the
        // track are clamped to the edge tile, which keeps the index inside the map.
        const float f = c * 0.5f / terrain->spacing;
        return (int)(f < 0.0f ? 0.0f : f > last ? last : f);
    };
    const int ix = cell(wc->point[0]), iz = cell(wc->point[2]);
    const TileMaterial& tile = terrain->tiles[terrain->tile_map[(iz << terrain->level) + ix]];
    for (const RoostType& r : tile.roost) {
        // The first empty entry ends the tile's list.
        if (r.type == ROOST_TYPE_NONE)
            break;
        const float whole = std::floor(r.count);
        // The fraction becomes a chance: a count of 2.3 gives 2 particles and a third in about 30
        // % of cases. The draw is made even for a whole count.
        int m = (int)whole + (u31() < r.count - whole ? 1 : 0);
        m = m < n ? m : n;
        if (r.type == ROOST_TYPE_SPLASH)
            splash(wc, &r, m);
        else if (r.type == ROOST_TYPE_NORMAL)
            spin(wc, &r, m, arc_limit, omega, axle);
    }
}

void roost_emit_bike(Bike* bike, int has_contact)
{
    // The frequency is in percent: 250 gives a budget of 2, or 3 about half the time.
    int n = roost_frequency / 100;
    if (mt_next() % 100u < (unsigned)(roost_frequency % 100))
        ++n;
    if (n == 0)
        return;
    roost_emit_wheel(&bike->front_contact, has_contact, n, 0.39269908f);
    roost_emit_wheel(&bike->rear_contact, has_contact, n, 6.2831855f);
}

void roost_update()
{
    const float dt = (float)sim_step;
    // Link points at the pointer that leads to p, so a particle can be taken out without knowing
    // its predecessor; after a removal it stays put and already leads to the next one.
    RoostParticle** link = &roost_live;
    while (RoostParticle* p = *link) {
        const RoostType* r = p->roost_type;
        // Drag takes a share of the velocity each step, after the position has moved with the old
        // velocity.
        const float k = dt * r->drag;
        for (int i = 0; i < 3; ++i) {
            p->position[i] += p->velocity[i] * dt;
            p->velocity[i] -= p->velocity[i] * k;
        }
        p->velocity[1] -= 32.0f * dt;
        Billboard* b = sprite(p->billboard);
        if (b) {
            b->x = p->position[0];
            b->y = p->position[1];
            b->z = p->position[2];
            b->size += dt * r->grow;
            // Fade is added once per step and held within 0 to 255, so a faded channel stays at
            // its end instead of wrapping round.
            for (int i = 0; i < 4; ++i)
                b->tint[i] = saturate_byte((int)b->tint[i] + r->fade[i]);
        }
        // Only a falling particle can land, so one thrown from below the surface gets the chance
        // to climb out; rising ones also skip the height lookup.
        if (p->velocity[1] >= 0.0f || terrain_height_at(terrain, p->position[0], p->position[2]) <= p->position[1]) {
            link = &p->next;
            continue;
        }
        if (b)
            b->texture = 0;
        terrain_dig(terrain, p->position[0], p->position[2], (float)p->dig * roost_erode / 1020.0f);
        *link = p->next;
        // The next link is reused for the free list, so the live list had to be joined up first.
        p->next = roost_free;
        roost_free = p;
    }
}

int roost_live_count()
{
    int n = 0;
    for (const RoostParticle* p = roost_live; p; p = p->next)
        ++n;
    return n;
}
