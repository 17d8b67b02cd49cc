// The bike update on real bikes: crash thresholds and the crash state machine, riding
// straight, suspension sag and the steering torque.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <ode/ode.h>

#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/bike_drivetrain.h"
#include "sim/bike_dynamics.h"
#include "sim/race.h"
#include "sim/sim_body.h"
#include "sim/sim_world.h"
#include "support/ride_fixture.h"
#include "tools/common/ride_scene.h"

namespace {

float frame_speed(const Bike* b)
{
    const dReal* v = dBodyGetLinearVel(b->bodies[BIKE_BODY_FRAME]);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}


void set_velocity(dBodyID b, float x, float y, float z)
{
    dBodySetLinearVel(b, x, y, z);
}

void set_ring(Bike* b, float x, float y, float z)
{
    for (auto& v : b->rider_velocity_ring) {
        v[0] = x;
        v[1] = y;
        v[2] = z;
    }
}

int rider_attached(const Bike* b)
{
    return dJointGetBody(b->joints[BIKE_JOINT_RIDER], 0) == b->bodies[BIKE_BODY_RIDER];
}

} // namespace

TEST_F(RideTest, CrashThresholds)
{
    // Impact: the rider's speed against the frame's at the rider; shock: the average
    // acceleration over four steps, gravity taken out (ring holds v four steps ago).
    struct Case {
        const char* what;
        float rider_v[3], ring_v[3];
        int thrown;
    } cases[] = {
        { "impact 31 ft/s", { 31, 0, 0 }, { 31, 0, 0 }, 0 },
        { "impact 31.1 ft/s", { 31.1f, 0, 0 }, { 31.1f, 0, 0 }, 1 },
        { "impact 31.1 ft/s downward", { 0, -31.1f, 0 }, { 0, -31.1f, 0 }, 1 },
        { "shock 1376 ft/s^2", { 0, 0, 0 }, { -1376.0f / 32, 1, 0 }, 0 },
        { "shock 1377 ft/s^2", { 0, 0, 0 }, { -1377.0f / 32, 1, 0 }, 1 },
        { "free fall is no shock", { 0, -10, 0 }, { 0, -9, 0 }, 0 },
    };
    Bike* b = make_bike();
    for (const Case& c : cases) {
        bike_drop_onto_ground(b, 512, 512, 0);
        race.sim_tick = 8;
        set_velocity(b->bodies[BIKE_BODY_RIDER], c.rider_v[0], c.rider_v[1], c.rider_v[2]);
        set_ring(b, c.ring_v[0], c.ring_v[1], c.ring_v[2]);
        bike_detect_crash(b);
        EXPECT_EQ(b->crash_timer, c.thrown ? BIKE_CRASH_TICKS : 0) << c.what;
        EXPECT_EQ(rider_attached(b), !c.thrown) << c.what;
    }
    // Only while the timer is 0.
    bike_drop_onto_ground(b, 512, 512, 0);
    b->crash_timer = 100;
    set_velocity(b->bodies[BIKE_BODY_RIDER], 60, 0, 0);
    bike_detect_crash(b);
    EXPECT_EQ(b->crash_timer, 100);
}

TEST_F(RideTest, BikeResetWhileMovingIsNotThrownOnItsFirstTick)
{
    Bike* b = make_bike();
    bike_translate(b, 0, 200, 0); // in the air, nothing to touch
    for (dBodyID body : b->bodies)
        set_velocity(body, 0, 0, -60);
    set_ring(b, 0, 0, -60); // as if it had been moving for a while
    run(8);
    ASSERT_EQ(b->crash_timer, 0);
    bike_drop_onto_ground(b, 512, 512, 0);
    run(1);
    EXPECT_EQ(b->crash_timer, 0);
    EXPECT_TRUE(rider_attached(b));
}

