// rmtool render-world: one world frame of a whole track, as the game draws it, from one eye
// on a headless GL context into a PNG.
#include "tools/rmtool/rmtool.h"
#include "tools/common/gl_target.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/gl.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "frontend/scene.h"
#include "game/track.h"
#include "platform/host/host_egl.h"
#include "sim/race.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/track_list.h"
#include "terrain/track_objects.h"

int rmtool_render_world(int argc, char** argv)
{
    const char* usage = "render-world NAME X Y Z YAW PITCH W H OUT.png [TICK]";
    RmtoolView v;
    if (!rmtool_parse_view(usage, argc < 10 ? argc : 9, argv, 9, &v))
        return 1;
    if (argc > 10) {
        fprintf(stderr, "usage: rmtool %s\n", usage);
        return 1;
    }
    int tick = 0;
    if (argc == 10) {
        char* end = nullptr;
        const long t = strtol(argv[9], &end, 10);
        if (end == argv[9] || *end || t < 0 || t > 100000000) {
            fprintf(stderr, "rmtool: bad tick '%s'\n", argv[9]);
            return 1;
        }
        tick = (int)t;
    }
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    gl_load_extensions();
    gl_shaders_enabled = 0; // "Use Shader Programs" is No by default
    if (!gl_target_open(v.width, v.height, 1)) {
        fprintf(stderr, "rmtool: no framebuffer objects to draw into\n");
        return 1;
    }
    track_list_discover();
    current_track = string_intern(argv[0]);
    const int first = message_ring.message_next;
    if (!track_load()) {
        rmtool_print_messages(first);
        track_free();
        return 1;
    }
    // A race at that tick with nobody on the track.
    race = RaceState{};
    race.sim_tick = tick;
    race.race_five_second_ticks = 640;
    race.race_total_laps = RACE_LAPS_UNKNOWN;
    race.race_halfway_lap = RACE_LAPS_UNKNOWN;
    screen_width = v.width;
    screen_height = v.height;
    // One frame's update composes one clip texture: compose every slot first, so that the
    // picture shows the ground as it looks once the game has run a while.
    for (int i = 0; i < 3; ++i) {
        terrain->camera_position[i] = v.eye[i];
        terrain->camera_forward[i] = -v.view[i * 3 + 2];
    }
    for (int frame = 0; frame < TERRAIN_CLIP_LEVELS * TERRAIN_CLIP_TEXTURES; ++frame)
        terrain_update_ground_textures(terrain);
    scene_render_world(v.eye, v.view, -1);
    int flares = 0;
    for (int i = 0; i < lens_flares.count; ++i)
        flares += static_cast<const LensFlare*>(lens_flares.data)[i].visibility > 0.0f;
    const int drawn = billboard_draw_count;
    const int written = rmtool_write_picture(argv[8], v.width, v.height);
    track_free();
    if (!written)
        return 1;
    printf("billboards: %d\n", drawn);
    printf("flares_visible: %d\n", flares);
    return 0;
}
