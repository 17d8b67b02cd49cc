// tileinfo.h: the ground's tile materials from a track's "tileinfo" file (or the older
// one-line-per-tile "texturelist"), and the transition codes of tiles named after the two
// tiles they blend.
#pragma once

struct Stream;
struct Terrain;

// Defines tiles 0, 1, ... in file order (at most 256; more are ignored) into t's tile
// tables and tile names, from tile_count on. Bad lines post warnings; returns 1.
int tileinfo_parse(Terrain* t, Stream* s);
int tileinfo_parse_texturelist(Terrain* t, Stream* s);

// The transition code of a tile from its base name and the base names of all tiles,
// or -1 when the name does not name a transition.
int tileinfo_transition_code(const char* base_name, const char* const* base_names, int count);
// Every tile's transition from the names kept by the parsers.
void tileinfo_compute_transitions(Terrain* t);
