/*
 * Tests collision shapes made of spheres, from parsing their text files to the contacts they make
 * with other shapes, wheels and terrain. A loaded shape is a cached, constant template; callers
 * take an instance of it, whose spheres are recomputed from the template for a given pose before
 * contacts are sought. Contacts act on ODE bodies either as joints, which last for one world step
 * and are then emptied from the shared contact_group, or as penalty forces. Tests that need bodies
 * open a fresh world and close it afterwards, while the file tests run without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <ode/ode.h>

#include "sim/shape.h"
#include "sim/sim_world.h"
#include "sim/wheel_contact.h"
#include "support/data_folders.h"
#include "support/test_env.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

// With no rotation a transformed centre is just the file's centre plus the position, which keeps
// the expected numbers simple.
const float IDENTITY[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };

// The running number gives each call a new path. shape_load caches by path, so a reused name would
// return the shape of an earlier case instead of reading the new text.
std::string write_shape(const std::string& tag, const std::string& text)
{
    static int serial = 0;
    const std::string path = test_env_make_folder("shapes") + "/" + tag + std::to_string(serial++) + ".shp";
    test_env_write_file(path, text);
    return path;
}

// The values follow the order of a sphere in a shape file: centre, radius, friction, spring,
// damping. The contact functions that take single spheres expect the centre in world coordinates.
ShapeSphere sphere(float x, float y, float z, float r, float mu = 1, float kp = 1000, float kd = 100)
{
    return { { x, y, z }, r, mu, kp, kd };
}

struct WorldTest : ::testing::Test {
    void SetUp() override { sim_world_open(); }
    void TearDown() override
    {
        // The joints are released while the world and the bodies they connect still exist.
        dJointGroupEmpty(contact_group);
        sim_world_close();
    }
    // The radius only shapes the inertia of the body; no collision geometry is attached, so bodies
    // touch only through the contact calls a test makes. The world owns the body.
    dBodyID body_at(float x, float y, float z, float mass = 1.0f, float radius = 1.0f)
    {
        dBodyID b = dBodyCreate(ode_world);
        dMass m;
        dMassSetSphereTotal(&m, mass, radius);
        dBodySetMass(b, &m);
        dBodySetPosition(b, x, y, z);
        return b;
    }
    // The contact joints on a body, in the order ODE lists them.
    static int contacts_of(dBodyID b, dJointID* first = nullptr)
    {
        // Other joint types are skipped. If there is no contact, the caller's joint variable keeps
        // its old value.
        int n = 0;
        for (int i = 0; i < dBodyGetNumJoints(b); ++i) {
            dJointID j = dBodyGetJoint(b, i);
            if (dJointGetType(j) == dJointTypeContact) {
                if (first && n == 0)
                    *first = j;
                ++n;
            }
        }
        return n;
    }
};

} // namespace

TEST(ShapeFile, CountsValuesAndBoundingRadius)
{
    struct Case {
        const char* what;
        const char* text;
        int spheres;   // -1: refused
        // The largest distance from the origin to the far side of a sphere. For the first case
        // that is max(1 + 0.5, 2 + 1) = 3, and for the third |(3, 4, 0)| + 1 = 6.
        float bound;
    } cases[] = {
        { "two spheres", "2\n0 1 0\n0.5 0.8 3000 200\n0 0 -2\n1 0.6 2500 150\n", 2, 3.0f },
        { "no spheres", "0\n", 0, 0.0f },
        { "one line", "1 3 4 0 1 0 10 0", 1, 6.0f },
        { "ends after the third of four", "4\n0 0 0 1 1 1 1\n0 0 0 1 1 1 1\n0 0 0 1 1 1 1\n", -1, 0 },
        { "negative count", "-1\n", -1, 0 },
        { "huge count", "1000000000\n0 0 0 1 1 1 1\n", -1, 0 },
        { "no count", "spheres\n", -1, 0 },
        { "zero radius", "1\n0 0 0 0 1 1 1\n", -1, 0 },
        { "zero spring", "1\n0 0 0 1 1 0 1\n", -1, 0 },
        { "negative damping", "1\n0 0 0 1 1 1 -1\n", -1, 0 },
        { "negative friction", "1\n0 0 0 1 -0.5 1 1\n", -1, 0 },
        { "nan centre", "1\nnan 0 0 1 1 1 1\n", -1, 0 },
        { "infinite spring", "1\n0 0 0 1 1 inf 1\n", -1, 0 },
        // Numbers beyond float range read as infinity and must be refused as such.
        { "spring beyond float range", "1\n0 0 0 1 1 1e39 1\n", -1, 0 },
        { "centre beyond float range", "1\n0 -1e39 0 1 1 1 1\n", -1, 0 },
        { "radius beyond float range", "1\n0 0 0 1e39 1 1 1\n", -1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write_shape("case", c.text);
        const Shape* s = shape_load(path.c_str());
        if (c.spheres < 0) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sphere_count, c.spheres);
        EXPECT_FLOAT_EQ(shape_get_radius(s), c.bound);
        EXPECT_STREQ(shape_get_name(s), path.c_str());
        // A null template marks the cached original; an instance points back to it.
        EXPECT_EQ(s->template_shape, nullptr);
    }
    // The cap counts valid spheres: 4096 load, 4097 are refused, whatever memory there is.
    for (int count : { int(SHAPE_MAX_SPHERES), SHAPE_MAX_SPHERES + 1 }) {
        std::string text = std::to_string(count) + "\n";
        // The spheres are all valid and identical, which leaves the count as the only reason for a
        // refusal.
        for (int i = 0; i < count; ++i)
            text += "0 0 0 1 0.5 1000 10\n";
        const Shape* s = shape_load(write_shape("cap", text).c_str());
        if (count == SHAPE_MAX_SPHERES) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->sphere_count, SHAPE_MAX_SPHERES);
        } else {
            EXPECT_EQ(s, nullptr);
        }
    }
    EXPECT_EQ(shape_load("/nonexistent/none.shp"), nullptr);
    // Without a template there is nothing to copy, so the failure is passed on as null.
    EXPECT_EQ(shape_instance("/nonexistent/none.shp"), nullptr);
}

TEST(ShapeFile, CachedOnceAndCopiedPerInstance)
{
    const std::string path = write_shape("cache", "1\n1 2 3 0.5 0.9 100 10\n");
    const Shape* a = shape_load(path.c_str());
    ASSERT_NE(a, nullptr);
    // The cache answers from memory: a changed file is not read again.
    test_env_write_file(path, "1\n7 7 7 2 1 1 1\n");
    // The same pointer must come back, since instances keep a pointer to their template.
    EXPECT_EQ(shape_load(path.c_str()), a);
    Shape* i1 = shape_instance(path.c_str());
    Shape* i2 = shape_instance(path.c_str());
    ASSERT_NE(i1, nullptr);
    ASSERT_NE(i2, nullptr);
    EXPECT_NE(i1, i2);
    EXPECT_EQ(i1->template_shape, a);
    // An instance needs sphere storage of its own, because a transform overwrites the centres.
    EXPECT_NE(i1->spheres, a->spheres);
    EXPECT_STREQ(i1->name, path.c_str());
    EXPECT_FLOAT_EQ(i1->spheres[0].centre[0], 1.0f);
    // Moving an instance leaves the cached shape and the other copy alone.
    const float pos[3] = { 10, 0, 0 };
    shape_transform(i1, pos, IDENTITY);
    EXPECT_FLOAT_EQ(i1->spheres[0].centre[0], 11.0f);
    EXPECT_FLOAT_EQ(i2->spheres[0].centre[0], 1.0f);
    EXPECT_FLOAT_EQ(a->spheres[0].centre[0], 1.0f);
    shape_transform(i1, pos, IDENTITY); // from the template again, not cumulative
    // Moving the already moved centre would give 21 here instead of 1 + 10 = 11.
    EXPECT_FLOAT_EQ(i1->spheres[0].centre[0], 11.0f);
    // Instances belong to the caller and are released with free, while the template stays in the
    // cache.
    free(i1);
    free(i2);
}

TEST(ShapeFile, GzipCopyIsRead)
{
    const std::string path = test_env_make_folder("gz") + "/packed.shp";
    // Only the packed file is written, yet the load below asks for the name without .gz.
    test_env_write_file(path + ".gz", test_gzip_bytes("1\n0 0 0 2 1 1 1\n"));
    const Shape* s = shape_load(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->bounding_radius, 2.0f);
}

TEST(ContactParameters, ErpAndCfmFromSpringAndDamper)
{
    const float h = 1.0f / 128.0f;
    // The first three pairs share a damping of a tenth of the spring and so the same ERP: for 2500
    // and 250, h kp is 19.53, the ERP 19.53 / 269.53 = 0.0725 and the CFM 1 / 269.53 = 0.00371.
    // Without damping, as in the last pair, the ERP is exactly 1.
    struct Case { float kp, kd; } cases[] = { { 2500, 250 }, { 25000, 2500 }, { 5000, 500 }, { 1000, 0 } };
    for (const Case& c : cases) {
        EXPECT_NEAR(contact_soft_erp(c.kp, c.kd), h * c.kp / (h * c.kp + c.kd), 1e-6);
        EXPECT_NEAR(contact_soft_cfm(c.kp, c.kd), 1.0f / (h * c.kp + c.kd), 1e-9);
    }
    // The pair is a spring of kp over one step: ERP / (h CFM) gives kp back.
    EXPECT_NEAR(contact_soft_erp(2500, 250) / (h * contact_soft_cfm(2500, 250)), 2500, 0.05);
}

TEST_F(WorldTest, SphereOverlapGeometryAndAttachOrder)
{
    dBodyID a = body_at(0, 0, 0), b = body_at(1.5f, 0, 0);
    ShapeSphere sa = sphere(0, 0, 0, 1), sb = sphere(1.5f, 0, 0, 1);
    ContactInfo info;
    // The mode 0 asks for a contact joint; mode 1 applies penalty forces instead.
    ASSERT_EQ(contact_sphere_sphere(&sa, a, &sb, b, 0, &info), 1);
    EXPECT_NEAR(info.depth, 0.5f, 1e-6);
    EXPECT_NEAR(info.normal[0], 1.0f, 1e-6); // from A toward B
    EXPECT_NEAR(info.point[0], 0.75f, 1e-6); // the middle of the overlap
    dJointID j = nullptr;
    ASSERT_EQ(contacts_of(a, &j), 1);
    EXPECT_EQ(dJointGetBody(j, 0), b); // B first: moving it along the normal separates
    EXPECT_EQ(dJointGetBody(j, 1), a);

    // Exactly touching, apart, and both static.
    ShapeSphere touching = sphere(2.0f, 0, 0, 1);
    // The distance equals the sum of the radii, so the overlap is zero, which does not count as a
    // contact. The result pointer may be null when only the answer matters.
    EXPECT_EQ(contact_sphere_sphere(&sa, a, &touching, b, 0, nullptr), 0);
    ShapeSphere apart = sphere(3.0f, 0, 0, 1);
    EXPECT_EQ(contact_sphere_sphere(&sa, a, &apart, b, 0, nullptr), 0);
    // Two static spheres still report their overlap, but there is no body to attach a joint to, so
    // the count on a stays at one.
    EXPECT_EQ(contact_sphere_sphere(&sa, nullptr, &sb, nullptr, 0, &info), 1);
    EXPECT_EQ(contacts_of(a), 1);

    // One centre: a fixed normal, no NaN anywhere.
    ShapeSphere same = sphere(0, 0, 0, 0.5f);
    ASSERT_EQ(contact_sphere_sphere(&sa, a, &same, b, 0, &info), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(info.point[i]));
        EXPECT_TRUE(std::isfinite(info.normal[i]));
    }
    // Coinciding centres give no direction to normalise, so the normal is set straight up. The
    // depth is still the sum of the radii, 1 + 0.5, less a distance of zero.
    EXPECT_FLOAT_EQ(info.normal[1], 1.0f);
    EXPECT_FLOAT_EQ(info.depth, 1.5f);
}

TEST_F(WorldTest, StepPushesOverlappingBodiesApart)
{
    // Without gravity the contact is the only thing that can set the bodies moving.
    dWorldSetGravity(ode_world, 0, 0, 0);
    dBodyID a = body_at(0, 0, 0), b = body_at(1.8f, 0, 0);
    ShapeSphere sa = sphere(0, 0, 0, 1), sb = sphere(1.8f, 0, 0, 1);
    contact_sphere_sphere(&sa, a, &sb, b, 0, nullptr);
    dWorldStep(ode_world, sim_step);
    dJointGroupEmpty(contact_group);
    EXPECT_LT(dBodyGetLinearVel(a)[0], 0.0);
    EXPECT_GT(dBodyGetLinearVel(b)[0], 0.0);
    dWorldSetGravity(ode_world, 0, -32, 0);
}

TEST_F(WorldTest, PenaltyForcesUseTheSmallerValuesAndAreCapped)
{
    dBodyID a = body_at(0, 0, 0), b = body_at(1.9f, 0, 0);
    // Different values on each side: the smaller spring (400) and damping (20) count.
    ShapeSphere sa = sphere(0, 0, 0, 1, 0.5f, 400, 50), sb = sphere(1.9f, 0, 0, 1, 0.9f, 900, 20);
    dBodySetLinearVel(a, 2, 0, 0); // closing at 2 ft/s along the normal
    ASSERT_EQ(contact_sphere_sphere(&sa, a, &sb, b, 1, nullptr), 1);
    // The damping part is 2 x 20 = 40 and the spring part 0.1 x 400 = 40, together 80. Taking the
    // larger value of each pair would give 100 + 90 = 190.
    const float expected = 2.0f * 20 + 0.1f * 400;
    EXPECT_EQ(contacts_of(a), 0); // no joint in penalty mode
    EXPECT_NEAR(dBodyGetForce(b)[0], expected, 1e-3);
    EXPECT_NEAR(dBodyGetForce(a)[0], -expected, 1e-3);

    // A deep overlap is capped at 1000 lbf, and a disabled body gets nothing.
    dBodySetForce(a, 0, 0, 0);
    // ODE adds up forces until the next step, so the first pair's 80 would otherwise be part of
    // the sums below.
    dBodySetForce(b, 0, 0, 0);
    dBodyDisable(a);
    // The overlap comes from the sphere centres and not from the body positions: it is 1 ft here
    // although b stands at 1.9, and the uncapped spring force would be a million.
    ShapeSphere stiff_a = sphere(0, 0, 0, 1, 1, 1e6f, 1), stiff_b = sphere(1.0f, 0, 0, 1, 1, 1e6f, 1);
    ASSERT_EQ(contact_sphere_sphere(&stiff_a, a, &stiff_b, b, 1, nullptr), 1);
    EXPECT_NEAR(dBodyGetForce(b)[0], 1000.0, 1e-3);
    EXPECT_EQ(dBodyGetForce(a)[0], 0.0);
}

TEST_F(WorldTest, ShapePairsRejectFarBodiesBeforeTransforming)
{
    const std::string path = write_shape("pair", "2\n0 0 0 1 1 1000 10\n0 0 -3 1 1 1000 10\n");
    Shape* s1 = shape_instance(path.c_str());
    Shape* s2 = shape_instance(path.c_str());
    ASSERT_NE(s1, nullptr);
    // The second sphere gives each shape a bounding radius of 3 + 1 = 4, so at 9 ft the bounds, 8
    // ft together, cannot meet.
    const float p1[3] = { 0, 0, 0 }, far[3] = { 9, 0, 0 }, near[3] = { 1.5f, 0, 0 };
    EXPECT_EQ(contact_shape_shape(s1, nullptr, p1, IDENTITY, s2, nullptr, far, IDENTITY, 0), 0);
    EXPECT_FLOAT_EQ(s2->spheres[0].centre[0], 0.0f); // untouched
    dBodyID b = body_at(1.5f, 0, 0);
    // The result is yes or no and not the number of contacts. Neighbours are 1.5 ft apart, less
    // than the 2 ft of two radii; the diagonals are sqrt(1.5^2 + 3^2) = 3.35 ft apart.
    EXPECT_EQ(contact_shape_shape(s1, nullptr, p1, IDENTITY, s2, b, near, IDENTITY, 0), 1);
    // Side by side: each sphere meets its neighbour, the diagonals stay apart.
    EXPECT_EQ(contacts_of(b), 2);
    free(s1);
    free(s2);
}

TEST_F(WorldTest, WheelAgainstShapeKeepsAGroundContact)
{
    const std::string path = write_shape("bale", "1\n0 0 0 1 0.7 3000 300\n");
    Shape* bale = shape_instance(path.c_str());
    ASSERT_NE(bale, nullptr);
    // The zero depth says that the wheel has no ground contact yet, which lets the shape contact
    // fill in depth and normal.
    WheelContact wheel{};
    wheel.wheel_body = body_at(0, 1, 0);
    wheel.axle[0] = 1.0f;
    wheel.ring_radius = 1.0f;
    wheel.tube_radius = 0.3f;
    // The bale ahead of the wheel (-z), overlapping the tyre by 0.2 ft.
    const float at[3] = { 0, 1, -(1.0f + 0.3f + 1.0f - 0.2f) };
    ASSERT_EQ(contact_wheel_shape(bale, nullptr, at, IDENTITY, &wheel, 0), 1);
    EXPECT_NEAR(wheel.depth, 0.2f, 1e-5);
    EXPECT_NEAR(wheel.normal[2], -1.0f, 1e-5); // from the tyre toward the bale
    EXPECT_EQ(contacts_of(wheel.wheel_body), 1);

    // A wheel already on the ground keeps that contact however deep the bale presses.
    WheelContact grounded = wheel;
    // A depth above zero marks an existing ground contact. The bale then presses in by 0.5 ft, ten
    // times as far, so keeping the deeper of the two would fail the checks below.
    grounded.depth = 0.05f;
    grounded.normal[0] = 0, grounded.normal[1] = 1, grounded.normal[2] = 0;
    const float deeper[3] = { 0, 1, -(1.0f + 0.3f + 1.0f - 0.5f) };
    ASSERT_EQ(contact_wheel_shape(bale, nullptr, deeper, IDENTITY, &grounded, 0), 1);
    EXPECT_FLOAT_EQ(grounded.depth, 0.05f);
    EXPECT_FLOAT_EQ(grounded.normal[1], 1.0f);

    // A sphere on the axle line still gets a finite tyre point.
    WheelContact side = wheel;
    side.depth = 0;
    // The centre has no offset from the hub within the wheel plane, so there is no direction that
    // picks a nearest point on the ring.
    const float on_axle[3] = { 1.2f, 1, 0 };
    contact_wheel_shape(bale, nullptr, on_axle, IDENTITY, &side, 0);
    for (float v : side.normal)
        EXPECT_TRUE(std::isfinite(v));
    free(bale);
}

TEST_F(WorldTest, TetherPullsOnlyBeyondItsLength)
{
    dBodyID a = body_at(0, 5, 0), b = body_at(2, 5, 0);
    const float origin[3] = { 0, 0, 0 };
    // The bodies are exactly 2 ft apart: a tether at its full length is still slack.
    sim_tether_bodies(a, origin, b, origin, 2.0f);
    EXPECT_EQ(contacts_of(a), 0);
    sim_tether_bodies(a, origin, b, origin, 1.5f);
    dJointID j = nullptr;
    ASSERT_EQ(contacts_of(a, &j), 1);
    // The pull is a contact joint too, and its body order fixes which way the normal moves them.
    EXPECT_EQ(dJointGetBody(j, 0), a);
    EXPECT_EQ(dJointGetBody(j, 1), b);
}

// A one-sphere body dropped on flat ground comes to rest where the contact spring holds
// its weight: depth = m g / kp.
TEST_F(WorldTest, SphereSettlesAtTheSpringDepth)
{
    Terrain t{};
    terrain_fixture_build(&t, 33, 2.0f, [](int, int) { return 3.0f; });
    // The ball's own spring is deliberately far from the ground's: the expected depth below uses
    // CONTACT_TERRAIN_KP alone.
    const std::string path = write_shape("ball", "1\n0 0 0 1 0.8 99999 9999\n");
    Shape* ball = shape_instance(path.c_str());
    ASSERT_NE(ball, nullptr);
    const float mass = 2.0f;
    dBodyID b = body_at(32, 3.0f + 1.0f + 0.2f, 32, mass, 1.0f);
    // At 128 steps a second this is four seconds, time for the drop of 0.2 ft to die out.
    for (int i = 0; i < 128 * 4; ++i) {
        float p[3], r[3][3];
        shape_body_pose(b, p, r);
        // Contacts are built from the current pose, must exist before the step that uses them, and
        // are emptied after it, or old ones would pile up and stiffen the support.
        contact_shape_terrain(ball, b, p, r, &t);
        dWorldStep(ode_world, sim_step);
        dJointGroupEmpty(contact_group);
    }
    // A ball that just touches has its centre at ground height 3 plus radius 1; what is missing
    // from that is the depth.
    const float depth = 3.0f + 1.0f - (float)dBodyGetPosition(b)[1];
    EXPECT_NEAR(depth, mass * 32.0f / CONTACT_TERRAIN_KP, 0.0005f);
    EXPECT_LT(std::fabs(dBodyGetLinearVel(b)[1]), 0.01);
    // Without a body it only tests.
    const float sunk[3] = { 10, 3.5f, 10 };
    // The lowest point is at 3.5 - 1 = 2.5, half a foot under the ground, so the test must report
    // a hit although there is no body to hold up.
    EXPECT_EQ(contact_shape_terrain(ball, nullptr, sunk, IDENTITY, &t), 1);
    EXPECT_EQ(contacts_of(b), 0);
    free(ball);
    terrain_free(&t);
}
