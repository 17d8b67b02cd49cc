// Ground files with real textures on the test context: tiles and decals keep their
// texture names through a save and a reload.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/runtime.h"
#include "engine/texture.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "terrain/terrain.h"
#include "terrain/terrain_internal.h"
#include "tools/common/image_write.h"
#include "tools/common/track_ground.h"

namespace {

// The base class is set up first and torn down last, so the terrain is loaded and freed between
// the two. terrain_reset puts t in a state that TearDown can free even when a test stops before
// loading.
struct GroundWithTextures : GlTest {
    Terrain t{};
    TestDataFolders folders;
    void SetUp() override
    {
        GlTest::SetUp();
        folders = test_data_folders_fresh();
        terrain_reset(&t);
    }
    void TearDown() override
    {
        terrain_free(&t);
        current_track = nullptr;
        GlTest::TearDown();
    }
};

} // namespace

TEST_F(GroundWithTextures, DecalsAndTilesSurviveASave)
{
    TrackGround g;
    g.level = 6;
    g.spacing = 2.0f;
    g.samples = 129;
    g.heights.assign(129 * 129, 1.0f);
    // Index 4000 is 129 * 31 + 1, the point x = 1, z = 31. It makes the height range 1 to 3, and
    // the checks after the reload look at exactly these two ends of the range.
    g.heights[4000] = 3.0f;
    g.tile_map.assign(64 * 64, 1);
    g.tileinfo = "texture @g_grass.png\naddtile\ntexture @g_dirt.png\naddtile\n";
    // The texture of the second decal is never written, so the load splits the list: lines one and
    // three become drawable decals, line two is kept among the lost ones.
    g.decals = "[10.5 20.25] 0.5 4 2.5 @tex/g_line.png\n"
               "[100 7] -1.25 1 10 @tex/g_missing.png\n"
               "[30 40] 3 2 1 @tex/g_line.png\n";
    track_ground_bake_light(&g);
    test_write_track_files(folders.game + "/deco", track_ground_files(g, 0));
    std::filesystem::create_directories(folders.game + "/tex");
    // Only the first pixel is given and the rest are zero; the checks concern texture names, not
    // colours.
    const uint8_t px[8 * 8 * 4] = { 200, 200, 200, 128 };
    for (const char* name : { "g_grass.png", "g_dirt.png", "tex/g_line.png" })
        test_env_write_file(folders.game + "/" + name, image_png_bytes(px, 8, 8, 4));

    ASSERT_EQ(terrain_load(&t, "@deco"), 1);
    EXPECT_STREQ(texture_name(t.tiles[0].texture), "@g_grass.png");
    EXPECT_STREQ(texture_name(t.tiles[1].texture), "@g_dirt.png");
    ASSERT_EQ(t.decals.count, 2);
    ASSERT_EQ(t.lost_decals.count, 1);
    const Decal* d = (const Decal*)t.decals.data;
    EXPECT_STREQ(texture_name(d[0].texture), "@tex/g_line.png");
    EXPECT_EQ(d[0].x, 10.5f);
    EXPECT_EQ(d[0].z, 20.25f);
    EXPECT_EQ(d[0].width, 4.0f);
    EXPECT_EQ(d[0].aspect, 2.5f);
    EXPECT_FLOAT_EQ(d[0].sin_angle, std::sin(0.5f));
    EXPECT_FLOAT_EQ(d[0].cos_angle, std::cos(0.5f));
    // This is the third line of the file: the lost decal leaves no gap in the array.
    EXPECT_EQ(d[1].angle, 3.0f);

    current_track = "deco";
    ASSERT_EQ(terrain_save(&t), 1);
    // Drawable decals are written first and lost ones after them, so the missing texture's line
    // moves from second to last place.
    EXPECT_EQ(test_env_read_file(folders.user + "/deco/decals"),
              "[10.500000 20.250000] 0.500000 4.000000 2.500000 @tex/g_line.png\n"
              "[30.000000 40.000000] 3.000000 2.000000 1.000000 @tex/g_line.png\n"
              "[100.000000 7.000000] -1.250000 1.000000 10.000000 @tex/g_missing.png\n");
    Terrain again{};
    terrain_reset(&again);
    ASSERT_EQ(terrain_load(&again, "@deco"), 1);
    ASSERT_EQ(again.decals.count, 2);
    // Whole records are compared, texture field included, while t still holds its own textures.
    EXPECT_EQ(memcmp(again.decals.data, t.decals.data, 2 * sizeof(Decal)), 0);
    EXPECT_EQ(again.lost_decals.count, 1);
    EXPECT_EQ(memcmp(again.tile_map, t.tile_map, 64 * 64), 0);
    EXPECT_EQ(again.heights[4000], 3.0f);
    EXPECT_EQ(again.heights[0], 1.0f);
    terrain_free(&again);
}
