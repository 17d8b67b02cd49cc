// The height tools on a small real ground with the editor set up on it: brush weights, the
// throttle, strokes against the snapshot, Smooth, Smudge, Snap, the coarse surface, the
// gradients and the placing and editing of their profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_height.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "game/menu_state.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

// A small ground under the editor: 129 x 129 samples 1 ft apart (128 ft, level 6) on a
// 128-pixel high screen at Zoom 1, so one pixel is one foot and Radius is in feet.
struct EditorHeight : ::testing::Test {
    Terrain t{};

    void SetUp() override
    {
        scene_lighting_reset();
        runtime_reset();
        build([](int, int) { return 0.0f; });
    }
    void TearDown() override
    {
        editor_free();
        terrain_free(&t);
        scene_lighting_reset();
        runtime_reset();
        menu_state = MenuState{};
    }

    // A fresh ground and a fresh editor on it, with a brush of 8 ft.
    void build(const std::function<float(int, int)>& height, int samples = 129,
               float spacing = 1.0f)
    {
        editor_free();
        terrain_fixture_build(&t, samples, spacing, height);
        adopt();
    }
    void adopt()
    {
        editor_init(nullptr, &t);
        screen_width = 160;
        screen_height = (int)t.size;
        editor_state.radius = 8.0f;
    }
    const float* snapshot() const { return editor_state.snapshot; }
    // The pointer on world point (x, z): the view centred there, the cursor in the middle.
    void point_at(float x, float z)
    {
        editor_state.centre_x = x;
        editor_state.centre_z = z;
        menu_state.cursor_x = screen_width / 2;
        menu_state.cursor_y = screen_height / 2;
    }
    float h(int ix, int iz) const { return t.heights[ix + t.samples * iz]; }
    // A stroke as the key handler makes it: press, n hold steps, release.
    void press()
    {
        editor_state.step_counter = 0;
        editor_state.left_held = 1;
        editor_height_press();
    }
    void hold(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            editor_height_hold();
    }
    void release()
    {
        editor_state.left_held = 0;
        editor_height_release();
    }
    void stroke(float x, float z, int steps = 1)
    {
        point_at(x, z);
        press();
        hold(steps);
        release();
    }
};

} // namespace

