// editor_export.h: the loaded track written as a ray-tracer scene ("track.pov" in the
// track's folder): the statue meshes, the placed statues, the billboards and the ground.
#pragma once

struct Stream;

// Writes the scene of the loaded track.
void pov_export_track();
// Writes name to stream as an identifier of the scene language.
void pov_write_identifier(Stream* stream, const char* name);
