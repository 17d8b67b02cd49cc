#include "engine/vec3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The float results may differ from exact arithmetic by the rounding of each step; a few
// units in the last place relative to the largest term is the whole allowance.
void expect_near(double expected, float got, double scale)
{
    EXPECT_NEAR(expected, (double)got, 4e-7 * (scale > 1.0 ? scale : 1.0)) << expected;
}

struct Pair {
    float a[3], b[3];
};

const Pair CASES[] = {
    { { 0, 0, 0 }, { 0, 0, 0 } },
    { { 0, 0, 0 }, { 1, 2, 3 } },
    { { 1, 0, 0 }, { 0, 1, 0 } },
    { { 3, 4, 12 }, { -1, 0.5f, 2 } },
    { { 1e-15f, 0, 0 }, { 0, 0, 1e-15f } }, // a tiny vector still has a direction
    { { -1000.25f, 4096, 0.125f }, { 7, -7, 1e6f } },
    { { 1, 1, 1 }, { 1, 1, 1 } },
};

} // namespace

TEST(Vec3, MatchesDoubleArithmeticOnATable)
{
    for (const Pair& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.a[0] << " " << c.a[1] << " " << c.a[2] << " / "
                                        << c.b[0] << " " << c.b[1] << " " << c.b[2]);
        const double a[3] = { c.a[0], c.a[1], c.a[2] }, b[3] = { c.b[0], c.b[1], c.b[2] };
        const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double scale = std::fabs(a[0] * b[0]) + std::fabs(a[1] * b[1]) + std::fabs(a[2] * b[2]);
        expect_near(dot, vec3_dot(c.a, c.b), scale);
        expect_near(dot, vec3_dot(vec3_load(c.a), vec3_load(c.b)), scale);

        const double len = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        expect_near(len, vec3_length(c.a), len);
        expect_near(len, vec3_length(vec3_load(c.a)), len);

        float d[3];
        vec3_sub(d, c.a, c.b);
        const Vec3 e = vec3_load(c.a) - vec3_load(c.b);
        const Vec3 s = vec3_load(c.a) + vec3_load(c.b);
        const Vec3 x = vec3_cross(vec3_load(c.a), vec3_load(c.b));
        const double cross[3] = { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                  a[0] * b[1] - a[1] * b[0] };
        const float* ev = &e.x;
        const float* sv = &s.x;
        const float* xv = &x.x;
        for (int i = 0; i < 3; ++i) {
            expect_near(a[i] - b[i], d[i], std::fabs(a[i]) + std::fabs(b[i]));
            EXPECT_EQ(d[i], ev[i]);
            expect_near(a[i] + b[i], sv[i], std::fabs(a[i]) + std::fabs(b[i]));
            expect_near(cross[i], xv[i], len * std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
        }

        // Normalising: unit length, same direction; a zero vector stays zero.
        float n[3] = { c.a[0], c.a[1], c.a[2] };
        vec3_normalize(n);
        const Vec3 u = vec3_unit(vec3_load(c.a));
        const float* uv = &u.x;
        for (int i = 0; i < 3; ++i) {
            const double want = len > 0.0 ? a[i] / len : 0.0;
            expect_near(want, n[i], 1.0);
            expect_near(want, uv[i], 1.0);
            EXPECT_FALSE(std::isnan(n[i]));
            EXPECT_FALSE(std::isnan(uv[i]));
        }
    }
}

TEST(Vec3, FixedOrderOfOperations)
{
    // Summed left to right in float: (1e8 + 1) - 1e8 loses the 1, as the replayed physics
    // expects; a reordering or a fused multiply-add would keep it.
    const float a[3] = { 1e8f, 1.0f, -1e8f }, ones[3] = { 1.0f, 1.0f, 1.0f };
    EXPECT_EQ(vec3_dot(a, ones), 0.0f);
    EXPECT_EQ(vec3_dot(vec3_load(a), vec3_load(ones)), 0.0f);
    float out[3];
    vec3_store(out, vec3_load(a) * 2.0f);
    EXPECT_EQ(out[0], 2e8f);
    vec3_store(out, -vec3_load(a));
    EXPECT_EQ(out[2], 1e8f);
    // A length whose square underflows to zero counts as zero: the vector is left alone
    // instead of becoming infinite or NaN.
    float tiny[3] = { 1e-30f, 0.0f, -1e-30f };
    vec3_normalize(tiny);
    EXPECT_EQ(tiny[0], 1e-30f);
    EXPECT_EQ(tiny[2], -1e-30f);
    const Vec3 u = vec3_unit(Vec3{ 1e-30f, 0.0f, 0.0f });
    EXPECT_EQ(u.x, 1e-30f);
}
