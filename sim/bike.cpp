/*
 * Builds a bike as rigid ODE bodies linked by joints, and resets, moves, freezes and destroys it.
 * The rest positions in the bike's info drive everything: creation places the bodies there, then
 * gives them their masses and builds the joints, whose zero angles and extensions are taken from
 * that pose. A reset returns to the same pose and clears the state of the last ride; turning and
 * then translating the bodies puts the bike where it is wanted. Extrapolation works from the
 * stored previous positions instead of the bodies' present ones, so those positions must be
 * current when it is called.
 */
#include "sim/bike.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <GL/gl.h>

#include "engine/image.h"
#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/shape.h"
#include "engine/texture.h"
#include "sim/bike_internal.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"

namespace {

// Side of the plate texture in pixels. Creation and the memory count in bike_destroy both use it,
// so the bytes taken off match the plate that was made.
constexpr int NUMBER_PLATE_SIDE = 128;
constexpr float PI = 3.14159265358979323846f;

// The rider joint's anchor lies this far ahead of the bike, so that turning about its
// second axis moves the rider almost straight up and down.
constexpr float RIDER_ANCHOR_Z = -50.0f;
// Where the fork's and the swingarm's extension stops lie beyond the rest pose (ft, rad).
// At exactly 0 a bike at rest in its exact rest pose (yaw 0, nothing rounded) sits on both
// stops with exactly zero residuals; once a seated rider's spring loads them, the physics
// library's LCP solver meets a zero step, reports "LCP internal error" and drops the rest
// of the step's constraint forces, wheel contacts included: the bike sinks into the ground.
constexpr double STOP_CLEARANCE = 1e-9;

void clear_vec(float v[3])
{
    v[0] = v[1] = v[2] = 0.0f;
}

// ODE stores anchor and axes relative to the two bodies as they stand at the call, so the rider
// and the frame must already be attached and in their rest pose.
void set_rider_joint(Bike* b)
{
    const BikeInfo& r = b->info;
    dJointID j = b->joints[BIKE_JOINT_RIDER];
    dJointSetHinge2Anchor(j, 0, r.rider[1], RIDER_ANCHOR_Z);
    const dReal axis1[3] = { 0, 1, 1 }, axis2[3] = { 1, 0, 0 };
    dJointSetHinge2Axes(j, axis1, axis2);
    // Equal stops at 0 lock the first axis; only the second stays free to turn.
    dJointSetHinge2Param(j, dParamLoStop, 0);
    dJointSetHinge2Param(j, dParamHiStop, 0);
}

// Cylinders of the fork legs and boxes of the swingarm arms, side by side in x.
void fork_mass(dMass* m, const BikeInfo& r)
{
    // Each leg gets half of fork_mass. Equal legs at +half and -half cancel in x, which keeps the
    // centre of mass on the body's origin as dBodySetMass demands.
    dMass leg;
    dMassSetZero(m);
    const float half = r.fork_leg_spacing / 2;
    for (int side = 0; side < 2; ++side) {
        dMassSetCylinderTotal(&leg, r.fork_mass / 2, 2, r.fork_leg_spacing / 8, r.fork_leg_length * 2 / 3);
        dMassTranslate(&leg, side ? -half : half, 0, 0);
        dMassAdd(m, &leg);
    }
    // Tilts the upright legs about x onto the line from steering head to lower fork. With dy = -2
    // and dz = -1 the angle is atan(0.5), about 26.6 degrees, and the y axis turns to (0, 0.89,
    // 0.45), parallel to that line.
    const float dy = r.lower_fork[1] - r.steering_head[1], dz = r.lower_fork[2] - r.steering_head[2];
    dMatrix3 rot;
    dRFromAxisAndAngle(rot, 1, 0, 0, std::atan(dz / dy));
    dMassRotate(m, rot);
}

// Unlike the fork legs, each arm gets the full swingarm_box_mass, so the body weighs twice that
// value. The boxes are made along z and then tilted onto the line from pivot to rear axle.
void swingarm_mass(dMass* m, const BikeInfo& r)
{
    dMass arm;
    dMassSetZero(m);
    const float d[3] = { r.rear_axle[0] - r.swingarm_pivot[0], r.rear_axle[1] - r.swingarm_pivot[1],
                         r.rear_axle[2] - r.swingarm_pivot[2] };
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float side = r.frame_box[0] / 4, half = r.frame_box[0] / 2;
    for (int k = 0; k < 2; ++k) {
        dMassSetBoxTotal(&arm, r.swingarm_box_mass, side, side, length);
        dMassTranslate(&arm, k ? -half : half, 0, 0);
        dMassAdd(m, &arm);
    }
    dMatrix3 rot;
    // The sign is the reverse of the fork's because here z is turned toward y: for d[1] = -0.3 and
    // d[2] = 1.5 the angle is about +11.3 degrees, which takes z to (0, -0.20, 0.98).
    dRFromAxisAndAngle(rot, 1, 0, 0, -std::atan(d[1] / d[2]));
    dMassRotate(m, rot);
}

// Must run while the bodies stand at rest: ODE measures each hinge angle and slider extension from
// the pose at the time the axis is set, and all the stops below count from there. Each joint is
// attached before its anchor and axis are set, since these are stored relative to the attached
// bodies.
void build_joints(Bike* b)
{
    const BikeInfo& r = b->info;
    dBodyID* body = b->bodies;
    dJointID* j = b->joints;
    // Points from the lower fork up to the steering head. Steering turns about it and the fork
    // slides along it, so both share one line.
    const float steer_axis[3] = { r.steering_head[0] - r.lower_fork[0], r.steering_head[1] - r.lower_fork[1],
                                  r.steering_head[2] - r.lower_fork[2] };

    j[BIKE_JOINT_FRONT_AXLE] = dJointCreateHinge(ode_world, nullptr);
    dJointAttach(j[BIKE_JOINT_FRONT_AXLE], body[BIKE_BODY_LOWER_FORK], body[BIKE_BODY_FRONT_WHEEL]);
    dJointSetHingeAnchor(j[BIKE_JOINT_FRONT_AXLE], r.front_axle[0], r.front_axle[1], r.front_axle[2]);
    dJointSetHingeAxis(j[BIKE_JOINT_FRONT_AXLE], 1, 0, 0);

    j[BIKE_JOINT_REAR_AXLE] = dJointCreateHinge(ode_world, nullptr);
    dJointAttach(j[BIKE_JOINT_REAR_AXLE], body[BIKE_BODY_SWINGARM], body[BIKE_BODY_REAR_WHEEL]);
    dJointSetHingeAnchor(j[BIKE_JOINT_REAR_AXLE], r.rear_axle[0], r.rear_axle[1], r.rear_axle[2]);
    dJointSetHingeAxis(j[BIKE_JOINT_REAR_AXLE], 1, 0, 0);

    j[BIKE_JOINT_STEERING] = dJointCreateHinge(ode_world, nullptr);
    dJointAttach(j[BIKE_JOINT_STEERING], body[BIKE_BODY_STEERING_HEAD], body[BIKE_BODY_FRAME]);
    dJointSetHingeAnchor(j[BIKE_JOINT_STEERING], r.steering_head[0], r.steering_head[1], r.steering_head[2]);
    dJointSetHingeAxis(j[BIKE_JOINT_STEERING], steer_axis[0], steer_axis[1], steer_axis[2]);
    dJointSetHingeParam(j[BIKE_JOINT_STEERING], dParamLoStop, -PI / 4);
    dJointSetHingeParam(j[BIKE_JOINT_STEERING], dParamHiStop, PI / 4);

    j[BIKE_JOINT_FORK] = dJointCreateSlider(ode_world, nullptr);
    dJointAttach(j[BIKE_JOINT_FORK], body[BIKE_BODY_STEERING_HEAD], body[BIKE_BODY_LOWER_FORK]);
    dJointSetSliderAxis(j[BIKE_JOINT_FORK], steer_axis[0], steer_axis[1], steer_axis[2]);
    dJointSetSliderParam(j[BIKE_JOINT_FORK], dParamBounce, 0);
    // Compression counts as negative, because the steering head is the first body and the axis
    // points up toward it: the fork moves from -fork_travel, fully compressed, to about 0 at rest.
    dJointSetSliderParam(j[BIKE_JOINT_FORK], dParamLoStop, -r.fork_travel);
    // The extension stops lie a hair beyond the rest pose (see STOP_CLEARANCE).
    dJointSetSliderParam(j[BIKE_JOINT_FORK], dParamHiStop, STOP_CLEARANCE);

    j[BIKE_JOINT_SWINGARM] = dJointCreateHinge(ode_world, nullptr);
    dJointAttach(j[BIKE_JOINT_SWINGARM], body[BIKE_BODY_SWINGARM], body[BIKE_BODY_FRAME]);
    dJointSetHingeAnchor(j[BIKE_JOINT_SWINGARM], r.swingarm_pivot[0], r.swingarm_pivot[1], r.swingarm_pivot[2]);
    dJointSetHingeParam(j[BIKE_JOINT_SWINGARM], dParamBounce, 0);
    dJointSetHingeAxis(j[BIKE_JOINT_SWINGARM], 1, 0, 0);
    // The same convention as the fork, but in radians: from -swingarm_travel up to the rest angle.
    dJointSetHingeParam(j[BIKE_JOINT_SWINGARM], dParamLoStop, -r.swingarm_travel);
    dJointSetHingeParam(j[BIKE_JOINT_SWINGARM], dParamHiStop, STOP_CLEARANCE);

    j[BIKE_JOINT_RIDER] = dJointCreateHinge2(ode_world, nullptr);
    dJointAttach(j[BIKE_JOINT_RIDER], body[BIKE_BODY_RIDER], body[BIKE_BODY_FRAME]);
    set_rider_joint(b);

    // ODE writes the joint forces into these structs at each step, so the Bike must stay at its
    // address for as long as its joints exist.
    for (int i = 0; i < BIKE_JOINT_COUNT; ++i)
        dJointSetFeedback(j[i], &b->joint_feedback[i]);
}

void init_wheel_contact(WheelContact* w, dBodyID body, float ring_radius, float tube_radius)
{
    *w = WheelContact{};
    w->wheel_body = body;
    w->axle[0] = 1;
    w->ring_radius = ring_radius;
    w->tube_radius = tube_radius;
}

void free_lists(Bike* b)
{
    timing_progress_free(&b->progress);
    for (GrowArray& a : b->line_recordings)
        talc_array_free(&a);
    talc_array_free(&b->followed_line);
}

// An emptied list keeps its room; one that never got any is made now.
void empty_list(GrowArray* a, int element_size)
{
    if (!a->data)
        talc_array_init(a, element_size);
    a->count = 0;
}

} // namespace