TEST_F(EditorHeight, BrushWeightFallsFromInnerToOuterRadius)
{
    // R = 8 ft, r = 4 ft; points along +x from the pointer at (64, 64).
    editor_state.focus = 0.5f;
    stroke(64.0f, 64.0f);
    struct Case { int dx; float raised; } cases[] = {
        { 0, 8.0f }, { 3, 8.0f }, { 4, 8.0f }, // inside and on the inner radius: weight 1
        { 6, 4.0f },                           // halfway: 2t^3 - 3t^2 + 1 = 0.5
        { 5, 8.0f * (2 * 0.015625f - 3 * 0.0625f + 1) },
        { 8, 0.0f }, { 9, 0.0f },              // on and beyond the outer radius: untouched
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(h(64 + c.dx, 64), c.raised) << c.dx;
}

TEST_F(EditorHeight, HoldActsOnTheFirstStepAndThenEvery32ndOrSnapEvery16th)
{
    struct Case { int mode; int steps; int actions; } cases[] = {
        { EDITOR_MODE_RAISE, 1, 1 },  { EDITOR_MODE_RAISE, 32, 1 },
        { EDITOR_MODE_RAISE, 33, 2 }, { EDITOR_MODE_RAISE, 65, 3 },
        { EDITOR_MODE_LOWER, 64, 2 }, { EDITOR_MODE_SMOOTH, 65, 3 },
        { EDITOR_MODE_GRADIENT_LINEAR_PAINT, 65, 3 },
        { EDITOR_MODE_GRADIENT_RADIAL_ADD, 33, 2 },
        { EDITOR_MODE_SNAP, 16, 1 },  { EDITOR_MODE_SNAP, 17, 2 },
        { EDITOR_MODE_SNAP, 65, 5 },
        { EDITOR_MODE_GRADIENT_PLACEMENT, 40, 0 }, { EDITOR_MODE_GRADIENT_EDIT, 40, 0 },
    };
    for (const Case& c : cases) {
        editor_state.mode = c.mode;
        const int before = t.lod_generation_wanted;
        stroke(64.0f, 64.0f, c.steps);
        EXPECT_EQ(t.lod_generation_wanted - before, c.actions) << c.mode << " " << c.steps;
    }
}

TEST_F(EditorHeight, HoldingRaisesOncePerStrokeAndMovingRaisesOnlyNewGround)
{
    point_at(40.0f, 64.0f);
    press();
    hold(200);
    EXPECT_FLOAT_EQ(h(40, 64), 8.0f); // not 7 x 8 for seven actions
    // Moving within the stroke: the new ground comes up, the old is not raised twice.
    point_at(46.0f, 64.0f);
    hold(64);
    EXPECT_FLOAT_EQ(h(40, 64), 8.0f);
    EXPECT_FLOAT_EQ(h(46, 64), 8.0f);
    EXPECT_GT(h(52, 64), 0.0f);
    release();
    EXPECT_EQ(editor_state.dirty, 0); // the release took the stroke's snapshot
    stroke(40.0f, 64.0f, 100);
    EXPECT_FLOAT_EQ(h(40, 64), 16.0f);
}

TEST_F(EditorHeight, SubModesAndLockAndTheHeightRange)
{
    struct Case { int mode, submode, locked; float centre; } cases[] = {
        { EDITOR_MODE_RAISE, EDITOR_SUBMODE_ASSIGN, 0, 8.0f },
        { EDITOR_MODE_LOWER, EDITOR_SUBMODE_ASSIGN, 0, -8.0f },
        { EDITOR_MODE_LOWER, EDITOR_SUBMODE_RAISE_ONLY, 0, 0.0f },
        { EDITOR_MODE_RAISE, EDITOR_SUBMODE_LOWER_ONLY, 0, 0.0f },
        { EDITOR_MODE_RAISE, EDITOR_SUBMODE_RAISE_ONLY, 0, 8.0f },
        { EDITOR_MODE_LOWER, EDITOR_SUBMODE_LOWER_ONLY, 0, -8.0f },
        { EDITOR_MODE_RAISE, EDITOR_SUBMODE_ASSIGN, 1, 0.0f },
    };
    for (const Case& c : cases) {
        build([](int, int) { return 0.0f; });
        editor_state.mode = c.mode;
        editor_state.submode = c.submode;
        t.locked = c.locked;
        const int before = t.lod_generation_wanted;
        point_at(64.0f, 64.0f);
        press();
        hold();
        EXPECT_FLOAT_EQ(h(64, 64), c.centre) << c.mode << " " << c.submode;
        EXPECT_EQ(t.modified, !c.locked); // also where a sub-mode holds the height
        EXPECT_EQ(t.max_height, std::fmax(0.0f, c.centre));
        EXPECT_EQ(t.min_height, std::fmin(0.0f, c.centre));
        // Even a locked or unchanged ground is marked for the shading and the mesh.
        EXPECT_EQ(editor_state.dirty, 1);
        EXPECT_STREQ(editor_state.status, "Update needed!");
        EXPECT_EQ(t.lod_generation_wanted, before + 1);
    }
}

namespace {

// The disc kernel's mean of the snapshot round (x, z), summed in full, edges repeated.
float kernel_mean(const Terrain& t, const float* snap, int k, int x, int z)
{
    double sum = 0.0;
    int n = 0;
    for (int j = -(k - 1); j < k; ++j) {
        const int w = (int)std::lround(std::sqrt((double)k * k - (double)j * j));
        for (int c = x - w; c <= x + w; ++c) {
            const int cx = std::min(std::max(c, 0), t.samples - 1);
            const int cz = std::min(std::max(z + j, 0), t.samples - 1);
            sum += snap[cx + t.samples * cz];
            ++n;
        }
    }
    return (float)(sum / n);
}

} // namespace

TEST_F(EditorHeight, SmoothTakesTheDiscMeanOfTheSnapshotAtEveryPoint)
{
    struct Case { float strength; int k; float x, z; } cases[] = {
        { 0.4f, 1, 64.0f, 64.0f },  // rounds to 0, taken as 1: the point and its row neighbours
        { 3.0f, 3, 64.3f, 63.6f },
        { 6.0f, 6, 2.0f, 125.0f },  // the kernel reaches over the edge: edge samples repeat
        { 19.6f, 20, 64.0f, 64.0f },
    };
    for (const Case& c : cases) {
        terrain_fixture_random(&t, 129, 1.0f, 3.0f, 7);
        adopt();
        const std::vector<float> before(snapshot(), snapshot() + 129 * 129);
        editor_state.mode = EDITOR_MODE_SMOOTH;
        editor_state.strength = c.strength;
        editor_state.focus = 1.0f; // weight 1 everywhere inside the brush
        point_at(c.x, c.z);
        editor_state.step_counter = 0;
        hold();
        int checked = 0;
        for (int iz = 0; iz < t.samples; ++iz)
            for (int ix = 0; ix < t.samples; ++ix) {
                const float dx = (float)ix - c.x, dz = (float)iz - c.z;
                const float want = std::sqrt(dx * dx + dz * dz) < 8.0f
                                       ? kernel_mean(t, before.data(), c.k, ix, iz)
                                       : before[ix + 129 * iz];
                ASSERT_NEAR(h(ix, iz), want, 1e-4f) << c.strength << " " << ix << " " << iz;
                checked += want != before[ix + 129 * iz];
            }
        EXPECT_GT(checked, 100) << c.strength;
    }
    // k = 1 on a ridge along x: the mean of three samples in the row.
    build([](int ix, int) { return (float)(ix * ix); });
    editor_state.mode = EDITOR_MODE_SMOOTH;
    editor_state.strength = 0.4f;
    editor_state.focus = 1.0f;
    point_at(64.0f, 64.0f);
    hold();
    EXPECT_FLOAT_EQ(h(64, 64), 64.0f * 64.0f + 2.0f / 3.0f);
}

TEST_F(EditorHeight, SmudgeDragsTheGroundBehindTheTrailPoint)
{
    // A slope up along x: the samples behind a brush moving +x lie lower.
    build([](int ix, int) { return 0.5f * (float)ix; });
    editor_state.mode = EDITOR_MODE_SMUDGE;
    editor_state.focus = 1.0f;
    editor_state.strength = 2.0f; // samples at 0, 0.5, 1 and 1.5 ft behind: mean 0.75 ft back
    point_at(60.0f, 64.0f);
    press();
    EXPECT_EQ(editor_state.trail_x, 60.0f);
    const int before = t.lod_generation_wanted;
    hold(); // the trail point is on the pointer: nothing
    EXPECT_EQ(t.lod_generation_wanted, before);
    EXPECT_FLOAT_EQ(h(60, 64), 30.0f);
    point_at(60.5f, 64.0f); // less than 1 ft from the trail point: still nothing
    hold(32);
    EXPECT_EQ(t.lod_generation_wanted, before);
    EXPECT_EQ(editor_state.trail_x, 60.0f);
    point_at(65.0f, 64.0f);
    hold(32);
    EXPECT_EQ(t.lod_generation_wanted, before + 1);
    EXPECT_FLOAT_EQ(editor_state.trail_x, 64.0f); // 1 ft behind the pointer
    EXPECT_FLOAT_EQ(editor_state.trail_z, 64.0f);
    for (int ix = 58; ix <= 72; ++ix) {
        const float want = std::fabs((float)ix - 65.0f) < 8.0f ? 0.5f * ((float)ix - 0.75f)
                                                                : 0.5f * (float)ix;
        EXPECT_FLOAT_EQ(h(ix, 64), want) << ix;
    }
    release();
    // Strength 0 takes no sample: the ground stays.
    editor_state.strength = 0.0f;
    point_at(30.0f, 64.0f);
    press();
    point_at(40.0f, 64.0f);
    hold();
    EXPECT_FLOAT_EQ(h(40, 64), 20.0f);
    EXPECT_FLOAT_EQ(editor_state.trail_x, 39.0f);
}

TEST_F(EditorHeight, SnapLaysTheCellUnderThePointerOnTheCoarseTriangles)
{
    terrain_fixture_random(&t, 129, 1.0f, 3.0f, 11);
    adopt();
    const std::vector<float> before(snapshot(), snapshot() + 129 * 129);
    auto sb = [&](int x, int z) { return before[x + 129 * z]; };
    editor_state.mode = EDITOR_MODE_SNAP;
    editor_state.strength = 5.0f; // 8 spacings is the first power of two at least 5 ft
    stroke(13.5f, 21.2f);
    // The cell 8..16 x 16..24; x0/8 + z0/8 = 3 is odd: diagonal (16, 16)-(8, 24).
    for (int iz = 0; iz < 129; ++iz)
        for (int ix = 0; ix < 129; ++ix) {
            float want = sb(ix, iz);
            if (ix >= 8 && ix <= 16 && iz >= 16 && iz <= 24) {
                const float u = (float)(ix - 8) / 8.0f, v = (float)(iz - 16) / 8.0f;
                want = u + v <= 1.0f
                           ? sb(8, 16) + u * (sb(16, 16) - sb(8, 16)) + v * (sb(8, 24) - sb(8, 16))
                           : sb(16, 24) + (1 - u) * (sb(8, 24) - sb(16, 24)) +
                                 (1 - v) * (sb(16, 16) - sb(16, 24));
            }
            ASSERT_NEAR(h(ix, iz), want, 1e-4f) << ix << " " << iz;
        }
    EXPECT_EQ(editor_state.dirty, 0); // the release's snapshot
    // Strength 1 on a 2-ft spacing: one-cell steps, every point keeps its snapshot height.
    editor_free();
    terrain_fixture_random(&t, 65, 2.0f, 3.0f, 5);
    adopt();
    const std::vector<float> kept(snapshot(), snapshot() + 65 * 65);
    editor_state.mode = EDITOR_MODE_SNAP;
    editor_state.strength = 1.0f;
    stroke(33.0f, 41.0f, 64);
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i], t.heights[i]) << i % 65 << " " << i / 65;
    EXPECT_EQ(t.modified, 1);
    // A cell beyond the grid's edge writes only the points inside it.
    editor_state.strength = 8.0f;
    stroke(-3.0f, 200.0f);
    EXPECT_EQ(0, std::memcmp(kept.data(), t.heights, kept.size() * sizeof(float)));
}

