#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/runtime.h"
#include "support/terrain_render_fixture.h"
#include "terrain/terrain_mesh.h"
#include "tools/common/terrain_fixture.h"

namespace {

struct TerrainMesh : ::testing::Test {
    Terrain t{};
    void TearDown() override
    {
        terrain_mesh_set_sink(nullptr);
        terrain_free(&t);
        runtime_reset();
        terrain_detail_reset();
    }
    void random_ground(int level, float amplitude, unsigned seed, float factor = 0.02f)
    {
        terrain_fixture_random(&t, (2 << level) + 1, 2.0f, amplitude, seed);
        terrain_fixture_prepare_render(&t, factor);
    }
    std::vector<float> thresholds() const
    {
        return std::vector<float>(t.lod_thresholds, t.lod_thresholds + terrain_lod_node_count(t.level));
    }
    // Sends the draw's fans to rec instead of OpenGL (TearDown puts OpenGL back).
    void record(MeshRecorder* rec)
    {
        rec->terrain = &t;
        const TerrainMeshSink sink = mesh_recorder_sink(rec);
        terrain_mesh_set_sink(&sink);
    }
    void restart()
    {
        t.lod_generation_wanted++;
    }
    // Calls the computation with budgets from next() until it reports the thresholds done.
    template <class Next> int run_pass(Next next)
    {
        int calls = 1;
        while (!terrain_compute_lod_thresholds(&t, next()))
            ++calls;
        return calls;
    }
};

TEST_F(TerrainMesh, NodeIndicesFollowTheDepthOffsets)
{
    EXPECT_EQ(terrain_lod_node_index(0, 0, 0), 0);
    EXPECT_EQ(terrain_lod_node_index(1, 1, 1), 4);
    EXPECT_EQ(terrain_lod_node_index(2, 0, 0), 5);
    EXPECT_EQ(terrain_lod_node_index(3, 1, 2), 21 + 1 + 16);
    EXPECT_EQ(terrain_lod_node_count(6), (4 * 64 * 64 - 1) / 3);
}

TEST_F(TerrainMesh, ThresholdsDoNotDependOnTheBudget)
{
    random_ground(5, 6.0f, 11);
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    const std::vector<float> full = thresholds();
    EXPECT_EQ(t.lod_generation_done, 1);
    for (float v : full)
        ASSERT_TRUE(std::isfinite(v) && v > 0.0f);

    std::mt19937 rng(5);
    std::uniform_int_distribution<int> slice(1, 3000);
    struct Case { const char* name; int budget; } cases[] = { { "1", 1 }, { "7", 7 }, { "1000", 1000 }, { "random", 0 } };
    for (const Case& c : cases) {
        restart();
        const int calls = run_pass([&] { return c.budget ? c.budget : slice(rng); });
        EXPECT_GT(calls, c.budget == 1 ? 10000 : 10) << c.name;
        EXPECT_EQ(memcmp(thresholds().data(), full.data(), full.size() * sizeof(float)), 0) << c.name;
        EXPECT_EQ(t.lod_generation_done, t.lod_generation_wanted) << c.name;
    }
    // Up to date: returns at once, even with no budget at all.
    EXPECT_EQ(terrain_compute_lod_thresholds(&t, 0), 1);
}

TEST_F(TerrainMesh, BudgetCountsTriangleStartsAndLineSamples)
{
    random_ground(3, 2.0f, 3);
    // The pass starts with the leaves, side 2: each triangle costs 10 to start or resume,
    // and its lines of 3, 2 and 1 samples cost 1, 0 and -1.
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, 9), 0); // 9 - 10 - 1 < 0 after line 0
    EXPECT_EQ(t.lod_phase, 0);
    EXPECT_EQ(t.lod_line, 1);
    EXPECT_EQ(t.lod_budget, -2);
    // 10 - 10, then lines 1 and 2 leave 1; the second triangle's start and first line go
    // below 0 again.
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, 10), 0);
    EXPECT_EQ(t.lod_phase, 1);
    EXPECT_EQ(t.lod_line, 1);
    EXPECT_EQ(t.lod_budget, -10);
    EXPECT_EQ(t.lod_depth, t.level);
    EXPECT_EQ(t.lod_column, 0);
    // 20 steps finish a leaf from scratch: 11 is the second leaf's first line.
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, 11), 0);
    EXPECT_EQ(t.lod_column, 1);
}

