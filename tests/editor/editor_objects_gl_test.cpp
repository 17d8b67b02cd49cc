// The object and paint tools on the sample track, loaded by the real track loader: its
// grass-to-dirt tile set, its statues, billboards, flaggers and decals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_objects.h"
#include "engine/runtime.h"
#include "game/menu_state.h"
#include "game/track.h"
#include "support/gl_context.h"
#include "support/race_data.h"
#include "support/test_env.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/track_objects.h"

namespace {

struct SampleTrackTest : GlTest {
    static TestDataFolders folders;
    static void SetUpTestSuite() { folders = test_race_data_open(); }
    static void TearDownTestSuite() { test_race_data_close(); }
    void SetUp() override
    {
        GlTest::SetUp();
        current_track = "millbrook";
        ASSERT_EQ(track_load(), 1);
        editor_init(nullptr, terrain);
        screen_width = 1024;
        screen_height = 768;
    }
    void TearDown() override
    {
        editor_free();
        track_free();
        // What a test saved would be read by the next load: the user's copy goes.
        std::filesystem::remove_all(folders.user + "/millbrook");
        GlTest::TearDown();
    }
    static void point_at(float x, float z)
    {
        menu_state.cursor_x = screen_width / 2;
        menu_state.cursor_y = screen_height / 2;
        editor_state.centre_x = x;
        editor_state.centre_z = z;
    }
    static std::vector<std::string> saved_lines(const char* file)
    {
        std::istringstream in(test_env_read_file(folders.user + "/millbrook/" + file));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The line without its leading "[x y z]" position.
    static std::string after_position(const std::string& line)
    {
        const size_t end = line.find(']');
        return end == std::string::npos ? line : line.substr(end + 1);
    }
};
TestDataFolders SampleTrackTest::folders;

int corner(const Terrain* t, int tx, int tz, int k)
{
    const int p = 1 << t->level;
    const int code = t->tiles[t->tile_map[tz * p + tx]].transition;
    return (code & 0xff) >> k & 1 ? code >> 8 & 0xff : code >> 16 & 0xff;
}

// Tiles that meet agree on the material of every corner point they share.
int mismatched_corners(const Terrain* t)
{
    const int p = 1 << t->level;
    int bad = 0;
    for (int tz = 0; tz < p; ++tz)
        for (int tx = 0; tx < p; ++tx) {
            if (tx + 1 < p) // +x corners against the next tile's -x corners
                bad += (corner(t, tx, tz, 0) != corner(t, tx + 1, tz, 1)) +
                       (corner(t, tx, tz, 2) != corner(t, tx + 1, tz, 3));
            if (tz + 1 < p) // +z corners against the next row's -z corners
                bad += (corner(t, tx, tz, 0) != corner(t, tx, tz + 1, 2)) +
                       (corner(t, tx, tz, 1) != corner(t, tx, tz + 1, 3));
        }
    return bad;
}

} // namespace

TEST_F(SampleTrackTest, PaintingKeepsEveryCornerOfTheMapFitting)
{
    Terrain* t = terrain;
    ASSERT_GE(t->tile_count, 16);
    ASSERT_EQ(mismatched_corners(t), 0);
    const float size = t->size, tile = t->tile_size;
    struct Case { float x, z, radius; int material; } cases[] = {
        { 0.4f * size, 0.4f * size, 3 * tile, 1 },  // dirt in the middle
        { 0.4f * size, 0.4f * size, 1.5f * tile, 0 }, // grass back into it: a ring is left
        { 0.41f * size, 0.6f * size, 0.75f * tile, 1 }, // the tile under the pointer, no more than four
        { 0, 0, 2 * tile, 1 },                      // the corners and edges of the map
        { size, size, 2 * tile, 1 },
        { size, 0, 0.75f * tile, 1 },
        { 0.5f * size, size, 4 * tile, 0 },
    };
    for (const Case& c : cases) {
        editor_state.selected_tile = c.material;
        editor_paint_tiles(c.x, c.z, c.radius);
        EXPECT_EQ(mismatched_corners(t), 0) << c.x << " " << c.z;
        // The tile under the brush's centre has the material all round.
        const int tx = std::min((int)(c.x / tile), (1 << t->level) - 1);
        const int tz = std::min((int)(c.z / tile), (1 << t->level) - 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(corner(t, tx, tz, k), c.material) << c.x << " " << c.z << " corner " << k;
    }
    EXPECT_EQ(t->modified, 1);
}

TEST_F(SampleTrackTest, ACopiedStatueSavesWithItsOriginalsNames)
{
    ASSERT_GT(statues.count, first_file_statue);
    ASSERT_EQ(statues_save(), 1);
    const std::vector<std::string> before = saved_lines("statues");
    ASSERT_EQ((int)before.size(), statues.count - first_file_statue);

    const Statue* s = statue_at(first_file_statue);
    editor_state.selected_statue = first_file_statue;
    point_at(s->x + 7, s->z + 3);
    editor_duplicate_statue_at_pointer();
    const Statue* copy = statue_at(statues.count - 1);
    EXPECT_EQ(copy->model, statue_at(first_file_statue)->model);
    EXPECT_EQ(copy->texture, statue_at(first_file_statue)->texture);
    EXPECT_EQ(copy->shape != nullptr, statue_at(first_file_statue)->shape != nullptr);
    ASSERT_EQ(statues_save(), 1);
    const std::vector<std::string> with_copy = saved_lines("statues");
    ASSERT_EQ(with_copy.size(), before.size() + 1);
    EXPECT_EQ(after_position(with_copy.back()), after_position(before.front()));

    // Deleting the copy again saves the file as it was.
    point_at(copy->x, copy->z);
    editor_delete_statue_at_pointer();
    ASSERT_EQ(statues_save(), 1);
    EXPECT_EQ(saved_lines("statues"), before);
}

TEST_F(SampleTrackTest, ACopiedBillboardSavesWithItsOriginalsTextureAndTint)
{
    ASSERT_GT(billboards.count, first_file_billboard);
    ASSERT_GT(first_file_billboard, ROOST_SPRITES); // the sample track has flaggers
    ASSERT_EQ(billboards_save(), 1);
    const std::vector<std::string> before = saved_lines("billboards");

    // x over a flagger's board removes nothing.
    const int count = billboards.count;
    const Billboard* flagger = billboard_at(first_file_billboard - 1);
    editor_state.mode = EDITOR_MODE_BILLBOARDS;
    point_at(flagger->x, flagger->z);
    editor_delete_billboard_at_pointer();
    EXPECT_EQ(billboards.count, count);

    // A copy of the first tinted tree, on open ground far from every other billboard.
    int tinted = first_file_billboard;
    while (tinted < count && billboard_at(tinted)->tint[0] == 255 && billboard_at(tinted)->tint[1] == 255)
        ++tinted;
    ASSERT_LT(tinted, count);
    ASSERT_EQ((int)before.size(), count - first_file_billboard); // every one has its texture
    editor_state.selected_billboard = tinted;
    point_at(-500, -500);
    editor_state.step_counter = 0;
    editor_objects_press();
    ASSERT_EQ(billboards.count, count + 1);
    EXPECT_EQ(editor_state.last_billboard, count);
    EXPECT_EQ(billboard_at(count)->texture, billboard_at(tinted)->texture);
    ASSERT_EQ(billboards_save(), 1);
    const std::vector<std::string> after = saved_lines("billboards");
    ASSERT_EQ(after.size(), before.size() + 1);
    const std::string& original = before[tinted - first_file_billboard];
    EXPECT_NE(original.find("#"), std::string::npos) << original;
    EXPECT_EQ(after_position(after.back()), after_position(original));

    // And deleting it brings the file back.
    editor_delete_billboard_at_pointer();
    ASSERT_EQ(billboards_save(), 1);
    EXPECT_EQ(saved_lines("billboards"), before);
}

TEST_F(SampleTrackTest, ErasingDecalsLeavesTheRestListedInTheGrid)
{
    Terrain* t = terrain;
    ASSERT_GT(t->decals.count, 2);
    const Decal first = *talc_array_at<Decal>(&t->decals, 0);
    int near = 0;
    for (int i = 0; i < t->decals.count; ++i) {
        const Decal* d = talc_array_at<Decal>(&t->decals, i);
        near += std::hypot(d->x - first.x, d->z - first.z) < 50;
    }
    const int count = t->decals.count;
    point_at(first.x, first.z);
    editor_erase_decals_at_pointer(50);
    ASSERT_EQ(t->decals.count, count - near);
    ASSERT_GT(t->decals.count, 0);
    // A query over the whole ground finds every remaining decal, each once.
    const GrowArray* all = decals_grid_query(t, 0, 0, t->size, t->size);
    ASSERT_EQ(all->count, t->decals.count);
    for (int i = 0; i < all->count; ++i)
        EXPECT_EQ(talc_array_items<int>(all)[i], i);

    // The ground textures compose with the new list.
    t->camera_position[0] = first.x;
    t->camera_position[2] = first.z;
    for (int i = 0; i < 4; ++i)
        terrain_update_ground_textures(t);
}
