// The drivetrain on a real bike: the automatic clutch, torque bins, automatic shifting,
// stop wheelies and antilock.
#include <gtest/gtest.h>

#include <cmath>

#include <ode/ode.h>

#include "sim/bike.h"
#include "sim/bike_drivetrain.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "support/ride_fixture.h"

// Bins are 500 rpm wide and centred on their multiples: 749 gives (749 + 250) / 500 = 1, 750 gives
// 2. The result is held to 0..49 because it indexes the torque tables, and infinities and NaN need
// a bin too, as converting them to int is undefined.
TEST(BikeDrivetrain, TorqueBins)
{
    struct Case {
        float rpm;
        int bin;
    } cases[] = {
        { 0, 0 },          { 249, 0 },     { 250, 1 },      { 749, 1 },  { 750, 2 },
        { 13500, 27 },     { 24249, 48 },  { 24250, 49 },   { 24500, 49 }, { 1e9f, 49 },
        { INFINITY, 49 },  { -1, 0 },      { -24500, 0 },   { -INFINITY, 0 }, { NAN, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bike_torque_bin(c.rpm), c.bin) << c.rpm;
}

// While the engine drives, engagement is (rpm - 5000) / 2000 held to 0..1, so 6000 gives 0.5. It
// limits the rider's input and does not scale it: an input of 0.3 at 6000 stays 0.3, not 0.15.
// With negative torque the limit drops out.
TEST_F(RideTest, AutomaticClutchEngagesOver2000RpmAboveItsSetting)
{
    Bike* b = make_bike();
    bike_set_auto_clutch_rpms(b, 5000);
    struct Case {
        float input, rpm, tau, want;
    } cases[] = {
        { 1, 4000, 10, 0 },    { 1, 5000, 10, 0 },  { 1, 6000, 10, 0.5f }, { 1, 7000, 10, 1 },
        { 1, 9000, 10, 1 },    { 0.3f, 6000, 10, 0.3f }, { 0.3f, 9000, 10, 0.3f },
        // The wheel drives the engine: the input alone.
        { 1, 4000, -10, 1 },   { 0.25f, 4000, -10, 0.25f }, { 0, 9000, -10, 0 },
    };
    for (const Case& c : cases) {
        bike_set_clutch(b, c.input);
        EXPECT_FLOAT_EQ(bike_effective_clutch(b, c.rpm, c.tau), c.want) << c.input << " " << c.rpm << " " << c.tau;
    }
}

TEST_F(RideTest, EngineAngleStaysWrappedEvenForANonFiniteSpeed)
{
    Bike* b = make_bike();
    bike_set_clutch(b, 0);
    // The finite speeds turn the engine through many revolutions, so they check the wrapping. For
    // infinity and NaN it is enough that the step returns.
    for (float speed : { 1e6f, -1e6f, INFINITY, NAN }) {
        b->engine_speed = speed;
        bike_drivetrain_step(b); // returns: no loop that adds 2 pi until in range
        if (std::isfinite(speed)) {
            EXPECT_LE(std::fabs(b->engine_angle), 3.1415927f) << speed;
        }
        // Cleared so that a non-finite angle cannot carry over into the next speed.
        b->engine_angle = 0;
    }
    b->engine_speed = NAN;
    // A NaN speed falls into bin 0, and with the throttle closed the torque is that bin's closed
    // value.
    EXPECT_FLOAT_EQ(bike_get_engine_torque(b), b->info.closed_throttle_torque[0]);
}

namespace {

// The gear after one drivetrain step at a tick, with the rear axle turning at rate (rad/s)
// and the rear contact point sliding at slide (ft/s).
int gear_after(Bike* b, int tick, float rate, float slide, int gear)
{
    // The shift depends on the tick, so it is set by hand. Only the drivetrain step runs, not the
    // world, so the contact depth and swingarm angle left by the caller's run() hold for every
    // case.
    race.sim_tick = tick;
    b->gear = gear;
    const dReal* w = dBodyGetAngularVel(b->bodies[BIKE_BODY_SWINGARM]);
    dVector3 x; // rate = axis . (w_swingarm - w_wheel), the axis the frame's x
    dBodyVectorToWorld(b->bodies[BIKE_BODY_FRAME], 1, 0, 0, x);
    // Solves that relation for the wheel: subtracting rate times the unit axis from the swingarm's
    // velocity leaves exactly rate at the hinge. The check below catches a wrong sign.
    dBodySetAngularVel(b->bodies[BIKE_BODY_REAR_WHEEL], w[0] - rate * x[0], w[1] - rate * x[1], w[2] - rate * x[2]);
    EXPECT_NEAR(dJointGetHingeAngleRate(b->joints[BIKE_JOINT_REAR_AXLE]), rate, 1e-3);
    b->rear_contact.point_velocity[0] = slide;
    b->rear_contact.point_velocity[1] = b->rear_contact.point_velocity[2] = 0;
    bike_drivetrain_step(b);
    return b->gear;
}

} // namespace

TEST_F(RideTest, AutomaticShiftingOnlyEvery32TicksWithTheRearLoadedAndGripping)
{
    Bike* b = make_bike();
    bike_set_auto_dab(b, 1);
    Bike* flying = make_bike(300, 300);
    bike_translate(flying, 0, 200, 0);
    run(256); // b stands on its wheels with the swingarm loaded; the other falls
    // Preconditions: a swingarm angle below -0.01 means the rear suspension is compressed. Bike b
    // has to be loaded and in contact, the flying one not, or the cases would test something else.
    ASSERT_LT(dJointGetHingeAngle(b->joints[BIKE_JOINT_SWINGARM]), -0.01);
    ASSERT_GT(b->rear_contact.depth, 0.0f);
    ASSERT_GE(dJointGetHingeAngle(flying->joints[BIKE_JOINT_SWINGARM]), -0.01);
    bike_set_auto_shift(b, 1);
    bike_set_auto_shift(flying, 1);

    // 300 rad/s in second gear is far above the upshift speed, 0 below the downshift one.
    struct Case {
        const char* what;
        int tick;
        float rate, slide;
        // Gears count from 0, so 1 is second gear. Shifts come only on multiples of 32: 64 shifts,
        // 65 and 31 do not. A slide of exactly 2 ft/s still counts as gripping.
        int gear, want;
    } cases[] = {
        { "fast, tick 64", 64, 300, 0, 1, 2 },
        { "fast, tick 65", 65, 300, 0, 1, 1 },
        { "fast, tick 31", 31, 300, 0, 1, 1 },
        { "fast, spinning above 2 ft/s", 64, 300, 2.01f, 1, 1 },
        { "fast, sliding at 2 ft/s", 64, 300, 2.0f, 1, 2 },
        { "slow, tick 32", 32, 0, 0, 2, 1 },
        { "slow, first gear", 32, 0, 0, 0, 0 },
        { "between the speeds", 32, 48, 0, 1, 1 }, // about 10000 rpm
        { "fast, top gear", 32, 1000, 0, 4, 4 }, // five gears: index 4 is the last
    };
    for (const Case& c : cases)
        EXPECT_EQ(gear_after(b, c.tick, c.rate, c.slide, c.gear), c.want) << c.what;
    // The same input made b shift up in the first case; only the unloaded rear differs.
    EXPECT_EQ(gear_after(flying, 64, 300, 0, 1), 1) << "airborne";
}

TEST_F(RideTest, StopWheeliesAndAntilock)
{
    Bike* b = make_bike();
    // Set through the speed, as the torque is looked up from it: 8000 / 500 = 16.
    b->engine_speed = 8000 / BIKE_DRIVE_RPM_PER_RAD_S; // bin 16: positive open torque
    const int bin = bike_torque_bin(8000);
    const float open = b->info.open_throttle_torque[bin], closed = b->info.closed_throttle_torque[bin];
    // The signs matter: a cut to 0 must differ from both the open and the closed torque for the
    // cases to tell them apart.
    ASSERT_GT(open, 0);
    ASSERT_LT(closed, 0);
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    dVector3 x; // the frame's pitch axis, nose up positive
    dBodyVectorToWorld(frame, 1, 0, 0, x);

    struct Case {
        const char* what;
        int mode;
        // Mode 3 cuts drive torque only with the front up, the rear down and the nose not
        // dropping: a pitch rate of 0 is cut, -0.05 is not. Negative torque passes, so engine
        // braking remains.
        float front_depth, rear_depth, pitch_rate, throttle, torque;
    } cases[] = {
        { "mode 3, rear only, nose rising", 3, 0, 0.1f, 0.5f, 1, 0 },
        { "mode 3, rear only, nose level", 3, 0, 0.1f, 0, 1, 0 },
        { "mode 3, engine braking stays", 3, 0, 0.1f, 0.5f, 0, closed },
        { "mode 3, nose already dropping", 3, 0, 0.1f, -0.05f, 1, open },
        { "mode 3, both down", 3, 0.1f, 0.1f, 0.5f, 1, open },
        { "mode 3, both up", 3, 0, 0, 0.5f, 1, open },
        { "mode 2, rear only", 2, 0, 0.1f, 0.5f, 1, open },
        { "mode 0, rear only", 0, 0, 0.1f, 0.5f, 1, open },
    };
    for (const Case& c : cases) {
        bike_set_stop_wheelies(b, c.mode);
        b->front_contact.depth = c.front_depth;
        b->rear_contact.depth = c.rear_depth;
        dBodySetAngularVel(frame, c.pitch_rate * x[0], c.pitch_rate * x[1], c.pitch_rate * x[2]);
        // Throttle 1 gives the open table's value and 0 the closed one's, so the expected torques
        // need no blending.
        b->throttle = c.throttle;
        EXPECT_FLOAT_EQ(bike_get_engine_torque(b), c.torque) << c.what;
    }

    // Brakes: the front released during a stoppie in modes 2 and 3; antilock releases a
    // brake completely once its contact slides faster than 2 ft/s.
    struct Brake {
        const char* what;
        int mode, front_antilock, rear_antilock;
        float front_depth, rear_depth, front_slide, rear_slide;
        // The expected values are the axle motors' force limits: 250 for a full brake, 0 for a
        // released one. The slide limit is strict, and a wheel off the ground keeps its brake
        // however fast its contact point moves.
        float front_fmax, rear_fmax;
    } brakes[] = {
        { "both down, gripping", 0, 1, 1, 0.1f, 0.1f, 0, 0, 250, 250 },
        { "stoppie, mode 2", 2, 0, 0, 0.1f, 0, 0, 0, 0, 250 },
        { "stoppie, mode 3", 3, 0, 0, 0.1f, 0, 0, 0, 0, 250 },
        { "stoppie, mode 1", 1, 0, 0, 0.1f, 0, 0, 0, 250, 250 },
        { "front sliding at 2 ft/s", 0, 1, 0, 0.1f, 0.1f, 2.0f, 0, 250, 250 },
        { "front sliding faster", 0, 1, 0, 0.1f, 0.1f, 2.01f, 0, 0, 250 },
        { "front sliding, antilock off", 0, 0, 0, 0.1f, 0.1f, 9, 0, 250, 250 },
        { "rear sliding faster", 0, 0, 1, 0.1f, 0.1f, 0, 2.01f, 250, 0 },
        { "rear sliding in the air", 0, 0, 1, 0.1f, 0, 0, 9, 250, 250 },
    };
    bike_set_front_brake(b, 1);
    bike_set_rear_brake(b, 1);
    // The torque cases left the throttle at 1.
    b->throttle = 0;
    for (const Brake& c : brakes) {
        bike_set_stop_wheelies(b, c.mode);
        bike_set_front_antilock(b, c.front_antilock);
        bike_set_rear_antilock(b, c.rear_antilock);
        b->front_contact.depth = c.front_depth;
        b->rear_contact.depth = c.rear_depth;
        b->front_contact.point_velocity[0] = c.front_slide;
        // The front slides along x and the rear along z, so the antilock has to respond to either
        // direction.
        b->rear_contact.point_velocity[2] = c.rear_slide;
        bike_drivetrain_step(b);
        EXPECT_FLOAT_EQ(dJointGetHingeParam(b->joints[BIKE_JOINT_FRONT_AXLE], dParamFMax), c.front_fmax) << c.what;
        EXPECT_FLOAT_EQ(dJointGetHingeParam(b->joints[BIKE_JOINT_REAR_AXLE], dParamFMax), c.rear_fmax) << c.what;
        // A brake is a hinge motor with a target speed of 0 that may use up to its force limit.
        // Releasing it lowers the limit, never the target.
        EXPECT_EQ(dJointGetHingeParam(b->joints[BIKE_JOINT_FRONT_AXLE], dParamVel), 0.0) << c.what;
    }
}
