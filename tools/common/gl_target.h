// gl_target.h: a framebuffer standing in for the window's back buffer, for the tools and
// benchmarks that draw on the headless context.
#pragma once

// A width x height RGB framebuffer, with a depth buffer when asked, bound for drawing.
// 0 without framebuffer objects (or when the driver refuses the combination).
int gl_target_open(int width, int height, int with_depth);
