// The editor's state without a window: set-up, the undo ring over simulated strokes, the
// keys and the menu rows, on a small hand-made ground 1024 ft a side seen on a 1024 x 768
// screen.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "frontend/camera.h"
#include "game/menu_state.h"
#include "terrain/terrain.h"

namespace {

constexpr int MOUSE_LEFT = 0x2000, MOUSE_RIGHT = 0x2001;
constexpr int KEY_LEFT = 0x1000 + 0x14b, KEY_RIGHT = 0x1000 + 0x14d;
constexpr int KEY_UP = 0x1000 + 0x148, KEY_DOWN = 0x1000 + 0x150;
constexpr int SAMPLES = 33;

Terrain ground; // large: static

class Editor : public ::testing::Test {
protected:
    std::vector<float> heights = std::vector<float>(SAMPLES * SAMPLES, 0.0f);
    std::vector<uint8_t> shading = std::vector<uint8_t>(SAMPLES * SAMPLES * 3, 100);

    void SetUp() override
    {
        ground = Terrain{};
        ground.heights = heights.data();
        ground.shading = shading.data();
        ground.samples = SAMPLES;
        ground.level = 4;
        ground.spacing = 32;
        ground.tile_size = 64;
        ground.size = 1024;
        screen_width = 1024;
        screen_height = 768;
        view_half_width = 4.0f / 3.0f;
        view_half_height = 1.0f;
        menu_keys = MenuKeys{};
        menu_keys.menu_key_mouse = MOUSE_LEFT;
        menu_keys.menu_key_mouse_right = MOUSE_RIGHT;
        menu_keys.menu_key_left = KEY_LEFT;
        menu_keys.menu_key_right = KEY_RIGHT;
        menu_keys.menu_key_up = KEY_UP;
        menu_keys.menu_key_down = KEY_DOWN;
        menu_state = MenuState{};
        editor_init(nullptr, &ground);
    }
    void TearDown() override { editor_free(); }

    // A completed stroke as the height tools make one: a snapshot at the press, the ground
    // changed, a snapshot at the release.
    void stroke(float raise)
    {
        editor_snapshot();
        for (float& h : heights)
            h += raise;
        shading[0] = (uint8_t)(shading[0] + 1);
        editor_state.dirty = 1;
        editor_snapshot();
    }

    // A left press at a menu cell, in units of 1/32 of the screen height from the top left.
    int click(float column, float row)
    {
        menu_state.cursor_x = (int)(column * 768 / 32);
        menu_state.cursor_y = (int)(row * 768 / 32);
        const int used = editor_key_event(MOUSE_LEFT, 1);
        editor_key_event(MOUSE_LEFT, 0);
        return used;
    }