// Points into the bike's own info, so the result lives only as long as the bike. An index without
// a case of its own yields the rider's position.
const float* bike_rest_position(const Bike* bike, int i)
{
    const BikeInfo& r = bike->info;
    switch (i) {
    case BIKE_BODY_FRAME: return r.frame;
    case BIKE_BODY_FRONT_WHEEL: return r.front_axle;
    case BIKE_BODY_REAR_WHEEL: return r.rear_axle;
    case BIKE_BODY_STEERING_HEAD: return r.steering_head;
    case BIKE_BODY_LOWER_FORK: return r.lower_fork;
    case BIKE_BODY_SWINGARM: return r.swingarm;
    default: return r.rider;
    }
}

void bike_place_at_rest(Bike* bike)
{
    static const int order[BIKE_BODY_COUNT] = { BIKE_BODY_STEERING_HEAD, BIKE_BODY_LOWER_FORK,
                                                BIKE_BODY_SWINGARM, BIKE_BODY_FRAME,
                                                BIKE_BODY_FRONT_WHEEL, BIKE_BODY_REAR_WHEEL,
                                                BIKE_BODY_RIDER };
    dMatrix3 identity;
    dRSetIdentity(identity);
    for (int i : order) {
        dBodyID b = bike->bodies[i];
        const float* p = bike_rest_position(bike, i);
        dBodySetPosition(b, p[0], p[1], p[2]);
        dBodySetRotation(b, identity);
        dBodySetLinearVel(b, 0, 0, 0);
        dBodySetAngularVel(b, 0, 0, 0);
        // Forces added since the last step would otherwise still act on the next one.
        dBodySetForce(b, 0, 0, 0);
        dBodySetTorque(b, 0, 0, 0);
    }
}

