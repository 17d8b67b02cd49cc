// The editor on millbrook as mkdata writes it, through the real track loader with the
// editor switched on: set-up and release with the track, the screen read back by pixels
// (the menu's dark band, the ground, the brush circles), the menu's rows, and Save.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/font.h"
#include "engine/gl.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "game/menu_state.h"
#include "game/track.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/run_tool.h"
#include "terrain/terrain.h"
#include "terrain/track_list.h"
#include "terrain/track_objects.h"

namespace {

constexpr int W = 1024, H = 768;
TestDataFolders folders;

bool file_exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class EditorOnMillbrook : public GlTest {
protected:
    static void SetUpTestSuite()
    {
        folders = test_data_folders_fresh();
        const ToolRun made = test_tool("mkdata", "'" + folders.game + "' --no-lines");
        ASSERT_EQ(made.code, 0) << made.err;
        ASSERT_TRUE(gl_context_open()) << gl_context_error();
        font_load_all();
        ASSERT_GE(track_list_discover(), 1);
        editor_enabled = 1;
        editor_install_track_hooks(nullptr);
        current_track = track_folders[track_list_find("millbrook")];
        ASSERT_EQ(track_load(), 1);
    }
    static void TearDownTestSuite()
    {
        if (current_track_name)
            track_free();
        editor_enabled = 0;
    }
    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_NE(terrain->heights, nullptr);
        ASSERT_EQ(editor_state.terrain, terrain);
        ASSERT_TRUE(gl_context_target(W, H));
        screen_width = W;
        screen_height = H;
        camera_set_perspective(W, H);
        menu_state.cursor_x = 700;
        menu_state.cursor_y = 400;
    }

    std::vector<uint8_t> draw()
    {
        editor_draw();
        return gl_context_read_pixels(W, H);
    }
    // Pixel (x, y) with y down from the top, as the pointer counts.
    static const uint8_t* at(const std::vector<uint8_t>& p, int x, int y)
    {
        return &p[((size_t)(H - 1 - y) * W + x) * 4];
    }
    static double mean_brightness(const std::vector<uint8_t>& p, int x0, int y0, int x1, int y1)
    {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += at(p, x, y)[0] + at(p, x, y)[1] + at(p, x, y)[2];
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    }
    // A near-white pixel within a pixel of (x, y).
    static bool white_near(const std::vector<uint8_t>& p, int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const uint8_t* c = at(p, x + dx, y + dy);
                if (c[0] > 230 && c[1] > 230 && c[2] > 230)
                    return true;
            }
        return false;
    }
};

} // namespace

TEST_F(EditorOnMillbrook, TheLoaderSetsTheEditorUpForTheTrack)
{
    const EditorState& e = editor_state;
    EXPECT_EQ(e.undo_levels, 1);
    EXPECT_FLOAT_EQ(e.centre_x, terrain->size / 2);
    ASSERT_NE(e.snapshot, nullptr);
    const int n = terrain->samples * terrain->samples;
    EXPECT_EQ(e.snapshot[n / 2], terrain->heights[n / 2]);
}

TEST_F(EditorOnMillbrook, MenuRowsShowTheStateWithTheRadiusInFeet)
{
    EditorState& e = editor_state;
    e.zoom = 1;
    EditorMenuLine lines[EDITOR_MENU_LINES];
    const int n = editor_menu_lines(lines);
    ASSERT_EQ(n, 16 + 6 + 2);
    EXPECT_STREQ(lines[0].text, "Raise");
    EXPECT_EQ(lines[0].alpha, 1.0f);
    EXPECT_EQ(lines[1].alpha, 0.5f);
    EXPECT_STREQ(lines[15].text, "Decals");
    EXPECT_STREQ(lines[16].text, "SubMode - Assign");
    EXPECT_STREQ(lines[18].text, "Zoom - 1.00");
    EXPECT_STREQ(lines[19].text, "Strength - 8.00");
    EXPECT_STREQ(lines[20].text, "Focus - 0.12");
    char radius[32];
    snprintf(radius, sizeof radius, "Radius - %.2f", terrain->size * 64 / 768);
    EXPECT_STREQ(lines[21].text, radius);
    if (terrain->size == 1024) {
        EXPECT_STREQ(lines[21].text, "Radius - 85.33");
    }
    EXPECT_STREQ(lines[n - 1].text, e.status);

    e.mode = EDITOR_MODE_DECALS;
    ASSERT_EQ(editor_menu_lines(lines), 16 + 6 + 2 + 2);
    EXPECT_STREQ(lines[22].text, "Spacing: 0.750");
    EXPECT_STREQ(lines[23].text, "Orientation: Flow");
    e.mode = EDITOR_MODE_BILLBOARDS;
    e.selected_billboard = 100000;
    ASSERT_EQ(editor_menu_lines(lines), 16 + 6 + 2 + 2);
    EXPECT_STREQ(lines[22].text, "Spacing -  1.00");
    EXPECT_STREQ(lines[23].text, "[none]");
    e.selected_billboard = 0;
    e.mode = EDITOR_MODE_RAISE;
}

