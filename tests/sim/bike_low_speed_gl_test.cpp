// Low-speed handling on real bikes: standing with the automatic dab, walking the bike
// backwards, where the aids stop, arcade bikes, and turning in place toward the next gate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <ode/ode.h>

#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/bike_low_speed.h"
#include "sim/lines_nearest.h"
#include "sim/race.h"
#include "sim/racing_line.h"
#include "sim/sim_body.h"
#include "sim/sim_world.h"
#include "support/ride_fixture.h"
#include "terrain/timing_gates.h"

namespace {

constexpr double PI = 3.14159265358979;

double heading(const Bike* b) // of the frame's forward axis (-z) about the vertical
{
    const dReal* r = dBodyGetRotation(b->bodies[BIKE_BODY_FRAME]);
    return std::atan2(-r[2], -r[10]);
}

double horizontal_distance(const dReal* a, const double* b)
{
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

void set_all_velocities(Bike* b, double x, double y, double z)
{
    for (dBodyID body : b->bodies) {
        dBodySetLinearVel(body, x, y, z);
        dBodySetAngularVel(body, 0, 0, 0);
    }
}

int motors_on_frame(const Bike* b)
{
    return ride_joints_on(b->bodies[BIKE_BODY_FRAME], dJointTypeAMotor);
}

bool frame_force_free(const Bike* b)
{
    const dReal* f = dBodyGetForce(b->bodies[BIKE_BODY_FRAME]);
    const dReal* t = dBodyGetTorque(b->bodies[BIKE_BODY_FRAME]);
    return f[0] == 0 && f[1] == 0 && f[2] == 0 && t[0] == 0 && t[1] == 0 && t[2] == 0;
}

} // namespace

TEST_F(RideTest, StoppedWithAutomaticDabSitsBrakesAndStaysUpright)
{
    // Facing -z exactly, in the exact rest pose: the seated rider's spring must not leave
    // the physics step without contact forces (the bike once sank through the ground).
    Bike* b = make_bike(512, 512, 0);
    bike_set_auto_dab(b, 1);
    run(128);
    const dReal* p = dBodyGetPosition(b->bodies[BIKE_BODY_FRAME]);
    const double start[3] = { p[0], p[1], p[2] };
    run(256);
    EXPECT_LT(horizontal_distance(dBodyGetPosition(b->bodies[BIKE_BODY_FRAME]), start), 0.1);
    EXPECT_LT(std::fabs(sim_body_roll_angle(b->bodies[BIKE_BODY_FRAME])), 0.1f);
    EXPECT_GE(b->foot_down, 1.0f - 4.0f / 128); // a foot down (rises 8/s, falls 4/s each step)
    EXPECT_FLOAT_EQ(b->sit, 0.0f);       // the rider's own input is back after each step
    EXPECT_EQ(dJointGetHingeParam(b->joints[BIKE_JOINT_FRONT_AXLE], dParamFMax), 250.0);
    EXPECT_EQ(dJointGetHingeParam(b->joints[BIKE_JOINT_REAR_AXLE], dParamFMax), 250.0);
    EXPECT_FLOAT_EQ(b->front_brake, 0.0f);
    EXPECT_EQ(b->crash_timer, 0);
    EXPECT_GT(b->front_contact.depth, 0.0f);
    EXPECT_GT(dBodyGetPosition(b->bodies[BIKE_BODY_FRAME])[1], 1.0);
    EXPECT_GT(-dJointGetSliderPosition(b->joints[BIKE_JOINT_FORK]), 0.05); // carrying the load
}

TEST_F(RideTest, BackingUpWalksStraightBackOrTurns)
{
    struct Case {
        float steer;
        double yaw_rate; // rad/s about the vertical, positive turning the nose left
    } cases[] = { { 0, 0 }, { 1, -PI / 4 }, { -1, PI / 4 } };
    for (const Case& c : cases) {
        Bike* b = make_bike(300 + 150 * c.steer, 500);
        bike_set_back_up(b, 1);
        bike_set_steer(b, c.steer);
        run(64);
        const dReal* p = dBodyGetPosition(b->bodies[BIKE_BODY_FRAME]);
        const double start[3] = { p[0], p[1], p[2] };
        const double h0 = heading(b);
        double top = 0;
        for (int i = 0; i < 256; ++i) {
            run(1);
            const dReal* v = dBodyGetLinearVel(b->bodies[BIKE_BODY_FRAME]);
            top = std::max(top, std::hypot(v[0], v[2]));
        }
        const dReal* q = dBodyGetPosition(b->bodies[BIKE_BODY_FRAME]);
        const double rate = std::remainder(heading(b) - h0, 2 * PI) / 2.0;
        EXPECT_GT(horizontal_distance(q, start), 1.0) << c.steer;
        EXPECT_NEAR(rate, c.yaw_rate, 0.15) << c.steer;
        EXPECT_LT(std::fabs(sim_body_roll_angle(b->bodies[BIKE_BODY_FRAME])), 0.2f) << c.steer;
        if (c.steer == 0) {
            // Straight back, at a walk: along the frame's own backward axis.
            EXPECT_LT(top, 4.0);
            const dReal* r = dBodyGetRotation(b->bodies[BIKE_BODY_FRAME]);
            const double back[2] = { r[2], r[10] };
            const double d[2] = { q[0] - start[0], q[2] - start[2] };
            const double along = d[0] * back[0] + d[1] * back[1];
            EXPECT_GT(along, 0.95 * std::hypot(d[0], d[1]));
        }
    }
}

TEST_F(RideTest, AboveTheDabSpeedNothingActsAndBetweenOnlyWhenLeaning)
{
    Bike* b = make_bike(512, 512, 0);
    bike_set_auto_dab(b, 1);
    struct Case {
        const char* what;
        float speed, lean;
        int wheels_down;
        int foot; // the foot goes down
    } cases[] = {
        { "above max_dab_speed", 31, 0.7f, 1, 0 },
        { "between, upright", 20, 0, 1, 0 },
        { "between, leaning, both wheels down", 20, 0.6f, 1, 1 },
        { "between, leaning 33 degrees", 20, 0.58f, 1, 0 },
        { "between, leaning, a wheel in the air", 20, 0.6f, 0, 0 },
        { "slow, upright", 10, 0, 1, 1 },
    };
    for (const Case& c : cases) {
        bike_drop_onto_ground(b, 512, 512, 0);
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, c.lean);
        dBodySetRotation(b->bodies[BIKE_BODY_FRAME], r);
        set_all_velocities(b, 0, 0, -c.speed);
        b->front_contact.depth = 0.1f;
        b->rear_contact.depth = c.wheels_down ? 0.1f : 0;
        bike_set_sit(b, 0.5f);
        b->foot_down = 0;
        bike_low_speed_inputs(b);
        if (c.speed > 30) {
            EXPECT_FLOAT_EQ(b->sit, 0.5f) << c.what;
            EXPECT_FLOAT_EQ(b->front_brake, 0.0f) << c.what;
        }
        bike_low_speed_support(b);
        EXPECT_EQ(b->foot_down > 0, c.foot == 1) << c.what;
        if (!c.foot) {
            EXPECT_TRUE(frame_force_free(b)) << c.what;
            EXPECT_EQ(motors_on_frame(b), 0) << c.what;
        }
        dJointGroupEmpty(contact_group);
    }
}