TEST_F(RideTest, CrashStateMachineEndToEnd)
{
    Bike* b = make_bike();
    bike_set_auto_dab(b, 1);
    run(64);
    dBodyID rider = b->bodies[BIKE_BODY_RIDER], frame = b->bodies[BIKE_BODY_FRAME];
    dBodyID head = b->bodies[BIKE_BODY_STEERING_HEAD];
    bike_eject_rider(b);
    EXPECT_EQ(b->crash_timer, 512);
    EXPECT_FALSE(rider_attached(b));

    // Sliding at 3 ft/s, 4 ft from where he sat: the timer holds and both hands pull on the
    // grips (the tethers are contacts between rider and steering head in this step).
    for (int i = 0; i < 20; ++i) {
        const dReal* p = dBodyGetPosition(frame);
        dBodySetPosition(rider, p[0] + 4, p[1] + 1, p[2]);
        set_velocity(rider, 3, 0, 0);
        bike_update(b, 1);
        EXPECT_EQ(b->crash_timer, 512);
        int tethers = 0;
        for (int k = 0; k < dBodyGetNumJoints(rider); ++k) {
            dJointID j = dBodyGetJoint(rider, k);
            if (dJointGetType(j) == dJointTypeContact &&
                (dJointGetBody(j, 0) == head || dJointGetBody(j, 1) == head))
                ++tethers;
        }
        EXPECT_GE(tethers, 2);
        dJointGroupEmpty(contact_group);
        ++race.sim_tick;
    }
    // Slowed down: one tick a step.
    dBodySetPosition(rider, dBodyGetPosition(frame)[0], 4, dBodyGetPosition(frame)[2]);
    set_velocity(rider, 0, 0, 0);
    bike_update(b, 1);
    EXPECT_EQ(b->crash_timer, 511);
    dJointGroupEmpty(contact_group);

    // From 319 the foot on the lean side heads for its peg (lean left: the right foot).
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, 0.3);
    dBodySetRotation(frame, r);
    set_velocity(frame, 0, 0, 0);
    dBodySetAngularVel(frame, 0, 0, 0);
    auto foot_to_target = [&]() {
        dVector3 t;
        dBodyGetRelPointPos(frame, b->info.right_peg[0], b->info.right_peg[1] + 3, b->info.right_peg[2] + 1, t);
        const float* f = b->right_foot_position;
        return std::sqrt((f[0] - t[0]) * (f[0] - t[0]) + (f[1] - t[1]) * (f[1] - t[1]) + (f[2] - t[2]) * (f[2] - t[2]));
    };
    b->crash_timer = 321;
    for (float* f : { b->right_foot_velocity, b->left_foot_velocity })
        f[0] = f[1] = f[2] = 0;
    set_velocity(rider, 0, 0, 0);
    bike_update(b, 1); // 320: not yet
    dJointGroupEmpty(contact_group);
    EXPECT_EQ(b->crash_timer, 320);
    const float before = foot_to_target();
    set_velocity(rider, 0, 0, 0);
    bike_update(b, 1); // 319
    dJointGroupEmpty(contact_group);
    EXPECT_EQ(b->crash_timer, 319);
    const float* v = b->right_foot_velocity;
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    EXPECT_GT(speed, 1.0f); // 4 ft/s before the limbs' own drag and limits
    EXPECT_LT(foot_to_target(), before);

    // Re-seated at 0 with the rider joint at the seat.
    b->crash_timer = 1;
    set_velocity(rider, 0, 0, 0);
    bike_update(b, 1);
    dJointGroupEmpty(contact_group);
    EXPECT_EQ(b->crash_timer, 0);
    EXPECT_TRUE(rider_attached(b));
    dVector3 seat;
    dBodyGetRelPointPos(frame, b->info.rider[0] - b->info.frame[0], b->info.rider[1] - b->info.frame[1],
                        b->info.rider[2] - b->info.frame[2], seat);
    const dReal* p = dBodyGetPosition(rider);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(p[k], seat[k], 1e-4); // float positions about 500 ft out
    const dReal* rr = dBodyGetRotation(rider);
    const dReal* rf = dBodyGetRotation(frame);
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(rr[k], rf[k], 1e-9);
}

