/*
 * Checks how a single tyre meets flat ground, from the material lookups up to a wheel settling
 * under its own weight. The fixture opens the physics world, builds level ground at height zero
 * and hangs one unrotated wheel body on it, which each contact test then sets to a chosen depth.
 * The lookups are tested alone, then the prepared contact's spring, damper and friction direction,
 * then the full call that also attaches a joint and adds rolling force. Joints gather in the
 * shared contact group, which has to be emptied between steps.
 */
#include "sim/contact_wheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "sim/shape.h"
#include "sim/sim_world.h"
#include "sim/wheel_contact.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

constexpr float RING = 0.75f, TUBE = 1.0f / 3;

struct TyreTest : ::testing::Test {
    Terrain ground{};
    WheelContact wheel{};
    void SetUp() override
    {
        // The world has to be open before dBodyCreate can use ode_world.
        sim_world_open();
        terrain_fixture_build(&ground, 129, 2.0f, [](int, int) { return 0.0f; });
        TileMaterial& m = ground.tiles[0];
        // Friction points hold a coefficient, then its speed; rolling points hold a, b, then their
        // speed.
        m.friction[0] = { 0.8f, 10 };
        m.friction[1] = { 0.4f, 20 };
        m.roll_resist[0] = { 2, 10, 5 };
        m.roll_resist[1] = { 4, 20, 15 };
        wheel.wheel_body = dBodyCreate(ode_world);
        dMass mass;
        dMassSetSphereTotal(&mass, 0.5, RING);
        dBodySetMass(wheel.wheel_body, &mass);
        wheel.axle[0] = 1;
        wheel.ring_radius = RING;
        wheel.tube_radius = TUBE;
    }
    void TearDown() override
    {
        // The joints belong to the group, so they are released while their world still exists.
        dJointGroupEmpty(contact_group);
        terrain_free(&ground);
        sim_world_close();
    }
    // The axle at the height where the tyre sinks depth into the flat ground.
    void place(float depth, float x = 64, float z = 64)
    {
        // With depth 0.1 the axle sits at 0.75 + 0.3333 - 0.1 = 0.9833.
        dBodySetPosition(wheel.wheel_body, x, RING + TUBE - depth, z);
    }
};

} // namespace

