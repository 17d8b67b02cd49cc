#include "platform/host/host_gl.h"

#include <EGL/egl.h>
#include <SDL.h>

void* host_gl_proc(const char* name)
{
    // SDL knows which GL library its window context came from; without SDL video (tests
    // on an EGL context) EGL's lookup serves, since the dispatch library is shared.
    void* p = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        p = SDL_GL_GetProcAddress(name);
    if (!p)
        p = reinterpret_cast<void*>(eglGetProcAddress(name));
    return p;
}
