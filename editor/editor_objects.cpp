#include "editor/editor_objects.h"

#include "editor/editor.h"

void editor_objects_press() {}
void editor_objects_release() {}
void editor_objects_hold() {}

void editor_delete_billboard_at_pointer() {}
void editor_delete_statue_at_pointer() {}
void editor_duplicate_statue_at_pointer() {}
void editor_erase_decals_at_pointer(float) {}
void editor_place_decal_step() {}