TEST_F(TerrainMesh, RequestRaisedDuringAPassStartsAnotherAfterIt)
{
    random_ground(5, 4.0f, 21);
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    const std::vector<float> before = thresholds();
    restart(); // the editor changes the ground: generation 2 wanted
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(terrain_compute_lod_thresholds(&t, 1000), 0);
    EXPECT_EQ(t.lod_generation_done, -2);
    // A hill raised mid-pass, and a new request for it.
    for (int iz = 20; iz < 40; ++iz)
        for (int ix = 20; ix < 40; ++ix)
            t.heights[ix + t.samples * iz] += 30.0f;
    restart();
    EXPECT_EQ(memcmp(thresholds().data(), before.data(), before.size() * sizeof(float)), 0)
        << "the draw keeps the old thresholds until a pass ends";
    run_pass([] { return 1000; });
    EXPECT_EQ(t.lod_generation_done, 2);
    EXPECT_EQ(terrain_compute_lod_thresholds(&t, 1000), 0) << "a second pass starts";
    EXPECT_EQ(t.lod_generation_done, -3);
    run_pass([] { return 1000; });
    EXPECT_EQ(t.lod_generation_done, 3);
    const std::vector<float> after = thresholds();

    // The same as a fresh computation of the raised ground.
    restart();
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    EXPECT_EQ(memcmp(thresholds().data(), after.data(), after.size() * sizeof(float)), 0);
    EXPECT_NE(memcmp(before.data(), after.data(), after.size() * sizeof(float)), 0);
}

TEST_F(TerrainMesh, FlatGroundGivesTheClosedFormThresholds)
{
    const int n = 6;
    terrain_fixture_build(&t, (2 << n) + 1, 2.0f, [](int, int) { return 7.5f; });
    terrain_fixture_prepare_render(&t, 0.02f);
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    // Errors are 0: a leaf's threshold is its half diagonal squared; every inner node reaches
    // its children's neighbours, sqrt(2.5) child sides (plus 1/2048) farther; the root has no
    // such neighbours, so that reach counts from 0.
    const double k = 3.1622776985168457 * 0.50048828125;
    std::vector<double> root(n + 1);
    root[n] = t.size * std::ldexp(1.0, -n) * 0.7071067811865476;
    for (int d = n - 1; d >= 1; --d)
        root[d] = root[d + 1] + t.size * std::ldexp(1.0, -(d + 1)) * k;
    root[0] = std::max(root[1], t.size * 0.5 * k);
    for (int d = 0; d <= n; ++d)
        for (int b = 0; b < (1 << d); ++b)
            for (int a = 0; a < (1 << d); ++a) {
                const float v = t.lod_thresholds[terrain_lod_node_index(d, a, b)];
                ASSERT_NEAR(v, root[d] * root[d], root[d] * root[d] * 1e-6) << d << " " << a << " " << b;
            }
}

TEST_F(TerrainMesh, ZeroOrNegativeFactorStillGivesFiniteThresholds)
{
    for (float factor : { 0.0f, -0.5f, NAN }) {
        random_ground(4, 3.0f, 9, factor);
        ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
        const std::vector<float> v = thresholds();
        for (size_t i = 0; i < v.size(); ++i)
            ASSERT_TRUE(std::isfinite(v[i]) && v[i] > 0.0f) << factor << " node " << i;
        terrain_free(&t);
    }
}

// ---- the draw ---------------------------------------------------------------------------

struct Conformity {
    long long area2 = 0;   // twice the covered area, cells squared
    int degenerate = 0, reversed = 0, bad_edges = 0;
};

