/*
 * Sets up the world and GL state for a race without a window, draws single frames of it and tears
 * it down. Opening comes first, then the overlays, then any number of draws, with closing last.
 * Drawing reads the shared race, camera, settings and terrain state, and overwrites the screen
 * size and the terrain's camera.
 */
#include "tools/common/race_frame.h"

#include <cstdio>

#include <ode/ode.h>

#include "engine/font.h"
#include "engine/gl.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "frontend/camera.h"
#include "frontend/hud.h"
#include "frontend/scene.h"
#include "game/cameras.h"
#include "game/controls.h"
#include "game/demo.h"
#include "game/options.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/world_tick_links.h"
#include "platform/host/host_egl.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/track_list.h"

int race_frame_world_open()
{
    // The context must exist before extensions can be loaded; on failure nothing after it has been
    // opened.
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 0;
    }
    gl_load_extensions();
    gl_shaders_enabled = 0; // "Use Shader Programs" is No by default
    sim_world_open();
    track_list_discover();
    world_tick_links_set();
    return 1;
}

void race_frame_world_close()
{
    demo_finish_recording();
    demo_close_playback();
    race_free_bikes();
    // Contacts and track are released only if present, so closing also works when no race was
    // loaded.
    if (contact_group)
        dJointGroupEmpty(contact_group);
    if (current_track_name)
        track_free();
    sim_world_close();
}

void race_frame_load_overlays()
{
    scene_set_gl_defaults();
    hud_load_overlays();
}

void race_frame_draw(int width, int height, int settle)
{
    screen_width = width;
    screen_height = height;
    camera_set_perspective(width, height);
    MainOptions options;
    options_defaults(&options);
    // The range is tested before the index is used; an empty rider slot also falls back to the
    // free camera.
    const bool viewed = viewed_rider >= 0 && viewed_rider < MAX_RIDERS && race.riders[viewed_rider];
    float eye[3], view[9];
    if (viewed) {
        camera_chase_view(race.riders[viewed_rider], control_local_viewed(), settings.rigid_camera.index == 1, options.chase_center,
                          &cameras, eye, view, nullptr);
    } else {
        for (int i = 0; i < 3; ++i)
            eye[i] = cameras.free_camera_position[i];
        camera_free_view(&cameras, view);
    }
    if (settle && terrain->heights) {
        for (int i = 0; i < 3; ++i) {
            terrain->camera_position[i] = eye[i];
            // Forward is the negated third column of view (elements 2, 5 and 8): an identity view
            // looks along (0, 0, -1).
            terrain->camera_forward[i] = -view[i * 3 + 2];
        }
        for (int frame = 0; frame < TERRAIN_CLIP_LEVELS * TERRAIN_CLIP_TEXTURES; ++frame)
            terrain_update_ground_textures(terrain);
    }
    // The world goes first so that the race display and the text land on top of it.
    scene_render_world(eye, view, -1);
    hud_draw_race(viewed_rider);
    hud_draw_overlay(viewed_rider, nullptr);
}
