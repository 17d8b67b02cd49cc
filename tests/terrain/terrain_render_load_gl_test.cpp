// The renderer's part of loading a track's ground from its files: thresholds, low-detail
// textures, framebuffer, cache textures and the decal grid; and freeing them again.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gl.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_mesh.h"
#include "tools/common/image_write.h"
#include "tools/common/track_ground.h"

namespace {

// Every test here loads into the global terrain, so the fixture puts runtime settings and terrain
// detail back to their defaults both before and after a test. Tests pick their own
// ground_texture_size after that reset, because SetUp would overwrite an earlier choice.
class RenderLoad : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        gl_load_extensions();
        runtime_reset();
        terrain_detail_reset();
    }
    void TearDown() override
    {
        // Freed before the base class tears down, since terrain_free deletes GL textures and the
        // framebuffer. A test that has already freed the terrain can still end here, because a
        // second free deletes nothing.
        terrain_free(terrain);
        runtime_reset();
        terrain_detail_reset();
        GlTest::TearDown();
    }
    // A level-9 ground (1024 cells of 1 ft: 3 x 3 low-detail textures) with three decals.
    void write_track(const std::string& folder)
    {
        TrackGround g;
        g.level = 9;
        g.spacing = 1.0f;
        // One more sample than cells along each side: 1024 cells need 1025 grid points. The tile
        // map below has 512 tiles a side, so each tile covers 2 x 2 cells.
        g.samples = 1025;
        // Rows of z on the outside and x on the inside, so point (ix, iz) lies at ix + 1025 * iz.
        // The shading lookup in the first test relies on the same order.
        for (int iz = 0; iz < 1025; ++iz)
            for (int ix = 0; ix < 1025; ++ix)
                g.heights.push_back(3.0f * std::sin((float)ix * 0.05f) + 0.01f * (float)iz);
        g.tile_map.assign(512 * 512, 0);
        g.tileinfo = "addtile\n";
        // The positions are chosen for the grid check: the first decal sits on the corner shared
        // by four cells, the other two lie well inside one cell each.
        g.decals = "[512 512] 0 8 1 @dot.png\n[40 900] 0.5 6 3 @dot.png\n[100 100] 0 4 1 @dot.png\n";
        track_ground_bake_light(&g);
        test_write_track_files(folder, track_ground_files(g, 1));
        std::vector<uint8_t> dot(8 * 8 * 4, 200);
        // The image goes beside the track folder, not into it, because the decal lines name it as
        // @dot.png, relative to the game data folder.
        test_env_write_file(std::filesystem::path(folder).parent_path().string() + "/dot.png",
                            image_png_bytes(dot.data(), 8, 8, 4));
    }
};