    std::string status() const { return editor_state.status; }
};

TEST_F(Editor, StartsWithOneStoredLevelAndItsStartValues)
{
    const EditorState& e = editor_state;
    EXPECT_EQ(e.undo_levels, 1);
    EXPECT_EQ(e.undo_next, 1);
    EXPECT_EQ(e.dirty, 0);
    EXPECT_EQ(status(), "OK");
    EXPECT_FLOAT_EQ(e.centre_x, 512);
    EXPECT_FLOAT_EQ(e.b_x, 0.6f * 1024);
    EXPECT_EQ(e.selected_point, EDITOR_PROFILE_FOLLOWS_GROUND);
    EXPECT_EQ(e.decal_orientation, DECAL_ORIENTATION_FLOW);
    EXPECT_EQ(editor_key_event(8, 1), 1);
    EXPECT_EQ(status(), "No more undo levels!");
}

TEST_F(Editor, UndoStepsBackOneStrokeAtATimeAndKeepsEightLevels)
{
    stroke(1);
    stroke(2);
    ASSERT_EQ(editor_state.undo_levels, 3);
    editor_key_event(8, 1);
    EXPECT_EQ(status(), "Undo!");
    EXPECT_FLOAT_EQ(heights[5], 1); // the state after the first stroke
    EXPECT_FLOAT_EQ(editor_state.snapshot[5], 1);
    EXPECT_EQ(shading[0], 101);
    editor_key_event(8, 1);
    EXPECT_FLOAT_EQ(heights[5], 0);
    editor_key_event(8, 1);
    EXPECT_EQ(status(), "No more undo levels!");
    EXPECT_FLOAT_EQ(heights[5], 0);

    // Nine more strokes: the ring holds the last eight states (after strokes 2 to 9).
    for (int i = 1; i <= 9; ++i)
        stroke(1);
    EXPECT_EQ(editor_state.undo_levels, 8);
    for (int i = 0; i < 7; ++i) {
        editor_undo();
        EXPECT_EQ(status(), "Undo!");
    }
    EXPECT_FLOAT_EQ(heights[5], 2);
    EXPECT_EQ(shading[0], 102);
    editor_undo();
    EXPECT_EQ(status(), "No more undo levels!");
    EXPECT_FLOAT_EQ(heights[5], 2);
}

// The same through the real Raise brush: each press-hold-release is one stored level, and
// undo walks back to the ground as loaded, then refuses.
TEST_F(Editor, RaiseStrokesThroughTheKeysAreUndoneOneByOne)
{
    menu_state.cursor_x = 640; // on the map: world (672, 512), grid point (21, 16)
    menu_state.cursor_y = 384;
    const int centre = 21 + SAMPLES * 16;
    for (int i = 1; i <= 2; ++i) {
        ASSERT_EQ(editor_key_event(MOUSE_LEFT, 1), 1);
        for (int step = 0; step < 40; ++step)
            editor_apply_tool();
        ASSERT_EQ(editor_key_event(MOUSE_LEFT, 0), 1);
        EXPECT_FLOAT_EQ(heights[centre], 8.0f * (float)i);
        EXPECT_EQ(editor_state.undo_levels, 1 + i);
    }
    editor_key_event(8, 1);
    EXPECT_FLOAT_EQ(heights[centre], 8);
    editor_key_event(8, 1);
    EXPECT_FLOAT_EQ(heights[centre], 0);
    editor_key_event(8, 1);
    EXPECT_EQ(status(), "No more undo levels!");
}

TEST_F(Editor, UndoOfACleanGroundNeedsNoSnapshotAndNothingIsStoredTwice)
{
    editor_snapshot(); // not dirty: nothing stored
    EXPECT_EQ(editor_state.undo_levels, 1);
    EXPECT_EQ(editor_key_event('u', 1), 1);
    EXPECT_EQ(editor_state.undo_levels, 1);
    heights[0] = 5;
    editor_state.dirty = 1;
    editor_key_event('u', 1);
    EXPECT_EQ(editor_state.undo_levels, 2);
    EXPECT_EQ(status(), "OK");
}

TEST_F(Editor, MenuColumnsDecideBetweenDecreaseIncreaseAndTheMap)
{
    struct Case {
        float column;
        float strength;
        int on_menu;
    };
    for (const Case& c : { Case{ 12.5f, 16, 1 }, Case{ 5.9f, 4, 1 }, Case{ 6.1f, 16, 1 }, Case{ 13.0f, 8, 0 } }) {
        SCOPED_TRACE(c.column);
        editor_state.strength = 8;
        menu_state.cursor_x = (int)(c.column * 768 / 32);
        menu_state.cursor_y = (int)(19.5f * 768 / 32);
        EXPECT_EQ(editor_menu_click(), c.on_menu);
        EXPECT_FLOAT_EQ(editor_state.strength, c.strength);
        // Through the key: a press beside the menu holds the left button for the map.
        EXPECT_EQ(editor_key_event(MOUSE_LEFT, 1), 1);
        EXPECT_EQ(editor_state.left_held, 1 - c.on_menu);
        EXPECT_EQ(editor_key_event(MOUSE_LEFT, 0), 1);
        EXPECT_EQ(editor_state.left_held, 0);
    }
    EXPECT_EQ(editor_key_event(MOUSE_LEFT, 0), 1); // a release while not held is used too
}

TEST_F(Editor, MenuRowsClampTheirValues)
{
    EditorState& e = editor_state;
    e.radius = 60;
    click(8, 21.5f);
    EXPECT_FLOAT_EQ(e.radius, 64);
    click(8, 21.5f);
    EXPECT_FLOAT_EQ(e.radius, 64);
    e.radius = 4;
    click(1, 21.5f);
    EXPECT_FLOAT_EQ(e.radius, 1);
    e.focus = 0;
    click(1, 20.5f);
    EXPECT_FLOAT_EQ(e.focus, 0);
    e.focus = 0.95f;
    click(8, 20.5f);
    EXPECT_FLOAT_EQ(e.focus, 1);
    click(1, 18.5f);
    EXPECT_FLOAT_EQ(e.zoom, 2.0f / 3.0f);
    click(8, 16.5f);
    click(8, 16.5f);
    click(8, 16.5f);
    EXPECT_EQ(e.submode, EDITOR_SUBMODE_ASSIGN);
    click(8, 30.5f); // a row without effect is still the menu's
    EXPECT_EQ(e.left_held, 0);
}

TEST_F(Editor, StrengthDoublesUpToTheTerrainSize)
{
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(editor_key_event(']', 1), 1);
    EXPECT_FLOAT_EQ(editor_state.strength, 1024);
    editor_key_event(']', 1);
    EXPECT_FLOAT_EQ(editor_state.strength, 1024);
    editor_key_event('[', 1);
    EXPECT_FLOAT_EQ(editor_state.strength, 512);
}

TEST_F(Editor, ChoosingTheCurrentModeAgainTakesNoSnapshot)
{
    EditorState& e = editor_state;
    heights[0] = 3;
    e.dirty = 1;
    editor_set_status("Update needed!");
    click(3, 0.5f); // Raise, the current mode
    EXPECT_EQ(e.dirty, 1);
    EXPECT_EQ(e.undo_levels, 1);
    EXPECT_EQ(status(), "Update needed!");
    click(3, 2.5f); // Smooth
    EXPECT_EQ(e.mode, EDITOR_MODE_SMOOTH);
    EXPECT_EQ(e.dirty, 0);
    EXPECT_EQ(e.undo_levels, 2);
    EXPECT_EQ(status(), "OK");
    // The digit keys: '1' is Smooth again, '9' Timing Gate.
    heights[0] = 4;
    e.dirty = 1;
    editor_key_event('1', 1);
    EXPECT_EQ(e.dirty, 1);
    editor_key_event('9', 1);
    EXPECT_EQ(e.mode, EDITOR_MODE_TIMING_GATE);
    EXPECT_EQ(e.dirty, 0);
}

TEST_F(Editor, TypedCharactersShowInTheStatus)
{
    EXPECT_EQ(editor_key_event('k', 1), 0);
    EXPECT_EQ(status(), "Pressed 0x6b ('k')");
    EXPECT_EQ(editor_key_event(1, 1), 0);
    EXPECT_EQ(status(), "Pressed 0x01");
    EXPECT_EQ(editor_key_event('x', 1), 0); // erasing belongs to the object modes
    EXPECT_EQ(editor_key_event('k', 0), 0);
    EXPECT_EQ(editor_key_event('=', 1), 1);
    EXPECT_EQ(status(), "Pressed 0x3d ('=')");
}

TEST_F(Editor, RadiusInFeetFollowsZoomAndScreenHeight)
{
    char text[32];
    snprintf(text, sizeof text, "%.2f", editor_pixels_to_feet(editor_state.radius));
    EXPECT_STREQ(text, "85.33");
    editor_key_event('=', 1);
    EXPECT_FLOAT_EQ(editor_pixels_to_feet(64), 1024.0f / 768 * 64 / 1.5f);
}

TEST_F(Editor, ArrowKeysAndTheRightButtonMoveTheView)
{
    EditorState& e = editor_state;
    editor_key_event(KEY_RIGHT, 1);
    EXPECT_FLOAT_EQ(e.centre_x, 512 + 256);
    editor_key_event(KEY_UP, 1);
    EXPECT_FLOAT_EQ(e.centre_z, 512 - 256);
    EXPECT_EQ(editor_key_event(KEY_UP, 0), 0);
    float x, z;
    menu_state.cursor_x = 512;
    menu_state.cursor_y = 384;
    editor_pointer_point(&x, &z);
    EXPECT_FLOAT_EQ(x, e.centre_x);
    EXPECT_FLOAT_EQ(z, e.centre_z);

    EXPECT_EQ(editor_key_event(MOUSE_RIGHT, 1), 1);
    menu_state.cursor_x = 512 - 75; // the ground follows the pointer: 100 ft
    editor_apply_tool();
    EXPECT_FLOAT_EQ(e.centre_x, 768 + 100);
    editor_key_event(MOUSE_RIGHT, 0);
    menu_state.cursor_x = 0;
    editor_apply_tool();
    EXPECT_FLOAT_EQ(e.centre_x, 768 + 100);
}

TEST_F(Editor, ProfileResetKeepsAFlatLineOverItsLength)
{
    EditorState& e = editor_state;
    e.profile_count = 3;
    e.profile[0] = { 0, 4 };
    e.profile[1] = { 10, 7 };
    e.profile[2] = { 30, 2 };
    e.profile_types[0] = EDITOR_SEGMENT_CURVE;
    e.selected_point = 1;
    EXPECT_EQ(editor_key_event('f', 1), 1);
    ASSERT_EQ(e.profile_count, 2);
    EXPECT_FLOAT_EQ(e.profile[0].height, 0);
    EXPECT_FLOAT_EQ(e.profile[1].distance, 30);
    EXPECT_FLOAT_EQ(e.profile[1].height, 0);
    EXPECT_EQ(e.profile_types[0], EDITOR_SEGMENT_CURVE);
    EXPECT_EQ(e.selected_point, EDITOR_PROFILE_FOLLOWS_GROUND);
    // Row 22 in Gradient Edit toggles the selected point's segment.
    e.mode = EDITOR_MODE_GRADIENT_EDIT;
    e.selected_point = 0;
    click(8, 22.5f);
    EXPECT_EQ(e.profile_types[0], EDITOR_SEGMENT_LINE);
}

TEST_F(Editor, TileRowStepsToTheNextPureTile)
{
    ground.tile_count = 4;
    ground.tiles[0].transition = (0 << 16) | (0 << 8);
    ground.tiles[1].transition = (0 << 16) | (2 << 8) | 3; // a transition
    ground.tiles[2].transition = (2 << 16) | (2 << 8);
    ground.tiles[3].transition = (0 << 16) | (0 << 8); // a variant of tile 0
    editor_state.mode = EDITOR_MODE_TILEMAP_EDIT;
    click(8, 22.5f);
    EXPECT_EQ(editor_state.selected_tile, 2);
    click(1, 22.5f);
    EXPECT_EQ(editor_state.selected_tile, 0);
    ground.tiles[0].transition = 1 << 8; // no pure tile left: it stays
    click(8, 22.5f);
    EXPECT_EQ(editor_state.selected_tile, 2);
    ground.tiles[2].transition = 0;
    click(8, 22.5f);
    EXPECT_EQ(editor_state.selected_tile, 2);
}

} // namespace
