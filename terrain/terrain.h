// terrain.h: the one Terrain record of the loaded track's ground: the height grid, the tile
// map and tile materials, shading, shadows and decals; loading, saving and freeing the ground
// files; the height and normal queries, the shading model and digging.
// Drawing the mesh and composing ground textures are the renderer's job; it only reads here.
#pragma once
#include <cstdint>

#include "engine/talc_base.h"

enum {
    MAX_TILES = 256,
    TERRAIN_LEVEL_MIN = 6,  // the block textures need at least 64 tiles a side
    TERRAIN_LEVEL_MAX = 12, // 8193 samples a side, 256 MiB of heights
    TERRAIN_FRICTION_POINTS = 8,
    TERRAIN_ROLL_POINTS = 8,
    TERRAIN_ROOST_KINDS = 4,
    TERRAIN_CLIP_LEVELS = 6,
    TERRAIN_CLIP_TEXTURES = 16,
    TERRAIN_DECAL_GRID = 8, // cells per side of the decal grid
    TERRAIN_SCRATCH_BYTES = 1048576,
    TERRAIN_NO_CAMERA_CELL = -999999,
    TERRAIN_DEFAULT_COMPOSE_SIZE = 128,
};

enum { ROOST_TYPE_NONE = 0, ROOST_TYPE_NORMAL = 1, ROOST_TYPE_SPLASH = 2 };

// One kind of dirt spray thrown by a wheel on a tile.
struct RoostType {
    int type;                   // ROOST_TYPE_*
    unsigned texture;
    float count;
    float dig;
    float slip_threshold;       // ft/s
    float slow_angle, fast_angle; // radians
    float slow_speed, fast_speed; // ft/s
    float size, grow, drag, vscale, randomize;
    uint8_t color[4];           // r, g, b, a
    int8_t fade[4];             // change per simulation step
};

struct FrictionPoint { float coefficient, slip_speed; }; // slip speed 0 ends the list
struct RollPoint { float a, b, speed; };                 // speed 0 ends the list

struct TileMaterial {
    unsigned texture; // 0: none
    int transition;   // (a << 16) | (b << 8) | mask
    FrictionPoint friction[TERRAIN_FRICTION_POINTS];  // ascending slip speed
    RollPoint roll_resist[TERRAIN_ROLL_POINTS];       // ascending speed
    RoostType roost[TERRAIN_ROOST_KINDS];
};

// A ground decal: painted into the ground textures, never drawn as geometry.
struct Decal {
    unsigned texture;
    float x, z;        // centre, feet
    float angle;       // radians
    float width;       // feet
    float aspect;      // length = width * aspect
    float sin_angle, cos_angle;
};

// A decal line kept as text because its texture could not be made, so that a save writes
// it back instead of dropping it from the track.
struct DecalText {
    float x, z, angle, width, aspect;
    const char* texture_name; // interned
};

struct Terrain {
    float* heights;             // samples * samples, index ix + samples * iz, feet
    float* lod_thresholds;      // one per quadtree node, read by the mesh
    float* lod_thresholds_next; // being recomputed
    unsigned* lowdetail_textures; // lowdetail_side squared
    uint8_t* shading;           // 3 per grid point; v stands for the factor v / 127.5
    uint8_t* shadows;           // 1 per grid point; 0 lit .. 255 fully shadowed
    uint8_t* tile_map;          // p * p tile indices, row = z
    uint8_t* split_bits;        // one bit per quadtree node
    uint8_t* lowdetail_dirty;   // one bit per low-detail texture
    uint8_t* block_dirty;       // one bit per block texture
    GrowArray decals;           // of Decal; data null without a decals file
    GrowArray decal_grid[TERRAIN_DECAL_GRID * TERRAIN_DECAL_GRID]; // of int decal indices
    GrowArray decal_merge[2];   // scratch lists of ints
    unsigned clip_textures[TERRAIN_CLIP_LEVELS][TERRAIN_CLIP_TEXTURES];
    unsigned* block_textures;   // (2^(level-6))^2
    uint8_t clip_valid[TERRAIN_CLIP_LEVELS * TERRAIN_CLIP_TEXTURES];
    int clip_stamp[TERRAIN_CLIP_LEVELS * TERRAIN_CLIP_TEXTURES];
    int compose_size;           // texels a side of a composed ground texture
    unsigned framebuffer;       // 0: none
    float size;                 // feet: 2p * spacing
    float spacing;              // feet between grid points
    float tile_size;            // 2 * spacing
    float camera_position[3];
    float camera_forward[3];
    float lod_factor;
    float max_height, min_height; // feet
    TileMaterial tiles[MAX_TILES];
    const char* tile_names[MAX_TILES]; // texture names as given (interned); null: none
    float lowdetail_texel;
    int level;                  // n: p = 2^n tiles a side
    int samples;                // 2p + 1
    int camera_cell_x, camera_cell_z; // TERRAIN_NO_CAMERA_CELL: none
    int tile_count;             // 0..256
    int ground_polygon_count;
    int compose_quad_count;
    int camera_octant;          // 3 bits
    int lowdetail_side;         // W
    // The resumable level-of-detail computation.
    int lod_generation_wanted, lod_generation_done, lod_budget;
    int lod_depth, lod_column, lod_row, lod_phase, lod_line;
    float lod_error;
    uint8_t* scratch;           // TERRAIN_SCRATCH_BYTES, for building low-detail textures
    int lowdetail_cursor;
    int change_counter;
    int modified;               // 1 after a height change since load
    int locked;                 // 1: digging and brushes leave the heights alone
    GrowArray lost_decals;      // of DecalText; data null when none
    uint8_t height_hash[20];    // RIPEMD-160 of the height samples as read
};

