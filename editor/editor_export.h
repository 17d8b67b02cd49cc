// editor_export.h: the editor's scene export: the loaded track as a POV-Ray scene
// ("track.pov" in the track's folder) with the statue meshes, the placed statues, the
// billboards as macro calls and the ground as a height field. Camera, light and the
// billboard macros are left for the user to add by hand.
#pragma once

struct Stream;

// Writes "@" current_track "/track.pov" from the statues, billboards and the terrain.
// A track name that is not a safe data name, or a file that cannot be opened, ends it
// without a word; the caller shows its status either way.
void pov_export_track();
// name (a data name such as "@models/3d-tree.hv") as a POV-Ray identifier: the part from
// its last '/' up to its last '.', every character but letters and digits as '_', and a
// '_' before a leading digit ("_3d_tree"). Null writes nothing.
void pov_write_identifier(Stream* stream, const char* name);
