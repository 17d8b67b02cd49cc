// runtime.h: the run-time values. main derives some from the settings and lets the
// command line override them; loaders, renderers and the simulation read them. They are
// defined down here so that every layer can read them without calling up into the game.
#pragma once

extern int flat_shading;          // 1: flat scene shading (--fugly)
extern int no_vertex_arrays;      // 1: immediate mode only
extern int roost_frequency;       // roost particles emitted, 0..1000
extern int debug_level;           // 0, 1 (--debug) or 2 (--super-debug)
extern int practice_mode;
extern int texture_detail;        // mip levels dropped from model textures, 0..10
extern int ground_texture_skip;   // ground texture levels skipped, 0..10
extern int ground_texture_size;   // side of one composed ground texture, texels
extern float roost_erode;         // 0..1; 0 leaves the ground unchanged
extern float ground_lod_factor;   // terrain level-of-detail error factor
extern float lod_bias;            // model detail bias
extern float lod_scale;           // model detail scale
extern int learning_enabled;      // 0 with --nolearn
extern int editor_enabled;        // 1 with --editor
extern int accurate_skip;
extern int rotate_lineup;         // gates the New Race line-up turns after each race
extern int draw_fps, draw_time, draw_render_stats, draw_ping;
extern int xres, yres;            // windowed client size; kept in the settings file
extern int screen_width, screen_height; // drawable size of the last frame begun, pixels
extern const char* net_connect_address; // null: offline
extern const char* net_password;        // null: none
extern double net_fake_lag;       // seconds, 0..1
extern int net_fake_loss;         // percent, 0..100
extern const char* current_track; // track folder of the first race; null: none
extern const char* demo_file_arg; // demo of the first race; null: none

// Puts every value back to the default it has before main runs (tests use it).
void runtime_reset();