// Both point and origin are given in rest-pose coordinates. The bodies are unrotated there, so the
// difference is the point's offset in the body's own frame, and ODE turns and shifts it with the
// body: point (0, 3, 0.5) with origin (0, 2, 0) gives the local offset (0, 1, 0.5).
void bike_rel_point(dBodyID body, const float point[3], const float origin[3], dVector3 out)
{
    dBodyGetRelPointPos(body, point[0] - origin[0], point[1] - origin[1], point[2] - origin[2], out);
}

// A wheel is a hub sphere plus sixteen small spheres, 22.5 degrees apart, on a ring about the x
// axis. The total is hub_mass + ring_mass, with most of the ring's share of the inertia coming
// from its distance to the axle.
void bike_wheel_mass(dMass* m, float ring_radius, float tube_radius, float ring_mass, float hub_radius,
                     float hub_mass)
{
    dMassSetSphereTotal(m, hub_mass, hub_radius);
    for (int k = 0; k < 16; ++k) {
        dMass s;
        const double a = k * (M_PI / 8);
        dMassSetSphereTotal(&s, ring_mass / 16, tube_radius);
        dMassTranslate(&s, 0, ring_radius * std::cos(a), ring_radius * std::sin(a));
        dMassAdd(m, &s);
    }
    // The sixteen float positions do not cancel exactly (about 1.7e-8 ft): ODE refuses a
    // body whose centre of mass is off its origin, so move it back.
    dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
}

