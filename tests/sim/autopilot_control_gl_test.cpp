#include "sim/autopilot_control.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sim/bike.h"
#include "sim/race.h"
#include "sim/sim_vec.h"
#include "support/ride_fixture.h"
#include "terrain/terrain.h"

namespace {

constexpr float PI = 3.14159265f;

class AutopilotControl : public RideTest {
protected:
    // A robot at (512, 512) heading -z at speed, riding from tick `tick` on.
    Bike* robot(float speed, int tick = 1280)
    {
        Bike* b = make_bike(512, 512, 0);
        move(b, {0, 0, -speed});
        race.sim_tick = tick;
        b->robot.last_advance_tick = tick;
        b->robot.lean_limit_tick = -1000000;
        b->front_contact.depth = b->rear_contact.depth = 0.05f; // both tyres on the ground
        race.riders[bikes.size() - 1] = b;
        return b;
    }
    static void move(Bike* b, Vec3 v)
    {
        for (dBodyID body : b->bodies)
            dBodySetLinearVel(body, v.x, v.y, v.z);
    }
    // Sample k of the line at the offset (right, ahead) of the frame, ft.
    static void line(Bike* b, const std::vector<std::array<float, 3>>& points)
    {
        const Vec3 p = sim_vec_position(b->bodies[BIKE_BODY_FRAME]);
        b->followed_line.count = 0;
        for (const auto& q : points) {
            const LineSample s{p.x + q[0], p.y, p.z - q[1], q[2], 0};
            ASSERT_TRUE(talc_array_append(&b->followed_line, &s));
        }
    }
    // n samples straight ahead, 5 ft apart, at a speed.
    static void straight(Bike* b, int n, float speed)
    {
        std::vector<std::array<float, 3>> points;
        for (int k = 0; k < n; ++k)
            points.push_back({0, 5.0f * k, speed});
        line(b, points);
    }
    static void expect_finite_inputs(const Bike* b)
    {
        for (float v : {b->throttle, b->clutch, b->front_brake, b->rear_brake, b->steer, b->sit,
                        b->robot.throttle_memory})
            EXPECT_TRUE(std::isfinite(v));
    }
};

} // namespace

TEST_F(AutopilotControl, TurnTowardAPointAsideWithinTheGripOfTheGround)
{
    // 30 ft/s toward a point 20 ft ahead and 5 ft right: the arc through three times the
    // deviation, (15^2 + 20^2) / 30 ft, and the lean that balances it.
    const float radius = (15.0f * 15.0f + 20.0f * 20.0f) / 30.0f;
    const float wanted = std::atan2(-900.0f / radius, 32.0f);
    struct Case {
        float friction, lean, speed;
        bool cut;
    } cases[] = {
        {2.0f, wanted, 30.0f, false},
        {0.5f, -std::atan(0.5f), std::sqrt(0.5f * radius * 32.0f), true},
        {1.0f, -PI / 4, std::sqrt(radius * 32.0f), true},
    };
    for (const Case& c : cases) {
        terrain->tiles[0].friction[0].coefficient = c.friction;
        Bike* b = robot(30);
        line(b, {{5, 20, 30}, {5, 20, 30}});
        AutopilotTargets t{};
        autopilot_control(b, 0, &t);
        EXPECT_NEAR(t.turn_radius, radius, 0.01f) << c.friction;
        EXPECT_NEAR(t.wanted_lean, wanted, 1e-3f) << c.friction;
        EXPECT_NEAR(t.lean, c.lean, 2e-3f) << c.friction;
        EXPECT_NEAR(t.speed, c.speed, 0.05f) << c.friction;
        EXPECT_EQ(b->robot.lean_limit_tick == race.sim_tick, c.cut) << c.friction;
        if (c.cut) { // far too fast for that turn: brakes, no throttle
            EXPECT_EQ(b->throttle, 0.0f);
            EXPECT_EQ(b->front_brake, 1.0f);
        }
        expect_finite_inputs(b);
    }
}

