/*
 * Checks the arithmetic behind the flares without an OpenGL context: where a flare lands on the
 * screen, how a depth-buffer value becomes a fraction of the view depth, whether a pixel lets the
 * flare through, and how it fades at the edge. The functions are called directly with a fixed eye
 * and a level view, and each table row holds the input beside the expected result.
 */
#include "frontend/flares.h"

#include <gtest/gtest.h>

#include "terrain/track_objects.h"

namespace {
const float LEVEL_VIEW[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
// Away from the origin, so that a point flare, placed in the world, gives other results than a
// vector flare, whose position is a direction.
const float EYE[3] = { 100, 10, 100 };

LensFlare flare(int kind, float x, float y, float z)
{
    LensFlare f = {};
    f.kind = kind;
    f.position[0] = x;
    f.position[1] = y;
    f.position[2] = z;
    return f;
}
} // namespace

TEST(Flares, ProjectionFindsThePixelAndSkipsWhatIsNotAhead)
{
    // For the point at (110, 15, 80) the offset from the eye is (10, 5, -20), so sx = 10 / 20 =
    // 0.5 and sy = 5 / 20 = 0.25. With half extents 1 and 0.75 that is pixel (0.5 + 1) / 2 x 640 =
    // 480 and (0.25 / 0.75 + 1) / 2 x 480 = 320.
    struct Case {
        const char* name;
        LensFlare f;
        int in_view;
        float sx, sy;
        int px, py;
    } cases[] = {
        { "ahead, centre", flare(LENS_FLARE_VECTOR, 0, 0, -1), 1, 0, 0, 320, 240 },
        { "point ahead", flare(LENS_FLARE_POINT, 110, 15, 80), 1, 0.5f, 0.25f, 480, 320 },
        { "up and right", flare(LENS_FLARE_VECTOR, 0.5f, 0.25f, -1), 1, 0.5f, 0.25f, 480, 320 },
        { "behind", flare(LENS_FLARE_VECTOR, 0, 0, 1), 0, 0, 0, 0, 0 },
        { "in the eye's plane", flare(LENS_FLARE_VECTOR, 0, 0, 0), 0, 0, 0, 0, 0 },
        { "beside, in the plane", flare(LENS_FLARE_VECTOR, 1, 0, 0), 0, 0, 0, 0, 0 },
        { "point at the eye", flare(LENS_FLARE_POINT, 100, 10, 100), 0, 0, 0, 0, 0 },
        { "outside the frustum", flare(LENS_FLARE_VECTOR, 1.1f, 0, -1), 0, 0, 0, 0, 0 },
        { "on the right edge", flare(LENS_FLARE_VECTOR, 1, 0, -1), 0, 1, 0, 640, 240 }, // pixel 640 is outside
    };
    for (const Case& c : cases) {
        const FlareProjection p = flares_project(c.f, EYE, LEVEL_VIEW, 1.0f, 0.75f, 640, 480);
        EXPECT_EQ(p.in_view, c.in_view) << c.name;
        // For a flare out of view just in_view is checked; the other numbers in its row go unused.
        if (!c.in_view)
            continue;
        EXPECT_NEAR(p.sx, c.sx, 1e-6) << c.name;
        EXPECT_NEAR(p.sy, c.sy, 1e-6) << c.name;
        EXPECT_EQ(p.px, c.px) << c.name;
        EXPECT_EQ(p.py, c.py) << c.name;
    }
    // 2500.125 ft ahead gives (2500.125 - 0.25) / 4999.75 = 0.5.
    const LensFlare point = flare(LENS_FLARE_POINT, 100, 10, 100 - 2500.125f);
    EXPECT_NEAR(flares_project(point, EYE, LEVEL_VIEW, 1, 0.75f, 640, 480).own_depth, 0.5f, 1e-6);
}

TEST(Flares, PixelDepthAndEdgeDecideVisibility)
{
    EXPECT_NEAR(flares_depth_fraction(0), 0, 1e-6);
    EXPECT_NEAR(flares_depth_fraction(1), 1, 1e-6);
    // A depth-buffer value for a point 2000 ft away: fraction (2000 - 0.25) / 4999.75.
    const float z2000 = (5000.0f - 1250.0f / 2000.0f) / 4999.75f;
    EXPECT_NEAR(flares_depth_fraction(z2000), (2000 - 0.25) / 4999.75, 1e-4);

    const unsigned char bright[3] = { 240, 230, 224 }, dim[3] = { 240, 223, 255 };
    // A vector flare needs the pixel far away: a depth value of 0.9 is only about 2.5 ft. A point
    // flare is compared with its own depth, so the surface at 0.4 lets 0.3 through and hides 0.5.
    struct Case { const unsigned char* rgb; float zb; int kind; float own; int passes; } cases[] = {
        { bright, 1, LENS_FLARE_VECTOR, 0, 1 },
        { dim, 1, LENS_FLARE_VECTOR, 0, 0 },        // one channel not above 223
        { bright, z2000, LENS_FLARE_VECTOR, 0, 1 }, // 0.4 of the depth
        { bright, 0.9f, LENS_FLARE_VECTOR, 0, 0 },  // something bright and near
        { bright, z2000, LENS_FLARE_POINT, 0.3f, 1 },
        { bright, z2000, LENS_FLARE_POINT, 0.5f, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(flares_pixel_passes(c.rgb, c.zb, c.kind, c.own), c.passes) << c.zb << " " << c.kind;

    // Half extents 1 x 0.75: a margin of 0.75 / 32.
    const float m = 0.75f / 32;
    // Where both edges are close the smaller fade counts: 0.5 across and 0.25 up give 0.25, not
    // their product 0.125.
    struct Fade { float sx, sy, fade; } fades[] = {
        { 0, 0, 1 }, { 1 - m, 0, 1 }, { 1 - m / 2, 0, 0.5f }, { 1, 0, 0 }, { 0, -0.75f + m / 4, 0.25f },
        { 1 - m / 2, 0.75f - m / 4, 0.25f },
    };
    for (const Fade& f : fades)
        EXPECT_NEAR(flares_edge_fade(f.sx, f.sy, 1, 0.75f), f.fade, 1e-4) << f.sx << "," << f.sy;
}