TEST_F(EditorHeight, CoarseInterpolationIsExactOnAPlaneAndCutsCellsByParity)
{
    build([](int ix, int iz) { return 0.25f * (float)ix - 0.5f * (float)iz + 3.0f; });
    for (int level = -1; level <= 6; ++level)
        for (float x = 0.0f; x <= 128.0f; x += 3.7f)
            for (float z = 0.0f; z <= 128.0f; z += 5.3f)
                ASSERT_NEAR(editor_lod_height_at(&t, level, x, z), 0.25f * x - 0.5f * z + 3.0f,
                            1e-4f) << level << " " << x << " " << z;
    // Outside the grid the edge heights continue.
    EXPECT_NEAR(editor_lod_height_at(&t, 4, -30.0f, 10.0f), -2.0f, 1e-5f);
    EXPECT_NEAR(editor_lod_height_at(&t, 6, 500.0f, 500.0f), 32.0f - 64.0f + 3.0f, 1e-5f);
    EXPECT_NEAR(editor_lod_height_at_point(&t, 3, 17, 40), 0.25f * 17 - 20.0f + 3.0f, 1e-5f);

    // One raised corner shows which diagonal a cell is cut along, at levels 6 and 5.
    struct Case { int level; int hx, hz; float x, z, want; } cases[] = {
        { 6, 1, 1, 0.6f, 0.2f, 0.2f }, // even cell (0, 0): diagonal (0, 0)-(1, 1)
        { 6, 2, 1, 1.8f, 0.6f, 0.4f }, // odd cell (1, 0): diagonal (2, 0)-(1, 1)
        { 5, 2, 2, 1.2f, 0.4f, 0.2f }, // coarse even cell (0, 0) of 2 x 2
        { 5, 4, 2, 3.6f, 1.2f, 0.4f }, // coarse odd cell (1, 0)
        { 5, 2, 2, 1.0f, 1.0f, 0.5f }, // on the diagonal
        { 5, 4, 2, 3.0f, 1.0f, 0.0f }, // on the other parity's diagonal, away from (4, 2)
    };
    for (const Case& c : cases) {
        build([&](int ix, int iz) { return ix == c.hx && iz == c.hz ? 1.0f : 0.0f; });
        EXPECT_NEAR(editor_lod_height_at(&t, c.level, c.x, c.z), c.want, 1e-6f)
            << c.level << " " << c.x << " " << c.z;
    }
}