// Checks that the triangles tile the square of side cells: one winding, each interior edge
// once in each direction, each border edge once.
Conformity check_tiling(const std::vector<RecordedTriangle>& tris, int cells)
{
    Conformity c;
    auto key = [](int x0, int z0, int x1, int z1) {
        return ((uint64_t)x0 << 48) | ((uint64_t)z0 << 32) | ((uint64_t)x1 << 16) | (uint64_t)z1;
    };
    std::vector<uint64_t> edges;
    for (const RecordedTriangle& tr : tris) {
        const long long cross = (long long)(tr.x[1] - tr.x[0]) * (tr.z[2] - tr.z[0]) -
                                (long long)(tr.z[1] - tr.z[0]) * (tr.x[2] - tr.x[0]);
        if (cross == 0)
            ++c.degenerate;
        if (cross > 0)
            ++c.reversed;
        c.area2 += cross < 0 ? -cross : cross;
        for (int k = 0; k < 3; ++k)
            edges.push_back(key(tr.x[k], tr.z[k], tr.x[(k + 1) % 3], tr.z[(k + 1) % 3]));
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size(); ++i) {
        const uint64_t e = edges[i];
        const int x0 = (int)(e >> 48), z0 = (int)(e >> 32) & 0xffff, x1 = (int)(e >> 16) & 0xffff, z1 = (int)e & 0xffff;
        const bool border = (x0 == x1 && (x0 == 0 || x0 == cells)) || (z0 == z1 && (z0 == 0 || z0 == cells));
        const bool twice = (i > 0 && edges[i - 1] == e) || (i + 1 < edges.size() && edges[i + 1] == e);
        const bool opposite = std::binary_search(edges.begin(), edges.end(), key(x1, z1, x0, z0));
        if (twice || opposite == border)
            ++c.bad_edges;
    }
    return c;
}

// Painter's order on a height field: two ground points can cover each other on the screen
// only along one horizontal ray from the eye, so along every such ray the fans must come in
// draw order from far to near. Returns the number of rays where a nearer fan came first.
int rays_out_of_order(const std::vector<RecordedTriangle>& tris, int cells, double eye_x, double eye_z)
{
    // The triangles whose bounding box meets each cell, bucketed: cell c owns
    // list[start[c] .. start[c + 1]).
    std::vector<int> start((size_t)cells * cells + 1, 0), list;
    auto boxes = [&](auto&& visit) {
        for (size_t i = 0; i < tris.size(); ++i) {
            const RecordedTriangle& tr = tris[i];
            const int x0 = std::min({ tr.x[0], tr.x[1], tr.x[2] }), x1 = std::max({ tr.x[0], tr.x[1], tr.x[2] });
            const int z0 = std::min({ tr.z[0], tr.z[1], tr.z[2] }), z1 = std::max({ tr.z[0], tr.z[1], tr.z[2] });
            for (int z = z0; z < z1; ++z)
                for (int x = x0; x < x1; ++x)
                    visit((size_t)z * cells + x, (int)i);
        }
    };
    boxes([&](size_t c, int) { ++start[c + 1]; });
    for (size_t c = 0; c + 1 < start.size(); ++c)
        start[c + 1] += start[c];
    list.resize((size_t)start.back());
    std::vector<int> fill(start.begin(), start.end() - 1);
    boxes([&](size_t c, int i) { list[(size_t)fill[c]++] = i; });
    // The fan of the triangle holding the point strictly inside; -1 on an edge.
    auto fan_at = [&](double px, double pz) {
        const size_t c = (size_t)std::floor(pz) * cells + (size_t)std::floor(px);
        for (int e = start[c]; e < start[c + 1]; ++e) {
            const RecordedTriangle& tr = tris[(size_t)list[(size_t)e]];
            double side[3];
            for (int k = 0; k < 3; ++k) {
                const int j = (k + 1) % 3;
                side[k] = (tr.x[j] - tr.x[k]) * (pz - tr.z[k]) - (tr.z[j] - tr.z[k]) * (px - tr.x[k]);
            }
            if ((side[0] > 1e-9 && side[1] > 1e-9 && side[2] > 1e-9) ||
                (side[0] < -1e-9 && side[1] < -1e-9 && side[2] < -1e-9))
                return tr.fan;
        }
        return -1;
    };
    int bad = 0;
    for (int ray = 0; ray < 40; ++ray) {
        const double a = ray * 2.0 * M_PI / 40.0 + 0.01, dx = std::cos(a), dz = std::sin(a);
        int last = 1 << 30;
        for (double d = 0.0; d < 1.5 * cells; d += 0.375) {
            const double px = eye_x + dx * d, pz = eye_z + dz * d;
            if (px <= 0.0 || pz <= 0.0 || px >= cells || pz >= cells)
                continue;
            const int fan = fan_at(px, pz);
            if (fan < 0)
                continue;
            if (fan > last) {
                ++bad;
                break;
            }
            last = fan;
        }
    }
    return bad;
}