TEST_F(RideTest, ArcadeBikesPutTheFootDownWithoutDabForces)
{
    Bike* b = make_bike(512, 512, 0);
    bike_set_auto_dab(b, 1);
    bike_set_arcade(b, 1);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, 0.3);
    dBodySetRotation(b->bodies[BIKE_BODY_FRAME], r); // leaning: the roll support would push
    b->front_contact.depth = b->rear_contact.depth = 0.1f;
    bike_set_sit(b, 1);
    bike_low_speed_support(b);
    EXPECT_FLOAT_EQ(b->foot_down, 8.0f / 128.0f);
    EXPECT_TRUE(frame_force_free(b));
    EXPECT_EQ(motors_on_frame(b), 0);
    bike_set_arcade(b, 0);
    bike_low_speed_support(b);
    EXPECT_FALSE(frame_force_free(b));
}

TEST_F(RideTest, RobotWithAnExhaustedLineTurnsTowardTheNextGate)
{
    Bike* b = make_bike(512, 512, 0); // faces -z; its left is -x
    std::vector<TimingGate> gates(2);
    gates[0] = { { 512, 0, 400 }, { 0, 0, -1 }, 10, 0 };
    gates[1] = { { 480, 0, 510 }, { 0, 0, -1 }, 10, 0 }; // 32 ft to the left, 2 ft ahead
    std::vector<int> list = { 0, 1, 0, 1 };
    timing_gates = gates.data();
    timing_gate_count = 2;
    lap_gate_list = list.data();
    first_lap_gates = lap_gates = 2;
    first_lap_segments = lap_segments = 0; // no line tables

    b->robot.personality = 1;
    bike_set_gate_counter(b, 1);
    bike_set_auto_dab(b, 1);
    float out[3];
    lines_nearest_point(b, 0, out);
    EXPECT_FLOAT_EQ(out[0], 480);
    EXPECT_FLOAT_EQ(out[2], 510);
    // A line with a sample under the cursor gives that sample instead.
    LineSample s = { 1, 2, 3, 10, 0 };
    talc_array_append(&b->followed_line, &s);
    lines_nearest_point(b, 0, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    b->robot.followed_cursor = 1; // past its end
    lines_nearest_point(b, 0, out);
    EXPECT_FLOAT_EQ(out[0], 480);

    // Stopped and leaning a quarter turn's half: the yaw motor turns the nose left (+pi/2)
    // with full strength, and the wheels are relieved of the weight.
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, PI / 4);
    dBodySetRotation(b->bodies[BIKE_BODY_FRAME], r);
    b->front_contact.depth = b->rear_contact.depth = 0.1f;
    bike_set_sit(b, 1);
    bike_low_speed_support(b);
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    ASSERT_EQ(motors_on_frame(b), 1);
    for (int i = 0; i < dBodyGetNumJoints(frame); ++i) {
        dJointID j = dBodyGetJoint(frame, i);
        if (dJointGetType(j) != dJointTypeAMotor)
            continue;
        EXPECT_NEAR(dJointGetAMotorParam(j, dParamVel), PI / 2, 1e-6);
        EXPECT_NEAR(dJointGetAMotorParam(j, dParamFMax), 320.0 * b->total_mass, 1e-3);
        dVector3 axis;
        dJointGetAMotorAxis(j, 0, axis);
        EXPECT_EQ(axis[1], 1.0);
    }
    EXPECT_NEAR(dBodyGetForce(b->bodies[BIKE_BODY_FRONT_WHEEL])[1], 32.0 * b->total_mass, 1e-3);
    EXPECT_NEAR(dBodyGetForce(b->bodies[BIKE_BODY_REAR_WHEEL])[1], 32.0 * b->total_mass, 1e-3);

    timing_gates = nullptr;
    lap_gate_list = nullptr;
    timing_gate_count = first_lap_gates = lap_gates = 0;
}