namespace {

void set_profile(std::initializer_list<EditorProfilePoint> points,
                 std::initializer_list<int> types = {})
{
    EditorState& s = editor_state;
    s.profile_count = 0;
    for (const EditorProfilePoint& p : points)
        s.profile[s.profile_count++] = p;
    int i = 0;
    for (int type : types)
        s.profile_types[i++] = (uint8_t)type;
    for (; i < s.profile_count; ++i)
        s.profile_types[i] = EDITOR_SEGMENT_LINE;
}

constexpr int L = EDITOR_SEGMENT_LINE, C = EDITOR_SEGMENT_CURVE;

} // namespace

TEST_F(EditorHeight, ProfileHeightLinesCurvesAndEnds)
{
    EXPECT_EQ(editor_profile_height(5.0f), 0.0f); // no points
    set_profile({ { 10, 2 }, { 20, 12 }, { 40, 2 } });
    struct Case { float s, want; } lines[] = {
        { -5, 2 }, { 9.9f, 2 }, { 10, 2 }, { 15, 7 }, { 20, 12 }, { 30, 7 }, { 40, 2 }, { 99, 2 },
    };
    for (const Case& c : lines)
        EXPECT_FLOAT_EQ(editor_profile_height(c.s), c.want) << c.s;

    // A curve between two lines leaves and enters them tangentially and meets its points.
    set_profile({ { 0, 0 }, { 10, 10 }, { 20, 10 }, { 30, 0 } }, { L, C, L });
    EXPECT_FLOAT_EQ(editor_profile_slope_at(1), 1.0f);
    EXPECT_FLOAT_EQ(editor_profile_slope_at(2), -1.0f);
    EXPECT_FLOAT_EQ(editor_profile_curve_height(1, 10.0f), 10.0f);
    EXPECT_NEAR(editor_profile_curve_height(1, 20.0f), 10.0f, 1e-5f);
    const float e = 0.01f;
    EXPECT_NEAR((editor_profile_height(10.0f + e) - editor_profile_height(10.0f)) / e, 1.0f, 0.01f);
    EXPECT_NEAR((editor_profile_height(20.0f) - editor_profile_height(20.0f - e)) / e, -1.0f, 0.01f);
    EXPECT_NEAR(editor_profile_height(15.0f), 12.5f, 1e-4f); // 10 + 10 t - 10 t^2 at t = 0.5
    // All curves on a straight profile stay straight.
    set_profile({ { 0, 0 }, { 5, 2.5f }, { 20, 10 } }, { C, C, C });
    for (float s = 0.0f; s <= 20.0f; s += 0.7f)
        EXPECT_NEAR(editor_profile_height(s), 0.5f * s, 1e-4f) << s;
}

