/*
 * Each update of a driven bike turns the rider's input and the settings into forces, torques and
 * short-lived joints for the next world step. bike_update fixes the order: crash detection, crash
 * handling, rider springs, suspension, steering, drivetrain, then the corrections and the thrown
 * rider's feet. crash_timer carries the mode between steps: above zero the rider is off the bike
 * and the normal steering rests. Crash detection reads a slot of the rider's velocity ring that
 * the end of the same update overwrites, so that order must stay.
 */
#include "sim/bike_dynamics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/bike.h"
#include "sim/bike_drivetrain.h"
#include "sim/bike_low_speed.h"
#include "sim/race.h"
#include "sim/rider_pose.h"
#include "sim/shape.h"
#include "sim/sim_body.h"
#include "sim/sim_vec.h"
#include "sim/sim_world.h"

namespace {

constexpr float PI = 3.14159265358979f;

// Frame axes: x to the rider's right, y up, z backwards (the bike faces -z). A positive
// rotation about the frame's z axis leans the bike to the left, raising the roll angle.
dBodyID frame_of(const Bike* b) { return b->bodies[BIKE_BODY_FRAME]; }
dBodyID rider_of(const Bike* b) { return b->bodies[BIKE_BODY_RIDER]; }

// The second modulo keeps the index in 0..3 for a negative tick too: -1 % 4 is -1 in C++, and (-1
// + 4) % 4 gives 3.
int ring_index() { return ((race.sim_tick % 4) + 4) % 4; }

Vec3 seat_point(const Bike* b)
{
    return vec3_load(b->info.rider) - vec3_load(b->info.frame);
}

// The steering axis of the row, unit, in frame (and steering head) coordinates.
Vec3 steering_axis(const Bike* b)
{
    return vec3_unit(vec3_load(b->info.steering_head) - vec3_load(b->info.lower_fork));
}

void store(float out[3], Vec3 v) { vec3_store(out, v); }

// One soft contact between the rider and the frame: a spring kp and damper kd that push
// the rider along normal (and the frame against it) until depth is gone.
void soft_spring(dBodyID first, dBodyID second, Vec3 at, Vec3 normal, float depth, float kp,
                 float kd)
{
    // A contact joint only pushes, so callers flip the normal to get a two-sided spring. ODE's
    // contact normal points into the first body, which is why the rider is passed first. With mu 0
    // the joint acts along the normal alone and leaves sliding across it free.
    dContact c;
    memset(&c, 0, sizeof c);
    c.surface.mode = dContactSoftERP | dContactSoftCFM;
    c.surface.mu = 0;
    c.surface.soft_erp = contact_soft_erp(kp, kd);
    c.surface.soft_cfm = contact_soft_cfm(kp, kd);
    c.geom.pos[0] = at.x;
    c.geom.pos[1] = at.y;
    c.geom.pos[2] = at.z;
    c.geom.normal[0] = normal.x;
    c.geom.normal[1] = normal.y;
    c.geom.normal[2] = normal.z;
    c.geom.depth = depth;
    // The joint belongs to contact_group and acts until that group is emptied, so it has to be
    // made anew every step.
    dJointID j = dJointCreateContact(ode_world, contact_group, &c);
    dJointAttach(j, first, second);
}

// A motor for this step only that turns body about a world axis at speed (rad/s) with at
// most fmax lbf ft.
void one_step_motor(dBodyID body, Vec3 axis, float speed, float fmax)
{
    dJointID m = dJointCreateAMotor(ode_world, contact_group);
    // With no second body the motor works against the world, so its reaction does not reach
    // another part of the bike.
    dJointAttach(m, body, nullptr);
    dJointSetAMotorNumAxes(m, 1);
    dJointSetAMotorAxis(m, 0, 0, axis.x, axis.y, axis.z);
    dJointSetAMotorParam(m, dParamVel, speed);
    dJointSetAMotorParam(m, dParamFMax, fmax);
}

// Each point is in the coordinates of its own body. The tether limits the distance between the two
// points to max_distance (ft).
void tether(dBodyID a, Vec3 pa, dBodyID b, Vec3 pb, float max_distance)
{
    float p[3], q[3];
    store(p, pa);
    store(q, pb);
    sim_tether_bodies(a, p, b, q, max_distance);
}

// Contacts between the thrown rider and the frame and upper fork of the same bike. crash_handling
// asks for them only while the rider moves at 2 ft/s or more, so they do not hold up a slow rider
// being drawn back to the seat.
void collide_with_own_bike(Bike* b)
{
    if (!b->rider_shape)
        return;
    float rp[3], rr[3][3];
    shape_body_pose(rider_of(b), rp, rr);
    struct Part { Shape* shape; dBodyID body; } parts[] = {
        { b->frame_shape, frame_of(b) },
        { b->upper_fork_shape, b->bodies[BIKE_BODY_STEERING_HEAD] },
    };
    for (const Part& part : parts) {
        if (!part.shape)
            continue;
        float p[3], r[3][3];
        shape_body_pose(part.body, p, r);
        contact_shape_shape(part.shape, part.body, p, r, b->rider_shape, rider_of(b), rp, rr, 0);
    }
}

// Runs each step while crash_timer is above zero. The timer counts down only in steps where the
// rider is slower than 2 ft/s, so a long slide lengthens the crash. The pull to the seat, the
// foot's return and the remounting are each set off by the timer's value.
void crash_handling(Bike* b)
{
    const BikeInfo& info = b->info;
    dBodyID rider = rider_of(b);
    dBodyID frame = frame_of(b);
    dBodyID head = b->bodies[BIKE_BODY_STEERING_HEAD];
    int t = b->crash_timer;
    const Vec3 v = sim_vec_velocity(rider);
    if (vec3_dot(v, v) >= 4.0f) {
        // Still moving: the hands hold on to the grips and the timer waits.
        const float arm = 0.875f * (info.upper_arm + info.forearm);
        tether(rider, vec3_load(info.left_shoulder), head, vec3_load(info.left_grip), arm);
        tether(rider, vec3_load(info.right_shoulder), head, vec3_load(info.right_grip), arm);
        // The timer stands still on this branch, so this tether is renewed each step for as long
        // as the rider keeps moving at this count. It ties the middle of the hips to a point 10 ft
        // behind the grips.
        if (t == BIKE_CRASH_MOVING_TICKS)
            tether(rider, Vec3{ 0.0f, info.right_hip[1], info.right_hip[2] }, head,
                   Vec3{ 0.0f, info.right_grip[1], info.right_grip[2] + 10.0f }, 8.0f);
        collide_with_own_bike(b);
    } else {
        --t;
    }
    const Vec3 seat = seat_point(b);
    if (t <= BIKE_CRASH_PULL_TICKS) {
        // Back to the seat and upright, the pull tightening over the last 3 s.
        const float len = 5.0f * std::clamp((float(t) - 128.0f) / 384.0f, 0.0f, 1.0f);
        const Vec3 left{ -5.0f, 10.0f, 0.0f }, right{ 5.0f, 10.0f, 0.0f };
        tether(frame, seat, rider, Vec3{ 0.0f, 0.0f, 0.0f }, len);
        tether(frame, seat + left, rider, left, len);
        tether(frame, seat + right, rider, right, len);
    }
    if (t <= BIKE_CRASH_FOOT_TICKS) {
        // A roll angle of zero or more means the bike leans left, so the right foot, on the raised
        // side, is the one led back to its peg.
        const int right_side = sim_body_roll_angle(frame) >= 0.0f;
        const float* peg = right_side ? info.right_peg : info.left_peg;
        float* foot = right_side ? b->right_foot_position : b->left_foot_position;
        float* foot_velocity = right_side ? b->right_foot_velocity : b->left_foot_velocity;
        const Vec3 target = sim_vec_rel_point(frame, Vec3{ peg[0], peg[1] + 3.0f, peg[2] + 1.0f });
        const Vec3 d = target - vec3_load(foot);
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) {
            // Only the velocity is set here; bike_crash_limbs_step moves the foot later in the
            // same update. At 1/64 ft from the target u has length 0.5, giving 2 ft/s, so the foot
            // slows down instead of overshooting.
            Vec3 u = d * 32.0f;
            const float len = vec3_length(u);
            if (len > 1.0f)
                u = u * (1.0f / len);
            store(foot_velocity, u * 4.0f); // 4 ft/s, slower within 1/32 ft
        }
    }
    // Position and rotation come before the attach, so that the joint does not start with a
    // displaced rider to drag into place. With the timer at 0, normal steering resumes in this
    // same update.
    if (t == 0) {
        const Vec3 p = sim_vec_rel_point(frame, seat);
        dBodySetPosition(rider, p.x, p.y, p.z);
        dBodySetRotation(rider, dBodyGetRotation(frame));
        dJointAttach(b->joints[BIKE_JOINT_RIDER], rider, frame);
    }
    b->crash_timer = t;
}

