// Loading and saving the ground files, without textures: every texture named here is
// missing, so no OpenGL call is made and the sanitizer build runs these too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/msg.h"
#include "engine/runtime.h"
#include "support/data_folders.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "terrain/terrain.h"
#include "terrain/terrain_internal.h"
#include "tools/common/track_ground.h"

namespace fs = std::filesystem;

namespace {

// A level-6 ground: a hill, a ridge, a tile pattern and two decals.
TrackGround small_ground()
{
    TrackGround g;
    g.level = 6;
    // 128 steps of 1.5 ft give a side of 192 ft, and 64 tiles along it are 3 ft each.
    g.spacing = 1.5f;
    g.samples = 129;
    g.heights.resize(129 * 129);
    // The ridge covers columns 61 to 65 and adds 2.5 ft. Taking 1 off everywhere puts part of the
    // ground below zero (column 0 is at -1), so a negative minimum height is tried too.
    for (int iz = 0; iz < 129; ++iz)
        for (int ix = 0; ix < 129; ++ix)
            g.heights[ix + 129 * iz] = 3.0f * std::sin(ix * 0.07f) * std::cos(iz * 0.05f) +
                                       (ix > 60 && ix < 66 ? 2.5f : 0.0f) - 1.0f;
    g.tile_map.resize(64 * 64);
    // The values stay within 0 to 2, the three tiles defined below, so a load has nothing to
    // clamp. For i = 9 it is (1 + 4) % 3 = 2.
    for (int i = 0; i < 64 * 64; ++i)
        g.tile_map[i] = (unsigned char)((i / 7 + i % 5) % 3);
    g.tileinfo = "texture @t_grass.png\naddtile\ntexture @t_dirt.png\nfriction 0.5 3\naddtile\n"
                 "texture @t_mud.png\naddtile\n";
    // The second decal has spaces inside its brackets, so both ways of writing a position are
    // read.
    g.decals = "[10.5 20.25] 0.5 4 2.5 @t_missing_decal.png\n[ 100 7 ] -1 1 10 @t_other.png\n";
    float sun[3] = { 0.3f, 0.9f, 0.2f };
    // The direction is scaled to length 1: the squares 0.09, 0.81 and 0.04 add up to 0.94, a
    // length of about 0.97.
    const float len = std::sqrt(0.3f * 0.3f + 0.81f + 0.04f);
    for (int i = 0; i < 3; ++i)
        g.sun[i] = sun[i] / len;
    // Baking comes last because it needs the finished heights and the sun direction.
    track_ground_bake_light(&g);
    return g;
}

std::string newest_message()
{
    // message_next is the slot to be filled next, so the newest line is one behind it. Adding
    // MESSAGE_LINES - 1 instead of subtracting 1 keeps the index from going negative: slot 0 wraps
    // to the last line.
    const int i = (message_ring.message_next + MESSAGE_LINES - 1) % MESSAGE_LINES;
    std::string line = message_ring.message_lines[i];
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

bool is_empty(const Terrain& t)
{
    // The comparison is byte by byte, so it also notices a pointer or count left behind. It relies
    // on terrain_reset setting every byte of the record, padding included, since this local starts
    // out uninitialised.
    Terrain empty;
    terrain_reset(&empty);
    return memcmp(&t, &empty, sizeof t) == 0;
}

// Each test gets fresh data folders and a reset terrain. current_track is cleared afterwards so
// that the next test does not start with this one's track.
struct TerrainFiles : ::testing::Test {
    Terrain t{};
    TestDataFolders folders;
    void SetUp() override
    {
        folders = test_data_folders_fresh();
        terrain_reset(&t);
    }
    void TearDown() override
    {
        terrain_free(&t);
        current_track = nullptr;
    }
};

} // namespace

TEST_F(TerrainFiles, LoadSaveAndReloadKeepTheGround)
{
    const TrackGround g = small_ground();
    // The argument 0 puts the heights into terrain.png; 1 would put them into terrain.hf behind
    // its header.
    test_write_track_files(folders.game + "/rt", track_ground_files(g, 0));
    ASSERT_EQ(terrain_load(&t, "@rt"), 1) << newest_message();
    EXPECT_EQ(t.level, 6);
    EXPECT_EQ(t.samples, 129);
    EXPECT_EQ(t.size, 128 * 1.5f);
    EXPECT_EQ(t.tile_size, 3.0f);
    EXPECT_EQ(t.tile_count, 3);
    // The friction line stands before the second addtile, so it belongs to tile 1.
    EXPECT_EQ(t.tiles[1].friction[0].coefficient, 0.5f);
    EXPECT_EQ(t.camera_cell_x, TERRAIN_NO_CAMERA_CELL);
    EXPECT_EQ(t.modified, 0);
    // Heights are stored as 16-bit samples spread over the range from minimum to maximum, so
    // rounding moves a height by at most half a step. A range of 6.5 ft, for example, has steps of
    // about 0.0001 ft. The extra 1e-5 leaves room for float arithmetic.
    const float step = (t.max_height - t.min_height) / 65535.0f;
    for (int i = 0; i < 129 * 129; ++i)
        ASSERT_NEAR(t.heights[i], g.heights[i], step * 0.5f + 1e-5f) << i;
    EXPECT_EQ(memcmp(t.shading, g.shading.data(), g.shading.size()), 0);
    EXPECT_EQ(memcmp(t.shadows, g.shadows.data(), g.shadows.size()), 0);
    EXPECT_EQ(memcmp(t.tile_map, g.tile_map.data(), g.tile_map.size()), 0);
    // Both decals' textures are missing: they stay as text instead of vanishing.
    EXPECT_EQ(t.decals.count, 0);
    ASSERT_EQ(t.lost_decals.count, 2);
    const DecalText& d0 = ((const DecalText*)t.lost_decals.data)[0];
    EXPECT_EQ(d0.x, 10.5f);
    EXPECT_EQ(d0.z, 20.25f);
    EXPECT_STREQ(d0.texture_name, "@t_missing_decal.png");

    // Change the ground as the editor and the roost would, then save and load again.
    terrain_dig(&t, 30.0f, 40.0f, 1.5f);
    EXPECT_EQ(t.modified, 1);
    // Three bytes per point: this is the first channel of point x = 5, z = 7. The value 17 is
    // looked up again in the saved file below, where it must be 34.
    t.shading[3 * (5 + 129 * 7)] = 17;
    t.tile_map[100] = 2;
    current_track = "rt";
    ASSERT_EQ(terrain_save(&t), 1) << newest_message();
    for (const char* name : { "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "decals" })
        EXPECT_TRUE(fs::exists(folders.user + "/rt/" + name)) << name;
    // The new files are first written under names with .saving, and none of these may be left once
    // the save has succeeded.
    for (const auto& entry : fs::directory_iterator(folders.user + "/rt"))
        EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << entry.path();
    // A save does not write the shadows, so the reload below has to find them in the game folder.
    EXPECT_FALSE(fs::exists(folders.user + "/rt/shadows.pgm"));

    Terrain saved{};
    terrain_reset(&saved);
    // The same name now gives the saved files, because those in the user folder come before those
    // in the game folder.
    ASSERT_EQ(terrain_load(&saved, "@rt"), 1) << newest_message();
    EXPECT_EQ(saved.min_height, t.min_height);
    EXPECT_EQ(saved.max_height, t.max_height);
    // A whole step is allowed here, twice the limit of the first load, so the check holds whether
    // the save rounds a height or cuts it off.
    const float saved_step = (t.max_height - t.min_height) / 65535.0f;
    for (int i = 0; i < 129 * 129; ++i)
        ASSERT_NEAR(saved.heights[i], t.heights[i], saved_step) << i;
    EXPECT_EQ(memcmp(saved.shading, t.shading, 129 * 129 * 3), 0);
    EXPECT_EQ(memcmp(saved.tile_map, t.tile_map, 64 * 64), 0);
    EXPECT_EQ(memcmp(saved.shadows, t.shadows, 129 * 129), 0); // from the game folder
    // Lost decals are written back as text and are lost again on the reload, with their numbers
    // unchanged.
    ASSERT_EQ(saved.lost_decals.count, 2);
    const DecalText& s1 = ((const DecalText*)saved.lost_decals.data)[1];
    EXPECT_EQ(s1.x, 100.0f);
    EXPECT_EQ(s1.angle, -1.0f);
    EXPECT_EQ(s1.aspect, 10.0f);
    EXPECT_STREQ(s1.texture_name, "@t_other.png");
    // shading.ppm holds the doubled bytes (the reader halves them).
    const std::string ppm = test_env_read_file(folders.user + "/rt/shading.ppm");
    const std::string header = "P6\n129 129\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 129 * 129 * 3);
    EXPECT_EQ((uint8_t)ppm[header.size() + 3 * (5 + 129 * 7)], 34);
    // Doubling stops at the top of a byte: 127 becomes 254, and 128 or more becomes 255.
    EXPECT_EQ((uint8_t)ppm[header.size() + 1], t.shading[1] >= 128 ? 255 : t.shading[1] * 2);
    terrain_free(&saved);
}

TEST_F(TerrainFiles, InlineAndPngHeightsGiveTheSameGroundAndHash)
{
    const TrackGround g = small_ground();
    test_write_track_files(folders.game + "/png", track_ground_files(g, 0));
    test_write_track_files(folders.game + "/inline", track_ground_files(g, 1));
    ASSERT_EQ(terrain_load(&t, "@png"), 1);
    // A copy is needed because the second load replaces the heights that t points to.
    std::vector<float> png_heights(t.heights, t.heights + 129 * 129);
    // Room for 40 hex digits and the closing zero.
    char png_hash[41];
    terrain_height_hash_hex(&t, png_hash);
    ASSERT_EQ(terrain_load(&t, "@inline"), 1);
    char inline_hash[41];
    terrain_height_hash_hex(&t, inline_hash);
    EXPECT_STREQ(png_hash, inline_hash);
    EXPECT_EQ(strlen(png_hash), 40u);
    // Bytes are compared, not nearby values: both forms hold the same 16-bit samples and must
    // decode to identical floats.
    EXPECT_EQ(memcmp(png_heights.data(), t.heights, png_heights.size() * sizeof(float)), 0);
}

TEST_F(TerrainFiles, InlineHeaderDecodesSamplesAndOnlyShadingIsHalved)
{
    // Level 6, spacing 2, heights 0..100: sample 65535 is 100 ft, 0 is 0 ft.
    TrackGround g = small_ground();
    std::vector<TrackFile> files = track_ground_files(g, 1);
    std::string hf = "6 2 0 100 :";
    // Samples are stored low byte first, so 00 80 is 32768 and decodes to about 50.0008 ft. The
    // explicit length 2 is needed because a plain literal starting with a zero byte would give an
    // empty string.
    for (int i = 0; i < 129 * 129; ++i)
        hf += i == 5 ? std::string("\xff\xff", 2) : std::string("\x00\x80", 2);
    // All bytes are 255. The loop below swaps shadingx2.ppm for this shading.ppm, the form whose
    // bytes are halved on reading, hence the 127 expected after the load.
    std::string shading = "P6\n129 129\n255\n" + std::string(129 * 129 * 3, '\xff');
    for (TrackFile& f : files) {
        if (f.name == "terrain.hf")
            f.bytes = hf;
        if (f.name == "shadingx2.ppm")
            f = { "shading.ppm", shading };
    }
    test_write_track_files(folders.game + "/hdr", files);
    ASSERT_EQ(terrain_load(&t, "@hdr"), 1) << newest_message();
    EXPECT_EQ(t.heights[5], 100.0f);
    EXPECT_NEAR(t.heights[6], 100.0f * 32768 / 65535, 1e-4);
    EXPECT_EQ(t.spacing, 2.0f);
    EXPECT_EQ(t.shading[0], 127);
    // A tile-map byte beyond the tiles is clamped to the last tile.
    std::vector<unsigned char> map(64 * 64, 200);
    for (TrackFile& f : files)
        if (f.name == "tilemap")
            f.bytes.assign(map.begin(), map.end());
    test_write_track_files(folders.game + "/hdr", files);
    ASSERT_EQ(terrain_load(&t, "@hdr"), 1);
    EXPECT_EQ(t.tile_map[0], 2);
}

TEST_F(TerrainFiles, BrokenGroundsFailCleanly)
{
    const TrackGround g = small_ground();
    // Gives the file set of a good ground with one file spoiled: its bytes are replaced, or the
    // file is dropped for "<remove>". A name not in the set is added, so a case may also bring a
    // file of its own.
    auto with = [&](int heights_inline, const char* name, const std::string& bytes) {
        std::vector<TrackFile> files = track_ground_files(g, heights_inline);
        bool replaced = false;
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it->name == name) {
                replaced = true;
                if (bytes == "<remove>")
                    files.erase(it);
                else
                    it->bytes = bytes;
                // erase has made the iterator invalid, so the loop must not go on to ++it.
                break;
            }
        if (!replaced)
            files.push_back({ name, bytes });
        return files;
    };
    // A full set of samples takes 129 * 129 * 2 = 33282 bytes; this one has 33281.
    std::string short_inline = "6 1.5 0 10\n:" + std::string(129 * 129 * 2 - 1, '\x01');
    // The range cases close in on the float limit of about 3.4e38. 1e40 does not fit by itself;
    // -3e38 and 3e38 fit but their difference of 6e38 does not; 0 to 3e38 fits and is still
    // refused because scaling would overflow. Where a file has an older or plainer stand-by, the
    // message names the one tried last: shading.ppm for shadingx2.ppm and texturelist for
    // tileinfo.
    struct Case {
        const char* what;
        std::vector<TrackFile> files;
        const char* message; // the newest message after the load, "" for any
    } cases[] = {
        { "no terrain.hf", with(0, "terrain.hf", "<remove>"), "Can't open '@bad/terrain.hf'" },
        { "a 3-item header", with(0, "terrain.hf", "6 1.5 0\n"), "Error reading heights" },
        { "level 30", with(0, "terrain.hf", "30 1.5 0 10\n"), "Bad height field parameters" },
        { "level 5", with(0, "terrain.hf", "5 1.5 0 10\n"), "Bad height field parameters" },
        { "spacing 0", with(0, "terrain.hf", "6 0 0 10\n"), "Bad height field parameters" },
        { "spacing -2", with(0, "terrain.hf", "6 -2 0 10\n"), "Bad height field parameters" },
        { "huge maximum", with(0, "terrain.hf", "6 1.5 0 1e40\n"), "Bad height field parameters" },
        { "a range beyond floats", with(0, "terrain.hf", "6 1.5 -3e38 3e38\n"), "Bad height field parameters" },
        { "a range that overflows when scaled", with(0, "terrain.hf", "6 1.5 0 3e38\n"), "Bad height field parameters" },
        { "short inline heights", with(1, "terrain.hf", short_inline), "Error reading heights" },
        { "no terrain.png", with(0, "terrain.png", "<remove>"), "Error reading heights" },
        { "damaged terrain.png", with(0, "terrain.png", "\x89PNG\r\n\x1a\n garbage"), "Error reading heights" },
        { "shading 256x257", with(0, "shadingx2.ppm", "P6\n256 257\n255\n" + std::string(256 * 257 * 3, 'x')),
          "Bad shading dimensions (256x257)" },
        { "undecodable shading", with(0, "shadingx2.ppm", "P9 nonsense"), "Error reading shading" },
        { "no shading at all", with(0, "shadingx2.ppm", "<remove>"), "Can't open '@bad/shading.ppm'" },
        { "no tile list", with(0, "tileinfo", "<remove>"), "Can't open '@bad/texturelist'" },
        { "a tile list without tiles", with(0, "tileinfo", "texture @a.png\n"), "No ground tiles defined in '@bad'" },
        { "no tilemap", with(0, "tilemap", "<remove>"), "Can't open '@bad/tilemap'" },
        { "short tilemap", with(0, "tilemap", std::string(64 * 64 - 1, '\0')), "Error reading tilemap (4095 of 4096 bytes)" },
        { "wrong shadow size", with(0, "shadows.pgm", "P5\n128 129\n255\n" + std::string(128 * 129, 'x')), "" },
        { "undecodable shadows", with(0, "shadows.pgm", "P5\n129"), "Error reading shadows" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the folder keeps a file from the previous case from standing in for one that
        // this case removes.
        fs::remove_all(folders.game + "/bad");
        test_write_track_files(folders.game + "/bad", c.files);
        EXPECT_EQ(terrain_load(&t, "@bad"), 0);
        if (*c.message) {
            EXPECT_EQ(newest_message(), c.message);
        }
        EXPECT_TRUE(is_empty(t));
        // Freeing after a failed load has to be harmless and must leave the record as
        // terrain_reset makes it.
        terrain_free(&t);
        EXPECT_TRUE(is_empty(t));
    }
    // A good load afterwards still works, and a failed load frees what was loaded before.
    test_write_track_files(folders.game + "/good", track_ground_files(g, 0));
    ASSERT_EQ(terrain_load(&t, "@good"), 1);
    // The folder still holds the last case of the table, so this load fails while t owns a
    // complete ground.
    EXPECT_EQ(terrain_load(&t, "@bad"), 0);
    EXPECT_TRUE(is_empty(t));
}

// A decal with a number beyond float range is refused with a log line; the ones after it
// load, and a save writes nothing a reload would stop at.
TEST_F(TerrainFiles, DecalsWithNumbersOutOfRangeAreSkipped)
{
    TrackGround g = small_ground();
    // 1e39 is beyond the float range. One bad number is a position and the other a negative width,
    // so more than one field and both signs are tried.
    g.decals = "[10 20] 0.5 4 2.5 @no/first.png\n"
               "[1e39 7] 1 1 1 @no/huge_x.png\n"
               "[8 7] 1 -1e39 1 @no/huge_width.png\n"
               "[30 40] 3 2 1 @no/last.png\n";
    test_write_track_files(folders.game + "/odd", track_ground_files(g, 0));
    ASSERT_EQ(terrain_load(&t, "@odd"), 1);
    // The two good decals are here only because their textures are missing; the refused ones are
    // not kept even as text.
    ASSERT_EQ(t.lost_decals.count, 2);
    const DecalText* d = (const DecalText*)t.lost_decals.data;
    EXPECT_STREQ(d[0].texture_name, "@no/first.png");
    EXPECT_STREQ(d[1].texture_name, "@no/last.png");
    // Decals are numbered from 1 in file order and refused ones count too, so the bad width is
    // reported as decal 3.
    const std::string log = test_env_read_file(test_env_log_path());
    EXPECT_NE(log.find("@odd/decals: decal 2 has a number out of range, skipped"), std::string::npos);
    EXPECT_NE(log.find("@odd/decals: decal 3 has a number out of range, skipped"), std::string::npos);
    current_track = "odd";
    ASSERT_EQ(terrain_save(&t), 1);
    EXPECT_EQ(test_env_read_file(folders.user + "/odd/decals"),
              "[10.000000 20.000000] 0.500000 4.000000 2.500000 @no/first.png\n"
              "[30.000000 40.000000] 3.000000 2.000000 1.000000 @no/last.png\n");
}

// The ground files commit all or none: when a later file cannot be put in place, the ones
// already renamed go back, and every old file stays as it was.
TEST_F(TerrainFiles, ASaveWhoseLaterRenameFailsKeepsEveryOldFile)
{
    const TrackGround g = small_ground();
    test_write_track_files(folders.game + "/keep", track_ground_files(g, 0));
    ASSERT_EQ(terrain_load(&t, "@keep"), 1);
    current_track = "keep";
    ASSERT_EQ(terrain_save(&t), 1);
    const std::string user = folders.user + "/keep/";
    // The first save has filled the user folder, and these bytes are what a failed second save
    // must leave in place.
    std::vector<std::pair<std::string, std::string>> before;
    for (const char* name : { "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap" })
        before.push_back({ name, test_env_read_file(user + name) });
    // The old tilemap cannot be moved aside: a folder that is not empty stands in the way.
    fs::create_directories(user + "tilemap.kept/in_the_way");
    // Heights and tile map both change, so the second save has new contents to write and a file
    // that was not put back would show.
    terrain_dig(&t, 20.0f, 20.0f, 5.0f);
    // The result always differs from the old value: 1 becomes 2, and anything else becomes 1.
    t.tile_map[0] = (uint8_t)(t.tile_map[0] == 1 ? 2 : 1);
    EXPECT_EQ(terrain_save(&t), 0);
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(test_env_read_file(user + name), bytes) << name;
    fs::remove_all(user + "tilemap.kept");
    for (const auto& entry : fs::directory_iterator(user))
        EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << entry.path();
}

TEST_F(TerrainFiles, FailedSaveLeavesTheOldFilesAlone)
{
    const TrackGround g = small_ground();
    test_write_track_files(folders.game + "/keep", track_ground_files(g, 0));
    ASSERT_EQ(terrain_load(&t, "@keep"), 1);
    current_track = "keep";
    ASSERT_EQ(terrain_save(&t), 1);
    const std::string hf_before = test_env_read_file(folders.user + "/keep/terrain.hf");
    const std::string map_before = test_env_read_file(folders.user + "/keep/tilemap");
    // A folder in the way of one temporary file: that file cannot be written.
    for (const char* blocked : { "terrain.hf.saving", "tilemap.saving", "decals.saving" }) {
        SCOPED_TRACE(blocked);
        fs::create_directories(folders.user + "/keep/" + blocked);
        terrain_dig(&t, 20.0f, 20.0f, 5.0f);
        // The value changes in every round, so each attempt has a tile map that differs from the
        // one before it.
        t.tile_map[0] = (uint8_t)(t.tile_map[0] == 1 ? 2 : 1);
        EXPECT_EQ(terrain_save(&t), 0);
        EXPECT_EQ(test_env_read_file(folders.user + "/keep/terrain.hf"), hf_before);
        EXPECT_EQ(test_env_read_file(folders.user + "/keep/tilemap"), map_before);
        // The blocking folder has .saving in its own name, so it must go before the search for
        // leftover temporary files.
        fs::remove_all(folders.user + "/keep/" + blocked);
        for (const auto& entry : fs::directory_iterator(folders.user + "/keep"))
            EXPECT_EQ(entry.path().string().find(".saving"), std::string::npos) << entry.path();
    }
    // Without a track there is nothing to save.
    current_track = nullptr;
    // t still holds a loaded ground with unsaved changes, so the missing track name alone makes
    // this fail.
    EXPECT_EQ(terrain_save(&t), 0);
}
