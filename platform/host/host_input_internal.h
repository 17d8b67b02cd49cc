// host_input_internal.h: how the window's event pump hands mouse input to the "Mouse"
// device's buffer.
#pragma once
#include <cstdint>

void host_input_mouse_motion(int dx, int dy, uint64_t time_ms);
void host_input_mouse_wheel(int notches, uint64_t time_ms);
void host_input_mouse_button(int sdl_button, int down, uint64_t time_ms);
