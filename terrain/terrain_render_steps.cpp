// The renderer's steps of loading and freeing the ground: the mesh thresholds, the ground
// texture caches, the low-detail textures and the decal grid, built by terrain_mesh.h,
// terrain_ground.h and decals.h.
#include "engine/runtime.h"
#include "terrain/decals.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_internal.h"
#include "terrain/terrain_mesh.h"

void terrain_load_lod_thresholds(Terrain* t)
{
    terrain_compute_lod_thresholds(t, TERRAIN_LOD_UNLIMITED);
}

void terrain_load_lowdetail_textures(Terrain* t)
{
    terrain_ground_build_lowdetail(t);
}

void terrain_load_framebuffer(Terrain* t)
{
    terrain_ground_create_framebuffer(t);
}

void terrain_load_cache_textures(Terrain* t)
{
    terrain_ground_create_caches(t);
}

void terrain_load_decal_grid(Terrain* t)
{
    for (int i = 0; i < t->decals.count; ++i)
        decals_grid_add(t, i);
}

void terrain_free_render_caches(Terrain* t)
{
    terrain_ground_free(t);
}

void terrain_shading_changed(Terrain* t, int x0, int z0, int x1, int z1)
{
    terrain_mark_lowdetail_dirty(t, x0, z0, x1, z1);
}
