// runtime.h: the run-time values that several layers read. main derives some from the
// settings and lets the command line override them. Values with one reader live with it:
// the model detail in engine/model.h, the ground detail in terrain/terrain.h, the
// client's in game/net_client.h, the race's in game/options.h.
#pragma once

extern int flat_shading;          // 1: flat scene shading (--fugly)
extern int no_vertex_arrays;      // 1: immediate mode only
extern int roost_frequency;       // roost particles emitted, 0..1000
extern int debug_level;           // 0, 1 (--debug) or 2 (--super-debug)
extern int texture_detail;        // mip levels dropped from model textures, 0..10
extern float roost_erode;         // 0..1; 0 leaves the ground unchanged
extern int learning_enabled;      // 0 with --nolearn
extern int editor_enabled;        // 1 with --editor
extern int accurate_skip;
extern int draw_fps, draw_time, draw_render_stats, draw_ping;
extern int xres, yres;            // windowed client size; kept in the settings file
extern int screen_width, screen_height; // drawable size of the last frame begun, pixels
extern const char* current_track; // track folder of the first race; null: none
extern const char* demo_file_arg; // demo of the first race; null: none

// Puts every value here back to the default it has before main runs (tests use it).
void runtime_reset();
