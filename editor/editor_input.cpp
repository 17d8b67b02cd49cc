// The editor's keys, its menu clicks and the per-step tool call.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "editor/editor.h"
#include "editor/editor_export.h"
#include "editor/editor_height.h"
#include "editor/editor_objects.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "game/menu_state.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

// Character codes as the key event delivers them. Backspace undoes, while Delete erases the object
// under the pointer in the modes that have one.
enum { KEY_BACKSPACE = 8, KEY_DELETE = 127 };

// The mode's press and release actions: the height tools own modes 0-10.
void tool_press()
{
    // Relies on the height modes being numbered first, up to Gradient Edit. tool_release and
    // editor_apply_tool make the same test; all three must agree, or a press and its hold would
    // reach different tools.
    if (editor_state.mode <= EDITOR_MODE_GRADIENT_EDIT)
        editor_height_press();
    else
        editor_objects_press();
}

void tool_release()
{
    if (editor_state.mode <= EDITOR_MODE_GRADIENT_EDIT)
        editor_height_release();
    else
        editor_objects_release();
}

// A new mode starts from a fresh reference of the ground.
void select_mode(int mode)
{
    // Choosing the current mode again keeps the existing snapshot; the 'u' key retakes it without
    // a mode change.
    if (mode == editor_state.mode)
        return;
    editor_set_status("OK");
    editor_snapshot();
    editor_state.mode = mode;
}

void scale_zoom(int increase)
{
    // The factors are reciprocal, so one step in and one step out return to the same zoom, apart
    // from rounding.
    editor_state.zoom *= increase ? 1.5f : (float)0.6666666666666666;
}

void scale_strength(int increase)
{
    EditorState& e = editor_state;
    // Doubles or halves, capped at the terrain's size. With a size of 1000, 600 goes up to 1000,
    // and the next step down gives 500, not 600. Needs a terrain.
    e.strength = std::clamp(e.strength * (increase ? 2.0f : 0.5f), 0.0f, e.terrain->size);
}

// The profile back to a flat line over its length.
void reset_profile()
{
    EditorState& e = editor_state;
    if (e.profile_count >= 2) {
        // Read before point 1 is overwritten, since with two points that is the last point itself.
        // Points at 0, 10 and 30 become 0 and 30, both at height 0.
        const float last = e.profile[e.profile_count - 1].distance;
        e.profile[0].height = 0;
        e.profile[1] = EditorProfilePoint{ last, 0 };
        e.profile_count = 2;
    }
    e.selected_point = EDITOR_PROFILE_FOLLOWS_GROUND;
}

// The next pure tile after the selected one (a tile whose two materials are its own
// index), or the selected one when there is none.
void step_tile()
{
    EditorState& e = editor_state;
    const Terrain* t = e.terrain;
    // Also keeps the modulo below from dividing by zero.
    if (t->tile_count <= 0)
        return;
    int tile = e.selected_tile;
    // Runs a full cycle, so the last candidate is the tile it started from.
    for (int i = 0; i < t->tile_count; ++i) {
        tile = (tile + 1) % t->tile_count;
        const int code = t->tiles[tile].transition;
        // Tile 3 is pure when bits 16-23 and bits 8-15 of its code both hold 3, as in 0x030300.
        // The low byte, the corner mask, is ignored.
        if (((code >> 16) & 0xff) == tile && ((code >> 8) & 0xff) == tile) {
            e.selected_tile = tile;
            return;
        }
    }
}

// Modes 1-9 of the digit keys: the modes with no menu shortcut are left out.
const int digit_modes[9] = {
    EDITOR_MODE_SMOOTH, EDITOR_MODE_SNAP, EDITOR_MODE_GRADIENT_LINEAR_PAINT, EDITOR_MODE_GRADIENT_LINEAR_ADD,
    EDITOR_MODE_GRADIENT_RADIAL_PAINT, EDITOR_MODE_GRADIENT_RADIAL_ADD, EDITOR_MODE_GRADIENT_PLACEMENT,
    EDITOR_MODE_GRADIENT_EDIT, EDITOR_MODE_TIMING_GATE,
};