TEST_F(EditorOnMillbrook, TheScreenShowsTheMenuTheGroundAndTheBrush)
{
    EditorState& e = editor_state;
    e.zoom = 2; // the ground fills the screen, under the menu too
    e.mode = EDITOR_MODE_RAISE;
    const std::vector<uint8_t> p = draw();
    const int unit = H / 32;
    // Below the menu's last text row the band darkens the ground to about half.
    const double menu = mean_brightness(p, 2, 27 * unit, 11 * unit, 31 * unit);
    const double ground = mean_brightness(p, 14 * unit, 27 * unit, 23 * unit, 31 * unit);
    EXPECT_GT(ground, 20.0);
    EXPECT_LT(menu, ground * 0.65);
    EXPECT_GT(menu, ground * 0.3);
    // The ground is drawn, not the clear colour: it varies.
    int varied = 0;
    const uint8_t* ref = at(p, 900, 100);
    for (int y = 50; y < 700; y += 50)
        for (int x = 500; x < 1000; x += 50)
            varied += std::abs(at(p, x, y)[1] - ref[1]) > 3;
    EXPECT_GT(varied, 10);
    // The brush: a white circle of Radius (64) pixels, and one of Focus x Radius (8).
    const int cx = menu_state.cursor_x, cy = menu_state.cursor_y;
    EXPECT_TRUE(white_near(p, cx + 64, cy));
    EXPECT_TRUE(white_near(p, cx, cy - 64));
    EXPECT_TRUE(white_near(p, cx - 8, cy));
    EXPECT_FALSE(white_near(p, cx + 32, cy));
    // The menu's first row: white text in the band's top rows.
    int bright = 0;
    for (int y = 0; y < unit; ++y)
        for (int x = 0; x < 6 * unit; ++x)
            bright += at(p, x, y)[0] > 200;
    EXPECT_GT(bright, 20);
    e.zoom = 1;
}

TEST_F(EditorOnMillbrook, EveryModeDrawsWithoutAnOpenGlError)
{
    EditorState& e = editor_state;
    e.profile_count = 3;
    e.profile[0] = { 0, 0 };
    e.profile[1] = { 20, 5 };
    e.profile[2] = { 40, 0 };
    e.profile_types[0] = EDITOR_SEGMENT_CURVE;
    e.selected_point = 1;
    for (int mode = 0; mode < EDITOR_MODE_COUNT; ++mode) {
        SCOPED_TRACE(mode);
        e.mode = mode;
        editor_draw();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
    // The gradient placement's handles: A is white in its own mode.
    e.mode = EDITOR_MODE_GRADIENT_PLACEMENT;
    e.zoom = 2;
    const std::vector<uint8_t> p = draw();
    const float feet_per_pixel = editor_pixels_to_feet(1);
    const int ax = (int)std::lround(W / 2 + (e.a_x - e.centre_x) / feet_per_pixel);
    const int az = (int)std::lround(H / 2 + (e.a_z - e.centre_z) / feet_per_pixel);
    EXPECT_TRUE(white_near(p, ax + (int)std::lround(5 / feet_per_pixel), az));
    e.zoom = 1;
    e.mode = EDITOR_MODE_RAISE;
    e.profile_count = 0;
    e.selected_point = EDITOR_PROFILE_FOLLOWS_GROUND;
}

// The selected billboard's circle reaches half the board's width, the spacing its drag
// copies keep: a 10-ft tree is ringed at 5 ft, not at its width times its height.
TEST_F(EditorOnMillbrook, TheSelectedBillboardIsRingedAtHalfItsWidth)
{
    ASSERT_LT(first_file_billboard, billboards.count);
    EditorState& e = editor_state;
    const Billboard* b = billboard_at(first_file_billboard);
    const float half_width = b->size * b->aspect * 0.5f;
    ASSERT_GT(half_width, 0.0f);
    e.mode = EDITOR_MODE_BILLBOARDS;
    e.selected_billboard = first_file_billboard;
    e.centre_x = b->x;
    e.centre_z = b->z;
    // Half the width 60 pixels across.
    e.zoom = 60.0f * terrain->size / ((float)H * half_width);
    const std::vector<uint8_t> p = draw();
    EXPECT_TRUE(white_near(p, W / 2 + 60, H / 2));
    EXPECT_TRUE(white_near(p, W / 2, H / 2 - 60));
    EXPECT_FALSE(white_near(p, W / 2 + 120, H / 2));
    e.zoom = 1;
    e.centre_x = e.centre_z = terrain->size / 2;
    e.selected_billboard = 0;
    e.mode = EDITOR_MODE_RAISE;
}

// B dragged far off at a small Zoom gives a profile of huge distances: its curve and grid
// are drawn in a bounded number of pieces instead of float steps that stop advancing.
TEST_F(EditorOnMillbrook, AFarOffProfileIsDrawnInBoundedTime)
{
    EditorState& e = editor_state;
    e.mode = EDITOR_MODE_GRADIENT_EDIT;
    e.profile_count = 2;
    e.profile[0] = { 0, 0 };
    e.profile[1] = { 1.0e9f, 50 };
    e.profile_types[0] = EDITOR_SEGMENT_CURVE;
    e.selected_point = EDITOR_PROFILE_FOLLOWS_GROUND;
    editor_draw();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    e.mode = EDITOR_MODE_RAISE;
    e.profile_count = 0;
}

TEST_F(EditorOnMillbrook, SaveWritesTheTracksFilesIntoTheUsersFolder)
{
    EXPECT_EQ(editor_key_event('s', 1), 1);
    EXPECT_STREQ(editor_state.status, "Saved!");
    const std::string folder = folders.user + "/" + current_track + "/";
    for (const char* name : { "billboards", "timing_gates", "statues", "terrain.hf" })
        EXPECT_TRUE(file_exists(folder + name) || file_exists(folder + name + std::string(".gz"))) << name;
}

TEST_F(EditorOnMillbrook, FreeingTheTrackReleasesTheEditor)
{
    track_free();
    EXPECT_EQ(editor_state.snapshot, nullptr);
    EXPECT_EQ(editor_state.undo[0].heights, nullptr);
    ASSERT_EQ(track_load(), 1);
    EXPECT_EQ(editor_state.undo_levels, 1);
    EXPECT_NE(editor_state.snapshot, nullptr);
}