TEST_F(EditorHeight, SlopeAtAProfilePointFollowsTheSegmentTypes)
{
    // Segment slopes: 1, 2, -1.
    struct Case { std::initializer_list<int> types; int k; float want; } cases[] = {
        { { L, L, L }, 0, 1.0f },  { { L, L, L }, 3, -1.0f }, { { L, L, L }, 9, -1.0f },
        { { L, L, L }, 1, 1.0f },  // after a line: that line's slope
        { { C, C, L }, 1, 1.5f },  // between curves: the mean
        { { C, L, L }, 1, 2.0f },  // a curve into a line: the line's slope
        { { L, C, L }, 2, -1.0f }, // a curve leaving: the next line
        { { L, C, C }, 2, 0.5f },
        { { C, C, C }, -3, 1.0f },
    };
    for (const Case& c : cases) {
        set_profile({ { 0, 0 }, { 10, 10 }, { 15, 20 }, { 25, 10 } }, c.types);
        EXPECT_FLOAT_EQ(editor_profile_slope_at(c.k), c.want) << c.k;
    }
    // One point has no segment: no slope rather than a read past the profile.
    set_profile({ { 0, 4 } });
    EXPECT_EQ(editor_profile_slope_at(0), 0.0f);
    EXPECT_EQ(editor_profile_slope_at(1), 0.0f);
}

TEST_F(EditorHeight, MaxDeviationIsTheFarthestInnerPointFromTheChord)
{
    const EditorProfilePoint p[] = { { 0, 0 }, { 1, 1 }, { 2, -3 }, { 4, 0 } };
    EXPECT_FLOAT_EQ(editor_profile_max_deviation(p, 4), 3.0f);
    EXPECT_FLOAT_EQ(editor_profile_max_deviation(p, 3), 5.0f / std::sqrt(13.0f));
    EXPECT_EQ(editor_profile_max_deviation(p, 2), 0.0f);
    const EditorProfilePoint slope[] = { { 0, 0 }, { 3, 3 }, { 4, 4.5f }, { 6, 6 } };
    EXPECT_FLOAT_EQ(editor_profile_max_deviation(slope, 4), 0.5f / std::sqrt(2.0f));
}

