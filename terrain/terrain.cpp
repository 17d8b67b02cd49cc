// The Terrain record's lifecycle: the empty state and freeing.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_internal.h"

namespace {
Terrain terrain_record;
} // namespace

Terrain* terrain = &terrain_record;

float ground_lod_factor = 0.02f;
int ground_texture_skip = 0;
int ground_texture_size = 128;

void terrain_detail_reset()
{
    ground_lod_factor = 0.02f;
    ground_texture_skip = 0;
    ground_texture_size = 128;
}

void terrain_reset(Terrain* t)
{
    memset(t, 0, sizeof *t);
    // Cell 0 is a real grid cell, so zeroing alone would claim a camera at the corner; this value
    // means none, and makes the first terrain_clip_move count every square as new.
    t->camera_cell_x = TERRAIN_NO_CAMERA_CELL;
    t->camera_cell_z = TERRAIN_NO_CAMERA_CELL;
    t->compose_size = TERRAIN_DEFAULT_COMPOSE_SIZE;
}

void terrain_free(Terrain* t)
{
    terrain_ground_free(t);
    talc_array_free(&t->decals);
    talc_array_free(&t->decal_merge[0]);
    talc_array_free(&t->decal_merge[1]);
    for (GrowArray& cell : t->decal_grid)
        talc_array_free(&cell);
    talc_array_free(&t->lost_decals);
    free(t->block_textures);
    free(t->shadows);
    free(t->lowdetail_dirty);
    free(t->block_dirty);
    free(t->lowdetail_textures);
    free(t->tile_map);
    free(t->shading);
    free(t->heights);
    free(t->split_bits);
    free(t->lod_thresholds);
    free(t->lod_thresholds_next);
    free(t->scratch);
    // The zeroed pointers let a second call, or the one that opens terrain_load, find nothing left
    // to free.
    terrain_reset(t);
}

void terrain_height_hash_hex(const Terrain* t, char out[41])
{
    // Each snprintf writes two digits and a terminator that the next one overwrites; the last
    // starts at 38 and ends at out[40], filling the 41 bytes exactly.
    for (int i = 0; i < 20; ++i)
        snprintf(out + 2 * i, 3, "%02x", t->height_hash[i]);
}
