/*
 * Draws one lens flare into a 64 x 48 target and compares the pixels read before and after
 * flares_draw, along with the visibility it leaves in the flare. The fixture keeps the flare in
 * the global lens_flares array, set up and freed around each test. A test calls frame before
 * flares_draw, because frame sets the projection and fills the colour and depth that decide
 * whether the flare shines.
 */
#include "frontend/flares.h"

#include <GL/gl.h>

#include <vector>

#include "engine/runtime.h"
#include "engine/texture.h"
#include "frontend/camera.h"
#include "game/settings.h"
#include "support/gl_context.h"
#include "terrain/track_objects.h"

namespace {
const int W = 64, H = 48;
const float EYE[3] = { 0, 0, 0 };
const float LEVEL_VIEW[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };

// One vector flare in direction d with one element at the flare that adds (0.2, 0, 0).
class FlareFrame : public GlTest {
protected:
    unsigned white = 0;
    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_TRUE(gl_context_target(W, H));
        screen_width = W;
        screen_height = H;
        const std::vector<uint8_t> chain(4 * (16 + 4 + 1), 255); // 4 x 4 and its mips
        white = texture_create_packed(chain.data(), 4, 4, 4);
        talc_array_init(&lens_flares, sizeof(LensFlare));
    }
    void TearDown() override
    {
        talc_array_free(&lens_flares);
        glDeleteTextures(1, &white);
        // One test switches flares off. Restoring the setting here also covers a test that stops
        // at a failed assertion.
        settings.lens_flare.index = 1;
        GlTest::TearDown();
    }
    LensFlare* add_flare(float x, float y, float z)
    {
        LensFlare f = {};
        f.kind = LENS_FLARE_VECTOR;
        f.position[0] = x;
        f.position[1] = y;
        f.position[2] = z;
        f.element_count = 1;
        f.offsets[0][1] = 1;
        f.colors[0][0] = 0.2f;
        f.sizes[0] = 0.2f;
        f.textures[0] = white;
        talc_array_append(&lens_flares, &f);
        // Points into the shared array, so a test can read the visibility flares_draw leaves there
        // and move the flare between frames.
        return static_cast<LensFlare*>(lens_flares.data) + lens_flares.count - 1;
    }
    // A sky of grey g, then a square of grey box at distance ft ahead (0: none).
    void frame(float g, float box, float distance)
    {
        camera_set_perspective(W, H);
        glClearColor(g, g, g, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Without texture or blending the box's grey reaches the colour buffer as given, and the
        // brightness cases depend on it.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        if (distance > 0) {
            // The size grows with the distance, so the box covers the same part of the picture at
            // 50 ft (s = 15) and at 3000 ft (s = 900), with the flare's pixel inside it.
            const float s = distance * 0.3f;
            glColor3f(box, box, box);
            glBegin(GL_QUADS);
            glVertex3f(-s, -s, -distance);
            glVertex3f(s, -s, -distance);
            glVertex3f(s, s, -distance);
            glVertex3f(-s, s, -distance);
            glEnd();
        }
    }
    const uint8_t* pixel(const std::vector<uint8_t>& p, int x, int y) { return &p[((size_t)y * W + x) * 4]; }
};
} // namespace

TEST_F(FlareFrame, ShinesOverABrightSkyAndNotBehindWhatHidesIt)
{
    struct Case {
        const char* name;
        float sky, box, distance;
        int visible;
    } cases[] = {
        { "bright sky", 0.9f, 0, 0, 1 },
        { "dull sky", 0.8f, 0, 0, 0 },           // 204: not above 223
        { "dark box far away", 0.9f, 0.2f, 3000, 0 },
        { "bright box far away", 0.9f, 0.9f, 3000, 1 }, // past 0.4 of the depth: as sky
        { "bright box near", 0.9f, 0.9f, 50, 0 },
    };
    LensFlare* f = add_flare(0, 0, -1); // straight ahead: pixel (32, 24)
    // One flare serves all the cases in turn, so its visibility has to go 1, 0, 0, 1, 0, each
    // reached in a single draw whatever the case before left.
    for (const Case& c : cases) {
        frame(c.sky, c.box, c.distance);
        const std::vector<uint8_t> before = gl_context_read_pixels(W, H);
        flares_draw(EYE, LEVEL_VIEW);
        const std::vector<uint8_t> after = gl_context_read_pixels(W, H);
        EXPECT_FLOAT_EQ(f->visibility, (float)c.visible) << c.name;
        const int gain = pixel(after, 32, 24)[0] - pixel(before, 32, 24)[0];
        if (c.visible) {
            // The element adds 0.2 x 255 = 51, but a sky of 0.9 is already near 230 and the
            // channel stops at 255, so only about 25 can show.
            EXPECT_GE(gain, 20) << c.name; // the element's red over the sky
            EXPECT_EQ(pixel(after, 32, 24)[1], pixel(before, 32, 24)[1]) << c.name;
            EXPECT_EQ(pixel(after, 2, 2)[0], pixel(before, 2, 2)[0]) << c.name; // outside the element
        } else {
            EXPECT_EQ(after, before) << c.name;
        }
    }
}

TEST_F(FlareFrame, FadesAtTheEdgeAndNotAtAllWhenSwitchedOff)
{
    // Half extents at 4:3 and 110 degrees: tan 55 x (1, 0.75); the margin is a 32nd of the
    // smaller. Halfway into it the flare is at half strength.
    const CameraExtents e = camera_extents(W, H, 110);
    const float m = e.half_height / 32;
    // At distance 1 ahead, x is also the screen offset. It comes to about 1.411 of a half width of
    // 1.428, which falls in column 63, the last one.
    LensFlare* f = add_flare(e.half_width - m / 2, 0, -1);
    frame(0.9f, 0, 0);
    std::vector<uint8_t> before = gl_context_read_pixels(W, H);
    flares_draw(EYE, LEVEL_VIEW);
    std::vector<uint8_t> after = gl_context_read_pixels(W, H);
    EXPECT_NEAR(f->visibility, 0.5f, 1e-3);
    EXPECT_NEAR(pixel(after, 63, 24)[0] - pixel(before, 63, 24)[0], 0.5 * 0.2 * 255, 3);

    settings.lens_flare.index = 0; // "Enable Lens Flares" No
    // Back at the centre the edge fade cannot be what hides the flare, and with visibility cleared
    // the 0.5 of the first draw cannot linger.
    f->position[0] = 0;
    f->visibility = 0;
    frame(0.9f, 0, 0);
    before = gl_context_read_pixels(W, H);
    flares_draw(EYE, LEVEL_VIEW);
    after = gl_context_read_pixels(W, H);
    EXPECT_EQ(after, before);
    EXPECT_EQ(f->visibility, 0.0f);
}
