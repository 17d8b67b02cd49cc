// rmtool track NAME: loads a track's ground as the game does (on a headless GL context, so
// its tile textures are real) and prints what it holds, one "key: value" a line.
#include "tools/rmtool/rmtool.h"

#include <cstdio>
#include <string>

#include "engine/msg.h"
#include "platform/host/host_egl.h"
#include "terrain/terrain.h"

int rmtool_track(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: rmtool track NAME\n");
        return 1;
    }
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    const std::string folder = std::string("@") + argv[0];
    const int first = message_ring.message_next;
    if (!terrain_load(terrain, folder.c_str())) {
        rmtool_print_messages(first); // the loader's own messages say what went wrong
        return 1;
    }
    char hash[41];
    terrain_height_hash_hex(terrain, hash);
    printf("level: %d\n", terrain->level);
    printf("samples: %d\n", terrain->samples);
    printf("spacing: %g\n", terrain->spacing);
    printf("min_height: %g\n", terrain->min_height);
    printf("max_height: %g\n", terrain->max_height);
    printf("tiles: %d\n", terrain->tile_count);
    printf("decals: %d\n", terrain->decals.count);
    printf("height_hash: %s\n", hash);
    rmtool_track_render_lines(terrain);
    if (rmtool_track_objects(argv[0]))
        return 1;
    terrain_free(terrain);
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "rmtool: cannot write standard output\n");
        return 1;
    }
    return 0;
}