TEST_F(RideTest, StraightRideInGearGetsFasterAndStaysUpright)
{
    Bike* b = make_bike(512, 1000, 0);
    b->gear = 2;
    bike_set_clutch(b, 1);
    bike_set_throttle(b, 0.5f);
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    float last = frame_speed(b);
    for (int s = 0; s < 10; ++s) {
        run(128);
        const dReal* p = dBodyGetPosition(frame);
        const float speed = frame_speed(b);
        ASSERT_TRUE(std::isfinite(speed) && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
        EXPECT_LT(std::fabs(sim_body_roll_angle(frame)), 0.05f) << s;
        EXPECT_NEAR(p[0], 512.0, 0.5) << s;
        if (bike_get_engine_rpm(b) < b->info.limit_rpm) {
            EXPECT_GT(speed, last + 0.5f) << "second " << s + 1;
        }
        last = speed;
        EXPECT_EQ(b->crash_timer, 0);
    }
    EXPECT_GT(last, 30.0f);
    EXPECT_LT(dBodyGetPosition(frame)[2], 900.0); // forward is -z
}

TEST_F(RideTest, FullThrottleSpinsALiftedRearWheelForwards)
{
    Bike* b = make_bike();
    bike_translate(b, 0, 300, 0);
    bike_set_clutch(b, 1);
    bike_set_throttle(b, 1);
    // The automatic clutch takes the drive up from 5000 rpm.
    run(128);
    const double rate = dJointGetHingeAngleRate(b->joints[BIKE_JOINT_REAR_AXLE]);
    run(16);
    EXPECT_GT(rate, 5.0);
    EXPECT_GT(dJointGetHingeAngleRate(b->joints[BIKE_JOINT_REAR_AXLE]), rate);
    EXPECT_GT(bike_get_engine_rpm(b), 5000.0f);
}

TEST_F(RideTest, ClutchOutLeavesTheBikeStill)
{
    Bike* b = make_bike();
    const float z0 = (float)dBodyGetPosition(b->bodies[BIKE_BODY_FRAME])[2];
    bike_set_clutch(b, 0);
    bike_set_throttle(b, 1);
    run(96);
    EXPECT_GT(bike_get_engine_rpm(b), 8000.0f); // the engine revs freely
    EXPECT_NEAR(dJointGetHingeAngleRate(b->joints[BIKE_JOINT_REAR_AXLE]), 0.0, 0.25);
    EXPECT_NEAR(dBodyGetPosition(b->bodies[BIKE_BODY_FRAME])[2], z0, 0.05);
}

namespace {

// The fork's force at compression x (ft) at rest: spring, preload and the air spring.
float fork_force(const Bike* b, float x)
{
    const float t = b->info.fork_travel, oil = b->fork_oil_level;
    const float f = (b->fork_preload + x) * b->fork_spring_rate + 82.4616928f * ((t + oil) / (t + oil - x) - 1.0f);
    return f * std::min(32.0f * x / t, 1.0f);
}

// The shock's torque at the fraction x of the swingarm's travel, at rest.
float shock_torque(const Bike* b, float x)
{
    const float a = b->info.swingarm_travel;
    const float l0 = b->info.shock_leverage_extended, l1 = b->info.shock_leverage_compressed;
    const float l = l0 + (l1 - l0) * x / a, s = l0 * x + 0.5f * (l1 - l0) * x * x / a;
    return l * (s + b->shock_preload) * b->shock_spring_rate * std::min(32.0f * x, 1.0f);
}

// Where an increasing function reaches a value on [lo, hi].
template <class F> float solve(F f, float want, float lo, float hi)
{
    for (int i = 0; i < 60; ++i) {
        const float mid = 0.5f * (lo + hi);
        (f(mid) < want ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

double mass_of(dBodyID body)
{
    dMass m;
    dBodyGetMass(body, &m);
    return m.mass;
}

// The fork's (and the steering's) axis in world coordinates, unit, upward.
void steering_axis_world(const Bike* b, double axis[3])
{
    const float* h = b->info.steering_head;
    const float* l = b->info.lower_fork;
    dVector3 a;
    dBodyVectorToWorld(b->bodies[BIKE_BODY_FRAME], h[0] - l[0], h[1] - l[1], h[2] - l[2], a);
    const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int k = 0; k < 3; ++k)
        axis[k] = a[k] / n;
}

double dot3(const dReal* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

TEST_F(RideTest, StaticSagIsWhereTheSpringsCarryTheLoad)
{
    Bike* b = make_bike();
    bike_set_auto_dab(b, 1);
    run(3 * 128);
    ASSERT_EQ(b->crash_timer, 0);
    const dReal g = 32.0;

    // Fork: the front tyre's contact force and the weight of the wheel and lower fork,
    // along the fork, are what the fork's force holds.
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    double axis[3];
    steering_axis_world(b, axis);
    const double unsprung = mass_of(b->bodies[BIKE_BODY_FRONT_WHEEL]) + mass_of(b->bodies[BIKE_BODY_LOWER_FORK]);
    const dReal* tyre = b->front_contact.feedback.f1;
    const double load = dot3(tyre, axis) - unsprung * g * axis[1];
    const float x_fork = (float)-dJointGetSliderPosition(b->joints[BIKE_JOINT_FORK]);
    const float want_fork = solve([&](float x) { return fork_force(b, x); }, (float)load, 0.0f, b->info.fork_travel);
    EXPECT_GT(x_fork, 0.0f);
    EXPECT_LT(x_fork, b->info.fork_travel);
    EXPECT_NEAR(x_fork, want_fork, 0.1f * want_fork) << "load " << load;

    // Shock: the moments about the pivot of the rear tyre's force and of the weights of
    // the swingarm and the rear wheel.
    dVector3 pivot;
    const float* pv = b->info.swingarm_pivot;
    const float* fr = b->info.frame;
    dBodyGetRelPointPos(frame, pv[0] - fr[0], pv[1] - fr[1], pv[2] - fr[2], pivot);
    dVector3 x_axis;
    dBodyVectorToWorld(frame, 1, 0, 0, x_axis);
    auto moment = [&](const float* at, const double* f) {
        const double r[3] = { at[0] - pivot[0], at[1] - pivot[1], at[2] - pivot[2] };
        const double m[3] = { r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0] };
        return dot3(x_axis, m);
    };
    const double tyre_f[3] = { b->rear_contact.feedback.f1[0], b->rear_contact.feedback.f1[1],
                               b->rear_contact.feedback.f1[2] };
    double torque = moment(b->rear_contact.point, tyre_f);
    for (int body : { BIKE_BODY_SWINGARM, BIKE_BODY_REAR_WHEEL }) {
        const dReal* p = dBodyGetPosition(b->bodies[body]);
        const float at[3] = { (float)p[0], (float)p[1], (float)p[2] };
        const double w[3] = { 0, -g * mass_of(b->bodies[body]), 0 };
        torque += moment(at, w);
    }
    const float x_shock = (float)(-dJointGetHingeAngle(b->joints[BIKE_JOINT_SWINGARM]) / b->info.swingarm_travel);
    const float want_shock = solve([&](float x) { return shock_torque(b, x); }, (float)-torque, 0.0f, 1.0f);
    EXPECT_GT(x_shock, 0.0f);
    EXPECT_LT(x_shock, 1.0f);
    EXPECT_NEAR(x_shock, want_shock, 0.1f * want_shock) << "torque " << torque;
}

TEST_F(RideTest, SteeringRampTorqueCapAndAirSteering)
{
    Bike* b = make_bike(512, 512, 0); // along the world axes: the wheel spins about x
    bike_translate(b, 0, 100, 0); // off the ground: nothing else touches the front wheel
    dBodyID wheel = b->bodies[BIKE_BODY_FRONT_WHEEL], frame = b->bodies[BIKE_BODY_FRAME];
    double axis[3];
    steering_axis_world(b, axis);
    auto steering_torque = [&]() {
        dBodySetTorque(wheel, 0, 0, 0);
        bike_update(b, 1);
        dJointGroupEmpty(contact_group);
        return dot3(dBodyGetTorque(wheel), axis);
    };

    // A collision's cap of 20 grows by 1/8 a step to 40 (160 steps), then 1 a step.
    b->steering_ramp = 20;
    for (int i = 0; i < 160; ++i)
        steering_torque();
    EXPECT_FLOAT_EQ(b->steering_ramp, 40.0f);
    steering_torque();
    EXPECT_FLOAT_EQ(b->steering_ramp, 41.0f);

    // Rolling on the ground (depth and a turning front axle): leveling and roll damping,
    // capped by the ramp and by max_steering_force.
    struct Case {
        float roll_rate, ramp, max_force, want; // want: |torque|
    } cases[] = {
        { 1.0f, 1000, 400, 90.0f },  // 60 x 1 x 1.5
        { 100.0f, 1000, 400, 400.0f },
        { -100.0f, 1000, 400, 400.0f },
        { 100.0f, 1000, 100, 100.0f },
        { 100.0f, 30, 400, 30.0f },
    };
    for (const Case& c : cases) {
        bike_drop_onto_ground(b, 512, 512, 0);
        bike_translate(b, 0, 100, 0);
        bike_set_max_steering_force(b, c.max_force);
        b->front_contact.depth = 0.1f;
        dBodySetAngularVel(frame, 0, 0, c.roll_rate);
        dBodySetAngularVel(wheel, -10, 0, 0); // rolls forward; nothing for the steering damper
        b->landing_damping_multiplier = 1;
        // The rider turns with the frame, so he is not thrown off.
        const dReal* rp = dBodyGetPosition(b->bodies[BIKE_BODY_RIDER]);
        dVector3 rv;
        dBodyGetPointVel(frame, rp[0], rp[1], rp[2], rv);
        dBodySetLinearVel(b->bodies[BIKE_BODY_RIDER], rv[0], rv[1], rv[2]);
        dBodySetAngularVel(b->bodies[BIKE_BODY_RIDER], 0, 0, c.roll_rate);
        set_ring(b, (float)rv[0], (float)rv[1] + 0.25f, (float)rv[2]);
        b->steering_ramp = c.ramp < 40 ? c.ramp - 0.125f : c.ramp - 1; // the update adds first
        race.sim_tick = 0;             // no joint reactions to cancel
        const double t = steering_torque();
        EXPECT_NEAR(std::fabs(t), c.want, 0.01 * c.want) << c.roll_rate << " " << c.max_force;
        EXPECT_LE(std::fabs(t), c.max_force * 1.0001);
        EXPECT_GT(t * c.roll_rate, 0.0); // leaning further left steers left
    }

    // In the air without air steering the input does nothing and the bars centre with
    // 50 lbf ft per radian (x 1.5).
    bike_set_max_steering_force(b, 400);
    bike_set_air_steering(b, 0);
    for (float angle : { 0.0f, 0.2f }) {
        bike_drop_onto_ground(b, 512, 512, 0);
        bike_translate(b, 0, 100, 0);
        dMatrix3 r;
        const float* h = b->info.steering_head;
        const float* l = b->info.lower_fork;
        dRFromAxisAndAngle(r, h[0] - l[0], h[1] - l[1], h[2] - l[2], angle);
        for (int body : { BIKE_BODY_STEERING_HEAD, BIKE_BODY_LOWER_FORK, BIKE_BODY_FRONT_WHEEL })
            dBodySetRotation(b->bodies[body], r); // turned about the frame's own axis (identity)
        ASSERT_NEAR(dJointGetHingeAngle(b->joints[BIKE_JOINT_STEERING]), angle, 1e-5);
        bike_set_steer(b, 1);
        b->front_contact.depth = 0;
        EXPECT_NEAR(steering_torque(), -50.0 * angle * 1.5, 1e-3) << angle;
    }
    bike_set_air_steering(b, 1);
    bike_drop_onto_ground(b, 512, 512, 0);
    bike_translate(b, 0, 100, 0);
    b->front_contact.depth = 0;
    bike_set_steer(b, 1);
    EXPECT_NEAR(steering_torque(), 75.0 * 1.5, 1e-3); // steering_strength x steer x 1.5
}


TEST_F(RideTest, LeanFollowingAndArcadeSteeringLeanTheWayTheInputAsks)
{
    // direct_steering 0: the input only sets the wanted lean (-steer x the allowed lean,
    // which above max_dab_speed is 2 pi: no limit, so only the first moments are looked at);
    // arcade: a lean motor toward -steer x pi/4. Both ride straight when the input is 0.
    struct Case {
        const char* what;
        int arcade;
        float steer;
    } cases[] = {
        { "lean-following, straight", 0, 0 },
        { "lean-following, steer +0.3", 0, 0.3f },
        { "lean-following, steer -0.3", 0, -0.3f },
        { "arcade, straight", 1, 0 },
        { "arcade, steer +0.5", 1, 0.5f },
    };
    float x = 100;
    for (const Case& c : cases) {
        Bike* b = make_bike(x, 1000, 0);
        x += 150;
        b->gear = 2;
        bike_set_clutch(b, 1);
        bike_set_direct_steering(b, 0);
        bike_set_arcade(b, c.arcade);
        bike_set_throttle(b, 0.6f);
        std::vector<Bike*> mine = { b };
        for (int i = 0; i < 5 * 128; ++i)
            ride_scene_tick(mine.data(), 1);
        const float speed = frame_speed(b);
        ASSERT_TRUE(std::isfinite(speed)) << c.what;
        EXPECT_GT(speed, 20.0f) << c.what;
        bike_set_steer(b, c.steer);
        float phi = 0;
        for (int i = 0; i < 48; ++i) {
            ride_scene_tick(mine.data(), 1);
            phi = sim_body_roll_angle(b->bodies[BIKE_BODY_FRAME]);
        }
        EXPECT_EQ(b->crash_timer, 0) << c.what;
        if (c.steer == 0) {
            EXPECT_LT(std::fabs(phi), 0.05f) << c.what;
        } else {
            EXPECT_LT(phi * c.steer, -0.02f) << c.what << " lean " << phi;
        }
    }
}
