// terrain_ground.h: the ground textures the mesh is drawn with, composed at run time from
// the tile textures, the decals and the shading: six clip levels of 4 x 4 textures that
// follow the camera, a fixed grid of block textures behind them, and the low-detail copies
// of the shading that feed the compositions. The decal grid itself is decals.h's.
#pragma once
#include "terrain/terrain.h"

enum {
    TERRAIN_LOWDETAIL_CELLS = 448,  // cells a side of the part one low-detail texture serves
    TERRAIN_LOWDETAIL_MARGIN = 32,  // samples of margin on each side of that part
    TERRAIN_LOWDETAIL_MAX_SIDE = 512,
    TERRAIN_BLOCK_TILES = 64,       // tiles a side of one block texture
    TERRAIN_BLOCK_LEVEL = 6,        // the texture level that stands for the block textures
    TERRAIN_DECAL_MAX_QUAD = 256,   // feet: wider decals are cut up on the renderer that needs it
};

// ---- camera and clip windows (pure) ---------------------------------------------------------
// The grid cell under a point, floor(x / spacing), brought into a range that keeps the
// window arithmetic defined (a camera far off the ground acts as on its far side).
int  terrain_camera_cell(const Terrain* t, float v);
// 1 when clip level L has room for its 4 x 4 window on this ground (2^(n-L) >= 4). Levels
// without room are never composed or drawn: their window would reach past the tile map.
int  terrain_clip_level_usable(const Terrain* t, int L);
// The window origin of clip level L for a camera cell, in level-L squares. A cell of
// TERRAIN_NO_CAMERA_CELL or below gives TERRAIN_NO_CAMERA_CELL: no window.
int  terrain_clip_window_origin(const Terrain* t, int L, int cell);
// Moves every level's window from the old camera cell to the new one: texture ids are
// permuted so that a square still in the window keeps its texture, validity and stamp
// follow their square, and squares new to the window become missing.
void terrain_clip_move(Terrain* t, int old_cx, int old_cz, int new_cx, int new_cz);
// Picks the one clip slot to compose now (missing coarse ones first, then the one stale the
// longest), marks it current and returns its index 16L + 4r + c; -1 when none is due.
int  terrain_clip_pick(Terrain* t);
// The first texture level from L0 up whose window holds node (d, a, b) with a composed
// (current or stale) texture; 6 (the block texture) when none does.
int  terrain_choose_clip_level(const Terrain* t, int d, int a, int b, int L0);
// The texture of level L (0..6) that covers node (d, a, b).
unsigned terrain_ground_texture_of(const Terrain* t, int d, int a, int b, int L);
// Clip slots of the current windows whose square (in cells) meets the inclusive cell
// rectangle, touching counts: a current one becomes stale since this frame.
void terrain_clip_mark_stale(Terrain* t, int x0, int z0, int x1, int z1);
// Sets the dirty bits of block columns c0..c1 and rows r0..r1, clamped into the grid.
void terrain_block_mark_dirty(Terrain* t, int c0, int r0, int c1, int r1);
// h x h sub-quads for a decal width feet wide on the renderer that cannot draw large quads
// (h the smallest power of two, at least 2, with width / h <= 256); 1 when it needs none.
int  terrain_decal_subdivisions(float width);

// ---- per frame (main thread, GL current) --------------------------------------------------
// Recomposes the dirty block textures, moves the windows to camera_position and composes at
// most one clip texture. Changes viewport, matrices, blending and depth state.
void terrain_update_ground_textures(Terrain* t);
// Forgets the texture last bound by terrain_bind_ground_texture (terrain_draw does it).
void terrain_reset_ground_binding();
// Binds the texture of level L covering node (d, a, b) with GL_DECAL, unless it is bound.
// 1 when it changed the binding.
int  terrain_bind_ground_texture(Terrain* t, int d, int a, int b, int L);
// Composes count x count tiles from tile (tx, tz) into texture (compose_size a side).
void terrain_compose_ground_texture(Terrain* t, unsigned texture, int tx, int tz, int count);

// ---- low-detail textures ------------------------------------------------------------------
// Rebuilds up to k dirty low-detail textures (k = 0: all of them), round robin, marking the
// block and clip textures over each for recomposition.
void terrain_refresh_lowdetail_textures(Terrain* t, int k);
// The shading of the inclusive grid-point rectangle changed: marks every low-detail texture
// whose samples, margins included, meet it.
void terrain_mark_lowdetail_dirty(Terrain* t, int x0, int z0, int x1, int z1);
// Texture columns (or rows) whose samples, margins included, meet samples lo..hi.
void terrain_lowdetail_span(const Terrain* t, int lo, int hi, int* first, int* last);

// ---- building and freeing (terrain_load's and terrain_free's steps) -------------------------
// The initial content of a cache slot: a checkerboard of checker-texel squares at brightness
// (0..255) of white. 0 when the texture could not be made.
unsigned terrain_make_placeholder_texture(Terrain* t, int checker, int brightness);
void terrain_ground_build_lowdetail(Terrain* t);
void terrain_ground_create_framebuffer(Terrain* t);
void terrain_ground_create_caches(Terrain* t);
void terrain_ground_free(Terrain* t);
// Decides once per run whether decals must be cut up for the renderer; tests may force it
// (-1 decides again from the renderer string).
void terrain_ground_set_quad_workaround(int on);
