// The ground's textures come from the texture manager. Until it is part of the build no
// texture can be made: tiles, roost sprites and decals get texture 0 and keep their names.
#include "terrain/terrain_internal.h"

unsigned terrain_texture_load(const char*)
{
    return 0;
}

const char* terrain_texture_name(unsigned)
{
    return nullptr;
}

unsigned long terrain_texture_memory_bytes()
{
    return 0;
}