// The ground's detail; the settings and the command line set them.
extern float ground_lod_factor; // the mesh's level-of-detail error factor
extern int ground_texture_skip; // ground texture levels skipped, 0..10
extern int ground_texture_size; // side of one composed ground texture, texels
// The values before main runs: 0.02, 0, 128.
void terrain_detail_reset();

// The one record of the run (static storage); terrain points at it.
extern Terrain* terrain;

// ---- load, save, free ---------------------------------------------------------------
// folder is the track folder as a data name, "@" and the folder name. 1 on success; on
// failure the record is left empty and a message has been posted. Main thread, GL current.
int  terrain_load(Terrain* t, const char* folder);
// Writes the ground files of current_track (into the user's folder) as one save set: each
// file goes to a temporary name first, and they replace the old ones all or none.
int  terrain_save(Terrain* t);
// Releases everything and returns the record to its empty state; safe to call twice.
void terrain_free(Terrain* t);
// The RIPEMD-160 of the height samples read by the last load, 40 lower-case hex digits
// and a terminator, into out[41].
void terrain_height_hash_hex(const Terrain* t, char out[41]);

// ---- geometry -------------------------------------------------------------------------
// Height of grid point (ix, iz), each index clamped into the grid on its own.
inline float terrain_sample(const Terrain* t, int ix, int iz)
{
    const int last = t->samples - 1;
    ix = ix < 0 ? 0 : (ix > last ? last : ix);
    iz = iz < 0 ? 0 : (iz > last ? last : iz);
    return t->heights[ix + t->samples * iz];
}

// Tile index under a world point, clamped into the map.
int   terrain_tile_at(const Terrain* t, float x, float z);
// Height in feet on the triangles of the grid; outside it the edge heights continue.
// Non-finite or far-off coordinates are clamped first.
float terrain_height_at(const Terrain* t, float x, float z);
// The unnormalised upward normal of the triangle under (x, z): its length is the
// triangle's doubled area in square feet. y is never negative.
void  terrain_normal_at(const Terrain* t, float x, float z, float normal[3]);

// ---- shading and digging ------------------------------------------------------------------
extern const int TERRAIN_RUT_TINT[3];

// Computed light colour bytes of grid point (ix, iz), clamped into the grid; reads
// scene_lighting and the shadows.
void terrain_shading_sample(const Terrain* t, int ix, int iz, uint8_t rgb[3]);
// Rebakes the shading of the inclusive grid-point rectangle (marks dropped) and marks the
// low-detail textures over it dirty.
void terrain_refresh_region(Terrain* t, int x0, int z0, int x1, int z1);
// Moves the mark of a point (its shading minus its light) the fraction of the way toward
// target, a per-channel offset; a dither on the tick rounds the remainder.
void terrain_shading_nudge(Terrain* t, int ix, int iz, float fraction, const int target[3]);
// amount in feet: positive raises, negative lowers. Keeps painted marks and tints the spot.
void terrain_dig(Terrain* t, float x, float z, float amount);

// What the terrain reads from above, set once at start-up by the game; until then (tools,
// tests) every member is null.
struct TerrainHooks {
    const int* tick; // the race tick the shading dither reads; null reads as 0
};
// Copies *hooks; null clears them all.
void terrain_set_hooks(const TerrainHooks* hooks);