TEST_F(AutopilotControl, TrafficAheadCapsTheTargetSpeed)
{
    struct Case {
        float since_drop, gap, speed, target;
    } cases[] = {
        {10, 10, 30, 7.5f}, // within 20 ft from 5 s on: three quarters of its speed
        {10, 15, 10, 7.5f},
        {2, 15, 10, 30},    // the first 3 s leave only 12 ft of room
        {2, 10, 30, 10},    // and inside that, its own speed
        {10, 40, 30, 30},   // too far ahead to touch the robot's box
    };
    for (const Case& c : cases) {
        Bike* b = robot(c.speed, static_cast<int>(c.since_drop * 128));
        straight(b, 12, 30);
        Bike* other = make_bike(512, 512 - c.gap, 0);
        move(other, {0, 0, -10});
        race.riders[bikes.size() - 1] = other;
        AutopilotTargets t{};
        autopilot_control(b, 0, &t);
        EXPECT_NEAR(t.speed, c.target, 0.01f) << c.since_drop << " " << c.gap;
        for (Bike*& r : race.riders)
            r = nullptr;
    }
}

TEST_F(AutopilotControl, BoxesTouchWhenTheyOverlap)
{
    const AutopilotAxes ahead = autopilot_velocity_axes({0, 0, -10});
    const AutopilotAxes across = autopilot_velocity_axes({10, 0, 0});
    Vec3 a[4], b[4];
    autopilot_box_corners(a, {0, 0, 0}, ahead, -2, -14, 2, 4);
    struct Case {
        Vec3 base;
        const AutopilotAxes* axes;
        bool touch;
    } cases[] = {
        {{0, 0, -15}, &ahead, true},   // straight ahead on the same heading
        {{0, 0, -19}, &ahead, false},
        {{4, 0, 0}, &ahead, true},     // side by side, sides touching
        {{4.1f, 0, 0}, &ahead, false},
        {{0, 0, -8}, &across, true},   // crossing its path
        {{0, 0, -30}, &across, false},
    };
    for (const Case& c : cases) {
        autopilot_box_corners(b, c.base, *c.axes, -2, -14, 2, 4);
        EXPECT_EQ(autopilot_boxes_touch(a, b), c.touch) << c.base.x << " " << c.base.z;
        EXPECT_EQ(autopilot_boxes_touch(b, a), c.touch) << c.base.x << " " << c.base.z;
    }
}

TEST_F(AutopilotControl, AJumpAheadKeepsTheSpeedAndTheBikeNearlyUpright)
{
    Bike* b = robot(30);
    // Airborne from the fifth sample on: 1 s ahead at four samples a second.
    line(b, {{0, 0, 35}, {0, 5, 35}, {0, 10, 35}, {0, 15, 35}, {5, 20, -35}, {5, 25, -35}, {5, 30, -35}});
    AutopilotTargets t{};
    autopilot_control(b, 0, &t);
    EXPECT_GE(t.speed, 35.0f + 2.0f - 1e-3f);
    EXPECT_NEAR(std::fabs(t.lean), PI / 16, 1e-4f);
}

TEST_F(AutopilotControl, BelowWalkingPaceOnlyUpright)
{
    Bike* b = robot(5);
    line(b, {{5, 20, 10}, {5, 20, 10}});
    AutopilotTargets t{};
    autopilot_control(b, 0, &t);
    EXPECT_EQ(t.lean, 0.0f);
    EXPECT_LT(t.wanted_lean, -0.01f);
}

