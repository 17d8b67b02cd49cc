#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include <ode/ode.h>

#include "sim/contact_terrain.h"
#include "sim/geom.h"
#include "sim/wheel_contact.h"
#include "terrain/sim_orient.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

const float TINY = 9.5367431640625e-7f;

struct ContactTest : ::testing::Test {
    Terrain t{};
    void TearDown() override { terrain_free(&t); }
    void flat(float h, float spacing = 2.0f)
    {
        terrain_fixture_build(&t, 17, spacing, [h](int, int) { return h; });
    }
};

// One upward-facing triangle in the plane y = 0: (0,0,0), (0,0,4), (4,0,0).
ContactTriangle ground_triangle()
{
    return { { { 0, 0, 0 }, { 0, 0, 4 }, { 4, 0, 0 } } };
}

void expect_vec(const float* v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

bool finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The deepest result of a test over every triangle of the cells within four cells more
// than reach around c, beyond the grid too; every result must be finite.
float brute_deepest(const Terrain& t, const float c[3], float reach, float best_p[3], float best_n[3],
                    const std::function<float(float*, float*, const ContactTriangle*)>& test)
{
    float best = 0.0f;
    const int cells = (int)(reach / t.spacing) + 5;
    const int ci = (int)std::floor(c[0] / t.spacing), ck = (int)std::floor(c[2] / t.spacing);
    for (int k = ck - cells; k <= ck + cells; ++k)
        for (int i = ci - cells; i <= ci + cells; ++i) {
            const int w = ((i ^ k) & 1) == 0 ? 1 : 0;
            auto v = [&](int x, int z, float* out) {
                out[0] = (float)x * t.spacing;
                out[1] = t.heights[std::clamp(x, 0, t.samples - 1) + t.samples * std::clamp(z, 0, t.samples - 1)];
                out[2] = (float)z * t.spacing;
            };
            ContactTriangle tri[2];
            v(i, k, tri[0].v[0]); v(i, k + 1, tri[0].v[1]); v(i + 1, k + w, tri[0].v[2]);
            v(i + 1, k + 1, tri[1].v[0]); v(i + 1, k, tri[1].v[1]); v(i, k + 1 - w, tri[1].v[2]);
            for (const ContactTriangle& tr : tri) {
                float tp[3], tn[3];
                const float d = test(tp, tn, &tr);
                EXPECT_TRUE(std::isfinite(d) && finite3(tp) && finite3(tn));
                if (d > best) {
                    best = d;
                    std::copy(tp, tp + 3, best_p);
                    std::copy(tn, tn + 3, best_n);
                }
            }
        }
    return best;
}

} // namespace

