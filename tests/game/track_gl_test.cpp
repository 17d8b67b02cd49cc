/*
 * Loads small made-up tracks through the real track code and checks what discovery lists, what a
 * load builds and in what order, which files the track hash covers, and what is left after a free.
 * A global environment writes all the track folders once, and each test then runs discovery again
 * before it loads anything. A test picks a track by setting current_track, calls track_load, looks
 * at the global tables and calls track_free. Since those tables are shared, a test that skipped
 * the free would leave its track to the next one.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ripemd160.h"
#include "engine/runtime.h"
#include "game/track.h"
#include "sim/statue_grid.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "terrain/flaggers.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "terrain/track_objects.h"
#include "tools/common/track_ground.h"

namespace {

// A small level-6 ground (129 samples a side at 2 ft), one grass tile.
std::vector<TrackFile> small_ground(int variant)
{
    // Only variant 1 changes anything here, the shading and the decals, and neither may affect the
    // track hash.
    TrackGround g;
    g.level = 6;
    g.spacing = 2.0f;
    // 129 samples make 128 steps of 2 ft, so the ground is 256 ft a side and the objects placed
    // below all lie on it.
    g.samples = 129;
    const int n = g.samples;
    for (int iz = 0; iz < n; ++iz)
        for (int ix = 0; ix < n; ++ix)
            g.heights.push_back(3.0f * std::sin(ix * 0.1f) + 2.0f * std::cos(iz * 0.07f));
    g.shading.assign((size_t)n * n * 3, (unsigned char)(variant == 1 ? 100 : 128));
    g.shadows.assign((size_t)n * n, 0);
    g.tile_map.assign(64 * 64, 0);
    g.tileinfo = "texture @tk_grass.ppm\nfriction 0.9 1\naddtile\n";
    if (variant == 1)
        g.decals = "[30 30] 0.5 4 1 @tk_grass.ppm\n";
    return track_ground_files(g, 1);
}

// Two start gates and three checkpoints, the counts the load test expects.
const char* GATES = "startinggate:\n[60 0 40] 0\n[64 0 40] 0\n"
                    "checkpoints:\n8 [60 3 60] [0 0 1]\n8 [100 3 100] [1 0 0]\n8 [30 3 100] [-1 0 0]\n"
                    "firstlap:\n0 1 2\nnormallap:\n0 100001 2\n";
// The two bales share one shape file and the tower has none, which matters for both the hash and
// the statue grid.
const char* STATUES = "[80 0 80] 0 @tk_bale.hv @tk_bale.ppm @tk_bale.shp\n"
                      "[90 0 80] 0 @tk_bale.hv @tk_bale.ppm @tk_bale.shp\n"
                      "[100 0 80] 0 @tk_tower.hv @tk_bale.ppm null\n";
const char* BALE_SHP = "1\n0 1 0 1.5 0.6 3000 300\n";
const char* STARTGATE_SHP = "2\n0 1 0 1 0.5 5000 100\n0 2 0 1 0.5 5000 100\n";

// Variant 0 is the base track. 1 changes only what the hash ignores, 2 changes the first tile-map
// byte, 3 stores the same tile map gzipped, and 4 has just the ground.
void write_track(const std::string& folder, int variant)
{
    for (const TrackFile& f : small_ground(variant))
        if (variant == 3 && f.name == "tilemap")
            test_game_file(folder + "/tilemap.gz", test_gzip_bytes(f.bytes));
        else if (variant == 2 && f.name == "tilemap")
            test_game_file(folder + "/tilemap", std::string(1, '\1') + f.bytes.substr(1));
        else
            test_game_file(folder + "/" + f.name, f.bytes);
    if (variant == 4)
        return; // the bare ground: no gates, no objects
    test_game_file(folder + "/timing_gates", GATES);
    test_game_file(folder + "/statues", STATUES);
    test_game_file(folder + "/billboards", variant == 1 ? "[20 0 20] 10 0.5 #00ff00#@tk_tree.ppm\n"
                                                   : "[20 0 20] 10 0.5 @tk_tree.ppm\n");
    test_game_file(folder + "/lighting", variant == 1 ? "sun_vector [ 1 2 3 ]\nfog [ 1 1 1 ] 0.01\n"
                                                 : "sun_vector [ 0 1 0 ]\n");
    test_game_file(folder + "/flaggers", "[50 0 50] [55 0 50] 6 0.5 1 @tk_f.ppm @tk_f.ppm @tk_f.ppm @tk_f.ppm @tk_f.ppm\n");
}

// Every fixture is written before the first data-name open builds the file index.
struct TrackFixtures : ::testing::Environment {
    void SetUp() override
    {
        for (const char* n : { "tk_grass.ppm", "tk_bale.ppm", "tk_tree.ppm", "tk_f.ppm", "startgate.ppm" })
            test_game_file(n, test_ppm_4x4(90, 120, 60));
        test_game_file("tk_bale.shp", BALE_SHP);
        test_game_file("startgate.shp", STARTGATE_SHP);
        write_track("tk_main", 0);
        test_game_file("tk_main/desc", "Kestrel Hill\r\nthe rest\n");
        write_track("tk_edit", 1);
        write_track("tk_byte", 2);
        write_track("tk_gzmap", 3);
        write_track("tk_bare", 4);
        // Folders with the content x are only listed, never loaded, so they need no real terrain.
        test_game_file("tk_case/terrain.hf", "x");
        // A capital A and a small b, to show that sorting ignores case.
        test_game_file("tk_case/desc", "A");
        test_game_file("tk_both/terrain.hf", "x");
        test_game_file("tk_both/terrain.hf.gz", "x");
        test_game_file("tk_both/desc", "b");
        test_game_file("tk_empty/terrain.hf", "x");
        test_game_file("tk_empty/desc", "\nsecond line\n");
        // An archive whose member climbs out of the data folders.
        test_game_file("tk_evil.saf", "1 ../tk_outside/terrain.hf\n-\nx");
    }
};
// Runs as a static initialiser, so the environment is registered before the tests start.
// GoogleTest takes ownership of it and deletes it.
const auto* fixtures = ::testing::AddGlobalTestEnvironment(new TrackFixtures);

// The digest is 20 bytes, which gives 40 hex digits; each step needs two of them and a terminator.
std::string hex(const uint8_t* d)
{
    std::string s;
    char b[3];
    for (int i = 0; i < 20; ++i) {
        snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

struct TrackTest : GlTest {
    void SetUp() override
    {
        GlTest::SetUp();
        // A load accepts only folders that discovery has listed, so this has to come before any
        // track_load.
        track_list_discover();
    }
    // Loads folder, returns its hash and frees it again.
    static std::string hash_of(const char* folder)
    {
        current_track = folder;
        EXPECT_EQ(track_load(), 1) << folder;
        // The hash is copied out before the track is freed.
        const std::string h = hex(track_hash);
        track_free();
        return h;
    }
};

} // namespace

TEST_F(TrackTest, DiscoveryListsAndSortsTheTrackFolders)
{
    ASSERT_GT(track_count, 0);
    int both = 0;
    for (int i = 0; i < track_count; ++i) {
        both += strcmp(track_folders[i], "tk_both") == 0;
        if (i > 0) {
            std::string a = track_names[i - 1], b = track_names[i];
            // The cast keeps bytes above 127 from reaching tolower as negative values, which it
            // does not allow.
            for (char& c : a)
                c = (char)tolower((unsigned char)c);
            for (char& c : b)
                c = (char)tolower((unsigned char)c);
            EXPECT_LE(a, b);
        }
    }
    EXPECT_EQ(both, 2); // terrain.hf and terrain.hf.gz
    // Only the first line of desc counts, without its line ending. If that line is empty the name
    // is empty too; the folder name stands in only when there is no desc. An unknown folder gives
    // null.
    EXPECT_STREQ(track_list_display_name("tk_main"), "Kestrel Hill");
    EXPECT_STREQ(track_list_display_name("tk_case"), "A");
    EXPECT_STREQ(track_list_display_name("tk_empty"), "");
    EXPECT_STREQ(track_list_display_name("tk_bare"), "tk_bare");
    EXPECT_EQ(track_list_display_name("tk_none"), nullptr);
    // The archive member outside the data folders must not have become a track.
    EXPECT_EQ(track_list_find("../tk_outside"), -1);
    EXPECT_EQ(track_list_find(nullptr), -1);
    EXPECT_STREQ(track_names[0], ""); // the empty name sorts first
    EXPECT_STREQ(track_names[1], "A");
    EXPECT_STREQ(track_names[2], "b");
    EXPECT_STREQ(track_names[3], "b");
}

TEST_F(TrackTest, LoadBuildsEverythingInOrder)
{
    current_track = "tk_main";
    ASSERT_EQ(track_load(), 1);
    EXPECT_STREQ(current_track_name, "Kestrel Hill");
    EXPECT_EQ(start_gate_count, 2);
    EXPECT_EQ(timing_gate_count, 3);
    EXPECT_EQ(first_lap_segments + lap_segments, 5);
    // Roost sprites, then the flaggers, then the file's billboards.
    EXPECT_EQ(start_flagger.billboard, ROOST_SPRITES);
    EXPECT_EQ(first_file_billboard, ROOST_SPRITES + 1);
    EXPECT_EQ(billboards.count, ROOST_SPRITES + 2);
    EXPECT_EQ(billboard_order.count, 2 * billboards.count);
    // Start-gate flaps first, then the file's statues.
    EXPECT_EQ(first_file_statue, 2);
    // Two flaps and the three statues of the file.
    EXPECT_EQ(statues.count, 5);
    EXPECT_EQ(start_gate_statues[1], 1);
    EXPECT_FLOAT_EQ(scene_lighting.sun_vector[1], 1.0f);
    int entered = 0;
    // The sum counts entries in cells, not statues, so the check below asks only for a minimum.
    for (int c = 0; c < STATUE_GRID_CELLS; ++c)
        entered += statue_grid[c].count;
    EXPECT_GE(entered, 4); // the two flaps and two bales; the tower has no shape

    // The digest covers exactly these bytes, each distinct shape once, flaps first.
    Ripemd160State d;
    // The expected hash is worked out here from the raw file texts, apart from the loader's own
    // result.
    ripemd160_init(&d);
    std::string all;
    for (const TrackFile& f : small_ground(0))
        if (f.name == "terrain.hf" || f.name == "tilemap" || f.name == "tileinfo")
            all += f.bytes;
    // The bale shape goes in once although two statues use it. Changing this order changes the
    // hash.
    all += std::string(GATES) + STATUES + STARTGATE_SHP + BALE_SHP;
    ripemd160_update(&d, all.data(), all.size());
    ripemd160_final(&d);
    EXPECT_EQ(hex(track_hash), hex(d.digest));
    // 40 digits and the terminator.
    char text[41];
    track_hash_hex(text);
    EXPECT_EQ(std::string(text), hex(d.digest));
    track_free();
    EXPECT_EQ(statues.count, 0);
    EXPECT_EQ(billboards.count, 0);
    EXPECT_EQ(timing_gate_count, 0);
    EXPECT_EQ(start_gate_count, 0);
}

TEST_F(TrackTest, HashFollowsShapeAndGatesOnly)
{
    const std::string base = hash_of("tk_main");
    EXPECT_EQ(hash_of("tk_edit"), base);   // billboards, lighting, shading, decals differ
    EXPECT_EQ(hash_of("tk_gzmap"), base);  // the same tile map, gzipped
    EXPECT_NE(hash_of("tk_byte"), base);   // one tile-map byte differs
    // Loading the first track again after the others shows that nothing of them leaks into the
    // hash.
    EXPECT_EQ(hash_of("tk_main"), base);
}

TEST_F(TrackTest, ATrackWithoutGatesInheritsNothing)
{
    // A full track is loaded and freed first, so that leftover gates or statues would show up in
    // the bare one.
    current_track = "tk_main";
    ASSERT_EQ(track_load(), 1);
    ASSERT_EQ(start_gate_count, 2);
    track_free();
    current_track = "tk_bare";
    ASSERT_EQ(track_load(), 1);
    EXPECT_EQ(start_gate_count, 0);
    // -1 means there is none; 0 would be a valid index.
    EXPECT_EQ(start_gate_statues[0], -1);
    EXPECT_EQ(timing_gate_count, 0);
    EXPECT_EQ(statues.count, 0);
    EXPECT_EQ(start_flagger.billboard, -1);
    EXPECT_EQ(billboards.count, ROOST_SPRITES);
    EXPECT_STREQ(current_track_name, "tk_bare");
    track_free();

    current_track = "tk_nowhere";
    // A failed load clears the track choice and its name, and track_free may still be called after
    // it.
    EXPECT_EQ(track_load(), 0);
    EXPECT_EQ(current_track, nullptr);
    EXPECT_EQ(current_track_name, nullptr);
    track_free();
}

// Folder names are compared exactly, so another spelling of the same path or another letter case
// is refused.
TEST_F(TrackTest, OnlyADiscoveredFolderIsLoaded)
{
    // Each names real track files, but none is a folder that discovery listed.
    for (const char* name : { "tk_main/../tk_main", "tk_main/", "/tk_main", "TK_MAIN" }) {
        SCOPED_TRACE(name);
        current_track = name;
        EXPECT_EQ(track_load(), 0);
        EXPECT_EQ(current_track, nullptr);
        EXPECT_EQ(current_track_name, nullptr);
        EXPECT_EQ(statues.count, 0);
        track_free();
    }
}

namespace {
// Kept at namespace level because the hooks are plain function pointers and cannot capture a
// local.
std::vector<std::string> hook_calls;
} // namespace

TEST_F(TrackTest, LoadingScreenAndEditorHooksRunInTheirPlaces)
{
    // Each hook records whether the data it relies on exists at that moment: the statue table for
    // the screen, the grid for the editor's start, and statues not yet freed for its end.
    const TrackHooks hooks = {
        [] { hook_calls.push_back(statues.data ? "screen" : "screen early"); },
        [] { hook_calls.push_back(statue_grid[0].data ? "editor init" : "init early"); },
        [] { hook_calls.push_back(statues.count ? "editor free" : "free late"); },
    };
    track_set_hooks(&hooks);
    current_track = "tk_main";
    ASSERT_EQ(track_load(), 1);
    track_free();
    EXPECT_EQ(hook_calls, (std::vector<std::string>{ "screen" })); // the editor is off
    hook_calls.clear();
    editor_enabled = 1;
    current_track = "tk_main";
    ASSERT_EQ(track_load(), 1);
    // A statue moved by the editor stands on the ground at its new place.
    Statue* s = statue_at(first_file_statue);
    // Moving x alone leaves the old height; statues_place_on_terrain then works out y from the
    // ground below plus the statue's own offset.
    s->x = 33.0f;
    statues_place_on_terrain(first_file_statue);
    EXPECT_FLOAT_EQ(s->y, terrain_height_at(terrain, 33.0f, s->z) + s->y_offset);
    track_free();
    // The editor flag and the hooks are global, so both are put back for the tests that follow.
    editor_enabled = 0;
    track_set_hooks(nullptr);
    EXPECT_EQ(hook_calls, (std::vector<std::string>{ "screen", "editor init", "editor free" }));
}
