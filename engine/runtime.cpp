/*
 * Defines the shared run-time values and puts them back to their defaults, both by expanding one
 * list, so a default is changed in one place.
 */
#include "engine/runtime.h"

// Every value with its default, once: the definitions and runtime_reset both use the list.
#define RUNTIME_VALUES(X)                  \
    X(int, flat_shading, 0)                \
    X(int, no_vertex_arrays, 0)            \
    X(int, roost_frequency, 1000)          \
    X(int, debug_level, 0)                 \
    X(int, texture_detail, 0)              \
    X(float, roost_erode, 0.0f)            \
    X(int, learning_enabled, 1)            \
    X(int, editor_enabled, 0)              \
    X(int, accurate_skip, 0)               \
    X(int, draw_fps, 0)                    \
    X(int, draw_time, 0)                   \
    X(int, draw_render_stats, 0)           \
    X(int, draw_ping, 1)                   \
    X(int, xres, 640)                      \
    X(int, yres, 480)                      \
    X(int, screen_width, 640)              \
    X(int, screen_height, 480)             \
    X(const char*, current_track, nullptr) \
    X(const char*, demo_file_arg, nullptr)

// The initialisers are constants, so the values stand before any code runs. Types must match the
// extern lines in the header.
#define DEFINE_VALUE(type, name, value) type name = value;
RUNTIME_VALUES(DEFINE_VALUE)

void runtime_reset()
{
// Pointers are only overwritten; whatever string they named is not freed.
#define RESET_VALUE(type, name, value) name = value;
    RUNTIME_VALUES(RESET_VALUE)
}
