// terrain_mesh.h: the ground's level-of-detail mesh: one error threshold per quadtree node,
// computed in full at load and in resumable, budgeted slices after edits, and the draw as
// crack-free triangle fans, back to front. The textures it binds are terrain_ground.h's.
#pragma once
#include "terrain/terrain.h"

enum {
    TERRAIN_LOD_UNLIMITED = 2147483647, // a budget that never runs out
    TERRAIN_LOD_STEP_BUDGET = 1000,     // steps of one background slice
    TERRAIN_FAN_MAX = 10,               // vertices of one fan, its centre included
};

// The smallest error factor the thresholds are computed with: 0 would give NaN and a
// negative factor thresholds that shrink with the error.
constexpr float TERRAIN_LOD_FACTOR_MIN = 1.0e-6f;

// Where the draw's fans go instead of OpenGL, for tools and tests. fan gets one fan, the
// centre first, as count positions (3 floats, feet) and texture coordinates (2 floats);
// bind (may be null) gets each texture change the binding cache lets through. While a
// sink is set the draw makes no OpenGL call at all.
struct TerrainMeshSink {
    void* user;
    void (*fan)(void* user, const float* positions, const float* texcoords, int count);
    void (*bind)(void* user, unsigned texture, int level);
};

// ---- thresholds -----------------------------------------------------------------------
// (4^(level+1) - 1) / 3 nodes; node (d, a, b) has index (4^d - 1) / 3 + a + b * 2^d.
int terrain_lod_node_count(int level);
int terrain_lod_node_index(int d, int a, int b);
// Runs the pass under way, or starts one when lod_generation_wanted moved on, for about
// budget sample comparisons. 1 when the thresholds are up to date, 0 when the budget ran
// out first (the next call resumes where this one stopped).
int terrain_compute_lod_thresholds(Terrain* t, int budget);
// The frame loop's background share: one slice of thresholds, one low-detail rebuild.
void terrain_lod_step(Terrain* t);
// Finishes the thresholds at once and makes the next ground-texture update start afresh.
void terrain_lod_finish(Terrain* t);

// ---- drawing (main thread, inside a frame) ---------------------------------------------
// The caller has set camera_position and camera_forward, updated the ground textures and
// set up the eye's modelview. No allocation.
void terrain_draw(Terrain* t);
// The split bits of one draw: the forced ones (the coarse levels and the windows around the
// camera cell) after clearing every bit. terrain_draw calls it after setting the camera cell.
void terrain_mark_forced_splits(Terrain* t);
// Null puts OpenGL back. The sink is copied.
void terrain_mesh_set_sink(const TerrainMeshSink* sink);

// ---- queries ------------------------------------------------------------------------------
int terrain_split_bit(const Terrain* t, int node);