void rider_springs(Bike* b)
{
    dBodyID frame = frame_of(b);
    dBodyID rider = rider_of(b);
    const Vec3 y = sim_vec_axis(frame, 1), z = sim_vec_axis(frame, 2);
    const Vec3 p = sim_vec_position(rider);
    // d runs from the rider to the seat point, so a positive dz means the rider sits too far
    // forward and a positive dy too low.
    const Vec3 d = sim_vec_rel_point(frame, seat_point(b)) - p;
    const float dy = vec3_dot(d, y), dz = vec3_dot(d, z);

    // The wanted offset along the frame's z axis, kept within the end stops. With sit 1, dy 0.375
    // and lean 0.5 it is 0.375 - 0.5 = -0.125; a rider at dz 0 then has zz = 0.125 and is pushed
    // backwards.
    const float target = std::clamp((0.5f * b->sit + 0.5f) * dy - b->lean, -0.75f, 0.75f);
    const float zz = dz - target;
    float kp, kd;
    if (dz < -0.75f || dz > 0.75f) { // against the end stops
        kp = kd = 2500.0f;
    } else {
        // The stiffness grows with the offset: 0.5 ft off adds 50 to the part set by
        // rider_fore_aft_spring. Damping along this axis is left to the rider joint below.
        kp = 100.0f * std::fabs(zz) + 600.0f * b->rider_fore_aft_spring;
        kd = 0.0f;
    }
    if (kp > 0.0f)
        soft_spring(rider, frame, p, z * (zz >= 0.0f ? 1.0f : -1.0f), std::fabs(zz), kp, kd);

    // Standing holds the rider 0.125 ft above the seat point, sitting 0.375 ft below it.
    const float hy = dy + 0.125f - 0.5f * b->sit;
    if (dy > 0.5f || dy < -0.75f) {
        kp = kd = 2500.0f;
    } else {
        kp = 400.0f * b->rider_vertical_spring;
        kd = 100.0f * b->rider_vertical_damping;
    }
    // With spring and damping both zero there is nothing to apply, so no joint is made.
    if (kp + kd > 0.0f)
        soft_spring(rider, frame, p, y * (hy >= 0.0f ? 1.0f : -1.0f), std::fabs(hy), kp, kd);

    // The rider joint's first axis becomes a pure damper.
    dJointID j = b->joints[BIKE_JOINT_RIDER];
    dJointSetHinge2Param(j, dParamSuspensionERP, 0.0);
    // With an ERP of 0 the joint corrects no position error, and the CFM is the inverse of a
    // damping rate: a setting of 1 gives 1/35. The 5 keeps the divisor above zero when the setting
    // is 0.
    dJointSetHinge2Param(j, dParamSuspensionCFM, 1.0 / (30.0 * b->rider_fore_aft_damping + 5.0));
}