TEST_F(TyreTest, FrictionIsLinearInTheSquareOfTheSlidingSpeed)
{
    // At speed 15 the blend is (225 - 100) / (400 - 100) = 0.4167, giving 0.8 - 0.4 * 0.4167 =
    // 0.6333; blending in plain speed would give 0.6.
    struct Case { float speed, mu; } cases[] = {
        { 0, 0.8f }, { 5, 0.8f }, { 10, 0.8f }, { 15, 0.63333f }, { 20, 0.4f }, { 50, 0.4f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(contact_wheel_friction(&ground, 0, c.speed), c.mu, 1e-4) << c.speed;
    // Eight points and no end mark: the last point's coefficient beyond it.
    for (int j = 0; j < TERRAIN_FRICTION_POINTS; ++j)
        ground.tiles[1].friction[j] = { 1.0f - 0.1f * j, 1.0f + j };
    EXPECT_NEAR(contact_wheel_friction(&ground, 1, 100), 0.3f, 1e-6);
    float a, b;
    contact_wheel_roll_resistance(&ground, 0, 10, &a, &b); // halfway in speed
    EXPECT_FLOAT_EQ(a, 3);
    EXPECT_FLOAT_EQ(b, 15);
    // Outside the listed speeds the nearest end point holds, with no extrapolation.
    contact_wheel_roll_resistance(&ground, 0, 1, &a, &b);
    EXPECT_FLOAT_EQ(a, 2);
    contact_wheel_roll_resistance(&ground, 0, 99, &a, &b);
    EXPECT_FLOAT_EQ(b, 20);
}

TEST_F(TyreTest, TilesBeyondTheMapUseTheEdge)
{
    // The map is indexed x + 64 * z, so these are the corners (0, 0), (63, 0) and (0, 63).
    ground.tile_map[0] = 3;
    ground.tile_map[63] = 4;
    ground.tile_map[63 * 64] = 5;
    EXPECT_EQ(contact_wheel_tile(&ground, -10, -10), 3);
    EXPECT_EQ(contact_wheel_tile(&ground, 1000, -1), 4);
    EXPECT_EQ(contact_wheel_tile(&ground, 3.9f, 9999), 5);
}

TEST_F(TyreTest, SpringAndDamperStiffenWithDepthAndSaturate)
{
    // Both stiffnesses grow with the cube of f = depth / TUBE, capped at 1. At half the tube f
    // cubed is 0.125, so kp = 1000 + 24000 * 0.125 = 4000 and kd = 200 + 2300 * 0.125 = 487.5.
    struct Case { float depth, kp, kd; } cases[] = {
        { 0.01f, 1000 + 24000 * 0.03f * 0.03f * 0.03f, 200 + 2300 * 0.03f * 0.03f * 0.03f },
        { TUBE / 2, 4000, 487.5f },
        { TUBE, 25000, 2500 },
        { TUBE * 1.5f, 25000, 2500 }, // deeper than the tube: no stiffer
    };
    for (const Case& c : cases) {
        place(c.depth);
        dContact contact;
        ASSERT_EQ(contact_wheel_prepare(&ground, &wheel, 1, &contact), 1);
        EXPECT_NEAR(wheel.depth, c.depth, 1e-4);
        EXPECT_NEAR(contact.surface.soft_erp, contact_soft_erp(c.kp, c.kd), 2e-3) << c.depth;
        // The tolerance is relative because the value itself is small.
        EXPECT_NEAR(contact.surface.soft_cfm, contact_soft_cfm(c.kp, c.kd), 2e-3 * contact_soft_cfm(c.kp, c.kd)) << c.depth;
        EXPECT_EQ(contact.surface.mode & (dContactApprox1 | dContactSoftERP | dContactSoftCFM),
                  dContactApprox1 | dContactSoftERP | dContactSoftCFM);
    }
}

TEST_F(TyreTest, FrictionDirectionAcrossTheSlideOrAcrossTheAxleAtRest)
{
    place(0.1f);
    dContact c;
    ASSERT_EQ(contact_wheel_prepare(&ground, &wheel, 0.5f, &c), 1);
    // At rest: across the axle (x) within the ground plane, that is along z.
    EXPECT_TRUE(c.surface.mode & dContactFDir1);
    // Either sign will do, since friction acts both ways along the direction.
    EXPECT_NEAR(std::fabs(c.fdir1[2]), 1, 1e-6);
    EXPECT_NEAR(c.surface.mu, 0.4f, 1e-6); // 0.8 at rest, times the grip weight
    EXPECT_NEAR(c.geom.normal[1], 1, 1e-6);
    // Sliding sideways along x: the first direction lies across the slide.
    dBodySetLinearVel(wheel.wheel_body, 3, 0, 0);
    ASSERT_EQ(contact_wheel_prepare(&ground, &wheel, 1, &c), 1);
    EXPECT_NEAR(std::fabs(c.fdir1[2]), 1, 1e-6);
    EXPECT_NEAR(wheel.point_velocity[0], 3, 1e-5);
    // Sliding along x gives the same answer as rest; only this slide along z tells the two rules
    // apart.
    dBodySetLinearVel(wheel.wheel_body, 0, 0, 3);
    ASSERT_EQ(contact_wheel_prepare(&ground, &wheel, 1, &c), 1);
    EXPECT_NEAR(std::fabs(c.fdir1[0]), 1, 1e-6);
}

TEST_F(TyreTest, InTheAirNoJointAndNoForce)
{
    place(-0.5f);
    // A stale depth from an earlier contact must be cleared when the wheel is clear of the ground.
    wheel.depth = 1;
    dBodySetLinearVel(wheel.wheel_body, 0, 0, 10);
    EXPECT_EQ(contact_wheel_terrain(&ground, &wheel, 1), 0);
    EXPECT_EQ(wheel.depth, 0);
    EXPECT_EQ(dBodyGetNumJoints(wheel.wheel_body), 0);
    EXPECT_EQ(dBodyGetForce(wheel.wheel_body)[2], 0);
}

TEST_F(TyreTest, RollingResistanceFadesBelowOneFootPerSecond)
{
    // At a grazing depth the force is a times the tangential velocity up to 1 ft/s, then
    // a times its direction; at rest none.
    struct Case { float speed, force; } cases[] = {
        { 0, 0 }, { 0.5f, -1.0f }, { 1, -2.0f }, { 2, -2.0f }, { 4, -2.0f },
    };
    // All these speeds lie below the first rolling point at 5, so a stays 2: speed 0.5 gives -2 *
    // 0.5 = -1, and from 1 upwards the force stays at -2.
    for (const Case& c : cases) {
        place(1e-6f);
        // ODE accumulates force until a step is taken, and none is taken here, so the previous
        // case's force must be cleared.
        dBodySetForce(wheel.wheel_body, 0, 0, 0);
        dBodySetLinearVel(wheel.wheel_body, 0, -0.25f, c.speed); // the normal part does not count
        ASSERT_EQ(contact_wheel_terrain(&ground, &wheel, 1), 1);
        EXPECT_NEAR(dBodyGetForce(wheel.wheel_body)[2], c.force, 1e-3) << c.speed;
        EXPECT_EQ(dBodyGetForce(wheel.wheel_body)[1], 0) << c.speed;
        dJointGroupEmpty(contact_group);
    }
}

TEST_F(TyreTest, AWheelSettlesWhereTheSpringCarriesItsWeight)
{
    place(0);
    for (int i = 0; i < 1280; ++i) {
        // The contact is rebuilt from the current pose before each step and dropped after it, so
        // no old joint adds its own spring.
        contact_wheel_terrain(&ground, &wheel, 1);
        dWorldStep(ode_world, sim_step);
        dJointGroupEmpty(contact_group);
    }
    // The last step moved the wheel after its depth was measured, so measure it again at the final
    // pose.
    contact_wheel_terrain(&ground, &wheel, 1);
    const float d = wheel.depth, f = std::fmin(d / TUBE, 1.0f);
    const float kp = 24000 * f * f * f + 1000;
    // At rest the spring force kp * d equals the weight, 0.5 * 32 = 16, within 3 percent; that
    // puts d near 0.016.
    EXPECT_NEAR(kp * d, 0.5f * 32, 0.5f * 32 * 0.03f) << d;
    EXPECT_NEAR(dBodyGetLinearVel(wheel.wheel_body)[1], 0, 1e-3);
}
