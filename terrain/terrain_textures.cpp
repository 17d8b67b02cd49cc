// The ground's textures come from the texture manager's cache.
#include "engine/texture.h"
#include "terrain/terrain_internal.h"

unsigned terrain_texture_load(const char* name)
{
    return texture_load(name);
}

const char* terrain_texture_name(unsigned texture)
{
    return texture_name(texture);
}

unsigned long terrain_texture_memory_bytes()
{
    return texture_memory_bytes;
}