// Works out the fork's spring force and the swingarm's torque and hands them to the joint motors.
// Both coordinates are 0 at full extension and negative in compression, so a negative rate means
// compressing and a positive result extends the suspension.
void fork_and_shock(Bike* b)
{
    const BikeInfo& info = b->info;
    dJointID fork = b->joints[BIKE_JOINT_FORK];
    const float p = float(dJointGetSliderPosition(fork)); // -travel .. 0
    const float p_rate = float(dJointGetSliderPositionRate(fork));
    const float travel = info.fork_travel;
    const float x = std::clamp(-p, 0.0f, travel);
    const float oil = b->fork_oil_level;
    const float c = p_rate < 0.0f ? b->fork_compression_damping : b->fork_rebound_damping;
    // The last term is the air spring of the closed fork legs.
    float f = (b->fork_preload - p) * b->fork_spring_rate - p_rate * c +
              82.4616928f * ((travel + oil) / (travel + oil - x) - 1.0f);
    f *= std::clamp(32.0f * x / travel, 0.0f, 1.0f); // fades in over the first 1/32
    // The motor serves as a force source: its target speed of 1000 is far out of reach, so it
    // pushes with all of FMax, and the sign of the speed sets the direction.
    dJointSetSliderParam(fork, dParamVel, f >= 0.0f ? 1000.0 : -1000.0);
    dJointSetSliderParam(fork, dParamFMax, std::fabs(f));

    dJointID arm = b->joints[BIKE_JOINT_SWINGARM];
    const float theta = float(dJointGetHingeAngle(arm)); // -A .. 0
    const float theta_rate = float(dJointGetHingeAngleRate(arm));
    const float a = info.swingarm_travel;
    const float l0 = info.shock_leverage_extended, l1 = info.shock_leverage_compressed;
    const float sx = -theta / a;
    const float leverage = l0 + (l1 - l0) * sx / a;
    // s is the integral of leverage over sx, so the two must change together. With l0 1, l1 2, a
    // 0.5 and sx 0.25, leverage is 1.5 and s is 0.3125.
    const float s = l0 * sx + 0.5f * (l1 - l0) * sx * sx / a;
    const float sc = theta_rate < 0.0f ? b->shock_compression_damping : b->shock_rebound_damping;
    // Leverage enters the damping twice: once to turn the arm's rate into shock speed, once to
    // turn the shock's force back into torque.
    float q = leverage * (s + b->shock_preload) * b->shock_spring_rate -
              leverage * leverage * theta_rate * sc;
    q *= std::clamp(32.0f * sx, 0.0f, 1.0f);
    dJointSetHingeParam(arm, dParamVel, q >= 0.0f ? 1000.0 : -1000.0);
    dJointSetHingeParam(arm, dParamFMax, std::fabs(q));
}