// The typed keys; 1 when the character was one of the editor's.
int typed_key(int c)
{
    const EditorState& e = editor_state;
    switch (c) {
    case '=':
        scale_zoom(1);
        return 1;
    case '-':
        scale_zoom(0);
        return 1;
    case ']':
        scale_strength(1);
        return 1;
    case '[':
        scale_strength(0);
        return 1;
    case 's':
        editor_save();
        return 1;
    case 'p':
        pov_export_track();
        editor_set_status("Pov!");
        return 1;
    case 'u':
        editor_set_status("OK");
        editor_snapshot();
        return 1;
    case KEY_BACKSPACE:
        editor_undo();
        return 1;
    case 'f':
        reset_profile();
        return 1;
    default:
        break;
    }
    // Digits are taken before the mode's own keys, so they switch modes everywhere. '7' gives
    // index 6, Gradient Placement.
    if (c >= '1' && c <= '9') {
        select_mode(digit_modes[c - '1']);
        return 1;
    }
    const int erase = c == KEY_DELETE || c == 'x';
    switch (e.mode) {
    case EDITOR_MODE_BILLBOARDS:
        if (erase) {
            editor_delete_billboard_at_pointer();
            return 1;
        }
        break;
    case EDITOR_MODE_STATUES:
        if (erase) {
            editor_delete_statue_at_pointer();
            return 1;
        }
        if (c == 'd') {
            editor_duplicate_statue_at_pointer();
            return 1;
        }
        break;
    case EDITOR_MODE_DECALS:
        if (erase || c == 'X') {
            // 'x' and Delete clear within half a foot of the pointer, capital 'X' within 50 feet.
            editor_erase_decals_at_pointer(erase ? 0.5f : 50.0f);
            return 1;
        }
        if (c == 'd') {
            editor_place_decal_step();
            return 1;
        }
        break;
    default:
        break;
    }
    return 0;
}

// Rows 22 and 23 of the menu, which depend on the mode.
void mode_row(int row, int increase)
{
    EditorState& e = editor_state;
    const float sign = increase ? 1.0f : -1.0f;
    switch (e.mode) {
    case EDITOR_MODE_GRADIENT_EDIT:
        if (row == 22 && e.selected_point >= 0 && e.selected_point < e.profile_count) {
            uint8_t& type = e.profile_types[e.selected_point];
            type = type == EDITOR_SEGMENT_CURVE ? EDITOR_SEGMENT_LINE : EDITOR_SEGMENT_CURVE;
        }
        break;
    case EDITOR_MODE_BILLBOARDS:
        if (row == 22) {
            e.billboard_spacing = std::clamp(e.billboard_spacing + sign * 0.25f, 0.25f, 10000.0f);
        } else if (row == 23 && e.selected_billboard >= 0 && e.selected_billboard < billboards.count) {
            Billboard* b = billboard_at(e.selected_billboard);
            b->y_offset += sign * 0.25f;
            // y is the absolute height and y_offset the height above ground, so both must change
            // together. On ground at 12, an offset going from 1 to 1.25 gives y = 13.25.
            b->y = terrain_height_at(e.terrain, b->x, b->z) + b->y_offset;
        }
        break;
    case EDITOR_MODE_TILEMAP_EDIT:
        // Either half of the row steps forward; increase is not used here.
        if (row == 22)
            step_tile();
        break;
    case EDITOR_MODE_DECALS:
        if (row == 22)
            e.decal_spacing = std::clamp(e.decal_spacing + sign * 0.0625f, 0.25f, 10000.0f);
        else if (row == 23)
            e.decal_orientation = (e.decal_orientation + 1) % DECAL_ORIENTATION_COUNT;
        break;
    default:
        break;
    }
}

} // namespace

void editor_save()
{
    billboards_save();
    gates_save();
    terrain_save(editor_state.terrain);
    statues_save();
    editor_set_status("Saved!");
}