// The masks of children split, in the draw's own nearest-first order, over every node the
// draw visits.
void collect_masks(const Terrain& t, int d, int a, int b, std::set<int>* masks)
{
    if (d == t.level)
        return;
    const int half = 1 << (t.level - d);
    const int q = ((2 * a + 1) * half <= t.camera_cell_x ? 1 : 0) | ((2 * b + 1) * half <= t.camera_cell_z ? 2 : 0);
    static const int order[4][4] = { { 0, 1, 2, 3 }, { 1, 3, 0, 2 }, { 2, 0, 3, 1 }, { 3, 2, 1, 0 } };
    int mask = 0;
    for (int k = 0; k < 4; ++k) {
        const int c = order[q][k];
        if (terrain_split_bit(&t, terrain_lod_node_index(d + 1, 2 * a + (c & 1), 2 * b + (c >> 1)))) {
            mask |= 1 << k;
            collect_masks(t, d + 1, 2 * a + (c & 1), 2 * b + (c >> 1), masks);
        }
    }
    masks->insert(mask);
}

TEST_F(TerrainMesh, MeshTilesTheGroundWithoutCracksForRandomGroundsAndCameras)
{
    std::mt19937 rng(77);
    std::set<int> masks;
    int runs = 0;
    for (int level : { 6, 7 })
        for (unsigned seed = 1; seed <= 6; ++seed) {
            const float amplitude = (float)(seed % 3) * 8.0f + 0.5f;
            const float factor = seed % 2 ? 0.02f : 0.25f;
            random_ground(level, amplitude, seed, factor);
            ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
            std::uniform_real_distribution<float> where(-0.2f * t.size, 1.2f * t.size);
            for (int view = 0; view < 6; ++view) {
                MeshRecorder rec;
                record(&rec);
                t.camera_position[0] = view == 0 ? 0.0f : where(rng);
                t.camera_position[1] = t.max_height + 5.0f;
                t.camera_position[2] = view == 0 ? 0.0f : where(rng);
                // Looking straight down from above the highest point: nothing is culled.
                t.camera_forward[0] = 0.0f, t.camera_forward[1] = -1.0f, t.camera_forward[2] = 0.0f;
                terrain_draw(&t);
                const int cells = t.samples - 1;
                const Conformity c = check_tiling(rec.triangles, cells);
                SCOPED_TRACE(::testing::Message() << "level " << level << " seed " << seed << " view " << view);
                EXPECT_EQ(rec.off_grid, 0);
                EXPECT_EQ(c.degenerate, 0);
                EXPECT_EQ(c.reversed == 0 || c.reversed == (int)rec.triangles.size(), true) << "one winding";
                EXPECT_EQ(c.area2, 2LL * cells * cells);
                EXPECT_EQ(c.bad_edges, 0);
                EXPECT_EQ(rays_out_of_order(rec.triangles, cells, t.camera_position[0] / t.spacing,
                                            t.camera_position[2] / t.spacing), 0) << "back to front";
                EXPECT_EQ(t.ground_polygon_count, (int)(rec.triangles.size() + rec.fans));
                for (float tc : rec.texcoords)
                    ASSERT_TRUE(tc >= 0.0f && tc <= 1.0f) << tc;
                collect_masks(t, 0, 0, 0, &masks);
                ++runs;
            }
        }
    EXPECT_EQ(masks.size(), 16u) << "every mask case drawn";
    EXPECT_EQ(runs, 72);
}

TEST_F(TerrainMesh, FlatGroundFarLeavesAreCoarseFansOfCornersOnly)
{
    const int n = 7;
    terrain_fixture_build(&t, (2 << n) + 1, 2.0f, [](int, int) { return 0.0f; });
    terrain_fixture_prepare_render(&t, 0.02f);
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    MeshRecorder rec;
    record(&rec);
    t.camera_position[0] = t.camera_position[2] = t.size / 2.0f;
    t.camera_position[1] = 10.0f;
    t.camera_forward[1] = -1.0f;
    terrain_draw(&t);
    // Every split node is within its own threshold of the camera or in a forced window.
    int far_split = 0;
    for (int d = t.level - 4; d <= t.level; ++d)
        for (int b = 0; b < (1 << d); ++b)
            for (int a = 0; a < (1 << d); ++a) {
                const int half = 1 << (n - d);
                const float dx = (float)((2 * a + 1) * half) * t.spacing - t.camera_position[0];
                const float dz = (float)((2 * b + 1) * half) * t.spacing - t.camera_position[2];
                const float r = std::sqrt(t.lod_thresholds[terrain_lod_node_index(d, a, b)]);
                if (terrain_split_bit(&t, terrain_lod_node_index(d, a, b)) && std::sqrt(dx * dx + dz * dz) > r + 16.0f * half * t.spacing)
                    ++far_split;
            }
    EXPECT_EQ(far_split, 0);
    // The biggest fans (32 tiles a side) lie far out and have corner vertices only where
    // their neighbours are drawn as coarsely.
    const Conformity c = check_tiling(rec.triangles, t.samples - 1);
    EXPECT_EQ(c.bad_edges, 0);
    EXPECT_LT(rec.triangles.size(), 4000u);
}