TEST_F(EditorHeight, GradientBrushesPaintTheProfileStepByStep)
{
    // A line from A = (30, 64) towards B = (90, 64); the profile rises 1 ft per 2 ft.
    auto setup = [&](int mode, float strength) {
        build([](int ix, int) { return ix >= 64 ? 4.0f : 0.0f; });
        editor_state.mode = mode;
        editor_state.strength = strength;
        editor_state.focus = 1.0f;
        editor_state.a_x = 30.0f;
        editor_state.a_z = 64.0f;
        editor_state.b_x = 90.0f;
        editor_state.b_z = 64.0f;
        set_profile({ { 0, 0 }, { 40, 20 } });
    };
    struct Case { int mode; float strength; int actions; int ix, iz; float want; } cases[] = {
        { EDITOR_MODE_GRADIENT_LINEAR_PAINT, 2.0f, 1, 40, 64, 5.0f },   // at once
        { EDITOR_MODE_GRADIENT_LINEAR_PAINT, 2.0f, 1, 40, 60, 5.0f },   // across the line alike
        { EDITOR_MODE_GRADIENT_LINEAR_PAINT, 0.25f, 1, 40, 64, 1.25f }, // a quarter per action
        { EDITOR_MODE_GRADIENT_LINEAR_PAINT, 0.25f, 3, 40, 64, 3.75f },
        { EDITOR_MODE_GRADIENT_LINEAR_PAINT, 0.25f, 6, 40, 64, 5.0f },  // never past the target
        { EDITOR_MODE_GRADIENT_LINEAR_ADD, 1.0f, 1, 66, 64, 4.0f + 18.0f },
        { EDITOR_MODE_GRADIENT_RADIAL_PAINT, 1.0f, 1, 40, 64, 5.0f },
        { EDITOR_MODE_GRADIENT_RADIAL_PAINT, 1.0f, 1, 36, 56, 5.0f },   // radius 10 ft
        { EDITOR_MODE_GRADIENT_RADIAL_PAINT, 1.0f, 1, 26, 58, 3.0f },   // behind A: 6 ft across
        { EDITOR_MODE_GRADIENT_RADIAL_ADD, 0.5f, 1, 66, 64, 4.0f + 9.0f },
        { EDITOR_MODE_GRADIENT_LINEAR_PAINT, 2.0f, 1, 70, 64, 20.0f },  // past the last point
    };
    for (const Case& c : cases) {
        setup(c.mode, c.strength);
        point_at((float)c.ix, (float)c.iz);
        press();
        hold(32 * (c.actions - 1) + 1);
        release();
        EXPECT_FLOAT_EQ(h(c.ix, c.iz), c.want) << c.mode << " " << c.ix << " " << c.iz;
        // No snapshot at the release: the next stroke works toward the same target.
        EXPECT_EQ(editor_state.dirty, 1);
    }
    // Two strokes of a quarter each.
    setup(EDITOR_MODE_GRADIENT_LINEAR_PAINT, 0.25f);
    stroke(40.0f, 64.0f);
    stroke(40.0f, 64.0f);
    EXPECT_FLOAT_EQ(h(40, 64), 2.5f);
    // A on B gives no direction: every point takes the profile's start, never NaN.
    setup(EDITOR_MODE_GRADIENT_LINEAR_PAINT, 1.0f);
    editor_state.b_x = 30.0f;
    set_profile({ { 0, 3 }, { 40, 20 } });
    stroke(40.0f, 64.0f);
    EXPECT_FLOAT_EQ(h(40, 64), 3.0f);
    EXPECT_FLOAT_EQ(editor_gradient_height(40.0f, 64.0f), 3.0f + 17.0f * 10.0f / 40.0f); // radius 10
}

TEST_F(EditorHeight, PlacingTheGradientRebuildsTheProfileFromTheGround)
{
    build([](int ix, int) { return 0.5f * (float)ix; });
    EditorState& s = editor_state;
    s.mode = EDITOR_MODE_GRADIENT_PLACEMENT;
    s.a_x = 20.0f; s.a_z = 64.0f;
    s.b_x = 30.0f; s.b_z = 64.0f;
    // Dragging A (4 ft from it) to 10, 64: the ground along A-B is one straight line, so
    // the simplified profile keeps its ends and the point before the last.
    point_at(23.0f, 64.0f);
    press();
    EXPECT_EQ(s.drag_state, 1);
    point_at(10.0f, 64.0f);
    hold();
    EXPECT_EQ(s.a_x, 10.0f);
    release();
    ASSERT_EQ(s.profile_count, 3);
    EXPECT_FLOAT_EQ(s.profile[0].distance, 0.0f);
    EXPECT_FLOAT_EQ(s.profile[0].height, 5.0f);
    EXPECT_FLOAT_EQ(s.profile[1].distance, 19.0f);
    EXPECT_FLOAT_EQ(s.profile[1].height, 14.5f);
    EXPECT_FLOAT_EQ(s.profile[2].distance, 20.0f);
    EXPECT_FLOAT_EQ(s.profile[2].height, 15.0f);
    EXPECT_EQ(s.selected_point, EDITOR_PROFILE_FOLLOWS_GROUND);

    // A bend in the ground keeps its corner point.
    build([](int ix, int) { return ix < 40 ? 0.0f : (float)(ix - 40); });
    s.mode = EDITOR_MODE_GRADIENT_PLACEMENT;
    s.a_x = 20.0f; s.a_z = 64.0f;
    s.b_x = 60.0f; s.b_z = 64.0f;
    stroke(60.0f, 64.0f); // drag state 2 on B; released where it was
    ASSERT_EQ(s.profile_count, 4);
    EXPECT_FLOAT_EQ(s.profile[1].distance, 20.0f);
    EXPECT_FLOAT_EQ(s.profile[1].height, 0.0f);
    for (int i = 0; i < s.profile_count; ++i)
        EXPECT_EQ(s.profile_types[i], EDITOR_SEGMENT_LINE);

    // A on B: a one-point profile of the height at B.
    EXPECT_EQ(s.drag_state, 2);
    s.b_x = 80.0f;
    s.a_x = 70.0f;
    point_at(70.0f, 64.0f);
    press();
    point_at(80.0f, 64.0f);
    hold();
    release();
    ASSERT_EQ(s.profile_count, 1);
    EXPECT_EQ(s.profile[0].distance, 0.0f);
    EXPECT_EQ(s.profile[0].height, 40.0f);

    // A press away from both handles moves nothing and keeps the profile.
    s.a_x = 20.0f;
    stroke(50.0f, 20.0f);
    EXPECT_EQ(s.drag_state, 0);
    EXPECT_EQ(s.a_x, 20.0f);
    EXPECT_EQ(s.profile_count, 1);
}