TEST_F(RideTest, HumanTurnsTowardTheBestRecordedLineOneSecondAhead)
{
    Bike* b = make_bike(512, 512, 0);
    std::vector<TimingGate> gates(2);
    gates[0] = { { 100, 0, 100 }, { 0, 0, -1 }, 10, 0 };
    gates[1] = { { 200, 0, 200 }, { 0, 0, -1 }, 10, 0 };
    std::vector<int> list = { 0, 1, 0, 1 };
    timing_gates = gates.data();
    timing_gate_count = 2;
    lap_gate_list = list.data();
    first_lap_gates = lap_gates = 2;
    first_lap_segments = lap_segments = 2;
    racing_line_tables_alloc(4);
    bike_set_gate_counter(b, 1); // owes gate 1: segment 1

    // Segment 1: a slower line in slot 0 and the best (smallest first time) in slot 3, ten
    // samples a foot apart along -z from the bike; segment 2: five samples far away.
    std::vector<LineSample> slow(10), best(10), next(5);
    for (int i = 0; i < 10; ++i) {
        slow[i] = { 600.0f, 2, 512.0f - i, 20, 0 };
        best[i] = { 512.0f, 2, 512.0f - i, 20, 0 };
    }
    for (int i = 0; i < 5; ++i)
        next[i] = { 300.0f + i, 2, 300.0f, 20, 0 };
    LineSlot* row1 = line_slots + 1 * LINE_SLOTS_PER_SEGMENT;
    LineSlot* row2 = line_slots + 2 * LINE_SLOTS_PER_SEGMENT;
    row1[0].samples = slow.data(), row1[0].sample_count = 10, row1[0].time_a = 900;
    row1[3].samples = best.data(), row1[3].sample_count = 10, row1[3].time_a = 500;
    row2[0].samples = next.data(), row2[0].sample_count = 5;

    auto nearest = [&](float z) {
        for (dBodyID body : b->bodies) {
            const dReal* p = dBodyGetPosition(body);
            dBodySetPosition(body, p[0], p[1], p[2] + (z - dBodyGetPosition(b->bodies[BIKE_BODY_FRAME])[2]));
        }
        float out[3];
        lines_nearest_point(b, 0, out);
        return std::vector<float>{ out[0], out[1], out[2] };
    };
    EXPECT_EQ(nearest(510)[2], 506.0f); // nearest sample 2, four on: sample 6
    EXPECT_EQ(nearest(505)[0], 301.0f); // nearest 7, 11 is past the end: segment 2's sample 1
    EXPECT_EQ(nearest(505)[2], 300.0f);
    // The last sample nearest: segment 2 is searched instead, where the last is nearest again,
    // and the search gives up with the gate owed.
    EXPECT_EQ(nearest(400)[0], 200.0f);
    row2[0].sample_count = 0;
    EXPECT_EQ(nearest(505)[0], 200.0f); // no next line: the gate owed
    row1[3].sample_count = 1;
    row1[0].sample_count = 0;
    EXPECT_EQ(nearest(510)[0], 200.0f); // too short a line: the gate

    for (int i = 0; i < 4 * LINE_SLOTS_PER_SEGMENT; ++i)
        line_slots[i].samples = nullptr, line_slots[i].sample_count = 0;
    racing_line_tables_free();
    timing_gates = nullptr;
    lap_gate_list = nullptr;
    timing_gate_count = first_lap_gates = lap_gates = first_lap_segments = lap_segments = 0;
}