int editor_key_event(int code, int pressed)
{
    EditorState& e = editor_state;
    if (!e.terrain)
        return 0;
    // The character tests below are defined only for unsigned char values and EOF, so other codes
    // must not reach them.
    const int typed = code >= 0 && code < 256;
    // Written before the key is acted on, so an action with its own message replaces it: 's' ends
    // with "Saved!", while '=' leaves "Pressed 0x3d ('=')".
    if (typed && pressed) {
        const int printable = isalnum(code) || ispunct(code) || isblank(code);
        if (printable)
            snprintf(editor_status_buffer(), EDITOR_STATUS_CHARS, "Pressed 0x%02x ('%c')", code, code);
        else
            snprintf(editor_status_buffer(), EDITOR_STATUS_CHARS, "Pressed 0x%02x", code);
    }
    if (menu_key_is(code, menu_keys.menu_key_mouse)) {
        if (pressed) {
            // A click the menu takes never sets left_held, so neither the hold nor the release
            // action follows from it.
            if (!editor_menu_click()) {
                // The tile brush acts when this counter is a multiple of 32; starting at 0 makes
                // it paint on the first held step.
                e.step_counter = 0;
                e.left_held = 1;
                tool_press();
            }
        } else if (e.left_held) {
            e.left_held = 0;
            tool_release();
        }
        return 1;
    }
    if (menu_key_is(code, menu_keys.menu_key_mouse_right)) {
        e.right_held = pressed != 0;
        if (pressed) {
            // Anchors the pan at the press point, so the first step does not jump from where an
            // earlier drag ended.
            e.pan_x = (float)menu_state.cursor_x;
            e.pan_y = (float)menu_state.cursor_y;
        }
        return 1;
    }
    // Both mouse buttons are handled above because they need their releases; the remaining keys
    // act on press only.
    if (!pressed)
        return 0;
    // Shrinks as the zoom grows: a terrain of size 1000 at zoom 2 moves by 125.
    const float step = e.terrain->size / e.zoom * 0.25f;
    if (menu_key_is(code, menu_keys.menu_key_left) || menu_key_is(code, menu_keys.menu_key_right)) {
        e.centre_x += menu_key_is(code, menu_keys.menu_key_left) ? -step : step;
        return 1;
    }
    if (menu_key_is(code, menu_keys.menu_key_up) || menu_key_is(code, menu_keys.menu_key_down)) {
        e.centre_z += menu_key_is(code, menu_keys.menu_key_up) ? -step : step;
        return 1;
    }
    return typed ? typed_key(code) : 0;
}

int editor_menu_click()
{
    EditorState& e = editor_state;
    const float w = screen_width > 0 ? (float)screen_width : 1.0f;
    const float h = screen_height > 0 ? (float)screen_height : 1.0f;
    const float aspect = view_half_height != 0 ? view_half_width / view_half_height : 1.0f;
    // The screen is 32 rows high, and columns use the same unit. At 1600x900 with a 16:9 view, a
    // cursor at (300, 450) gives a = 10.67 and b = 16: the submode row, right half.
    const float a = (float)menu_state.cursor_x / w * aspect * 32;
    const float b = (float)menu_state.cursor_y / h * 32;
    // The menu covers columns 0 to 12 at full height. Clicks there are consumed even on rows that
    // do nothing, so they never reach the map.
    if (a < 0 || b < 0 || (int)a > 12)
        return 0;
    const int row = (int)b;
    const int increase = (int)a >= 6;
    if (row < EDITOR_MODE_COUNT) {
        select_mode(row);
    } else if (row == 16) {
        e.submode = (e.submode + 1) % EDITOR_SUBMODE_COUNT;
    } else if (row == 17) {
        editor_save();
    } else if (row == 18) {
        scale_zoom(increase);
    } else if (row == 19) {
        scale_strength(increase);
    } else if (row == 20) {
        e.focus = std::clamp(e.focus + (increase ? 0.125f : -0.125f), 0.0f, 1.0f);
    } else if (row == 21) {
        // The clamp shifts the steps: 8 goes down to 1, and from there up to 9, 17 and so on, with
        // 57 going to 64.
        e.radius = std::clamp(e.radius + (increase ? 8.0f : -8.0f), 1.0f, 64.0f);
    } else {
        mode_row(row, increase);
    }
    return 1;
}

void editor_apply_tool()
{
    EditorState& e = editor_state;
    if (!e.terrain)
        return;
    if (e.left_held) {
        if (e.mode <= EDITOR_MODE_GRADIENT_EDIT)
            editor_height_hold();
        else
            editor_objects_hold();
    }
    if (e.right_held) {
        const float x = (float)menu_state.cursor_x;
        const float y = (float)menu_state.cursor_y;
        // The centre moves against the cursor, so the ground follows it: 10 pixels to the right
        // shifts the centre by 10 pixels' worth of feet to the left.
        e.centre_x += editor_pixels_to_feet(e.pan_x - x);
        e.centre_z += editor_pixels_to_feet(e.pan_y - y);
        // Moves the anchor along, so each step adds only its own movement; otherwise the whole
        // drag would be added again every step.
        e.pan_x = x;
        e.pan_y = y;
    }
}