TEST_F(EditorHeight, AnEditedProfileKeepsItsLengthWhileBTurns)
{
    EditorState& s = editor_state;
    s.mode = EDITOR_MODE_GRADIENT_PLACEMENT;
    s.a_x = 20.0f; s.a_z = 20.0f;
    s.b_x = 60.0f; s.b_z = 20.0f;
    set_profile({ { 0, 0 }, { 25, 3 }, { 40, 1 } });
    s.selected_point = 1;
    point_at(60.0f, 22.0f);
    press();
    EXPECT_EQ(s.drag_state, 2);
    point_at(20.0f + 60.0f, 20.0f + 80.0f); // 100 ft from A
    hold();
    EXPECT_FLOAT_EQ(s.b_x, 20.0f + 24.0f);
    EXPECT_FLOAT_EQ(s.b_z, 20.0f + 32.0f);
    point_at(20.0f, 20.0f); // on A: no direction, B stays
    hold();
    EXPECT_FLOAT_EQ(s.b_x, 44.0f);
    release();
    EXPECT_EQ(s.profile_count, 3); // an edited profile is not rebuilt
    EXPECT_EQ(s.profile[1].height, 3.0f);
    // Taking A makes the profile follow the ground again.
    point_at(22.0f, 20.0f);
    press();
    EXPECT_EQ(s.selected_point, EDITOR_PROFILE_FOLLOWS_GROUND);
    release();
    EXPECT_EQ(s.profile[s.profile_count - 1].distance, 40.0f); // |B - A| is still 40
    EXPECT_NE(s.profile[1].height, 3.0f);
}

TEST_F(EditorHeight, AVeryLongBumpyLineStaysWithinTheProfile)
{
    // 4096 cells of ground that changes every cell: no point can be dropped.
    editor_free();
    terrain_fixture_build(&t, 4097, 1.0f, [](int ix, int) { return (ix & 1) ? 1.0f : -1.0f; });
    adopt();
    EditorState& s = editor_state;
    s.mode = EDITOR_MODE_GRADIENT_PLACEMENT;
    s.a_x = 0.0f; s.a_z = 0.0f;
    s.b_x = 4096.0f; s.b_z = 0.0f;
    s.profile_types[EDITOR_PROFILE_POINTS - 1] = 77; // the byte after the last point
    s.profile_count = 0;
    point_at(4096.0f, 1.0f);
    press();
    release();
    ASSERT_EQ(s.profile_count, EDITOR_PROFILE_POINTS);
    EXPECT_EQ(s.profile[0].height, -1.0f);
    EXPECT_EQ(s.profile[4094].distance, 4094.0f);
    EXPECT_EQ(s.profile[4095].distance, 4096.0f);
    EXPECT_EQ(s.profile[4095].height, -1.0f);
    EXPECT_EQ(s.profile_types[4095], EDITOR_SEGMENT_LINE);
}

