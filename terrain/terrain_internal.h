// terrain_internal.h: what the terrain folder shares between its files: grid helpers and
// the steps of loading and freeing that belong to the renderer (mesh thresholds, ground
// texture caches, low-detail textures, decal grid). Those steps live in
// terrain_render_steps.cpp, which hands them to terrain_mesh.h, terrain_ground.h and decals.h.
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

// ---- renderer steps of load and free ----------------------------------------------------
// Computes the mesh thresholds in full into the two allocated arrays.
void terrain_load_lod_thresholds(Terrain* t);
// Builds the low-detail textures from the shading.
void terrain_load_lowdetail_textures(Terrain* t);
// Creates the framebuffer object when available and sets compose_size.
void terrain_load_framebuffer(Terrain* t);
// Creates the clip and block cache textures and sets every block-dirty bit.
void terrain_load_cache_textures(Terrain* t);
// Adds every decal of the list to the decal grid (the grid cells exist already).
void terrain_load_decal_grid(Terrain* t);
// Deletes the framebuffer object and every cache and low-detail texture, leaving their ids
// 0; terrain_free frees the arrays that held them.
void terrain_free_render_caches(Terrain* t);
// The shading of the inclusive grid-point rectangle changed: the low-detail textures over
// it must be rebuilt.
void terrain_shading_changed(Terrain* t, int x0, int z0, int x1, int z1);

// ---- lifecycle ----------------------------------------------------------------------------
// The empty state: every pointer null, no tiles, no camera cell, compose size 128.
void terrain_reset(Terrain* t);
