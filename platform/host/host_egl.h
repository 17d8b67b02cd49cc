// host_egl.h: an OpenGL context without any window or display server, for the tools and
// benchmarks that load textures headless: Mesa's surfaceless EGL platform.
#pragma once

// Opens the process's one desktop GL compatibility context and makes it current on the
// calling thread; later calls only report whether that worked. 1 on success; otherwise 0
// and host_egl_error says why.
int host_egl_open_headless();
const char* host_egl_error();
