/*
 * Composes ground textures in a real OpenGL context, reads them back and compares texels with
 * colours worked out on the CPU. GroundCompose builds a small ground with two solid tile textures;
 * its helpers choose the framebuffer or the copy path, change the shading and add a decal before a
 * test composes into a 128 x 128 target. GroundFrame goes further: it lets
 * terrain_update_ground_textures fill the block and clip textures over many frames, then draws the
 * mesh from above and reads the pixels. Shading reaches a composition through the low-detail
 * textures, so a change has to be marked dirty and refreshed before it shows.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gl.h"
#include "engine/image.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "support/gl_context.h"
#include "support/terrain_render_fixture.h"
#include "support/test_env.h"
#include "terrain/decals.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_mesh.h"
#include "tools/common/terrain_fixture.h"

namespace {

// The two tiles differ by at least 80 in each channel, and still by about 40 at shading 64, far
// more than the tolerances below. A texel taken from the wrong tile column therefore cannot pass.
const uint8_t TILE_A[3] = { 100, 60, 200 };
const uint8_t TILE_B[3] = { 20, 220, 40 };
const uint8_t DECAL[4] = { 250, 250, 0, 128 };

// Fills only the first 16 x 16 texels, which are the base level, and lets the mip builder for the
// channel count derive the smaller levels. As the base is one colour, the result should not depend
// on which level the sampler picks. The caller owns the returned texture.
unsigned solid_texture(const uint8_t* colour, int channels)
{
    uint8_t* image = image_alloc_mips(16, 16, channels);
    for (int i = 0; i < 256; ++i)
        memcpy(image + channels * i, colour, (size_t)channels);
    if (channels == 4)
        image_build_mips_rgba(image, 16, 16);
    else
        image_build_mips_rgb(image, 16, 16);
    const unsigned tid = texture_create_packed(image, 16, 16, channels);
    free(image);
    return tid;
}

// A level-6 fixture ground (256 ft a side, tiles 4 ft) whose tile columns alternate between
// two solid tiles, with uniform shading, low-detail textures and optionally one decal.
class GroundCompose : public GlTest {
protected:
    Terrain t{};
    unsigned tiles[2] = { 0, 0 }, decal_texture = 0, target = 0;

    // A fatal failure in here makes gtest skip the test body but still run TearDown, so the
    // members start at 0 and TearDown has to cope with a half-built fixture.
    void SetUp() override
    {
        GlTest::SetUp();
        gl_load_extensions();
        ASSERT_TRUE(gl_has_fbo) << "Mesa offers framebuffer objects";
        ASSERT_TRUE(gl_context_target(256, 256));
        terrain_fixture_build(&t, 129, 2.0f, [](int ix, int iz) { return 0.05f * (float)(ix + iz); });
        terrain_fixture_prepare_render(&t, 0.02f);
        tiles[0] = solid_texture(TILE_A, 3);
        tiles[1] = solid_texture(TILE_B, 3);
        t.tile_count = 2;
        t.tiles[0].texture = tiles[0];
        t.tiles[1].texture = tiles[1];
        // 128 cells of 2 ft make 64 tiles of two cells a side. The low bit of the column index
        // picks the tile, so even columns show TILE_A and odd ones TILE_B.
        const int p = 64;
        for (int j = 0; j < p; ++j)
            for (int i = 0; i < p; ++i)
                t.tile_map[j * p + i] = (uint8_t)(i & 1);
        t.scratch = (uint8_t*)malloc(TERRAIN_SCRATCH_BYTES);
        // 128 is the neutral shading: colours are multiplied by 2 * 128 / 255, which is almost
        // exactly 1. It is set before the low-detail textures are built, so that they start out
        // neutral too.
        memset(t.shading, 128, (size_t)t.samples * t.samples * 3);
        terrain_ground_build_lowdetail(&t);
        // The read-back buffer and the texel indices in these tests assume 128 texels a side;
        // another size here would break them together.
        ground_texture_size = 128;
    }
    // The fixture's own textures go first, while the base class has not yet been torn down.
    // Deleting texture name 0 is silently ignored by OpenGL, so the tile names need no check even
    // if SetUp stopped early.
    void TearDown() override
    {
        if (target) {
            glDeleteTextures(1, &target);
            target = 0;
        }
        glDeleteTextures(2, tiles);
        if (decal_texture)
            glDeleteTextures(1, &decal_texture);
        terrain_free(&t);
        runtime_reset();
        terrain_detail_reset();
        terrain_mesh_set_sink(nullptr);
        ASSERT_TRUE(gl_context_target(64, 64));
        GlTest::TearDown();
    }
    // Selects the composition path: a framebuffer of 0 means the copy path. That path gets its
    // compose size set by hand, while on the other one terrain_ground_create_framebuffer has to
    // arrive at the same 128. A failed ASSERT leaves only this helper, not the calling test.
    void use_framebuffer(bool on)
    {
        if (on) {
            terrain_ground_create_framebuffer(&t);
            ASSERT_NE(t.framebuffer, 0u);
        } else {
            t.framebuffer = 0;
            t.compose_size = 128;
        }
        ASSERT_EQ(t.compose_size, 128);
    }
    // Gives the whole ground one shading value and brings the low-detail textures up to date at
    // once. Without the mark and the refresh, the next composition would still multiply by the
    // previous value.
    void shade(uint8_t v)
    {
        memset(t.shading, v, (size_t)t.samples * t.samples * 3);
        terrain_mark_lowdetail_dirty(&t, 0, 0, t.samples - 1, t.samples - 1);
        terrain_refresh_lowdetail_textures(&t, 0);
    }
    // The list, the two merge buffers and the grid cells are set up before the append, since
    // decals_grid_add files the decal by its index in them. With 4 ft tiles, tile (1, 1) spans 4
    // to 8 ft and the decal 5 to 7 ft.
    void add_decal()
    {
        ASSERT_TRUE(talc_array_init(&t.decals, sizeof(Decal)));
        ASSERT_TRUE(talc_array_init(&t.decal_merge[0], sizeof(int)));
        ASSERT_TRUE(talc_array_init(&t.decal_merge[1], sizeof(int)));
        for (GrowArray& cell : t.decal_grid)
            ASSERT_TRUE(talc_array_init(&cell, sizeof(int)));
        decal_texture = solid_texture(DECAL, 4);
        // Over the middle of tile (1, 1), 2 ft (one cell) square.
        const Decal d = { decal_texture, 6.0f, 6.0f, 0.0f, 2.0f, 1.0f, 0.0f, 1.0f };
        talc_array_append(&t.decals, &d);
        decals_grid_add(&t, 0);
    }
    // The texture must be 128 x 128 at level 0: glGetTexImage writes as many texels as the level
    // holds, whatever the size of the buffer.
    std::vector<uint8_t> texels(unsigned texture)
    {
        std::vector<uint8_t> out(128 * 128 * 3);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }
};

// Expected result of a texture colour times twice the shading, rounded and clamped to a byte. For
// colour 100, shading 64 gives (12800 + 127) / 255 = 50, 128 gives 100 and 255 gives 200; colour
// 200 at shading 255 would reach 400 and stops at 255.
int product(int colour, int shading)
{
    const int v = (2 * colour * shading + 127) / 255;
    return v > 255 ? 255 : v;
}

// Rows are 128 texels long with three bytes a texel. The margin of 3 leaves room for rounding in
// the blending and in the texture formats.
void expect_texel(const std::vector<uint8_t>& img, int x, int y, const int want[3], const char* what)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(img[3 * (y * 128 + x) + c], want[c], 3) << what << " at " << x << "," << y << " channel " << c;
}

TEST_F(GroundCompose, TilesDecalAndShadingMultiplyThroughBothPaths)
{
    add_decal();
    for (bool fbo : { true, false })
        for (int v : { 128, 255, 64 }) {
            SCOPED_TRACE(::testing::Message() << (fbo ? "framebuffer" : "copy") << " shading " << v);
            use_framebuffer(fbo);
            shade((uint8_t)v);
            if (target)
                glDeleteTextures(1, &target);
            target = terrain_make_placeholder_texture(&t, 16, 255);
            ASSERT_NE(target, 0u);
            // Cleared because a composition adds to the count. The area of 4 x 4 tiles should then
            // give 16 tile quads and one for the decal.
            t.compose_quad_count = 0;
            terrain_compose_ground_texture(&t, target, 0, 0, 4);
            EXPECT_EQ(t.compose_quad_count, 16 + 1);
            if (fbo) {
                // Starts at -1, which no framebuffer name equals once read, and the binding is
                // queried right after composing, before anything else can bind a target.
                GLint bound = -1;
                glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
                EXPECT_NE(bound, (GLint)t.framebuffer) << "the previous target is bound again";
            }
            const std::vector<uint8_t> img = texels(target);
            // 4 x 4 tiles in 128 texels: 32 a tile. Tile column 0 is A, column 1 B.
            const int a[3] = { product(TILE_A[0], v), product(TILE_A[1], v), product(TILE_A[2], v) };
            const int b[3] = { product(TILE_B[0], v), product(TILE_B[1], v), product(TILE_B[2], v) };
            // The samples sit at tile centres, 16 texels from the nearest tile edge, so that
            // filtering across a seam cannot tint them. Texel (112, 16), for instance, is in
            // column 3, which is odd and so tile B.
            expect_texel(img, 16, 16, a, "tile A");
            expect_texel(img, 16, 80, a, "tile A");
            expect_texel(img, 112, 112, b, "tile B");
            expect_texel(img, 80, 16, a, "tile A");
            expect_texel(img, 112, 16, b, "tile B");
            // The decal at half alpha over tile (1, 1), then shaded.
            int mixed[3];
            for (int c = 0; c < 3; ++c) {
                const float m = (float)TILE_B[c] * (1.0f - 128.0f / 255.0f) + (float)DECAL[c] * (128.0f / 255.0f);
                // The blend comes first, then the shading, and the clamp makes that order visible.
                // Red mixes to 20 * 127 / 255 + 250 * 128 / 255 = 135, which shading 255 doubles
                // and clamps to 255; shading only the tile before the blend would give about 145.
                mixed[c] = product((int)std::lround(m), v);
            }
            // At 8 texels a foot the decal covers texels 40 to 56 both ways. So (48, 48) is its
            // centre, and (48, 60) lies 4 texels past its edge but still inside tile (1, 1).
            expect_texel(img, 48, 48, mixed, "decal");
            expect_texel(img, 48, 60, b, "beside the decal");
            if (fbo) {
                // use_framebuffer makes a new framebuffer on each pass, so this one is deleted
                // here and the name cleared, which also leaves the copy passes without one.
                const GLuint fb = t.framebuffer;
                gl_entry_points.glDeleteFramebuffersEXT(1, &fb);
                t.framebuffer = 0;
            }
            ASSERT_TRUE(gl_context_target(256, 256));
        }
}

TEST_F(GroundCompose, ShadingFollowsTheGridPointsAcrossLowDetailTextures)
{
    use_framebuffer(true);
    // A ramp along x: grid point g gets 2g (clamped), so a tile's centre carries its own value.
    for (int iz = 0; iz < t.samples; ++iz)
        for (int ix = 0; ix < t.samples; ++ix)
            memset(t.shading + 3 * (ix + t.samples * iz), ix * 2 > 255 ? 255 : ix * 2, 3);
    terrain_mark_lowdetail_dirty(&t, 0, 0, 128, 128);
    terrain_refresh_lowdetail_textures(&t, 0);
    target = terrain_make_placeholder_texture(&t, 16, 255);
    // 64 x 64 tiles into 128 texels: one cell a texel; texel x sits at grid point x + 0.5.
    terrain_compose_ground_texture(&t, target, 0, 0, 64);
    const std::vector<uint8_t> img = texels(target);
    // A texel is one cell here and a tile is two, so texel x belongs to tile x / 2. The four
    // positions give tiles 6, 20, 44 and 50, which are even. At x = 12 the shading is 25 and the
    // expected red (2 * 100 * 25 + 127) / 255 = 20. The row does not matter, as the ramp has no
    // change along z.
    for (int x : { 12, 40, 88, 100 }) { // texels on tile A
        const int shading = 2 * x + 1;     // halfway between 2x and 2x + 2
        EXPECT_NEAR(img[3 * (64 * 128 + x)], product(TILE_A[0], shading), 3) << x;
    }
}

TEST_F(GroundCompose, CutUpWideDecalsComposeAsOneQuad)
{
    use_framebuffer(true);
    add_decal();
    Decal& d = ((Decal*)t.decals.data)[0];
    // The decal stores the sine and cosine beside the angle, so they change together. The new
    // width also changes which grid cells it covers, hence the rebuild before composing.
    d.width = 300.0f, d.angle = 0.3f, d.sin_angle = std::sin(0.3f), d.cos_angle = std::cos(0.3f);
    decals_grid_rebuild(&t);
    std::vector<uint8_t> images[2];
    for (int cut = 0; cut < 2; ++cut) {
        // 0 forces the decal whole and 1 forces it cut; a width of 300 is past the limit of 256 at
        // which cutting starts, so the two passes take different routes.
        terrain_ground_set_quad_workaround(cut);
        if (target)
            glDeleteTextures(1, &target);
        target = terrain_make_placeholder_texture(&t, 16, 255);
        t.compose_quad_count = 0;
        terrain_compose_ground_texture(&t, target, 0, 0, 4);
        EXPECT_EQ(t.compose_quad_count, 17) << "a decal counts once, cut or not";
        images[cut] = texels(target);
    }
    // The setting is global and would carry over into later tests; -1 hands the choice back to the
    // renderer name.
    terrain_ground_set_quad_workaround(-1);
    // Compares the images byte by byte. A gap between pieces would show bare tile, red 100 instead
    // of about 175, and an overlap would blend the decal twice, to about 213, so either would
    // exceed the limit of 2.
    int worst = 0;
    for (size_t i = 0; i < images[0].size(); ++i)
        worst = std::max(worst, std::abs((int)images[0][i] - (int)images[1][i]));
    EXPECT_LE(worst, 2);
    // The decal covers the whole square: tile A under half yellow, at shading 128.
    const int want = (int)std::lround((float)TILE_A[0] * (1.0f - 128.0f / 255.0f) + 250.0f * 128.0f / 255.0f);
    EXPECT_NEAR(images[1][3 * (16 * 128 + 16)], product(want, 128), 3);
}

TEST_F(GroundCompose, IncompleteFramebufferIsReportedAndLeavesTheTexture)
{
    use_framebuffer(true);
    const int before = message_ring.message_next;
    // Texture 0 means there is no image to attach, which makes the framebuffer incomplete.
    terrain_compose_ground_texture(&t, 0, 0, 0, 4);
    ASSERT_NE(message_ring.message_next, before);
    // message_next is the slot to be written next, so the newest line is one before it. Adding
    // MESSAGE_LINES - 1 and taking the remainder steps back without going negative when
    // message_next is 0.
    const std::string line = message_ring.message_lines[(message_ring.message_next + MESSAGE_LINES - 1) % MESSAGE_LINES];
    EXPECT_EQ(line.rfind("Framebuffer error ", 0), 0u) << line;
    // Starts as GL_FALSE so that the check passes only if the query really returns true: the error
    // path must not leave depth writes off.
    GLboolean depth_writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    EXPECT_EQ(depth_writes, GL_TRUE);
}

// The whole frame: the update composes, the mesh draws with them, from above.
class GroundFrame : public GroundCompose {
protected:
    // The projection maps one foot to one pixel, so the pixel at column x and row y shows world x
    // and z. glReadPixels returns the bottom row first, hence row 0 is z = 0. Heights stay below
    // 13 ft, well inside the depth range, and a height field seen from above hides nothing of
    // itself, so no depth test is needed.
    std::vector<uint8_t> draw_from_above()
    {
        glViewport(0, 0, 256, 256);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0.0, 256.0, 0.0, 256.0, -1000.0, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        // Eye x = world x, eye y = world z, eye z = height.
        const float swap[16] = { 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1 };
        glLoadMatrixf(swap);
        glDisable(GL_DEPTH_TEST);
        terrain_draw(&t);
        glDisable(GL_TEXTURE_2D);
        return gl_context_read_pixels(256, 256);
    }
};

TEST_F(GroundFrame, UpdateComposesBlocksThenOneClipTexturePerFrameAndTheMeshShowsThem)
{
    use_framebuffer(true);
    terrain_ground_create_caches(&t);
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    t.camera_position[0] = 100.0f, t.camera_position[1] = 50.0f, t.camera_position[2] = 140.0f;
    t.camera_forward[0] = 0.0f, t.camera_forward[1] = -1.0f, t.camera_forward[2] = 0.0f;
    terrain_update_ground_textures(&t);
    EXPECT_EQ(t.block_dirty[0] & 1, 0) << "the one block is composed";
    // An update composes at most one clip texture, and after a fresh start the coarsest usable
    // level comes first. A level-4 square is 16 tiles a side, which gives 256 quads.
    EXPECT_EQ(t.compose_quad_count, 16 * 16) << "one level-4 texture; blocks do not count";
    int valid = 0;
    for (int i = 0; i < 96; ++i)
        valid += t.clip_valid[i];
    EXPECT_EQ(valid, 1);
    // The first update left 79 of the 80 usable slots open. The first 79 passes fill them, and the
    // last one finds nothing to do, so the count afterwards is 0.
    for (int frame = 0; frame < 80; ++frame)
        terrain_update_ground_textures(&t);
    valid = 0;
    for (int i = 0; i < 96; ++i)
        valid += t.clip_valid[i];
    EXPECT_EQ(valid, 5 * 16) << "every usable level complete (level 5 has no room on a level-6 ground)";
    EXPECT_EQ(t.compose_quad_count, 0) << "nothing left to compose";
    // A frame that composes only a dirty block still counts no quads.
    t.block_dirty[0] |= 1;
    // A leftover value of 7 shows that the update itself resets the count, even in a frame without
    // a clip composition.
    t.compose_quad_count = 7;
    terrain_update_ground_textures(&t);
    EXPECT_EQ(t.block_dirty[0] & 1, 0);
    EXPECT_EQ(t.compose_quad_count, 0) << "block compositions do not count";

    // The same state is drawn through both vertex paths, so polygon counts and pixels have to
    // match exactly. The second draw also leaves the global switch at 0 for later tests.
    no_vertex_arrays = 1;
    const std::vector<uint8_t> immediate = draw_from_above();
    const int polygons = t.ground_polygon_count;
    no_vertex_arrays = 0;
    const std::vector<uint8_t> arrays = draw_from_above();
    EXPECT_EQ(t.ground_polygon_count, polygons);
    EXPECT_GT(polygons, 100);
    EXPECT_EQ(immediate, arrays) << "both paths draw the same fans";
    // Tile centres show their tile's colour (shading 128 is the colour itself), near the
    // eye and far from it.
    for (int tx : { 2, 25, 26, 60 })
        for (int tz : { 3, 35, 62 }) {
            const uint8_t* want = (tx & 1) ? TILE_B : TILE_A;
            // Tile centres lie at 4 * index + 2 feet, and a pixel has four bytes. Tile (25, 35) is
            // read at pixel (102, 142), close to the camera at (100, 140), and tile (60, 3) at
            // (242, 14), far from it.
            const uint8_t* got = &immediate[4 * ((tz * 4 + 2) * 256 + tx * 4 + 2)];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], want[c], 8) << tx << "," << tz << " channel " << c;
        }
}

TEST_F(GroundFrame, OnlyTheNamedRendererCutsDecalsAndSaysSoOnce)
{
    use_framebuffer(true);
    terrain_ground_create_caches(&t);
    const char* real = gl_renderer_text;
    const std::string line = "Working around ATI Radeon X1270 bug\n";
    // Reads the whole log again on each call. The cases compare the count before and after, so
    // lines that earlier cases wrote do not disturb them.
    auto count = [&] {
        const std::string log = test_env_read_file(test_env_log_path());
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    struct Case { const char* renderer; int lines; } cases[] = {
        { "Mesa llvmpipe", 0 }, { nullptr, 0 }, { "ATI Radeon X1270 (PCIE)", 1 },
    };
    for (const Case& c : cases) {
        const int before = count();
        gl_renderer_text = c.renderer;
        // Resetting to -1 makes the next update look at the renderer name again. Two updates
        // follow, so a message written per frame would be counted twice.
        terrain_ground_set_quad_workaround(-1);
        terrain_update_ground_textures(&t);
        terrain_update_ground_textures(&t);
        EXPECT_EQ(count() - before, c.lines) << (c.renderer ? c.renderer : "no renderer string");
    }
    // The renderer text is a global that the other tests share, so the real pointer goes back
    // before the choice is reset.
    gl_renderer_text = real;
    terrain_ground_set_quad_workaround(-1);
}

TEST_F(GroundFrame, ShadingChangeReachesTheGroundThroughTheBackgroundStep)
{
    use_framebuffer(true);
    terrain_ground_create_caches(&t);
    ASSERT_EQ(terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED), 1);
    t.camera_position[0] = 100.0f, t.camera_position[1] = 50.0f, t.camera_position[2] = 140.0f;
    t.camera_forward[1] = -1.0f;
    for (int frame = 0; frame < 90; ++frame)
        terrain_update_ground_textures(&t);
    // The counter's value is what stale slots are stamped with; 5 is above zero, since a stamp of
    // 0 means up to date.
    t.change_counter = 5;
    memset(t.shading, 64, (size_t)t.samples * t.samples * 3);
    terrain_mark_lowdetail_dirty(&t, 0, 0, 128, 128);
    terrain_lod_step(&t); // rebuilds the one low-detail texture: block and clips are out of date
    EXPECT_EQ(t.block_dirty[0] & 1, 1);
    int stale = 0;
    for (int i = 0; i < 96; ++i)
        stale += t.clip_stamp[i] == 5;
    // 80 is five levels of 16 slots; level 5 has no room on this ground and must stay unstamped.
    EXPECT_EQ(stale, 80);
    // Stale clip textures are renewed one per update, so 80 slots need 80 updates, with one to
    // spare.
    for (int frame = 0; frame < 81; ++frame)
        terrain_update_ground_textures(&t);
    const std::vector<uint8_t> img = draw_from_above();
    // Tile (25, 35) is in an odd column, so it is tile B. Its green should fall from about 220 to
    // (2 * 220 * 64 + 127) / 255 = 110, which a texture left over from before the change would
    // miss by far.
    const uint8_t* got = &img[4 * ((35 * 4 + 2) * 256 + 25 * 4 + 2)];
    EXPECT_NEAR(got[1], product(TILE_B[1], 64), 6);
}

} // namespace
