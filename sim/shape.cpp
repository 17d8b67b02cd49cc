/*
 * Collides bodies built from spheres with each other, with wheels and with the terrain, and holds
 * two bodies within a set distance. Shape_transform places a shape's spheres in the world, and the
 * pair tests then work on those centres. A hit becomes an ODE contact joint in contact_group, to
 * be solved by the world step, or, between spheres in penalty mode, a force applied at once. Both
 * ways use spring and damping values, which contact_soft_erp and contact_soft_cfm translate for
 * the joints.
 */
#include "sim/shape.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/vec3.h"
#include "sim/contact_terrain.h"
#include "sim/sim_world.h"
#include "sim/wheel_contact.h"

namespace {

void set_surface(dContact* c, float mu, float kp, float kd)
{
    // Approx1 makes mu a friction coefficient that scales with the normal force, not a fixed force
    // limit.
    c->surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
    c->surface.mu = mu;
    c->surface.soft_erp = contact_soft_erp(kp, kd);
    c->surface.soft_cfm = contact_soft_cfm(kp, kd);
}

void attach_contact(const dContact& c, dBodyID first, dBodyID second)
{
    // ODE pushes the first body along the contact normal and the second against it; a null body
    // stands for the fixed world.
    dJointID j = dJointCreateContact(ode_world, contact_group, &c);
    dJointAttach(j, first, second);
}

void point_velocity(dBodyID body, const float p[3], float out[3])
{
    // A null body is fixed, so its velocity is zero.
    out[0] = out[1] = out[2] = 0.0f;
    if (!body)
        return;
    dVector3 v;
    dBodyGetPointVel(body, p[0], p[1], p[2], v);
    for (int i = 0; i < 3; ++i)
        out[i] = (float)v[i];
}

} // namespace

float contact_soft_erp(float kp, float kd)
{
    // With a step of 1/128 s, kp 1280 and kd 10, hk is 10, so ERP is 10 / 20 = 0.5 and CFM is 1 /
    // 20 = 0.05. Kp and kd must not both be 0.
    const double hk = sim_step * kp;
    return (float)(hk / (hk + kd));
}

float contact_soft_cfm(float kp, float kd)
{
    return (float)(1.0 / (sim_step * kp + kd));
}

void shape_body_pose(dBodyID body, float position[3], float orientation[3][3])
{
    const dReal* p = dBodyGetPosition(body);
    const dReal* r = dBodyGetRotation(body); // 3 x 4, row-major
    for (int i = 0; i < 3; ++i) {
        position[i] = (float)p[i];
        // Each ODE row holds four values; the stride of 4 skips the unused last one.
        for (int j = 0; j < 3; ++j)
            orientation[i][j] = (float)r[4 * i + j];
    }
}

int shape_bounds_overlap(const Shape* a, const float position_a[3], const Shape* b, const float position_b[3])
{
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = position_b[i] - position_a[i];
    // Squared distances avoid a root; spheres that just touch do not count as overlapping.
    const float reach = a->bounding_radius + b->bounding_radius;
    return vec3_dot(d, d) < reach * reach;
}

void shape_transform(Shape* shape, const float position[3], const float orientation[3][3])
{
    // Local centres are read from the template and world centres written to the shape, so repeated
    // calls start afresh and do not pile up. The template needs at least as many spheres as the
    // shape.
    const Shape* src = shape->template_shape ? shape->template_shape : shape;
    assert(src != shape || shape->sphere_count == 0); // a cached shape is never moved
    for (int i = 0; i < shape->sphere_count; ++i) {
        const float* c = src->spheres[i].centre;
        for (int k = 0; k < 3; ++k)
            shape->spheres[i].centre[k] = orientation[k][0] * c[0] + orientation[k][1] * c[1] +
                                          orientation[k][2] * c[2] + position[k];
    }
}