TEST_F(AutopilotControl, ThrottleFallsSlowlyUnlessTheGripCutTheSpeed)
{
    struct Case {
        int ticks_since_cut;
        float memory, throttle;
    } cases[] = {
        {1000, 1.0f, 1.0f - 1.0f / 32}, // braking hard, but the throttle only eases off
        {5, 1.0f, 0.0f},                // right after a grip cut it may drop at once
        {5, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Bike* b = robot(30);
        straight(b, 12, 10); // far too fast for the line
        b->robot.throttle_memory = c.memory;
        b->robot.lean_limit_tick = race.sim_tick - c.ticks_since_cut;
        autopilot_control(b, 0);
        EXPECT_FLOAT_EQ(b->throttle, c.throttle) << c.ticks_since_cut;
        EXPECT_FLOAT_EQ(b->robot.throttle_memory, c.throttle);
    }
    // Rising is never limited outside a cut's 0.125 s.
    Bike* b = robot(5);
    straight(b, 12, 30);
    b->robot.throttle_memory = 0;
    b->gear = 1;
    autopilot_control(b, 0);
    EXPECT_FLOAT_EQ(b->throttle, 1.0f);
}

TEST_F(AutopilotControl, InTheAirTheRearBrakeBringsARaisedNoseDown)
{
    Bike* b = robot(30);
    b->rear_contact.depth = 0;
    const dReal* front = dBodyGetPosition(b->bodies[BIKE_BODY_FRONT_WHEEL]);
    const dReal* rear = dBodyGetPosition(b->bodies[BIKE_BODY_REAR_WHEEL]);
    dBodySetPosition(b->bodies[BIKE_BODY_FRONT_WHEEL], front[0], rear[1] + 2, front[2]);
    autopilot_speed_control(b, 30, 40);
    EXPECT_EQ(b->throttle, 0.0f);
    EXPECT_EQ(b->rear_brake, 1.0f);
    EXPECT_EQ(b->front_brake, 0.0f);
    EXPECT_EQ(b->clutch, 0.0f);
    // Nose low and falling: throttle to lift it.
    dBodySetPosition(b->bodies[BIKE_BODY_FRONT_WHEEL], front[0], rear[1] - 1, front[2]);
    dBodySetAngularVel(b->bodies[BIKE_BODY_FRAME], -1, 0, 0);
    autopilot_speed_control(b, 30, 40);
    EXPECT_EQ(b->throttle, 1.0f);
    EXPECT_EQ(b->clutch, 0.125f);
}

TEST_F(AutopilotControl, OnTheGroundThrottleAndBrakesFromTheSpeedError)
{
    Bike* b = robot(0);
    b->rear_contact.depth = 0.1f;
    b->gear = 2;
    struct Case {
        float u, s, throttle, brake;
    } cases[] = {{10, 20, 1, 0}, {19.5f, 20, 0.5f, 0}, {20.5f, 20, 0, 0.5f}, {30, 20, 0, 1}};
    for (const Case& c : cases) {
        autopilot_speed_control(b, c.u, c.s);
        EXPECT_FLOAT_EQ(b->throttle, c.throttle) << c.u;
        EXPECT_FLOAT_EQ(b->front_brake, c.brake) << c.u;
        EXPECT_FLOAT_EQ(b->rear_brake, c.brake) << c.u;
        EXPECT_EQ(b->clutch, 1.0f);
    }
}

TEST_F(AutopilotControl, UprightAndStoppedBikesGiveFiniteInputs)
{
    struct Case {
        float speed;
        std::vector<std::array<float, 3>> points;
    } cases[] = {
        {0, {{0, 0, 0}, {0, 0, 0}}},            // at rest on its own point
        {0, {{0, 0, -10}, {0, 5, -10}, {0, 10, -10}}}, // stopped before a jump
        {20, {{0, 0, 20}, {0, 5, 20}}},         // upright straight ahead
        {20, {{0, -10, 20}, {0, -20, 20}}},     // a line behind it
    };
    for (const Case& c : cases) {
        Bike* b = robot(c.speed);
        line(b, c.points);
        autopilot_control(b, 0);
        expect_finite_inputs(b);
        b->progress.gate_counter = 1;
        autopilot_control(b, 0.5f);
        expect_finite_inputs(b);
    }
}

TEST_F(AutopilotControl, NoAdvanceForThreeSecondsHandsOverToTheRecovery)
{
    Bike* b = robot(10);
    straight(b, 12, 20);
    b->robot.last_advance_tick = race.sim_tick - 384;
    autopilot_control(b, 0);
    EXPECT_EQ(b->robot.recovery_count, 0);
    b->robot.last_advance_tick = race.sim_tick - 385;
    autopilot_control(b, 0);
    EXPECT_EQ(b->robot.recovery_count, 3);
}
