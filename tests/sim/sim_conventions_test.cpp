// The sign conventions the riding code relies on, settled against the physics library
// itself, and the horizontal push toward a velocity.
#include <gtest/gtest.h>

#include <cmath>

#include <ode/ode.h>

#include "sim/sim_body.h"
#include "sim/sim_push.h"
#include "sim/sim_world.h"

namespace {

struct Conventions : ::testing::Test {
    void SetUp() override { sim_world_open(); }
    void TearDown() override
    {
        dJointGroupEmpty(contact_group);
        sim_world_close();
    }
    static dBodyID body_at(float x, float y, float z)
    {
        dBodyID b = dBodyCreate(ode_world);
        dMass m;
        dMassSetSphereTotal(&m, 1.0, 0.5);
        dBodySetMass(b, &m);
        dBodySetPosition(b, x, y, z);
        return b;
    }
};

} // namespace

TEST_F(Conventions, HingeRateIsAxisDotFirstMinusSecondAngularVelocity)
{
    dBodyID fork = body_at(0, 1, 0), wheel = body_at(0, 1, 0);
    dJointID axle = dJointCreateHinge(ode_world, nullptr);
    dJointAttach(axle, fork, wheel);
    dJointSetHingeAnchor(axle, 0, 1, 0);
    dJointSetHingeAxis(axle, 1, 0, 0);
    dBodySetAngularVel(fork, 2.0, 0, 0);
    dBodySetAngularVel(wheel, 0.5, 0, 0);
    EXPECT_NEAR(dJointGetHingeAngleRate(axle), 1.5, 1e-12);

    // A wheel of radius R rolling forward (toward -z) on the ground turns about -x, so the
    // axle joint (fork first) reports a positive rate: v / R.
    const double r = 1.25, v = 10.0;
    dBodySetAngularVel(fork, 0, 0, 0);
    dBodySetAngularVel(wheel, -v / r, 0, 0);
    EXPECT_NEAR(dJointGetHingeAngleRate(axle), v / r, 1e-12);
    // The contact point at the bottom is then at rest: the body's own point velocity.
    dBodySetLinearVel(wheel, 0, 0, -v);
    dVector3 bottom;
    dBodyGetPointVel(wheel, 0, 1 - r, 0, bottom);
    EXPECT_NEAR(bottom[2], 0.0, 1e-12);
}

TEST_F(Conventions, SliderCompressionIsNegativeAlongTheUpperBody)
{
    dBodyID head = body_at(0, 3, 0), lower = body_at(0, 2, 0);
    dJointID fork = dJointCreateSlider(ode_world, nullptr);
    dJointAttach(fork, head, lower);
    dJointSetSliderAxis(fork, 0, 1, 0); // from the lower part up to the steering head
    dBodySetPosition(lower, 0, 2.25, 0); // pushed up toward the head
    EXPECT_NEAR(dJointGetSliderPosition(fork), -0.25, 1e-12);
    dBodySetLinearVel(lower, 0, 1, 0);
    EXPECT_NEAR(dJointGetSliderPositionRate(fork), -1.0, 1e-12);
}

TEST_F(Conventions, FrameFacesMinusZAndPositiveRollLeansLeft)
{
    dBodyID frame = body_at(0, 2, 0);
    EXPECT_FLOAT_EQ(sim_body_roll_angle(frame), 0.0f);
    // A positive turn about the frame's own z axis (which points backwards) tips its up
    // axis toward -x, the rider's left, and the roll angle follows with the same sign.
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, 0.3);
    dBodySetRotation(frame, r);
    const dReal* m = dBodyGetRotation(frame);
    EXPECT_LT(m[1], 0.0); // x of the up axis
    EXPECT_NEAR(sim_body_roll_angle(frame), 0.3f, 1e-5f);
    // So does its angular velocity about z in frame coordinates.
    dBodySetAngularVel(frame, 0, 0, 1.0);
    dVector3 w;
    dBodyVectorFromWorld(frame, 0, 0, 1.0, w);
    EXPECT_NEAR(w[2], 1.0, 1e-12);
    // Turned to face +x (a quarter turn to the right about the vertical), leaning is
    // measured about the new heading.
    dRFromEulerAngles(r, 0, -M_PI / 2, 0);
    dMatrix3 lean, both;
    dRFromAxisAndAngle(lean, 0, 0, 1, -0.4);
    dMultiply0(both, r, lean, 3, 3, 3);
    dBodySetRotation(frame, both);
    EXPECT_NEAR(sim_body_roll_angle(frame), -0.4f, 1e-5f);
}

TEST_F(Conventions, ContactNormalPushesTheFirstBodyAlongIt)
{
    dBodyID rider = body_at(0, 4, 0), frame = body_at(0, 2, 0);
    dWorldSetGravity(ode_world, 0, 0, 0);
    dContact c{};
    c.surface.mode = dContactSoftERP | dContactSoftCFM;
    c.surface.soft_erp = 0.5;
    c.surface.soft_cfm = 1e-4;
    c.geom.pos[1] = 4;
    c.geom.normal[1] = -1; // the rider should move down, toward the seat
    c.geom.depth = 0.5;
    dJointAttach(dJointCreateContact(ode_world, contact_group, &c), rider, frame);
    dWorldStep(ode_world, sim_step);
    EXPECT_LT(dBodyGetLinearVel(rider)[1], 0.0);
    EXPECT_GT(dBodyGetLinearVel(frame)[1], 0.0);
}

TEST_F(Conventions, PushTowardVelocityIsHorizontalAndBounded)
{
    struct Case {
        float v[3], target[3], k;
        float fx, fz; // expected force
    } cases[] = {
        { { 0.2f, 0, 0 }, { 0, 0, 0 }, 1000, 0, 0 },         // within 0.25 ft/s: nothing
        { { 0, 0, 0 }, { 0, 0, 0 }, 1000, 0, 0 },
        { { 1.5f, 0, 0 }, { 0, 0, 0 }, 1000, -1000, 0 },     // (1.5 - 0.25) x 0.8 = 1: full
        { { 0.75f, 0, 0 }, { 0, 0, 0 }, 1000, -400, 0 },     // (0.5) x 0.8 = 0.4
        { { 0, 0, -4 }, { 0, 0, 4 }, 2000, 0, 2000 },        // toward a velocity of its own
        { { 3, 9, 4 }, { 0, 0, 0 }, 100, -100 * 3 / std::sqrt(106.0f), -100 * 4 / std::sqrt(106.0f) },
    };
    for (const Case& c : cases) {
        dBodyID b = body_at(0, 0, 0);
        dBodySetLinearVel(b, c.v[0], c.v[1], c.v[2]);
        sim_push_toward_velocity(b, c.k, c.target);
        const dReal* f = dBodyGetForce(b);
        EXPECT_NEAR(f[0], c.fx, 1e-2) << c.v[0] << " " << c.v[2];
        EXPECT_EQ(f[1], 0.0);
        EXPECT_NEAR(f[2], c.fz, 1e-2) << c.v[0] << " " << c.v[2];
        dBodyDestroy(b);
    }
}