void normal_steering(Bike* b)
{
    const BikeSettings& s = b->settings;
    dBodyID frame = frame_of(b);
    dJointID steering = b->joints[BIKE_JOINT_STEERING];
    float input = s.steering_strength * b->steer * s.direct_steering;
    float assist;
    if (b->front_contact.depth <= 0.0f ||
        dJointGetHingeAngleRate(b->joints[BIKE_JOINT_FRONT_AXLE]) <= PI / 4.0f) {
        // In the air or nearly still: centre the bars; the input counts only with air steering.
        b->landing_damping_multiplier = s.land_damping_factor;
        assist = -50.0f * float(dJointGetHingeAngle(steering));
        if (!(b->flags & BIKE_FLAG_AIR_STEERING))
            input = 0.0f;
    } else {
        const Vec3 w = sim_vec_from_world(frame, sim_vec_angular_velocity(frame));
        float m = b->landing_damping_multiplier;
        float roll = w.z * s.roll_damping * m;
        if (m > 1.0f) {
            if (s.land_damping_falloff == 0.0f)
                m = 1.0f;
            else
                m = std::max(m - (s.land_damping_factor - 1.0f) * float(sim_step) /
                                     s.land_damping_falloff,
                             1.0f);
            b->landing_damping_multiplier = m;
        }
        const float phi = sim_body_roll_angle(frame);
        float level = s.leveling * phi;
        const Vec3 v = sim_vec_velocity(frame);
        const float speed2 = vec3_dot(v, v);
        const float speed = std::sqrt(speed2);
        if (speed < s.slow_damping_speed) {
            // Scales both aids from slow_damping_factor at rest to 1 at slow_damping_speed; a
            // factor of 0.5 at half that speed gives 0.75.
            const float g = s.slow_damping_factor + (1.0f - s.slow_damping_factor) *
                                                        std::clamp(speed / s.slow_damping_speed, 0.0f, 1.0f);
            level *= g;
            roll *= g;
        }
        // Extra damping only while the bike is falling further over past the limit. At a lean of
        // 1.0 with limit 0.8 and factor 5 the damping doubles.
        if ((w.z >= 0.0f) == (phi >= 0.0f) && std::fabs(phi) > s.roll_limit_angle)
            roll *= 1.0f + (std::fabs(phi) - s.roll_limit_angle) * s.roll_limit_factor;
        assist = level + roll;

        if (s.direct_steering < 1.0f) {
            // Blend in steering that follows the lean the input asks for.
            const float e = -b->steer * bike_allowed_lean(b, speed2, 4) - phi;
            // The roll rate may be higher when the wanted change goes against the present lean,
            // that is, back towards upright.
            const float cap = ((phi >= 0.0f && e < 0.0f) || (phi < 0.0f && e >= 0.0f)) ? 9.817477f
                                                                                        : 3.926991f;
            const float r = std::clamp(2.5f * e, -cap, cap);
            // No correction while the roll rate is within 0.125 rad/s of r, and full correction
            // from 0.375 off. With w.z 0 and r -0.25, u is 0.5: a torque to the left, which tips
            // the bike to the right.
            const float u =
                std::clamp(4.0f * (w.z - (r - std::clamp(r - w.z, -0.125f, 0.125f))), -1.0f, 1.0f);
            input = (input - s.steering_strength * u) * s.direct_steering + s.steering_strength * u;
        }
    }
    const float cap = std::min(b->steering_ramp, s.max_steering_force);
    bike_apply_steering_torque(b, std::clamp((assist + input) * 1.5f, -cap, cap));
}

