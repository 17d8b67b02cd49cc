/*
 * Draws the same crowded scenes twice through billboard_pass_draw, once with a lookahead of 1 and
 * once with 8, and compares pixels and texture changes. Each scene fills the shared billboard
 * lists, draws both ways and frees the lists before the next seed starts. The boards overlap and
 * blend with uneven alpha, so a wrong swap in the draw order would show up as a colour difference.
 */
#include "frontend/billboard_pass.h"

#include <GL/gl.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "engine/texture.h"
#include "frontend/camera.h"
#include "frontend/scene.h"
#include "game/settings.h"
#include "support/gl_context.h"
#include "terrain/track_objects.h"

namespace {
const int W = 160, H = 120;
const float EYE[3] = { 0, 3, 0 };
const float LEVEL_VIEW[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };

// A white 4 x 4 texture whose alpha falls across it, so that overlaps blend unevenly.
unsigned make_texture(int seed)
{
    std::vector<uint8_t> p;
    // Sides 4, 2 and 1 go in one after the other, largest first: 16 + 4 + 1 = 21 texels, or 84
    // bytes.
    for (int side = 4; side >= 1; side /= 2)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Alpha steps through 255, 207, 159 and 111 along x + y. The seed shifts the
                // pattern, so texel (0, 0) is 255 for seed 0 and 207 for seed 1, and the three
                // textures differ.
                const int a = 255 - ((x + y + seed) % 4) * 48;
                p.insert(p.end(), { 255, 255, 255, (uint8_t)a });
            }
    return texture_create_packed(p.data(), 4, 4, 4);
}

// The track's billboard list as the loader leaves it: the roost pool (empty here), then
// count random tinted boards in front of the eye, crowded so that many overlap.
void fill_billboards(std::mt19937& rng, const unsigned textures[3], int count)
{
    track_objects_init();
    const int zeros[2] = {};
    // Two order slots go in per board, since collecting and sorting need room for twice the list.
    auto add = [&](const Billboard& b) {
        talc_array_append(&billboards, &b);
        talc_array_append(&billboard_order, &zeros[0]);
        talc_array_append(&billboard_order, &zeros[1]);
    };
    for (int i = 0; i < ROOST_SPRITES; ++i)
        add(Billboard{});
    std::uniform_real_distribution<float> x(-14, 14), z(-45, -8), size(2, 7), aspect(0.4f, 2.0f);
    std::uniform_int_distribution<int> texture(0, 2), byte(40, 255);
    for (int i = 0; i < count; ++i) {
        Billboard b = {};
        b.x = x(rng);
        b.z = z(rng);
        b.y = 0;
        b.size = size(rng);
        b.aspect = aspect(rng);
        b.texture = textures[texture(rng)];
        for (int k = 0; k < 4; ++k)
            b.tint[k] = (uint8_t)byte(rng);
        add(b);
    }
}

std::vector<uint8_t> draw(int lookahead, int* binds)
{
    settings.billboard_optimize_lookahead = lookahead;
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    camera_set_perspective(W, H);
    glTranslatef(-EYE[0], -EYE[1], -EYE[2]);
    glDisable(GL_DEPTH_TEST);
    // Zeroed right before the pass, so the count covers this one draw.
    texture_change_count = 0;
    billboard_pass_draw(EYE, LEVEL_VIEW);
    *binds = texture_change_count;
    return gl_context_read_pixels(W, H);
}
} // namespace

TEST_F(GlTest, BatchedBillboardsLookTheSameAsStrictlySortedOnes)
{
    ASSERT_TRUE(gl_context_target(W, H));
    const unsigned textures[3] = { make_texture(0), make_texture(1), make_texture(2) };
    int fewer_binds = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        fill_billboards(rng, textures, 80);
        int strict_binds = 0, batched_binds = 0;
        const std::vector<uint8_t> strict = draw(1, &strict_binds);
        const std::vector<uint8_t> batched = draw(8, &batched_binds);
        EXPECT_EQ(billboard_draw_count, 80) << "seed " << seed;
        int worst = 0;
        // Compares every channel byte; a difference of 2 still passes, 3 fails.
        for (size_t i = 0; i < strict.size(); ++i)
            worst = std::max(worst, std::abs((int)strict[i] - (int)batched[i]));
        EXPECT_LE(worst, 2) << "seed " << seed;
        EXPECT_LE(batched_binds, strict_binds) << "seed " << seed;
        // Adds 1 only when batching strictly saved texture changes; a tie passes the check above
        // but does not count here.
        fewer_binds += batched_binds < strict_binds;
        track_objects_free();
    }
    // Batching found something to join in most scenes, without changing a pixel.
    EXPECT_GE(fewer_binds, 10);
    settings.billboard_optimize_lookahead = 8;
    glDeleteTextures(3, textures);
}
