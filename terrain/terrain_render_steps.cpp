// The renderer's steps of loading and freeing the ground. The mesh thresholds, the ground
// texture caches, the low-detail textures and the decal grid are built by the renderer;
// until it fills these in, a loaded ground has none of them and is not drawable.
#include "engine/runtime.h"
#include "terrain/terrain_internal.h"

void terrain_load_lod_thresholds(Terrain*) {}

void terrain_load_lowdetail_textures(Terrain*) {}

void terrain_load_framebuffer(Terrain* t)
{
    // Without a framebuffer object the composed textures are copied from the back buffer,
    // which bounds them by the smallest window.
    t->compose_size = ground_texture_size < 256 ? ground_texture_size : 256;
}

void terrain_load_cache_textures(Terrain*) {}

void terrain_load_decal_grid(Terrain*) {}

void terrain_free_render_caches(Terrain*) {}

void terrain_shading_changed(Terrain*, int, int, int, int) {}
