#include "frontend/hud.h"
#include "support/gl_context.h"

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

namespace {
const int W = 64, H = 32;

// Pixel (x, y) of the target, y counted from the bottom row.
const uint8_t* pixel_at(const std::vector<uint8_t>& p, int x, int y)
{
    return &p[(static_cast<size_t>(y) * W + x) * 4];
}

void pixel_ortho()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
} // namespace

TEST_F(GlTest, FillRectBlendsOverTheFrameAndSwitchesBlendingOff)
{
    ASSERT_TRUE(gl_context_target(W, H));
    pixel_ortho();
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D); // a caller's texturing is kept, but does not tint the rectangle
    hud_fill_rect(1, 0, 0, 0.5f, 8, 4, 24, 20);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
    std::vector<uint8_t> p = gl_context_read_pixels(W, H);

    struct Case { int x, y, r, b; } cases[] = {
        { 16, 12, 128, 128 }, // inside: half red over blue
        { 9, 5, 128, 128 },   // just inside the lower-left corner
        { 23, 19, 128, 128 }, // just inside the upper-right corner
        { 30, 12, 0, 255 },   // right of it: untouched
        { 16, 25, 0, 255 },   // above it
    };
    for (const Case& c : cases) {
        const uint8_t* q = pixel_at(p, c.x, c.y);
        EXPECT_NEAR(q[0], c.r, 2) << c.x << "," << c.y;
        EXPECT_NEAR(q[1], 0, 2) << c.x << "," << c.y;
        EXPECT_NEAR(q[2], c.b, 2) << c.x << "," << c.y;
    }
}

TEST_F(GlTest, FillRectOpaqueCoversWhateverWasThere)
{
    ASSERT_TRUE(gl_context_target(W, H));
    pixel_ortho();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    hud_fill_rect(0, 0, 0, 1, 0, 0, W, H); // reversed corners draw the same rectangle
    hud_fill_rect(0, 1, 0, 1, 40, 30, 32, 2);
    std::vector<uint8_t> p = gl_context_read_pixels(W, H);
    EXPECT_LE(pixel_at(p, 5, 5)[0] + pixel_at(p, 5, 5)[1] + pixel_at(p, 5, 5)[2], 3);
    EXPECT_GE(pixel_at(p, 36, 16)[1], 253);
    EXPECT_LE(pixel_at(p, 36, 16)[0], 2);
}