void arcade_steering(Bike* b)
{
    dBodyID frame = frame_of(b);
    const float g = std::clamp((b->settings.roll_damping - 40.0f) / 40.0f, 0.0f, 1.0f);
    const float phi = sim_body_roll_angle(frame);
    const float wanted = -b->steer * (PI / 4.0f);
    const float e = phi - wanted;
    // The motor slows within 1/16 rad of the wanted lean. With roll_damping 60, g is 0.5 and the
    // top speed 1.25 rad/s; at an error of 1/32 rad it is 0.625.
    float speed = (1.5f - g / 2.0f) * std::min(16.0f * std::fabs(e), 1.0f);
    if (!(wanted > phi))
        speed = -speed;
    one_step_motor(frame, sim_vec_axis(frame, 2), speed, 1000.0f);

    // The bars follow the direction of travel.
    bike_apply_steering_torque(
        b, bike_steering_servo(b, bike_heading_error(b) - 0.5f * b->steer) * b->settings.steering_strength);

    // A damper 20 ft behind the frame against yawing and sliding.
    const Vec3 v = sim_vec_rel_point_velocity(frame, Vec3{ 0.0f, 0.0f, 20.0f });
    // The force is in world axes, the point in frame coordinates. A tail swing of 4 ft/s gives 1
    // lbf against it, and 20 lbf ft about the frame through the long arm.
    dBodyAddForceAtRelPos(frame, -0.25f * v.x, -0.25f * v.y, -0.25f * v.z, 0.0, 0.0, 20.0);
}

// Every rotation of the front wheel except its spin is damped against the frame.
void steering_damping(Bike* b)
{
    dBodyID wheel = b->bodies[BIKE_BODY_FRONT_WHEEL];
    const Vec3 a = sim_vec_axis(wheel, 0);
    const Vec3 w = sim_vec_angular_velocity(wheel);
    // Taking w away from its own part along the axle leaves the rotation across the axle,
    // reversed. A wheel that only spins gets zero torque.
    const Vec3 t = (a * vec3_dot(a, w) - w) * b->settings.steering_damping;
    dBodyAddTorque(wheel, t.x, t.y, t.z);
    dBodyAddTorque(frame_of(b), -t.x, -t.y, -t.z);
}

} // namespace