TEST(ContactGeometry, SphereAgainstOneTriangle)
{
    const ContactTriangle tri = ground_triangle();
    struct Case {
        const char* what;
        float c[3], r;
        float depth;   // expected
        float n[3];    // expected normal (when depth > 0)
    } cases[] = {
        { "resting on the face", { 1, 0.3f, 1 }, 0.5f, 0.2f, { 0, 1, 0 } },
        { "beside the edge x = 0", { -0.3f, 0, 2 }, 0.5f, 0.2f, { -1, 0, 0 } },
        { "nearest to vertex (0,0,0)", { -0.3f, 0.0f, -0.4f }, 1.0f, 0.5f, { -0.6f, 0, -0.8f } },
        // Beside the long edge, though its foot on the edge x = 0 lies within that edge too:
        // the nearest edge counts, not the first one the centre projects onto.
        { "beside the long edge", { 2.5f, 0, 2.5f }, 1.0f, 1.0f - 0.70710678f, { 0.70710678f, 0, 0.70710678f } },
        { "above, out of reach", { 1, 2, 1 }, 0.5f, -1.5f, { 0, 1, 0 } },
        { "deep below inside the prism", { 1, -3, 1 }, 0.5f, 3.5f, { 0, 1, 0 } },
        { "deep below outside the prism", { 5, -3, 5 }, 0.5f, 0.0f, { 0, 1, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float p[3], n[3];
        const float d = contact_sphere_triangle(p, n, c.c, c.r, &tri);
        if (c.depth > 0 || c.depth < 0) {
            EXPECT_NEAR(d, c.depth, 1e-5);
            if (d > 0) {
                expect_vec(n, c.n[0], c.n[1], c.n[2]);
                expect_vec(p, c.c[0] - c.r * n[0], c.c[1] - c.r * n[1], c.c[2] - c.r * n[2]);
            }
        } else {
            EXPECT_LE(d, 0.0f);
        }
    }
}

TEST_F(ContactTest, SphereOnTheGround)
{
    flat(5.0f);
    struct Case { float c[3], r; int hit; float depth; } cases[] = {
        { { 9.3f, 5.4f, 11.1f }, 1.0f, 1, 0.6f },     // resting on flat ground
        { { 9.3f, 6.4f, 11.1f }, 1.0f, 0, 0.0f },     // just clear
        { { -40.0f, 5.25f, 7.0f }, 0.5f, 1, 0.25f },  // beyond the field's edge
        { { 100.0f, 5.25f, -60.0f }, 0.5f, 1, 0.25f },
        { { NAN, 5.0f, 1.0f }, 1.0f, 0, 0.0f },
        { { 1e30f, 5.0f, 1.0f }, 1.0f, 0, 0.0f },     // far off: no walk, no overflow
        { { 4.0f, 5.0f, INFINITY }, 1.0f, 0, 0.0f },
    };
    for (const Case& c : cases) {
        float p[3] = {}, n[3] = {}, depth = -1;
        const int hit = contact_sphere_terrain_deepest(&t, c.c, c.r, p, n, &depth);
        EXPECT_EQ(hit, c.hit) << c.c[0];
        if (hit) {
            EXPECT_NEAR(depth, c.depth, 1e-5);
            expect_vec(n, 0, 1, 0);
            expect_vec(p, c.c[0], c.c[1] - c.r, c.c[2]);
        } else {
            EXPECT_EQ(depth, 0.0f);
        }
    }
    // A huge radius is walked over a bounded patch, not the whole plane.
    const float c[3] = { 10, 4, 10 };
    float p[3], n[3], depth;
    EXPECT_EQ(contact_sphere_terrain_deepest(&t, c, 1e12f, p, n, &depth), 1);
    EXPECT_TRUE(finite3(p) && finite3(n) && std::isfinite(depth));
}

TEST(ContactGeometry, TorusAgainstOneTriangle)
{
    const ContactTriangle tri = ground_triangle();
    const float R = 0.8f, r = 0.2f;
    float p[3], n[3];
    // Upright wheel (axle along x) over the face, axle height R + r - h.
    {
        const float c[3] = { 1.0f, R + r - 0.05f, 1.0f }, a[3] = { 1, 0, 0 };
        EXPECT_NEAR(contact_torus_triangle(p, n, c, a, R, r, &tri), 0.05f, 1e-5);
        expect_vec(n, 0, 1, 0);
        expect_vec(p, 1.0f, -0.05f, 1.0f, 1e-5f); // the tube's lowest point, h into the ground
    }
    // The ring crossing the face: depth r plus how far its lowest point is below.
    {
        const float c[3] = { 1.0f, 0.5f, 1.0f }, a[3] = { 0, 0, 2 };
        EXPECT_NEAR(contact_torus_triangle(p, n, c, a, R, r, &tri), r + 0.3f, 1e-5);
        expect_vec(n, 0, 1, 0);
    }
    // The whole ring below the face, over it: 2R straight up.
    {
        const float c[3] = { 1.2f, -3.0f, 1.2f }, a[3] = { 1, 0, 0 };
        EXPECT_NEAR(contact_torus_triangle(p, n, c, a, R, r, &tri), 2 * R, 1e-6);
        expect_vec(n, 0, 1, 0);
        expect_vec(p, 1.2f, -3.0f - R, 1.2f);
    }
    // An edge through the wheel's disc: the ring straddles the face's plane outside the
    // triangle, the edge x = 0 pierces the disc.
    {
        const float c[3] = { -0.3f, 0.1f, 2.0f }, a[3] = { 0, 0, 1 };
        EXPECT_NEAR(contact_torus_triangle(p, n, c, a, R, r, &tri), r - TINY, 1e-7);
        EXPECT_TRUE(finite3(p) && finite3(n));
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-5);
    }
    // A vertex touching the side of the wheel: the normal runs along the axle, away from it.
    {
        const float c[3] = { 2.0f, 0.5f, -0.1f }, a[3] = { 0, 0, 1 };
        const ContactTriangle spike = { { { 2.0f, 0.5f, -0.2f }, { 1.0f, 0.0f, -3.0f }, { 3.0f, 0.0f, -3.0f } } };
        // Face normal must point up for a terrain triangle: fix the winding if needed.
        ContactTriangle s = spike;
        const float e1[3] = { s.v[1][0] - s.v[0][0], s.v[1][1] - s.v[0][1], s.v[1][2] - s.v[0][2] };
        const float e2[3] = { s.v[2][0] - s.v[0][0], s.v[2][1] - s.v[0][1], s.v[2][2] - s.v[0][2] };
        if (e1[2] * e2[0] - e1[0] * e2[2] < 0)
            std::swap(s.v[1], s.v[2]);
        const float d = contact_torus_triangle(p, n, c, a, R, r, &s);
        EXPECT_NEAR(d, r - 0.1f, 1e-5);
        expect_vec(p, 2.0f, 0.5f, -0.2f);
        expect_vec(n, 0, 0, 1); // pushes the wheel off the vertex
    }
    // A wheel lying flat on the face: a defined, finite answer.
    {
        const float c[3] = { 1.0f, 0.1f, 1.0f }, a[3] = { 0, 1, 0 };
        const float d = contact_torus_triangle(p, n, c, a, R, r, &tri);
        EXPECT_TRUE(std::isfinite(d) && finite3(p) && finite3(n));
    }
}

TEST(ContactGeometry, CircleAndLineHelpers)
{
    const float c[3] = { 1, 2, 3 }, axis[3] = { 0, 0, 5 };
    float out[3];
    const float p[3] = { 4, 6, 100 };
    geom_circle_closest_point(out, c, axis, 2.0f, p);
    expect_vec(out, 1 + 2 * 0.6f, 2 + 2 * 0.8f, 3);
    // A point on the axis takes the first fallback direction off the axis: +x.
    const float on_axis[3] = { 1, 2, -7 };
    geom_circle_closest_point(out, c, axis, 2.0f, on_axis);
    expect_vec(out, 3, 2, 3);
    const float x_axis[3] = { 3, 0, 0 };
    geom_circle_closest_point(out, c, x_axis, 2.0f, c); // +x is along the axis: +y next
    expect_vec(out, 1, 4, 3);

    const float lp[3] = { 0, 5, 0 }, dir[3] = { 1, -1, 0 }, pp[3] = { 0, 1, 0 }, pn[3] = { 0, 2, 0 };
    EXPECT_EQ(geom_line_plane_intersect(out, lp, dir, pp, pn), 1);
    expect_vec(out, 4, 1, 0);
    const float flat_dir[3] = { 1, 0, 0 };
    EXPECT_EQ(geom_line_plane_intersect(out, lp, flat_dir, pp, pn), 0);
    expect_vec(out, 0, 5, 0);
}

TEST_F(ContactTest, UprightWheelOnFlatGround)
{
    flat(2.0f);
    const float R = 0.9f, r = 0.25f, h = 0.07f;
    const float c[3] = { 13.3f, 2.0f + R + r - h, 9.1f }, a[3] = { 0.6f, 0, 0.8f };
    float p[3], n[3], depth;
    ASSERT_EQ(contact_torus_terrain_at(&t, c, a, R, r, p, n, &depth), 1);
    EXPECT_NEAR(depth, h, 1e-5);
    expect_vec(n, 0, 1, 0);
    expect_vec(p, 13.3f, 2.0f - h, 9.1f, 1e-5f);
    // Clear of the ground, and far-off or broken poses, give no contact.
    const float high[3] = { 13.3f, 2.0f + R + r + 0.01f, 9.1f };
    EXPECT_EQ(contact_torus_terrain_at(&t, high, a, R, r, p, n, &depth), 0);
    const float nan_axle[3] = { NAN, 0, 1 };
    EXPECT_EQ(contact_torus_terrain_at(&t, c, nan_axle, R, r, p, n, &depth), 0);
    const float far[3] = { -1e20f, 0, 1e20f };
    EXPECT_EQ(contact_torus_terrain_at(&t, far, a, R, r, p, n, &depth), 0);
}

TEST_F(ContactTest, TyresOnHandBuiltGrounds)
{
    const float R = 0.8f, r = 0.25f, h = 0.06f;
    const float k = 1.0f / std::sqrt(1.25f); // unit normal of the slope y = 0.5 z: (0, 1, -0.5) k
    const float lean = 0.5f;
    struct Case {
        const char* what;
        std::function<float(int, int)> ground; // heights at grid points, spacing 2
        float c[3], a[3];
        int hit;
        float depth, n[3];
    } cases[] = {
        { "upright on flat ground", [](int, int) { return 1.0f; },
          { 9.1f, 1.0f + R + r - h, 7.7f }, { 1, 0, 0 }, 1, h, { 0, 1, 0 } },
        { "beyond the field's edge", [](int, int) { return 1.0f; },
          { -30.0f, 1.0f + R + r - h, 70.0f }, { 0.3f, 0, 1 }, 1, h, { 0, 1, 0 } },
        { "leaning on flat ground", [](int, int) { return 0.0f; },
          { 10.3f, R * std::cos(lean) + r - h, 10.6f }, { std::cos(lean), std::sin(lean), 0 }, 1, h, { 0, 1, 0 } },
        { "across a slope", [](int, int iz) { return 0.5f * 2.0f * (float)iz; },
          { 9.0f, 0.5f * 11.0f + (R + r - h) / k, 11.0f }, { 1, 0, 0 }, 1, h, { 0, k, -0.5f * k } },
        { "buried under flat ground", [](int, int) { return 5.0f; },
          { 12.2f, 1.0f, 12.9f }, { 0, 0, 1 }, 1, 2 * R, { 0, 1, 0 } },
        { "in the air", [](int, int) { return 0.0f; },
          { 12.2f, R + r + 0.01f, 12.9f }, { 0, 0, 1 }, 0, 0, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        terrain_fixture_build(&t, 17, 2.0f, c.ground);
        float p[3], n[3], depth;
        ASSERT_EQ(contact_torus_terrain_at(&t, c.c, c.a, R, r, p, n, &depth), c.hit);
        if (!c.hit)
            continue;
        EXPECT_NEAR(depth, c.depth, 2e-5);
        expect_vec(n, c.n[0], c.n[1], c.n[2], 2e-5f);
        EXPECT_TRUE(finite3(p));
    }
    // A sharp ridge under the tyre: the edge search answers, pushing up and off the ridge.
    terrain_fixture_build(&t, 17, 2.0f, [](int ix, int) { return ix == 8 ? 3.0f : 0.0f; });
    const float c[3] = { 16.0f, 3.0f + R + r - 0.1f, 9.0f }, a[3] = { 0, 0, 1 };
    float p[3], n[3], depth;
    ASSERT_EQ(contact_torus_terrain_at(&t, c, a, R, r, p, n, &depth), 1);
    EXPECT_GT(depth, 0.0f);
    EXPECT_LT(depth, r);
    EXPECT_GT(n[1], 0.5f);
    EXPECT_TRUE(finite3(p));
}

TEST_F(ContactTest, WheelContactTakesThePoseFromTheBody)
{
    flat(1.0f);
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    dBodyID body = dBodyCreate(world);
    dBodySetPosition(body, 12.0, 1.0 + 1.0 - 0.1, 12.0);
    dMatrix3 rot;
    dRFromAxisAndAngle(rot, 0, 1, 0, 0.7); // yaw: the axle turns in the ground plane
    dBodySetRotation(body, rot);
    WheelContact wheel{};
    wheel.wheel_body = body;
    wheel.axle[0] = 1.0f;
    wheel.ring_radius = 0.75f;
    wheel.tube_radius = 0.25f;
    float p[3], n[3], depth;
    ASSERT_EQ(contact_torus_terrain(&t, &wheel, p, n, &depth), 1);
    EXPECT_NEAR(depth, 0.1f, 1e-5);
    expect_vec(n, 0, 1, 0);
    expect_vec(p, 12.0f, 1.0f - 0.1f, 12.0f, 1e-5f);
    dBodyDestroy(body);
    dWorldDestroy(world);
    dCloseODE();
}

// Random wheel poses over random ground: the walk under the tyre finds exactly the deepest
// result of all triangles around it, every output is finite, and a wheel reported clear
// of the ground has no tube point far below it.
TEST_F(ContactTest, RandomWheelsMatchABruteForceSearchOverTheTriangles)
{
    terrain_fixture_random(&t, 33, 1.5f, 0.6f, 3);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> pos(-4.0f, 52.0f), unit(-1.0f, 1.0f), rad(0.3f, 1.2f);
    int hits = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        const float R = rad(rng), r = 0.15f + 0.3f * (unit(rng) + 1.0f) * 0.5f;
        float c[3] = { pos(rng), 0, pos(rng) };
        c[1] = terrain_height_at(&t, c[0], c[2]) + R + r + 0.6f * unit(rng);
        float a[3] = { unit(rng), 0.4f * unit(rng), unit(rng) };
        if (trial % 10 == 0) {
            a[0] = 0.0f; a[1] = 1.0f; a[2] = 0.0f; // lying flat now and then
        }
        float p[3], n[3], depth;
        const int hit = contact_torus_terrain_at(&t, c, a, R, r, p, n, &depth);
        float best_p[3] = {}, best_n[3] = {};
        const float best = brute_deepest(t, c, R + r, best_p, best_n, [&](float* tp, float* tn, const ContactTriangle* tr) {
            return contact_torus_triangle(tp, tn, c, a, R, r, tr);
        });
        ASSERT_EQ(hit, best > 0.0f ? 1 : 0) << "trial " << trial;
        ASSERT_NEAR(depth, best, 1e-6) << "trial " << trial;
        if (!hit)
            continue;
        ++hits;
        ASSERT_TRUE(finite3(p) && finite3(n));
        ASSERT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-4);
        const float len = std::sqrt(best_n[0] * best_n[0] + best_n[1] * best_n[1] + best_n[2] * best_n[2]);
        for (int j = 0; j < 3; ++j) {
            ASSERT_NEAR(p[j], best_p[j], 1e-5) << "trial " << trial;
            ASSERT_NEAR(n[j], best_n[j] / len, 1e-5) << "trial " << trial;
        }
        EXPECT_GT(n[1], -0.2f) << "trial " << trial;
    }
    EXPECT_GT(hits, 250);
    EXPECT_LT(hits, 1000);
}