int contact_sphere_sphere(const ShapeSphere* a, dBodyID body_a, const ShapeSphere* b,
                          dBodyID body_b, int penalty, ContactInfo* info)
{
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = b->centre[i] - a->centre[i];
    const float s = a->radius + b->radius;
    const float dd = vec3_dot(d, d);
    if (s * s <= dd)
        return 0;
    // Two fixed spheres report the overlap, but there is nothing to push and info is left
    // unfilled.
    if (!body_a && !body_b)
        return 1;
    const float length = std::sqrt(dd);
    const float depth = s - length;
    float n[3], point[3];
    if (length > 0.0f) {
        for (int i = 0; i < 3; ++i) {
            n[i] = d[i] / length;
            // The point lies midway through the overlap: radii 2 and 1 at distance 2.5 give depth
            // 0.5 and a point 1.75 from a's centre.
            point[i] = a->centre[i] + d[i] * ((a->radius - depth * 0.5f) / length);
        }
    } else {
        // Concentric spheres have no direction between them: push straight up.
        n[0] = 0.0f, n[1] = 1.0f, n[2] = 0.0f;
        for (int i = 0; i < 3; ++i)
            point[i] = a->centre[i] + n[i] * (a->radius - depth * 0.5f);
    }
    float va[3];
    point_velocity(body_a, point, va);
    if (info) {
        memcpy(info->point, point, sizeof point);
        memcpy(info->point_velocity, va, sizeof va);
        memcpy(info->normal, n, sizeof n);
        info->depth = depth;
        memset(&info->feedback, 0, sizeof info->feedback);
    }
    // The lower value of each pair wins, so the more slippery and softer sphere decides.
    const float mu = std::fmin(a->friction, b->friction);
    const float kp = std::fmin(a->spring, b->spring);
    const float kd = std::fmin(a->damping, b->damping);
    if (!penalty) {
        dContact c;
        memset(&c, 0, sizeof c);
        set_surface(&c, mu, kp, kd);
        for (int i = 0; i < 3; ++i) {
            c.geom.pos[i] = point[i];
            c.geom.normal[i] = n[i];
        }
        c.geom.depth = depth;
        // The normal runs from a to b, so b goes first to be pushed away from a.
        attach_contact(c, body_b, body_a);
        return 1;
    }
    float vb[3];
    point_velocity(body_b, point, vb);
    // Closing speed times kd plus depth times kp: closing at 2 ft/s with kd 10, and 0.1 ft deep
    // with kp 1000, gives 20 + 100 = 120. Bodies that part quickly can turn f negative, so the
    // clamp works on both sides.
    float f = (vec3_dot(va, n) - vec3_dot(vb, n)) * kd + depth * kp;
    f = std::fmax(-CONTACT_PENALTY_MAX, std::fmin(CONTACT_PENALTY_MAX, f));
    // A missing or disabled body gets no force, while the other still gets its share.
    if (body_b && dBodyIsEnabled(body_b))
        dBodyAddForceAtPos(body_b, f * n[0], f * n[1], f * n[2], point[0], point[1], point[2]);
    if (body_a && dBodyIsEnabled(body_a))
        dBodyAddForceAtPos(body_a, -f * n[0], -f * n[1], -f * n[2], point[0], point[1], point[2]);
    return 1;
}

int contact_shape_shape(Shape* a, dBodyID body_a, const float position_a[3],
                        const float orientation_a[3][3], Shape* b, dBodyID body_b,
                        const float position_b[3], const float orientation_b[3][3], int penalty)
{
    if (!shape_bounds_overlap(a, position_a, b, position_b))
        return 0;
    shape_transform(a, position_a, orientation_a);
    shape_transform(b, position_b, orientation_b);
    // No early exit at the first hit: each overlapping pair has to add its own contact or force.
    int hit = 0;
    for (int i = 0; i < a->sphere_count; ++i)
        for (int j = 0; j < b->sphere_count; ++j)
            hit |= contact_sphere_sphere(&a->spheres[i], body_a, &b->spheres[j], body_b, penalty,
                                         nullptr);
    return hit;
}

