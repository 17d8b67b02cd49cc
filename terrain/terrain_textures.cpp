// The ground's textures come from the texture manager's cache.
#include "engine/data_name.h"
#include "engine/talc_base.h"
#include "engine/texture.h"
#include "terrain/terrain_internal.h"

unsigned terrain_texture_load(const char* name)
{
    // Every ground file's texture name comes through here: only data names are opened.
    if (!data_name_is_safe(name)) {
        talc_log_printf("Refusing the name '%.900s'\n", name ? name : "");
        return 0;
    }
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