// Random spheres over random ground, many just clear of the highest ground beneath them:
// the deepest penetration is exactly that of a search over every triangle around them.
TEST_F(ContactTest, RandomSpheresMatchABruteForceSearchOverTheTriangles)
{
    terrain_fixture_random(&t, 33, 1.5f, 0.6f, 3);
    std::mt19937 rng(18);
    std::uniform_real_distribution<float> pos(-4.0f, 52.0f), unit(-1.0f, 1.0f), rad(0.1f, 2.5f);
    int hits = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        const float r = rad(rng);
        float c[3] = { pos(rng), 0, pos(rng) };
        float top = -INFINITY;
        for (float dx = -r; dx <= r; dx += 0.25f)
            for (float dz = -r; dz <= r; dz += 0.25f)
                top = std::max(top, terrain_height_at(&t, c[0] + dx, c[2] + dz));
        c[1] = top + r + (trial % 2 ? 0.1f * unit(rng) : 0.8f * unit(rng));
        float p[3], n[3], depth;
        const int hit = contact_sphere_terrain_deepest(&t, c, r, p, n, &depth);
        float best_p[3] = {}, best_n[3] = {};
        const float best = brute_deepest(t, c, r, best_p, best_n, [&](float* tp, float* tn, const ContactTriangle* tr) {
            return contact_sphere_triangle(tp, tn, c, r, tr);
        });
        ASSERT_EQ(hit, best > 0.0f ? 1 : 0) << "trial " << trial;
        ASSERT_EQ(depth, best) << "trial " << trial;
        if (!hit)
            continue;
        ++hits;
        for (int j = 0; j < 3; ++j)
            ASSERT_EQ(p[j], best_p[j]) << "trial " << trial;
    }
    EXPECT_GT(hits, 250);
    EXPECT_LT(hits, 750);
}