// The lean (rad) allowed at squared speed s2. The two early returns guard the divisions: past them
// max2 is above s2 and so not zero, and the last line divides by a positive max2 - slow2.
float bike_allowed_lean(const Bike* b, float s2, int power)
{
    const BikeSettings& s = b->settings;
    const float max2 = s.max_dab_speed * s.max_dab_speed;
    const float slow2 = slow_speed * slow_speed;
    if (s2 == 0.0f)
        return 0.0f;
    if (s2 >= max2)
        return 2.0f * PI;
    if (s2 <= slow2) {
        float y = 1.0f - std::clamp(s2 / max2, 0.0f, 1.0f);
        // Repeated squaring, so power acts as the next power of two: 4 squares y twice, and 3 does
        // the same. With s2 a quarter of max2, y is 0.75, its fourth power 0.316, and the lean
        // 0.684 of the limit.
        for (int k = 1; k < power; k *= 2)
            y *= y;
        return s.roll_limit_angle * (1.0f - y);
    }
    return s.roll_limit_angle +
           (2.0f * PI - s.roll_limit_angle) * std::clamp((s2 - slow2) / (max2 - slow2), 0.0f, 1.0f);
}

float bike_heading_error(const Bike* b)
{
    const Vec3 a = steering_axis(b);
    // Perpendicular to the steering axis in the head's y-z plane and pointing backwards, so -vw is
    // the forward speed. Below 1 ft/s the direction of travel means little and the error counts as
    // 0.
    const Vec3 w{ 0.0f, -a.z, a.y };
    const Vec3 v = sim_vec_from_world(b->bodies[BIKE_BODY_STEERING_HEAD],
                                      sim_vec_velocity(b->bodies[BIKE_BODY_FRONT_WHEEL]));
    const float vw = vec3_dot(v, w);
    if (v.x * v.x + vw * vw <= 1.0f)
        return 0.0f;
    return -std::atan2(v.x, -vw);
}

float bike_steering_servo(const Bike* b, float target)
{
    dJointID steering = b->joints[BIKE_JOINT_STEERING];
    // The clamped error asks for a turning rate, and the missing rate sets the output. An error of
    // 0.1 rad at rest gives 8 x (0.1 - 0.03125) = 0.55, halved to about 0.275; the full 0.25
    // reaches the 2/3 limit.
    const float e = std::clamp(target - float(dJointGetHingeAngle(steering)), -0.25f, 0.25f);
    constexpr float dead = 1.0f / 32.0f, drift = 1.0f / 2400.0f;
    float d = e >= dead ? 8.0f * (e - dead) : (e <= -dead ? 8.0f * (e + dead) : 0.0f);
    d -= float(dJointGetHingeAngleRate(steering));
    d = d > drift ? d - drift : (d < -drift ? d + drift : 0.0f);
    return std::clamp(d * 0.5f, -2.0f / 3.0f, 2.0f / 3.0f);
}

void bike_apply_steering_torque(Bike* b, float torque)
{
    // A positive torque turns about the axis from lower fork to steering head. The frame takes the
    // opposite torque, so steering adds no net rotation to the bike.
    const Vec3 a = sim_vec_to_world(frame_of(b), steering_axis(b)) * torque;
    dBodyAddTorque(b->bodies[BIKE_BODY_FRONT_WHEEL], a.x, a.y, a.z);
    dBodyAddTorque(frame_of(b), -a.x, -a.y, -a.z);
}

// Frees the rider and starts the crash timer. The foot positions must be filled in before the
// velocities, which are those of the rider's body at these points.
void bike_eject_rider(Bike* b)
{
    dBodyID rider = rider_of(b);
    dJointAttach(b->joints[BIKE_JOINT_RIDER], nullptr, nullptr);
    rider_pose_feet(b, b->left_foot_position, nullptr, b->right_foot_position, nullptr);
    store(b->left_foot_velocity, sim_vec_point_velocity(rider, vec3_load(b->left_foot_position)));
    store(b->right_foot_velocity, sim_vec_point_velocity(rider, vec3_load(b->right_foot_position)));
    b->crash_timer = BIKE_CRASH_TICKS;
}

