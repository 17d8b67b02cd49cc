/*
 * Sets up and releases the shared editor_state that the height tools read and write, and keeps a
 * ring of whole-grid copies for undo. The track loader reaches set-up and release through hooks,
 * so the buffers are sized for the ground just loaded. After a stroke marks the state dirty,
 * editor_snapshot stores the ground both as the tools' reference and as the newest ring slot, and
 * editor_undo puts the slot before it back into all of them.
 */
#include "editor/editor.h"

#include <cstdlib>
#include <cstring>

#include "engine/mem.h"
#include "engine/runtime.h"
#include "game/menu_state.h"
#include "game/track.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"

const char* const editor_mode_names[EDITOR_MODE_COUNT] = {
    "Raise", "Lower", "Smooth", "Smudge", "Snap",
    "Gradient Linear Paint", "Gradient Linear Add", "Gradient Radial Paint", "Gradient Radial Add",
    "Gradient Placement", "Gradient Edit",
    "Timing Gate", "Billboards", "Statues", "Tilemap Edit", "Decals",
};
const char* const editor_submode_names[EDITOR_SUBMODE_COUNT] = { "Assign", "Raise Only", "Lower Only" };
const char* const decal_orientation_names[DECAL_ORIENTATION_COUNT] = {
    "Copy", "Random", "Flow", "Flow2", "Uphill",
};

EditorState editor_state;

namespace {

TalcWindow* owner_window = nullptr; // handed to each set-up by the track loader's hook

size_t grid_points(const Terrain* t)
{
    // Widened before multiplying, so the product is not computed in int.
    return (size_t)t->samples * (size_t)t->samples;
}

void init_for_loaded_track()
{
    editor_init(owner_window, terrain);
}

} // namespace

void editor_init(TalcWindow* window, Terrain* t)
{
    // Must come before the reset below, which would overwrite the buffer pointers and leak them.
    // On the first set-up they are still null, which free accepts.
    editor_free();
    EditorState& e = editor_state;
    e = EditorState{};
    e.window = window;
    e.terrain = t;
    const float size = t->size;
    e.centre_x = size / 2;
    e.centre_z = size / 2;
    e.zoom = 1.0f;
    e.mode = EDITOR_MODE_RAISE;
    e.submode = EDITOR_SUBMODE_ASSIGN;
    e.radius = 64.0f;
    e.focus = 0.125f;
    e.strength = 8.0f;
    e.selected_gate = -1;
    e.a_x = 0.5f * size;
    e.a_z = 0.5f * size;
    e.b_x = 0.6f * size;
    e.b_z = 0.5f * size;
    e.selected_point = EDITOR_PROFILE_FOLLOWS_GROUND;
    e.last_billboard = -1;
    e.billboard_spacing = 1.0f;
    e.decal_orientation = DECAL_ORIENTATION_FLOW;
    e.decal_spacing = 0.75f;
    const size_t n = grid_points(t);
    for (UndoSlot& slot : e.undo) {
        slot.shading = (uint8_t*)mem_alloc_or_die(n * 3);
        slot.heights = (float*)mem_alloc_or_die(n * sizeof(float));
    }
    e.snapshot = (float*)mem_alloc_or_die(n * sizeof(float));
    // Nothing has been edited yet, but editor_snapshot returns at once on a clean state, and undo
    // needs this starting ground as its oldest level.
    e.dirty = 1;
    editor_snapshot();
    editor_set_status("OK");
}

void editor_free()
{
    EditorState& e = editor_state;
    free(e.snapshot);
    e.snapshot = nullptr;
    for (UndoSlot& slot : e.undo) {
        free(slot.shading);
        free(slot.heights);
        slot = UndoSlot{};
    }
    e.undo_next = 0;
    e.undo_levels = 0;
    e.terrain = nullptr;
}

void editor_install_track_hooks(TalcWindow* window)
{
    owner_window = window;
    TrackHooks hooks = track_get_hooks();
    hooks.editor_init = init_for_loaded_track;
    hooks.editor_free = editor_free;
    track_set_hooks(&hooks);
}

void editor_pointer_point(float* x, float* z)
{
    const EditorState& e = editor_state;
    const float feet_per_pixel = editor_pixels_to_feet(1.0f);
    *x = (float)(menu_state.cursor_x - screen_width / 2) * feet_per_pixel + e.centre_x;
    *z = (float)(menu_state.cursor_y - screen_height / 2) * feet_per_pixel + e.centre_z;
}

float editor_pixels_to_feet(float pixels)
{
    const EditorState& e = editor_state;
    const float h = screen_height > 0 ? (float)screen_height : 1.0f;
    // With a size of 1024 feet, a screen 512 pixels high and zoom 2, one pixel is 1024 / (512 * 2)
    // = 1 foot. The terrain must be set, so this fails after editor_free.
    return pixels * e.terrain->size / (h * e.zoom);
}

void editor_snapshot()
{
    EditorState& e = editor_state;
    if (!e.dirty || !e.snapshot)
        return;
    const Terrain* t = e.terrain;
    const size_t n = grid_points(t);
    // undo_next is the slot to write, so the newest level sits just behind it; once all slots are
    // filled, this overwrites the oldest.
    UndoSlot& slot = e.undo[e.undo_next];
    memcpy(e.snapshot, t->heights, n * sizeof(float));
    memcpy(slot.heights, t->heights, n * sizeof(float));
    memcpy(slot.shading, t->shading, n * 3);
    e.undo_next = (e.undo_next + 1) % EDITOR_UNDO_SLOTS;
    if (e.undo_levels < EDITOR_UNDO_SLOTS)
        ++e.undo_levels;
    e.dirty = 0;
}

void editor_undo()
{
    EditorState& e = editor_state;
    // The newest level is the ground as last stored, so a single level has nothing earlier to
    // return to.
    if (e.undo_levels < 2) {
        editor_set_status("No more undo levels!");
        return;
    }
    Terrain* t = e.terrain;
    --e.undo_levels;
    e.undo_next = (e.undo_next + EDITOR_UNDO_SLOTS - 1) % EDITOR_UNDO_SLOTS;
    // With undo_next 3 and three levels in slots 0 to 2, undo_next becomes 2 and slot 1 is
    // restored. Slot 2 is dropped and will be written next; adding EDITOR_UNDO_SLOTS keeps the
    // index from going negative.
    const UndoSlot& slot = e.undo[(e.undo_next + EDITOR_UNDO_SLOTS - 1) % EDITOR_UNDO_SLOTS];
    const size_t n = grid_points(t);
    memcpy(e.snapshot, slot.heights, n * sizeof(float));
    memcpy(t->heights, slot.heights, n * sizeof(float));
    memcpy(t->shading, slot.shading, n * 3);
    // The ground now equals the newest level, so another snapshot would only store a duplicate.
    e.dirty = 0;
    ++t->lod_generation_wanted;
    terrain_mark_lowdetail_dirty(t, 0, 0, t->samples - 1, t->samples - 1);
    editor_set_status("Undo!");
}

void editor_set_status(const char* text)
{
    // Only the pointer is kept, so the text must outlive its time as the status.
    editor_state.status = text;
}

char* editor_status_buffer()
{
    editor_state.status = editor_state.status_buffer;
    return editor_state.status_buffer;
}