int contact_wheel_shape(Shape* shape, dBodyID body, const float position[3],
                        const float orientation[3][3], WheelContact* wheel, int penalty)
{
    // The tyre is treated as a ring with a round tube. For each sphere of the shape, a proxy
    // sphere of tube radius is set on the ring at the point nearest to it, which reduces the test
    // to sphere against sphere.
    const float big_r = wheel->ring_radius, small_r = wheel->tube_radius;
    const dReal* cp = dBodyGetPosition(wheel->wheel_body);
    const float c[3] = { (float)cp[0], (float)cp[1], (float)cp[2] };
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = c[i] - position[i];
    const float reach = small_r + big_r + shape->bounding_radius;
    if (vec3_dot(d, d) >= reach * reach)
        return 0;
    dVector3 ap;
    dBodyGetRelPointPos(wheel->wheel_body, wheel->axle[0], wheel->axle[1], wheel->axle[2], ap);
    // Subtracting the centre leaves the axle as a world direction. It need not be of unit length,
    // since perpendicular divides by aa.
    const float a[3] = { (float)ap[0] - c[0], (float)ap[1] - c[1], (float)ap[2] - c[2] };
    const float aa = vec3_dot(a, a);
    shape_transform(shape, position, orientation);
    auto perpendicular = [&](const float in[3], float out[3]) {
        const float k = aa > 0.0f ? vec3_dot(in, a) / aa : 0.0f;
        for (int i = 0; i < 3; ++i)
            out[i] = in[i] - k * a[i];
    };
    int hit = 0;
    ContactInfo best;
    memset(&best, 0, sizeof best);
    for (int s = 0; s < shape->sphere_count; ++s) {
        const ShapeSphere* q = &shape->spheres[s];
        float qc[3] = { q->centre[0] - c[0], q->centre[1] - c[1], q->centre[2] - c[2] };
        float v[3];
        perpendicular(qc, v);
        // A sphere on the axle line: any direction across the axle will do.
        for (int counter = 1; vec3_dot(v, v) < big_r * 1e-6f && counter < 8; ++counter) {
            // The bits of counter choose the axes of the probe. For an axle along x, counter 1
            // probes along x and projects to nothing; counter 2 probes along y and ends the loop.
            const float probe[3] = { counter & 1 ? big_r : 0.0f, counter & 2 ? big_r : 0.0f,
                                     counter & 4 ? big_r : 0.0f };
            perpendicular(probe, v);
        }
        const float length = std::sqrt(vec3_dot(v, v));
        // With a ring radius of 0 there may be no direction left, and the division below would
        // fail.
        if (!(length > 0.0f))
            continue;
        ShapeSphere proxy;
        for (int i = 0; i < 3; ++i)
            proxy.centre[i] = c[i] + big_r * v[i] / length;
        proxy.radius = small_r;
        proxy.friction = CONTACT_TYRE_MU;
        proxy.spring = CONTACT_TYRE_KP;
        proxy.damping = CONTACT_TYRE_KD;
        ContactInfo info;
        if (contact_sphere_sphere(&proxy, wheel->wheel_body, q, body, penalty, &info)) {
            hit = 1;
            // Each touching sphere has already acted on the bodies; only the deepest is kept for
            // the wheel's record.
            if (info.depth > best.depth)
                best = info;
        }
    }
    // A contact already recorded on the wheel is kept, so this one is stored only while the depth
    // is 0.
    if (best.depth > 0.0f && wheel->depth == 0.0f) {
        memcpy(wheel->point, best.point, sizeof best.point);
        memcpy(wheel->point_velocity, best.point_velocity, sizeof best.point_velocity);
        memcpy(wheel->normal, best.normal, sizeof best.normal);
        wheel->depth = best.depth;
        memset(&wheel->feedback, 0, sizeof wheel->feedback);
    }
    return hit;
}

int contact_shape_terrain(Shape* shape, dBodyID body, const float position[3],
                          const float orientation[3][3], const Terrain* t)
{
    shape_transform(shape, position, orientation);
    int hit = 0;
    for (int s = 0; s < shape->sphere_count; ++s) {
        const ShapeSphere* q = &shape->spheres[s];
        float point[3], normal[3], depth = 0.0f;
        // Each sphere gives at most one contact, at its deepest point.
        if (!contact_sphere_terrain_deepest(t, q->centre, q->radius, point, normal, &depth))
            continue;
        hit = 1;
        if (!body)
            continue;
        dContact c;
        memset(&c, 0, sizeof c);
        // Friction comes from the sphere, but stiffness and damping are the terrain's constants.
        set_surface(&c, q->friction, CONTACT_TERRAIN_KP, CONTACT_TERRAIN_KD);
        for (int i = 0; i < 3; ++i) {
            c.geom.pos[i] = point[i];
            c.geom.normal[i] = normal[i];
        }
        c.geom.depth = depth;
        attach_contact(c, body, nullptr);
    }
    return hit;
}

void sim_tether_bodies(dBodyID body_a, const float point_a[3], dBodyID body_b,
                       const float point_b[3], float max_distance)
{
    dVector3 pa, pb;
    dBodyGetRelPointPos(body_a, point_a[0], point_a[1], point_a[2], pa);
    dBodyGetRelPointPos(body_b, point_b[0], point_b[1], point_b[2], pb);
    const float d[3] = { (float)(pb[0] - pa[0]), (float)(pb[1] - pa[1]), (float)(pb[2] - pa[2]) };
    const float dd = vec3_dot(d, d);
    // Within max_distance the tether is slack and adds no joint.
    if (dd <= max_distance * max_distance)
        return;
    dContact c;
    memset(&c, 0, sizeof c);
    c.surface.mode = dContactSoftERP | dContactSoftCFM;
    // Without friction the joint acts only along the line between the two points, leaving sideways
    // motion free.
    c.surface.mu = 0;
    c.surface.soft_erp = contact_soft_erp(CONTACT_TETHER_KP, CONTACT_TETHER_KD);
    c.surface.soft_cfm = contact_soft_cfm(CONTACT_TETHER_KP, CONTACT_TETHER_KD);
    for (int i = 0; i < 3; ++i) {
        c.geom.pos[i] = (float)pa[i];
        c.geom.normal[i] = d[i]; // its length is the distance, as the pull expects
    }
    // The depth is the overstretch: points 2.5 ft apart on a 2 ft tether give 0.5.
    c.geom.depth = std::sqrt(dd) - max_distance;
    // The normal points from a to b and a goes first, so the contact's push draws the two
    // together. A contact cannot pull, so the tether never forces them apart.
    attach_contact(c, body_a, body_b);
}
