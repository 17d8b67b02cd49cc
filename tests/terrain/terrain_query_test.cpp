/*
 * Checks the terrain queries and edits against values worked out by hand or by a second method.
 * The tests build a small square grid of heights into a Terrain, then ask it for heights, normals,
 * tiles or shading, or change it through refresh, nudge and dig. Shading bytes hold the light plus
 * a mark, so tests that measure a mark first refresh the region to bring it to zero, then subtract
 * a freshly sampled light from the stored byte. Lighting and hooks are global state, which the
 * fixture resets around the tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

struct TerrainTest : ::testing::Test {
    Terrain t{};
    // The lighting is global and one test overwrites its sun and ambient values, so it is reset
    // both before and after a test body.
    void SetUp() override { scene_lighting_reset(); }
    void TearDown() override
    {
        terrain_free(&t);
        scene_lighting_reset();
        // One test installs hooks that point at a local tick counter. They must be cleared before
        // a later test could read through that dead pointer.
        terrain_set_hooks(nullptr);
    }
};

// The two triangles of cell (ix, iz) as the grid cuts it: even cells along (ix, iz) to
// (ix + 1, iz + 1), odd cells along (ix + 1, iz) to (ix, iz + 1).
struct Plane { float a[3], b[3], c[3]; };

void cell_triangles(const Terrain& t, int ix, int iz, Plane out[2])
{
    // Only the lookup of the height is clamped, while x and z keep their real values. Cell -1
    // therefore has corners at x = -1 and x = 0 that both take column 0's height, which continues
    // the ground flat beyond the edge.
    auto pt = [&](int x, int z, float* p) {
        const int cx = std::min(std::max(x, 0), t.samples - 1);
        const int cz = std::min(std::max(z, 0), t.samples - 1);
        p[0] = (float)x;
        p[1] = t.heights[cx + t.samples * cz];
        p[2] = (float)z;
    };
    if (((ix + iz) & 1) == 0) {
        pt(ix, iz, out[0].a); pt(ix + 1, iz, out[0].b); pt(ix + 1, iz + 1, out[0].c);
        pt(ix, iz, out[1].a); pt(ix + 1, iz + 1, out[1].b); pt(ix, iz + 1, out[1].c);
    } else {
        pt(ix + 1, iz, out[0].a); pt(ix, iz + 1, out[0].b); pt(ix, iz, out[0].c);
        pt(ix + 1, iz, out[1].a); pt(ix + 1, iz + 1, out[1].b); pt(ix, iz + 1, out[1].c);
    }
}

// Height of the triangle's plane at (x, z) in cells when the point lies in it (with a
// tolerance), else NaN.
double plane_height_if_inside(const Plane& p, double x, double z)
{
    // Solves point - a = u * (b - a) + v * (c - a) by Cramer's rule. The determinant is 1 for all
    // four triangles that cell_triangles can produce, so the division cannot hit zero.
    const double x1 = p.b[0] - p.a[0], z1 = p.b[2] - p.a[2];
    const double x2 = p.c[0] - p.a[0], z2 = p.c[2] - p.a[2];
    const double det = x1 * z2 - x2 * z1;
    const double u = ((x - p.a[0]) * z2 - x2 * (z - p.a[2])) / det;
    const double v = (x1 * (z - p.a[2]) - (x - p.a[0]) * z1) / det;
    const double eps = 1e-5;
    // The three edges are u = 0, v = 0 and u + v = 1. The tolerance lets a point on the shared
    // diagonal count as inside both triangles, and keeps rounding from pushing it out of both.
    if (u < -eps || v < -eps || u + v > 1 + eps)
        return NAN;
    return p.a[1] + u * (p.b[1] - p.a[1]) + v * (p.c[1] - p.a[1]);
}

} // namespace

TEST_F(TerrainTest, FlatGroundIsFlatEverywhereAndItsNormalIsUp)
{
    terrain_fixture_build(&t, 9, 2.5f, [](int, int) { return 7.25f; });
    // Besides ordinary points, these include far-off, NaN and infinite coordinates, which must
    // still give a height and normal from the grid.
    const float points[][2] = { { 0, 0 }, { 3.3f, 17.9f }, { 20, 20 }, { -1e6f, 5 },
                                { 1e30f, -1e30f }, { NAN, 4 }, { INFINITY, -INFINITY } };
    for (const auto& p : points) {
        EXPECT_EQ(terrain_height_at(&t, p[0], p[1]), 7.25f) << p[0] << " " << p[1];
        float n[3];
        terrain_normal_at(&t, p[0], p[1], n);
        EXPECT_FLOAT_EQ(n[0], 0.0f);
        // The normal is not of unit length: it is the cross product of two cell edges, so its y is
        // the spacing squared, here 6.25.
        EXPECT_FLOAT_EQ(n[1], 2.5f * 2.5f);
        EXPECT_FLOAT_EQ(n[2], 0.0f);
    }
}

TEST_F(TerrainTest, CellsSplitAlongTheirParityDiagonal)
{
    // Even cell (0, 0): H(1, 1) = 1 only, diagonal (0, 0)-(1, 1).
    terrain_fixture_build(&t, 5, 3.0f, [](int ix, int iz) { return ix == 1 && iz == 1 ? 1.0f : 0.0f; });
    // The point lies under the diagonal in triangle (0, 0), (1, 0), (1, 1), where the height
    // equals z in cells, 0.2. Cut along the other diagonal, the same point would give 0.
    EXPECT_NEAR(terrain_height_at(&t, 0.6f * 3, 0.2f * 3), 0.2f, 1e-6);
    // Odd cell (1, 0): H(2, 1) = 1 only, diagonal (2, 0)-(1, 1).
    terrain_fixture_build(&t, 5, 3.0f, [](int ix, int iz) { return ix == 2 && iz == 1 ? 1.0f : 0.0f; });
    // Within the cell the point is (0.8, 0.6), in triangle (2, 0), (2, 1), (1, 1): 1 - 0.2 - 0.4 =
    // 0.4. The other diagonal would give 0.6.
    EXPECT_NEAR(terrain_height_at(&t, 1.8f * 3, 0.6f * 3), 0.4f, 1e-6);
}

TEST_F(TerrainTest, HeightsMatchTheTrianglesOnBothSidesOfEveryDiagonalAndEdge)
{
    // A spacing of 1 makes world coordinates equal cell coordinates, so the same x and z can go to
    // both the query and plane_height_if_inside.
    terrain_fixture_random(&t, 17, 1.0f, 3.0f, 11);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Starting at -1 and running through samples - 1 adds a ring of cells just outside the grid,
    // which tests the clamped heights too.
    for (int iz = -1; iz < t.samples; ++iz)
        for (int ix = -1; ix < t.samples; ++ix) {
            Plane planes[2];
            cell_triangles(t, ix, iz, planes);
            // Random points, points on the diagonal and points on the four edges.
            std::vector<std::pair<float, float>> pts;
            for (int k = 0; k < 6; ++k)
                pts.push_back({ unit(rng), unit(rng) });
            // In each cell the edges sampled are v = 0 and u = 0; the opposite ones are the near
            // edges of the next cells. The diagonal runs along v = u in even cells and v = 1 - u
            // in odd ones.
            for (float s : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f }) {
                pts.push_back({ s, ((ix + iz) & 1) == 0 ? s : 1.0f - s });
                pts.push_back({ s, 0.0f });
                pts.push_back({ 0.0f, s });
            }
            for (auto [u, v] : pts) {
                const float x = (float)ix + u, z = (float)iz + v;
                const float h = terrain_height_at(&t, x, z);
                int inside = 0;
                for (const Plane& p : planes) {
                    const double ph = plane_height_if_inside(p, x, z);
                    if (!std::isnan(ph)) {
                        ++inside;
                        EXPECT_NEAR(h, ph, 1e-4) << "cell " << ix << "," << iz << " at " << u << "," << v;
                    }
                }
                // Without this, a point that matched neither triangle would skip the height
                // comparison and pass unnoticed. On the diagonal both triangles match, so the
                // height must agree with both.
                EXPECT_GE(inside, 1);
                float n[3];
                terrain_normal_at(&t, x, z, n);
                EXPECT_GE(n[1], 0.0f);
            }
        }
}

TEST_F(TerrainTest, NormalIsTheUpwardCrossProductOfTheTriangle)
{
    // A plane rising 0.5 ft per foot along x: every triangle has normal along (-0.5, 1, 0).
    terrain_fixture_build(&t, 9, 2.0f, [](int ix, int) { return 0.5f * 2.0f * (float)ix; });
    const float points[][2] = { { 1.1f, 0.3f }, { 3.9f, 5.5f }, { 7.0f, 7.0f }, { 5.2f, 2.1f } };
    for (const auto& p : points) {
        float n[3];
        terrain_normal_at(&t, p[0], p[1], n);
        // Each cell rises 1 over a spacing of 2, a slope of 0.5, and the cross product scales
        // (-0.5, 1, 0) by the spacing squared, 4.
        EXPECT_FLOAT_EQ(n[0], -0.5f * 4.0f);
        EXPECT_FLOAT_EQ(n[1], 4.0f);
        EXPECT_FLOAT_EQ(n[2], 0.0f);
        EXPECT_NEAR(terrain_height_at(&t, p[0], p[1]), 0.5f * p[0], 1e-5);
    }
    // Beyond the edge the heights continue flat: the normal turns straight up.
    float n[3];
    // The grid ends at x = 16, where column 8 has height 8; that height holds at any x beyond.
    terrain_normal_at(&t, 40.0f, 3.0f, n);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_EQ(terrain_height_at(&t, 40.0f, 3.0f), 8.0f);
    EXPECT_EQ(terrain_height_at(&t, -40.0f, 3.0f), 0.0f);
}

TEST_F(TerrainTest, TileUnderAPointIsClampedIntoTheMap)
{
    terrain_fixture_build(&t, 129, 2.0f, [](int, int) { return 0.0f; }); // level 6, 64 tiles
    EXPECT_EQ(t.level, 6);
    EXPECT_EQ(terrain_tile_at(&t, 0.0f, 0.0f), 0);
    // A tile is two cells wide, 4 units here, so 4.1 falls in column 1 and 8.0 in row 2.
    EXPECT_EQ(terrain_tile_at(&t, 4.1f, 8.0f), 1 + 64 * 2);
    EXPECT_EQ(terrain_tile_at(&t, -50.0f, 1e9f), 64 * 63);
    // NaN falls to column 0 and infinity to the last row, so the result remains a valid tile
    // index.
    EXPECT_EQ(terrain_tile_at(&t, NAN, INFINITY), 64 * 63);
}

TEST_F(TerrainTest, FlatGroundShadingWithAKnownSun)
{
    terrain_fixture_build(&t, 5, 2.0f, [](int, int) { return 3.0f; });
    scene_lighting.sun_vector[0] = 0.6f;
    scene_lighting.sun_vector[1] = 0.8f;
    scene_lighting.sun_vector[2] = 0.0f;
    const float color[3] = { 1.0f, 0.5f, 0.25f };
    for (int c = 0; c < 3; ++c) {
        scene_lighting.sun_color[c] = color[c];
        scene_lighting.ambient[c] = 0.1f;
    }
    t.shadows[1 + 5 * 1] = 255;
    // Shadow runs from 0 for none to 255 for full: 51 / 255 takes away a fifth of the sun and
    // leaves the ambient light alone.
    t.shadows[2 + 5 * 1] = 51;
    struct Case { int ix, iz; uint8_t rgb[3]; } cases[] = {
        { 0, 0, { 114, 63, 38 } },   // 0.9, 0.5, 0.3 of 127.5
        { -7, 99, { 114, 63, 38 } }, // clamped into the grid
        { 1, 1, { 12, 12, 12 } },    // fully shadowed: ambient only
        { 2, 1, { 94, 53, 33 } },    // sun at 0.8 x 0.8
    };
    // The expected bytes are truncated, not rounded. In the last case red is (0.8 * 0.8 + 0.1) *
    // 127.5 = 94.35, giving 94, and green is 0.42 * 127.5 = 53.55, giving 53.
    for (const Case& c : cases) {
        uint8_t rgb[3];
        terrain_shading_sample(&t, c.ix, c.iz, rgb);
        EXPECT_EQ(rgb[0], c.rgb[0]) << c.ix << "," << c.iz;
        EXPECT_EQ(rgb[1], c.rgb[1]) << c.ix << "," << c.iz;
        EXPECT_EQ(rgb[2], c.rgb[2]) << c.ix << "," << c.iz;
    }
    // A sun below the horizon leaves the ambient light; a huge one saturates.
    scene_lighting.sun_vector[1] = -1.0f;
    uint8_t rgb[3];
    terrain_shading_sample(&t, 3, 3, rgb);
    EXPECT_EQ(rgb[0], 12);
    scene_lighting.sun_vector[1] = 1.0f;
    // A value this large fits no integer type, so it must be limited before the conversion to a
    // byte, which would otherwise be undefined.
    scene_lighting.sun_color[0] = 1e30f;
    terrain_shading_sample(&t, 3, 3, rgb);
    EXPECT_EQ(rgb[0], 255);
}

TEST_F(TerrainTest, RefreshRegionClampsAndDropsMarks)
{
    terrain_fixture_build(&t, 5, 2.0f, [](int, int) { return 0.0f; });
    // The 7s stand for earlier contents: the refresh must replace them inside its region and leave
    // them outside it.
    memset(t.shading, 7, 5 * 5 * 3);
    terrain_refresh_region(&t, 3, -10, 99, 0); // only row 0, columns 3 and 4
    uint8_t light[3];
    terrain_shading_sample(&t, 0, 0, light);
    for (int ix = 0; ix < 5; ++ix)
        EXPECT_EQ(t.shading[3 * ix], ix >= 3 ? light[0] : 7) << ix;
    EXPECT_EQ(t.shading[3 * (4 + 5 * 1)], 7);
}

TEST_F(TerrainTest, NudgeWithFractionOneSetsTheMarkExactly)
{
    terrain_fixture_build(&t, 5, 2.0f, [](int ix, int iz) { return 0.3f * (float)(ix * iz); });
    // Brings each sample to its plain light, so the difference measured below comes from the nudge
    // alone.
    terrain_refresh_region(&t, 0, 0, 4, 4);
    const int target[3] = { -20, 5, 0 };
    terrain_shading_nudge(&t, 2, 3, 1.0f, target);
    uint8_t light[3];
    terrain_shading_sample(&t, 2, 3, light);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ((int)t.shading[3 * (2 + 5 * 3) + c] - light[c], target[c]);
    // Small nudges average out to the wanted share through the dither on the tick.
    int tick = 0;
    const TerrainHooks hooks = { &tick };
    terrain_set_hooks(&hooks);
    const int dark[3] = { -100, -100, -100 };
    const int before = t.shading[3 * (1 + 5 * 1)];
    // The loop variable is the tick the hooks point at, so each call sees a new value. One call
    // wants a move of about 0.1, too small for a byte; over 100 ticks that adds up to about 10,
    // hence the bounds of 5 and 15.
    for (tick = 0; tick < 100; ++tick)
        terrain_shading_nudge(&t, 1, 1, 0.001f, dark);
    const int moved = before - t.shading[3 * (1 + 5 * 1)];
    EXPECT_GE(moved, 5);
    EXPECT_LE(moved, 15);
}

TEST_F(TerrainTest, DigSpreadsTheAmountWithSmoothWeights)
{
    terrain_fixture_build(&t, 9, 2.0f, [](int, int) { return 10.0f; });
    terrain_refresh_region(&t, 0, 0, 8, 8);
    terrain_dig(&t, 4 * 2.0f, 4 * 2.0f, -0.1f);
    // The weights are 1 at the centre, 0.5 one cell away and 0.2071 at a diagonal, matching 3s² -
    // 2s³ with s = 1 - distance / 2. Dividing by their sum makes the nine changes add up to the
    // amount dug.
    const double sum = 1.0 + 4 * 0.5 + 4 * 0.20710678;
    const double centre = 0.1 / sum;
    EXPECT_NEAR(sum, 3.8284, 1e-4);
    EXPECT_NEAR(10.0f - t.heights[4 + 9 * 4], centre, 1e-5);
    EXPECT_NEAR(centre, 0.0261, 1e-4);
    for (auto [dx, dz] : { std::pair{ 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } })
        EXPECT_NEAR(10.0f - t.heights[4 + dx + 9 * (4 + dz)], centre * 0.5, 1e-5);
    for (auto [dx, dz] : { std::pair{ 1, 1 }, { -1, 1 }, { 1, -1 }, { -1, -1 } })
        EXPECT_NEAR(10.0f - t.heights[4 + dx + 9 * (4 + dz)], centre * 0.20710678, 1e-5);
    EXPECT_EQ(t.heights[6 + 9 * 4], 10.0f); // two cells away: weight 0
    EXPECT_EQ(t.heights[4 + 9 * 2], 10.0f);
    EXPECT_EQ(t.modified, 1);
    EXPECT_EQ(t.max_height, 10.0f);
    EXPECT_NEAR(t.min_height, 10.0f - centre, 1e-5);
    // Zero and non-finite amounts change nothing; a far-off dig leaves the grid's heights.
    Terrain copy_heights{};
    // A snapshot of the ground after the first dig, for an exact comparison. It is a separate
    // Terrain that TearDown does not know about, so the test frees it itself.
    terrain_fixture_build(&copy_heights, 9, 2.0f, [&](int ix, int iz) { return t.heights[ix + 9 * iz]; });
    terrain_dig(&t, 8.0f, 8.0f, 0.0f);
    terrain_dig(&t, 8.0f, 8.0f, NAN);
    terrain_dig(&t, 1e30f, NAN, 1.0f);
    terrain_dig(&t, -7.0f, 8.0f, 1.0f); // 3.5 cells outside
    EXPECT_EQ(memcmp(copy_heights.heights, t.heights, 81 * sizeof(float)), 0);
    terrain_free(&copy_heights);
}

TEST_F(TerrainTest, DigsBeyondTheEdgeTintTheEdgeAlikeHoweverFarOff)
{
    // Beyond the edge only the tint reaches the grid, on the clamped points, with the
    // weights of the dig's own position within its cell: 2.75 and 102.75 cells out alike.
    struct Case { float near_x, far_x; } cases[] = { { -2.75f, -102.75f }, { 10.75f, 110.75f } };
    // The spacing is 1 and each pair lies exactly 100 cells apart. Quarters are exact in a float,
    // so -2.75 and -102.75 both sit 0.25 into their cell and must give identical weights.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.near_x);
        Terrain far{};
        for (Terrain* g : { &t, &far }) {
            terrain_fixture_build(g, 9, 1.0f, [](int, int) { return 1.0f; });
            terrain_refresh_region(g, 0, 0, 8, 8);
        }
        std::vector<uint8_t> before(t.shading, t.shading + 3 * 81);
        for (int i = 0; i < 40; ++i) {
            terrain_dig(&t, c.near_x, 4.25f, -0.1f);
            terrain_dig(&far, c.far_x, 4.25f, -0.1f);
        }
        // Proves that the tint arrived; otherwise two untouched grids would satisfy the next
        // comparison.
        EXPECT_NE(memcmp(before.data(), t.shading, before.size()), 0); // the edge took the tint
        EXPECT_EQ(memcmp(far.shading, t.shading, before.size()), 0);
        for (int i = 0; i < 81; ++i)
            ASSERT_EQ(t.heights[i], 1.0f);
        terrain_free(&far);
    }
}

TEST_F(TerrainTest, LockedGroundKeepsItsHeightsButTakesTheRutTint)
{
    terrain_fixture_build(&t, 9, 2.0f, [](int, int) { return 1.0f; });
    terrain_refresh_region(&t, 0, 0, 8, 8);
    t.locked = 1;
    const uint8_t before = t.shading[3 * (4 + 9 * 4) + 1];
    // Repeated so that even a small tint per dig can add up to a visible byte step.
    for (int i = 0; i < 200; ++i)
        terrain_dig(&t, 8.0f, 8.0f, -0.1f);
    for (int i = 0; i < 81; ++i)
        ASSERT_EQ(t.heights[i], 1.0f);
    // The flag follows changes of height, so tinting alone leaves it at 0.
    EXPECT_EQ(t.modified, 0);
    EXPECT_LT(t.shading[3 * (4 + 9 * 4) + 1], before); // green falls toward the rut colour
}

TEST_F(TerrainTest, DiggingKeepsMarksAndLetsTheLightFollowTheSlope)
{
    terrain_fixture_build(&t, 9, 2.0f, [](int, int) { return 0.0f; });
    terrain_refresh_region(&t, 0, 0, 8, 8);
    const int paint[3] = { 10, 10, 10 };
    for (int iz = 0; iz < 9; ++iz)
        for (int ix = 0; ix < 9; ++ix)
            terrain_shading_nudge(&t, ix, iz, 1.0f, paint);
    // A positive amount raises the ground. Sample (2, 4) is two cells from the centre and keeps
    // its height, but its neighbour (3, 4) rises by 3 * 0.5 / 3.8284, about 0.39, which tilts the
    // slope there.
    terrain_dig(&t, 8.0f, 8.0f, 3.0f);
    // A point beside the new hump: its light changed with the slope, its mark stayed.
    uint8_t light[3];
    // The light must be sampled after the dig: the stored byte has to equal the new light plus the
    // old mark of 10.
    terrain_shading_sample(&t, 2, 4, light);
    EXPECT_EQ((int)t.shading[3 * (2 + 9 * 4)] - light[0], 10);
}
