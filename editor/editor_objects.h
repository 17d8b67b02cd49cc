// editor_objects.h: the editor's object and paint tools, modes 11-15: timing gates,
// billboards, statues, the tile map and decals. Every tool acts at the pointer point of
// the plan view (editor.h); none touches the heights, so the undo ring does not cover them.
// Gate, statue and tile edits set the terrain's modified flag and are refused while it is
// locked; billboard and decal edits are neither.
#pragma once

// Left button pressed on the map, released, and held (once per simulation step), in
// modes 11-15.
void editor_objects_press();
void editor_objects_release();
void editor_objects_hold();

// The keys of these modes, at the pointer point.
void editor_delete_billboard_at_pointer();    // DEL or 'x', Billboards
void editor_delete_statue_at_pointer();       // DEL or 'x', Statues
void editor_duplicate_statue_at_pointer();    // 'd', Statues
void editor_erase_decals_at_pointer(float radius_ft); // DEL/'x' 0.5 ft, 'X' 50 ft, Decals
void editor_place_decal_step();               // 'd', Decals: one step towards the pointer

// ---- statues ------------------------------------------------------------------------------
// Selects the first statue whose centre (drag state 1) or else handle, 4 ft ahead (drag
// state 2), lies within 0.5 ft of the pointer; none: selection -1, drag state 0.
void editor_pick_statue();
// Removes the first track statue (from first_file_statue on) within 0.5 ft of the pointer.
void editor_delete_statue();
// Adds a copy of the selected statue at the pointer; the copy is not selected.
void editor_duplicate_statue();

// ---- tile map -----------------------------------------------------------------------------
// Paints the selected tile type (or one of its variants) on every tile whose centre lies
// within radius feet of (x, z), and fits the corners of the tiles round each one.
void editor_paint_tiles(float x, float z, float radius);
// Gives tile (tx, tz) material m at the corners of mask (bit 0 towards +x +z, bit 1 -x +z,
// bit 2 +x -z, bit 3 -x -z) by swapping in the first tile with exactly those corners; a
// tile outside the map, or a combination no tile has, is left alone.
void editor_set_tile_corners(int tx, int tz, int m, int mask);

// ---- decals -------------------------------------------------------------------------------
// Selects the decal whose centre (drag 1) or handle (drag 2) lies within 0.5 ft of the
// pointer, else places a new one there (drag 0, laying a trail).
void editor_pick_decal();
// The hold action: moves, turns or trails the selected decal after the pointer.
void editor_drag_decal();
// A copy of the selected decal at the pointer (trail 0) or one spacing from the selected
// one towards it (trail 1), turned by the decal orientation; it becomes the selection.
// Returns its index, or -1 when there is no selected decal or the list could not grow.
int editor_place_decal(int trail);
// Removes every decal whose centre lies closer than radius feet to the pointer (0: 0.5).
void editor_erase_decals(float radius);