Bike* bike_create(const char* model_name, int slot, const char* number, const char* rider_texture_path,
                  const char* head_texture_path, const char* bike_texture_path, const char* wheels_texture_path)
{
    assert(ode_world && "bike_create needs the physics world");
    int exact = 0;
    // A null name is looked up as an empty one. On an inexact match the row returned is used all
    // the same, so the lookup has to supply one in every case.
    const BikeInfo* row = bike_info_lookup(model_name ? model_name : "", &exact);
    if (!exact)
        msg_postf("bike info for '%.20s' not found using '%.20s' instead", model_name ? model_name : "",
                  row->name);

    Bike* b = static_cast<Bike*>(mem_alloc_or_die(sizeof(Bike)));
    memset(b, 0, sizeof(Bike));

    b->frame_shape = shape_instance(row->frame_shape);
    b->upper_fork_shape = shape_instance(row->upper_fork_shape);
    b->lower_fork_shape = shape_instance(row->lower_fork_shape);
    b->swingarm_shape = shape_instance(row->swingarm_shape);
    b->rider_shape = shape_instance(row->rider_shape);
    b->front_wheel_shape = shape_instance(row->front_wheel_shape);
    b->rear_wheel_shape = shape_instance(row->rear_wheel_shape);

    // A copy of the row, so the rest positions and sizes used from here on belong to this bike.
    b->info = *row;
    b->engine_inertia = row->engine_inertia;
    bike_load_graphics(b, rider_texture_path, head_texture_path, bike_texture_path, wheels_texture_path);
    bike_set_number(b, number ? number : "");

    for (int i = 0; i < BIKE_BODY_COUNT; ++i)
        b->bodies[i] = dBodyCreate(ode_world);
    // Finite rotation steps keep the orientation accurate for bodies that spin fast, as wheels do.
    dBodySetFiniteRotationMode(b->bodies[BIKE_BODY_FRONT_WHEEL], 1);
    dBodySetFiniteRotationMode(b->bodies[BIKE_BODY_REAR_WHEEL], 1);
    // Has to come before build_joints, which takes the current pose as the zero of every joint.
    bike_place_at_rest(b);

    const BikeInfo& r = b->info;
    dMass m;
    bike_set_rider_mass_distribution(b, 1.0f / 3.0f);
    bike_wheel_mass(&m, r.front_ring_radius, r.front_tube_radius, r.front_ring_mass, r.front_hub_radius,
                    r.front_hub_mass);
    dBodySetMass(b->bodies[BIKE_BODY_FRONT_WHEEL], &m);
    bike_wheel_mass(&m, r.rear_ring_radius, r.rear_tube_radius, r.rear_ring_mass, r.rear_hub_radius,
                    r.rear_hub_mass);
    dBodySetMass(b->bodies[BIKE_BODY_REAR_WHEEL], &m);
    // One mass serves both the steering head and the lower fork, so fork_mass enters total_mass
    // twice.
    fork_mass(&m, r);
    dBodySetMass(b->bodies[BIKE_BODY_STEERING_HEAD], &m);
    dBodySetMass(b->bodies[BIKE_BODY_LOWER_FORK], &m);
    swingarm_mass(&m, r);
    dBodySetMass(b->bodies[BIKE_BODY_SWINGARM], &m);

    init_wheel_contact(&b->front_contact, b->bodies[BIKE_BODY_FRONT_WHEEL], r.front_ring_radius,
                       r.front_tube_radius);
    init_wheel_contact(&b->rear_contact, b->bodies[BIKE_BODY_REAR_WHEEL], r.rear_ring_radius,
                       r.rear_tube_radius);
    build_joints(b);

    talc_array_init(&b->progress.gate_ticks, sizeof(int));
    for (GrowArray& a : b->line_recordings)
        talc_array_init(&a, sizeof(LineSample));
    talc_array_init(&b->followed_line, sizeof(LineSample));

    bike_init_settings(b);
    // Summed from the bodies themselves once their masses are set, so it agrees with what ODE
    // simulates.
    b->total_mass = 0;
    for (dBodyID body : b->bodies) {
        dMass bm;
        dBodyGetMass(body, &bm);
        b->total_mass += (float)bm.mass;
    }
    // Needs the joints and lists made above: it attaches the rider joint again and empties the
    // lists.
    bike_reset_pose(b);
    b->slot = slot;
    return b;
}