TEST_F(EditorHeight, EditingProfilePointsSelectsInsertsMovesAndDeletes)
{
    EditorState& s = editor_state;
    s.mode = EDITOR_MODE_GRADIENT_EDIT;
    s.a_x = 10.0f; s.a_z = 100.0f;
    // A point (d, h) is drawn at (A.x + d, A.z - h).
    set_profile({ { 0, 0 }, { 20, 10 }, { 40, 5 }, { 60, 0 } }, { L, C, L, L });
    auto at = [&](float d, float hh) { point_at(s.a_x + d, s.a_z - hh); };

    at(20.3f, 10.2f); // within half a spacing of point 1
    press();
    EXPECT_EQ(s.selected_point, 1);
    EXPECT_EQ(s.drag_state, 1);
    at(25.0f, 12.0f);
    hold();
    EXPECT_EQ(s.profile[1].distance, 25.0f);
    EXPECT_EQ(s.profile[1].height, 12.0f);
    at(40.0f, 12.0f); // onto its neighbour: deleted
    hold();
    release();
    EXPECT_EQ(s.profile_count, 3);
    EXPECT_EQ(s.profile[1].distance, 40.0f);
    EXPECT_EQ(s.profile_types[0], L);
    EXPECT_EQ(s.profile_types[1], L);
    EXPECT_EQ(s.selected_point, -1);
    EXPECT_EQ(s.drag_state, 0);

    // Inserting into a Curve segment makes a Curve point.
    set_profile({ { 0, 0 }, { 20, 10 }, { 40, 5 }, { 60, 0 } }, { L, C, L, L });
    at(30.0f, 30.0f);
    press();
    ASSERT_EQ(s.profile_count, 5);
    EXPECT_EQ(s.selected_point, 2);
    EXPECT_EQ(s.profile[2].distance, 30.0f);
    EXPECT_EQ(s.profile[2].height, 30.0f);
    EXPECT_EQ(s.profile_types[2], C);
    EXPECT_EQ(s.profile[3].distance, 40.0f);
    EXPECT_EQ(s.profile_types[3], L);
    release();

    // The ends change only their height.
    at(0.0f, 0.0f);
    press();
    EXPECT_EQ(s.selected_point, 0);
    at(-15.0f, 7.0f);
    hold();
    EXPECT_EQ(s.profile[0].distance, 0.0f);
    EXPECT_EQ(s.profile[0].height, 7.0f);
    release();
    at(60.0f, 0.0f);
    press();
    at(90.0f, -3.0f);
    hold();
    EXPECT_EQ(s.profile[4].distance, 60.0f);
    EXPECT_EQ(s.profile[4].height, -3.0f);
    // The profile reset while the point is held: the hold leaves the profile alone.
    s.selected_point = EDITOR_PROFILE_FOLLOWS_GROUND;
    s.profile_count = 2;
    hold();
    EXPECT_EQ(s.profile[1].distance, 20.0f);
    release();

    // Nowhere near a point and not between two: nothing is held; a full profile takes no
    // more points.
    at(80.0f, 3.0f);
    press();
    EXPECT_EQ(s.drag_state, 0);
    EXPECT_EQ(s.profile_count, 2);
    s.profile_count = EDITOR_PROFILE_POINTS;
    for (int i = 0; i < EDITOR_PROFILE_POINTS; ++i)
        s.profile[i] = { (float)i * 100.0f, 0.0f };
    at(50.0f, 20.0f);
    press();
    EXPECT_EQ(s.drag_state, 0);
    EXPECT_EQ(s.profile_count, EDITOR_PROFILE_POINTS);
}

TEST_F(EditorHeight, StrokesThroughTheKeysAndTheStepAreOneUndoLevelEach)
{
    constexpr int MOUSE_LEFT = 0x2000;
    const MenuKeys keys = menu_keys;
    const float half_width = view_half_width, half_height = view_half_height;
    menu_keys = MenuKeys{};
    menu_keys.menu_key_mouse = MOUSE_LEFT;
    view_half_width = 4.0f / 3.0f; // the pointer in the middle of the screen, off the menu
    view_half_height = 1.0f;
    point_at(64.0f, 64.0f);
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(editor_key_event(MOUSE_LEFT, 1), 1);
        for (int i = 0; i < 100; ++i)
            editor_apply_tool();
        editor_key_event(MOUSE_LEFT, 0);
    }
    EXPECT_FLOAT_EQ(h(64, 64), 16.0f);
    EXPECT_EQ(editor_state.undo_levels, 3);
    editor_key_event(8, 1);
    EXPECT_FLOAT_EQ(h(64, 64), 8.0f);
    EXPECT_FLOAT_EQ(editor_state.snapshot[64 + 129 * 64], 8.0f);
    menu_keys = keys;
    view_half_width = half_width;
    view_half_height = half_height;
}