TEST_F(ContactTest, EqualDepthsKeepTheFirstTriangleVisited)
{
    // A sphere exactly above grid point (4, 4) on flat ground: every triangle around it gives
    // the same depth; the point and normal stay those of the face.
    flat(0.0f, 1.0f);
    const float c[3] = { 4.0f, 0.5f, 4.0f };
    float p[3], n[3], depth;
    ASSERT_EQ(contact_sphere_terrain_deepest(&t, c, 1.0f, p, n, &depth), 1);
    EXPECT_NEAR(depth, 0.5f, 1e-6);
    expect_vec(p, 4.0f, -0.5f, 4.0f);
    expect_vec(n, 0, 1, 0);
}

TEST_F(ContactTest, StatuesFollowTheSlopeOfTheGround)
{
    terrain_fixture_build(&t, 17, 2.0f, [](int ix, int) { return 0.5f * 2.0f * (float)ix; });
    float m[3][3];
    sim_orient_on_terrain(&t, m, 10.0f, 10.0f, 3.5f);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
    sim_orient_on_terrain(&t, m, 10.0f, 10.0f, -7.0f); // upright
    EXPECT_NEAR(m[1][1], 1.0f, 1e-6);
    sim_orient_on_terrain(&t, m, 10.0f, 10.0f, 0.0f);
    const float k = 1.0f / std::sqrt(1.25f);
    EXPECT_NEAR(m[0][1], -0.5f * k, 1e-5); // up column along (-0.5, 1, 0)
    EXPECT_NEAR(m[1][1], k, 1e-5);
    EXPECT_NEAR(m[2][1], 0.0f, 1e-6);
    // A slope along z tips the up axis back along -z.
    terrain_fixture_build(&t, 17, 2.0f, [](int, int iz) { return 0.5f * 2.0f * (float)iz; });
    float mz[3][3];
    sim_orient_on_terrain(&t, mz, 10.0f, 10.0f, 1.0f);
    EXPECT_NEAR(mz[0][1], 0.0f, 1e-6);
    EXPECT_NEAR(mz[1][1], k, 1e-5);
    EXPECT_NEAR(mz[2][1], -0.5f * k, 1e-5);
    // On flat ground the yaw turns right (cos, 0, -sin) and forward (sin, 0, cos).
    terrain_fixture_build(&t, 17, 2.0f, [](int, int) { return 3.0f; });
    const float yaw = 0.6f;
    float mf[3][3];
    sim_orient_on_terrain(&t, mf, 7.0f, 9.0f, yaw);
    const float expect[3][3] = { { std::cos(yaw), 0, std::sin(yaw) },
                                 { 0, 1, 0 },
                                 { -std::sin(yaw), 0, std::cos(yaw) } };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(mf[i][j], expect[i][j], 1e-6) << i << "," << j;
    // The columns are an orthonormal right-handed frame.
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                      m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                      m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    EXPECT_NEAR(det, 1.0f, 1e-5);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const float d = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
            EXPECT_NEAR(d, a == b ? 1.0f : 0.0f, 1e-5);
        }
}
