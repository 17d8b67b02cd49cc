// talc_window.h: the platform layer's one window with its double-buffered OpenGL context,
// windowed or full screen; the display's mode list and the full-screen mode rule; frames.
// Input from the window (events, key names, devices, axes) is talc_input.h's.
#pragma once
#include <cstdint>

struct TalcWindow;
struct HostWindow;

enum : unsigned {
    TALC_WINDOW_COLOUR_BITS = 0xFF,  // the low byte of the flags: colour bits
    TALC_WINDOW_FULLSCREEN = 0x200,
};

// A mode list ends with an all-zero entry.
struct TalcDisplayMode {
    int32_t width, height, bits;
};

// Valid from talc_frame_begin to talc_frame_end.
struct TalcFrame {
    void* pixels;       // always null: OpenGL draws, there is no pixel buffer
    int32_t width, height; // drawable area in pixels
    int32_t pitch;      // 0
    int32_t reserved;   // 0
};

// ---- open and close ---------------------------------------------------------------
// Width or height 0 means the desktop size. Enumerates the input devices, creates the
// OpenGL context and makes it current on the calling thread. Null on failure.
TalcWindow* talc_window_open(const char* title, int width, int height, unsigned flags,
                             int alpha_bits, int depth_bits, int stencil_bits, int accum_bits);
void talc_window_close(TalcWindow* window);

// ---- frames -----------------------------------------------------------------------
// Pumps the window's messages first. Null when there is no OpenGL context, the window is
// hidden or minimised, or it is suspended (mode switch); otherwise the window lock is held
// until talc_frame_end, which must follow on the same thread.
TalcFrame* talc_frame_begin(TalcWindow* window);
int talc_frame_end(TalcWindow* window); // 0 when presenting failed

// ---- modes ------------------------------------------------------------------------
// Carried out by the window procedure at the next pump: full screen at width x height with
// TALC_WINDOW_FULLSCREEN, else windowed with that client size (0 x 0: the desktop size).
int talc_window_request_mode(TalcWindow* window, int width, int height, unsigned flags);
const TalcDisplayMode* talc_display_modes(); // built once; entry 0 the current mode; null without memory

// ---- queries ----------------------------------------------------------------------
const char* const* talc_window_axis_names(TalcWindow* window); // null-terminated
HostWindow* talc_window_handle(TalcWindow* window);
