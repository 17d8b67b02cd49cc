// terrain_internal.h: what the terrain folder shares between its files: grid helpers, the
// mesh's draw steps and the empty state of the record. Other folders use terrain.h,
// terrain_mesh.h and terrain_ground.h.
#pragma once
#include "terrain/terrain.h"

// A grid coordinate (world / spacing) brought into [-1, samples] before any conversion to
// int: beyond one cell outside the grid every query answers as on the edge, and NaN lands
// on the low edge instead of becoming an undefined integer.
inline float terrain_clamp_grid_coordinate(const Terrain* t, float f)
{
    // Plain comparisons (NaN fails the first) keep this inline in the hot queries.
    f = f > -1.0f ? f : -1.0f;
    const float high = (float)t->samples;
    return f < high ? f : high;
}

inline int terrain_floor_int(float f) // f already clamped
{
    const int i = (int)f;
    return i - (int)((float)i > f);
}

// ---- the mesh's draw steps (terrain_draw runs them; tests call them one by one) -----------
void terrain_mark_splits(Terrain* t, int d, int a, int b);
void terrain_draw_node(Terrain* t, int d, int a, int b);
// One fan around the centre of node (d, a, b): first in 0..7, count vertices after the
// centre, level the texture level whose square the texture coordinates run across.
void terrain_draw_fan_immediate(Terrain* t, int d, int a, int b, int first, int count, int level);
void terrain_draw_fan_arrays(Terrain* t, int d, int a, int b, int first, int count, int level);

// ---- lifecycle ----------------------------------------------------------------------------
// The empty state: every pointer null, no tiles, no camera cell, compose size 128.
void terrain_reset(Terrain* t);
