#include "engine/runtime.h"

int flat_shading = 0;
int no_vertex_arrays = 0;
int roost_frequency = 1000;
int debug_level = 0;
int practice_mode = 0;
int texture_detail = 0;
int ground_texture_skip = 0;
int ground_texture_size = 128;
float roost_erode = 0.0f;
float ground_lod_factor = 0.02f;
float lod_bias = 0.0f;
float lod_scale = 1.0f;
int learning_enabled = 1;
int editor_enabled = 0;
int accurate_skip = 0;
int rotate_lineup = 0;
int draw_fps = 0, draw_time = 0, draw_render_stats = 0, draw_ping = 1;
int xres = 640, yres = 480;
const char* net_connect_address = nullptr;
const char* net_password = nullptr;
double net_fake_lag = 0.0;
int net_fake_loss = 0;
const char* current_track = nullptr;
const char* demo_file_arg = nullptr;