void bike_destroy(Bike* bike)
{
    if (!bike)
        return;
    // Destroying a body only detaches its joints, so their ids remain valid for the next loop.
    for (dBodyID b : bike->bodies)
        dBodyDestroy(b);
    for (dJointID j : bike->joints)
        dJointDestroy(j);
    free_lists(bike);
    if (bike->number_plate_texture) {
        glDeleteTextures(1, &bike->number_plate_texture);
        // What the upload added to the count: the whole mip chain of the plate.
        const unsigned long bytes = image_mip_bytes(NUMBER_PLATE_SIDE, NUMBER_PLATE_SIDE, 4);
        // The count is unsigned, so a plain subtraction below zero would wrap to a huge number.
        texture_memory_bytes = texture_memory_bytes > bytes ? texture_memory_bytes - bytes : 0;
    }
    free(bike->frame_shape);
    free(bike->upper_fork_shape);
    free(bike->lower_fork_shape);
    free(bike->swingarm_shape);
    free(bike->rider_shape);
    free(bike->front_wheel_shape);
    free(bike->rear_wheel_shape);
    free(bike);
}

void bike_set_number(Bike* bike, const char* number)
{
    // strncpy leaves no terminator when the number fills the whole length, so the last byte is set
    // by hand. The buffer therefore needs BIKE_NUMBER_MAX + 1 bytes, and number must not be null.
    strncpy(bike->number, number, BIKE_NUMBER_MAX);
    bike->number[BIKE_NUMBER_MAX] = '\0';
    bike->number_plate_texture = texture_create_number(bike->number, NUMBER_PLATE_SIDE, NUMBER_PLATE_SIDE);
}