TEST_F(RenderLoad, LoadBuildsEveryCacheAndFreeDeletesThem)
{
    const TestDataFolders f = test_data_folders_fresh();
    write_track(f.game + "/hills");
    ground_texture_size = 256;
    const int first = message_ring.message_next;
    ASSERT_EQ(terrain_load(terrain, "@hills"), 1);
    bool said_fbo = false;
    // The message ring wraps, so the walk steps modulo MESSAGE_LINES from the mark taken before
    // the load. It sees the whole load only while fewer than MESSAGE_LINES messages were posted.
    for (int i = first; i != message_ring.message_next; i = (i + 1) % MESSAGE_LINES)
        said_fbo = said_fbo || strcmp(message_ring.message_lines[i], "Using frame buffer objects") == 0;
    EXPECT_TRUE(said_fbo);
    EXPECT_NE(terrain->framebuffer, 0u);
    EXPECT_EQ(terrain->compose_size, 256);

    // Thresholds of a finished pass.
    EXPECT_EQ(terrain->lod_generation_done, 1);
    EXPECT_EQ(terrain_compute_lod_thresholds(terrain, 0), 1);
    EXPECT_GT(terrain->lod_thresholds[0], 0.0f);

    // 3 x 3 low-detail textures: 512, 512 and 64 texels along each axis; all clean.
    ASSERT_EQ(terrain->lowdetail_side, 3);
    EXPECT_FLOAT_EQ(terrain->lowdetail_texel, 1.0f / 256.0f) << "1024 - 896 + 64 rounds up to 256";
    // The names are copied out because terrain_free sets lowdetail_textures to null, and the check
    // after the free still needs them.
    std::vector<unsigned> ids;
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(terrain->lowdetail_textures[i], 0u);
        ids.push_back(terrain->lowdetail_textures[i]);
    }
    GLint w = 0, h = 0;
    // Index 5 is 1 * 3 + 2. Textures start 448 samples apart and carry a border of 32 on both
    // sides, so a full one is 448 + 64 = 512. Column 2 starts at 896 and needs only 1024 - 896 +
    // 64 = 192, rounded up to 256, hence 256 x 512.
    glBindTexture(GL_TEXTURE_2D, terrain->lowdetail_textures[5]); // row 1, column 2
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 512);
    // Its texel (c, r) is the shading of grid point (896 - 32 + c, 448 - 32 + r), clamped.
    std::vector<uint8_t> texels((size_t)w * h * 3);
    // Rows must come back without padding, as the index 3 * (r * w + c) below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int r : { 0, 40, 511 })
        for (int c : { 0, 100, 160, 255 }) {
            // Column 160 reaches 864 + 160 = 1024, the last sample; column 255 would be 1119 and
            // is clamped to 1024, so the texels past the edge repeat it. Row 511 is sample 927 and
            // needs no clamp.
            const int gx = std::min(896 - 32 + c, 1024), gz = std::min(448 - 32 + r, 1024);
            const uint8_t* want = terrain->shading + 3 * (gx + terrain->samples * gz);
            EXPECT_EQ(memcmp(&texels[3 * ((size_t)r * w + c)], want, 3), 0) << c << "," << r;
        }
    EXPECT_EQ(terrain->lowdetail_dirty[0], 0);
    EXPECT_EQ(terrain->lowdetail_dirty[1], 0);

    // Cache textures and every block dirty.
    for (int L = 0; L < 6; ++L)
        for (int i = 0; i < 16; ++i)
            ASSERT_NE(terrain->clip_textures[L][i], 0u);
    ASSERT_NE(terrain->block_textures, nullptr);
    // One dirty bit per block, eight to a byte: the 64 blocks fill bytes 0 to 7, and 0xff means
    // all eight are still to be drawn.
    for (int i = 0; i < 64; ++i) {
        EXPECT_NE(terrain->block_textures[i], 0u);
        EXPECT_EQ(terrain->block_dirty[i / 8], 0xff);
    }

    // The decal grid: 1024 ft a side, cells of 128 ft.
    ASSERT_EQ(terrain->decals.count, 3);
    auto cell = [](int c) { return std::vector<int>((int*)terrain->decal_grid[c].data,
                                                    (int*)terrain->decal_grid[c].data + terrain->decal_grid[c].count); };
    // 1024 / 128 gives 8 cells a side, numbered column + 8 * row. The decal at (512, 512) touches
    // columns 3 and 4 in rows 3 and 4: 27, 28, 35 and 36. The one at (40, 900) falls in column 0,
    // row 7, which is cell 56.
    for (int c : { 27, 28, 35, 36 })
        EXPECT_EQ(cell(c), std::vector<int>{ 0 }) << c;
    EXPECT_EQ(cell(56), std::vector<int>{ 1 });
    EXPECT_EQ(cell(0), std::vector<int>{ 2 });

    terrain_free(terrain);
    EXPECT_EQ(terrain->framebuffer, 0u);
    EXPECT_EQ(terrain->lowdetail_textures, nullptr);
    EXPECT_EQ(terrain->block_textures, nullptr);
    EXPECT_EQ(terrain->clip_textures[3][7], 0u);
    for (unsigned id : ids)
        EXPECT_FALSE(glIsTexture(id)) << id;
    terrain_free(terrain); // a second free deletes nothing
}

TEST_F(RenderLoad, WithoutFramebufferObjectsTheCopyPathBoundsTheSize)
{
    const TestDataFolders f = test_data_folders_fresh();
    write_track(f.game + "/hills");
    // Above the expected 256, so the result shows the limit at work; asking for 256 would pass
    // without any limit.
    ground_texture_size = 512;
    gl_has_fbo = 0;
    const int loaded = terrain_load(terrain, "@hills");
    // Restores gl_has_fbo before the first assertion. ASSERT_EQ leaves the function when it fails,
    // and a flag left at 0 would reach later tests.
    gl_load_extensions();
    ASSERT_EQ(loaded, 1);
    EXPECT_EQ(terrain->framebuffer, 0u);
    EXPECT_EQ(terrain->compose_size, 256);
}

} // namespace
