// host_gl.h: entry points of OpenGL functions beyond the 1.1 core, for whichever context
// is current (the SDL window's or an EGL one). Deciding whether a function may be called
// is the caller's job: the drivers here hand out addresses even for unknown names.
#pragma once

// The address of the named GL function, or null when neither SDL nor EGL gives one.
void* host_gl_proc(const char* name);