// Clears what a ride leaves behind but keeps the model, number, slot and masses. The bodies go to
// rest first, because the rider joint and the previous positions below are taken from them.
void bike_reset_pose(Bike* bike)
{
    bike_place_at_rest(bike);

    timing_set_gate_counter(&bike->progress, 0);
    bike->progress.finished = 0;
    bike->gear = 0;
    bike->last_shift_input = 0;
    empty_list(&bike->progress.gate_ticks, sizeof(int));
    for (GrowArray& a : bike->line_recordings)
        empty_list(&a, sizeof(LineSample));
    empty_list(&bike->followed_line, sizeof(LineSample));
    bike->throttle = bike->clutch = bike->front_brake = bike->rear_brake = 0;
    bike->steer = bike->sit = bike->foot_down = bike->back_up = bike->lean = 0;
    bike->engine_angle = bike->engine_speed = 0;
    bike->recording_cancel_mask = 0;
    // This also puts the personality back to its default, so one chosen earlier must be set again
    // after a reset.
    bike->robot = BikeRobotState{};
    bike->robot.lean_limit_tick = -1000000;
    memset(bike->followed_line_ring, 0, sizeof bike->followed_line_ring);
    bike->last_bike_contact_tick = -1;
    bike->down_state = 0;
    // A multiplier is neutral at 1, unlike the zeroed fields around it.
    bike->landing_damping_multiplier = 1;
    bike->crash_timer = 0;
    bike->steering_ramp = 1000;
    clear_vec(bike->left_foot_position);
    clear_vec(bike->left_foot_velocity);
    clear_vec(bike->right_foot_position);
    clear_vec(bike->right_foot_velocity);
    // A bike reset while moving would otherwise feel the old velocities as a shock on its
    // next step (the crash test averages the ring) or get them back from a restore.
    memset(bike->rider_velocity_ring, 0, sizeof bike->rider_velocity_ring);
    memset(bike->saved_linear_velocities, 0, sizeof bike->saved_linear_velocities);
    memset(bike->saved_angular_velocities, 0, sizeof bike->saved_angular_velocities);

    // The rider at the seat with the frame's orientation, held by its joint again.
    dBodyID frame = bike->bodies[BIKE_BODY_FRAME], rider = bike->bodies[BIKE_BODY_RIDER];
    dVector3 seat;
    bike_rel_point(frame, bike->info.rider, bike->info.frame, seat);
    dBodySetPosition(rider, seat[0], seat[1], seat[2]);
    dBodySetRotation(rider, dBodyGetRotation(frame));
    dJointAttach(bike->joints[BIKE_JOINT_RIDER], rider, frame);
    set_rider_joint(bike);

    // Gives bike_extrapolate valid positions even before the first step.
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
        const dReal* p = dBodyGetPosition(bike->bodies[i]);
        for (int k = 0; k < 3; ++k)
            bike->previous_positions[i][k] = (float)p[k];
    }
    memset(bike->joint_feedback, 0, sizeof bike->joint_feedback);
}

// Shifts all bodies alike, so the joints stay satisfied. Velocities and previous_positions are
// left as they were.
void bike_translate(Bike* bike, float dx, float dy, float dz)
{
    for (dBodyID b : bike->bodies) {
        const dReal* p = dBodyGetPosition(b);
        dBodySetPosition(b, p[0] + dx, p[1] + dy, p[2] + dz);
    }
}

