/*
 * Opens a desktop OpenGL context without a window or display server, through Mesa's surfaceless
 * EGL platform. The first call does the work and its outcome is kept, with the text of a failure
 * for the caller to show.
 */
#include "platform/host/host_egl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

namespace {
int tried = 0;
int opened = 0;
char failure[128] = "";

// Returns 0 so a failing step can return it directly. The code may read 0x3000, EGL_SUCCESS, when
// something was missing rather than a call failing.
int fail(const char* what)
{
    snprintf(failure, sizeof failure, "%s (EGL error 0x%x)", what, eglGetError());
    return 0;
}

int open_once()
{
    // Client extensions are asked for without a display, before one exists.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!client || !strstr(client, "EGL_MESA_platform_surfaceless"))
        return fail("EGL lacks EGL_MESA_platform_surfaceless");
    auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_display)
        return fail("no eglGetPlatformDisplayEXT");
    EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail("no surfaceless display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        return fail("eglInitialize failed");
    // EGL starts out bound to OpenGL ES, so this has to precede the context's creation.
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("desktop OpenGL is not offered");
    const EGLint config_attributes[] = {
        EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // The surfaceless platform may offer no config; a context without one still draws
    // into framebuffer objects.
    if (!eglChooseConfig(display, config_attributes, &config, 1, &configs) || configs < 1)
        config = nullptr;
    const EGLint context_attributes[] = {
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    if (context == EGL_NO_CONTEXT)
        return fail("eglCreateContext failed");
    // With no surface there is no default framebuffer; drawing needs a framebuffer object.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return fail("eglMakeCurrent failed");
    return 1;
}
} // namespace

int host_egl_open_headless()
{
    // A failure is remembered too and not retried. The context is current on the first caller's
    // thread only.
    if (!tried) {
        tried = 1;
        opened = open_once();
    }
    return opened;
}

const char* host_egl_error()
{
    return failure;
}