TEST_F(TerrainMesh, ForcedWindowsStayInsideTheirDepthAndNest)
{
    random_ground(6, 1.0f, 2);
    const int n = t.level;
    struct Case { int cx, cz; } cases[] = { { 0, 0 }, { 127, 127 }, { 128, 0 }, { 64, 65 }, { -500, 9000 }, { 37, 91 } };
    for (const Case& c : cases) {
        t.camera_cell_x = c.cx, t.camera_cell_z = c.cz;
        terrain_mark_forced_splits(&t);
        SCOPED_TRACE(::testing::Message() << c.cx << "," << c.cz);
        // Nothing coarser than a block is left whole, and every forced node's parent is forced.
        for (int i = 0; i <= terrain_lod_node_index(n - 5, 0, 0); ++i)
            EXPECT_EQ(terrain_split_bit(&t, i), 1);
        for (int d = 1; d <= n; ++d) {
            int count = 0;
            for (int b = 0; b < (1 << d); ++b)
                for (int a = 0; a < (1 << d); ++a)
                    if (terrain_split_bit(&t, terrain_lod_node_index(d, a, b))) {
                        ++count;
                        EXPECT_EQ(terrain_split_bit(&t, terrain_lod_node_index(d - 1, a / 2, b / 2)), 1) << d;
                    }
            if (d > n - 5) {
                EXPECT_GE(count, 16) << d;
            }
        }
    }
    // At cell (0, 0) every window starts at node 0 and spans 4 nodes each way.
    t.camera_cell_x = t.camera_cell_z = 0;
    terrain_mark_forced_splits(&t);
    for (int d = n - 4; d <= n; ++d)
        for (int b = 0; b < std::min(6, 1 << d); ++b)
            for (int a = 0; a < std::min(6, 1 << d); ++a)
                EXPECT_EQ(terrain_split_bit(&t, terrain_lod_node_index(d, a, b)), a < 4 && b < 4 ? 1 : 0)
                    << d << " " << a << " " << b;
}

TEST_F(TerrainMesh, NodesBehindTheCameraAreSkipped)
{
    random_ground(6, 2.0f, 4);
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    MeshRecorder rec;
    record(&rec);
    // In the middle, looking level along +x: the half with x behind the eye is not drawn.
    t.camera_position[0] = t.camera_position[2] = t.size / 2.0f;
    t.camera_position[1] = t.max_height + 2.0f;
    t.camera_forward[0] = 1.0f, t.camera_forward[1] = 0.0f, t.camera_forward[2] = 0.0f;
    terrain_draw(&t);
    ASSERT_FALSE(rec.triangles.empty());
    // A node straddling the eye's plane is drawn whole; near the eye nodes are small, so
    // nothing lies more than a few tiles behind it.
    int far_behind = 0;
    for (const RecordedTriangle& tr : rec.triangles) {
        const int most = std::max(tr.x[0], std::max(tr.x[1], tr.x[2]));
        if ((float)(most + 8) * t.spacing < t.camera_position[0])
            ++far_behind;
    }
    EXPECT_EQ(far_behind, 0);
    const Conformity c = check_tiling(rec.triangles, t.samples - 1);
    EXPECT_LT(c.area2, 2LL * (t.samples - 1) * (t.samples - 1) * 3 / 4);
    EXPECT_GT(c.area2, 2LL * (t.samples - 1) * (t.samples - 1) * 2 / 5);
}

TEST_F(TerrainMesh, ChangeCounterWrapsToOne)
{
    random_ground(6, 1.0f, 8);
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    MeshRecorder rec;
    record(&rec);
    t.camera_forward[1] = -1.0f;
    t.change_counter = 2147483646;
    terrain_draw(&t);
    EXPECT_EQ(t.change_counter, 2147483647);
    terrain_draw(&t);
    EXPECT_EQ(t.change_counter, 1);
}

} // namespace