// Turns about the world origin and replaces each body's rotation instead of adding to it, so it
// suits bodies that are still unrotated, as after a reset. Rotate before translating, or the bike
// also swings around the origin: 90 degrees about y takes (0, 1, 2) to (2, 1, 0).
void bike_rotate(Bike* bike, float ax, float ay, float az, float angle)
{
    dMatrix3 r;
    dRFromAxisAndAngle(r, ax, ay, az, angle);
    for (dBodyID b : bike->bodies) {
        const dReal* p = dBodyGetPosition(b);
        dVector3 q;
        dMultiply0_331(q, r, p);
        dBodySetRotation(b, r);
        dBodySetPosition(b, q[0], q[1], q[2]);
    }
}

void bike_enable(Bike* bike)
{
    for (dBodyID b : bike->bodies)
        dBodyEnable(b);
}

// All bodies are disabled together, because ODE wakes a disabled body that is joined to an enabled
// one.
void bike_disable(Bike* bike)
{
    for (dBodyID b : bike->bodies)
        dBodyDisable(b);
}

// There is one saved set per bike, so a second save overwrites the first. Positions and rotations
// are not kept.
void bike_save_velocities(Bike* bike)
{
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
        const dReal* v = dBodyGetLinearVel(bike->bodies[i]);
        const dReal* w = dBodyGetAngularVel(bike->bodies[i]);
        for (int k = 0; k < 3; ++k) {
            bike->saved_linear_velocities[i][k] = (float)v[k];
            bike->saved_angular_velocities[i][k] = (float)w[k];
        }
    }
}

// After a reset with no new save this brings the bike to a standstill, since the reset zeroes the
// saved set.
void bike_restore_velocities(Bike* bike)
{
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
        const float* v = bike->saved_linear_velocities[i];
        const float* w = bike->saved_angular_velocities[i];
        dBodySetLinearVel(bike->bodies[i], v[0], v[1], v[2]);
        dBodySetAngularVel(bike->bodies[i], w[0], w[1], w[2]);
    }
}

// Moves the bike to where the frame's velocity would carry it in n steps from previous_positions.
// Repeated calls do not add up, and rotations stay as they are. At 1/128 s a step, n = 64 and 20
// ft/s give a shift of 10 ft.
void bike_extrapolate(Bike* bike, int n)
{
    dBodyID frame = bike->bodies[BIKE_BODY_FRAME];
    const dReal* v = dBodyGetLinearVel(frame);
    const double t = n * sim_step;
    const float d[3] = { (float)(v[0] * t), (float)(v[1] * t), (float)(v[2] * t) };
    dVector3 down;
    // Down in the frame's own axes, so for a leaning bike the tested point moves sideways with the
    // lean.
    dBodyVectorToWorld(frame, 0, -bike->info.rear_ring_radius, 0, down);
    const float* rear = bike->previous_positions[BIKE_BODY_REAR_WHEEL];
    const float p[3] = { rear[0] + d[0] + (float)down[0], rear[1] + d[1] + (float)down[1],
                         rear[2] + d[2] + (float)down[2] };
    float lift = 0;
    if (terrain) {
        // Only a point below the ground lifts the bike: ground at 12.5 and the point at 12 raise
        // every body by 0.5, while ground at 11 gives -1, which becomes 0 so that a bike in the
        // air is not pulled down. The negated test also turns a NaN height into 0.
        lift = terrain_height_at(terrain, p[0], p[2]) - p[1];
        if (!(lift > 0))
            lift = 0;
    }
    // One common shift for all bodies keeps their spacing, so the joints are not strained.
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
        const float* q = bike->previous_positions[i];
        dBodySetPosition(bike->bodies[i], q[0] + d[0], q[1] + d[1] + lift, q[2] + d[2]);
    }
}
