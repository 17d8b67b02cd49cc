// editor_objects.h: the editor's object and paint tools, modes 11-15: timing gates,
// billboards, statues, the tile map and decals.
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