void bike_detect_crash(Bike* b)
{
    if (b->crash_timer != 0)
        return;
    dBodyID rider = rider_of(b);
    const Vec3 p = sim_vec_position(rider);
    const Vec3 v = sim_vec_velocity(rider);
    // Compared with the frame's own motion at the rider's position, so a rider carried round by a
    // turning bike shows no impact.
    const Vec3 impact = v - sim_vec_point_velocity(frame_of(b), p);
    if (vec3_dot(impact, impact) > 961.0f) { // 31 ft/s against the frame
        bike_eject_rider(b);
        return;
    }
    // The average acceleration over the last four steps, gravity taken out.
    const Vec3 a = (v - vec3_load(b->rider_velocity_ring[ring_index()])) * float(0.25 / sim_step) +
                   Vec3{ 0.0f, 32.0f, 0.0f };
    if (vec3_dot(a, a) > 1893376.0f && b->crash_timer < 1) // 1376 ft/s^2, about 43 g
        bike_eject_rider(b);
}

// Joint forces between parts of one bike should add up to nothing. Whatever the last step's
// feedback leaves over, as force and as torque about the frame's origin, is put on the frame with
// its sign reversed. A joint with one body has no matching pair and is left out.
void bike_cancel_joint_reactions(Bike* b)
{
    if (race.sim_tick <= 1 || b->crash_timer >= 1)
        return;
    const Vec3 p0 = sim_vec_position(frame_of(b));
    Vec3 f{ 0.0f, 0.0f, 0.0f }, t{ 0.0f, 0.0f, 0.0f };
    for (int i = 0; i < BIKE_JOINT_COUNT; ++i) {
        dBodyID b1 = dJointGetBody(b->joints[i], 0);
        dBodyID b2 = dJointGetBody(b->joints[i], 1);
        if (!b1 || !b2)
            continue;
        const dJointFeedback& fb = b->joint_feedback[i];
        const Vec3 f1 = sim_vec_from(fb.f1), f2 = sim_vec_from(fb.f2);
        const Vec3 r1 = sim_vec_position(b1) - p0, r2 = sim_vec_position(b2) - p0;
        f = f + f1 + f2;
        t = t + sim_vec_from(fb.t1) + sim_vec_from(fb.t2) + vec3_cross(r1, f1) + vec3_cross(r2, f2);
    }
    dBodyAddForce(frame_of(b), -f.x, -f.y, -f.z);
    dBodyAddTorque(frame_of(b), -t.x, -t.y, -t.z);
}

void bike_update(Bike* b, int driven)
{
    if (!driven) {
        // Drops whatever force and torque had gathered on the bodies, so none of it acts in the
        // next world step.
        for (dBodyID body : b->bodies) {
            dBodySetForce(body, 0, 0, 0);
            dBodySetTorque(body, 0, 0, 0);
        }
        return;
    }
    // The ramp caps the normal steering torque. From 0 it needs 320 steps to reach 40, then 960
    // more to reach 1000.
    b->steering_ramp = std::min(b->steering_ramp + (b->steering_ramp < 40.0f ? 0.125f : 1.0f), 1000.0f);
    bike_detect_crash(b);
    if (b->crash_timer > 0)
        crash_handling(b);

    // The low-speed aids may sit the rider down and hold the brakes for this step only.
    const float sit = b->sit, front_brake = b->front_brake, rear_brake = b->rear_brake;
    bike_low_speed_inputs(b);
    rider_springs(b);
    fork_and_shock(b);
    if (b->flags & BIKE_FLAG_ARCADE)
        arcade_steering(b);
    else if (b->crash_timer <= 0)
        normal_steering(b);
    bike_drivetrain_step(b);
    steering_damping(b);
    bike_cancel_joint_reactions(b);
    bike_low_speed_support(b);
    // Restored only now, because the rider springs read the changed sit and the drivetrain the
    // changed brakes.
    b->sit = sit;
    b->front_brake = front_brake;
    b->rear_brake = rear_brake;

    bike_crash_limbs_step(b);
    store(b->rider_velocity_ring[ring_index()], sim_vec_velocity(rider_of(b)));
}
