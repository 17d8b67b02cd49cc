/*
 * Gives gl tests one shared headless context and an offscreen framebuffer to draw into. The first
 * open loads the framebuffer entry points and makes a 64 x 64 target, and its outcome is kept for
 * later calls. A test may then replace the target with one of its own size, draw, and read the
 * pixels back. The fixture brackets each test with error checks, so an OpenGL error is reported by
 * the test that caused it.
 */
#include "gl_context.h"

#include "platform/host/host_egl.h"
#include "platform/host/host_gl.h"

#define GL_GLEXT_PROTOTYPES 0
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace {
bool tried = false;
bool opened = false;
std::string failure;

PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers;
PFNGLGENRENDERBUFFERSPROC gen_renderbuffers;
PFNGLBINDRENDERBUFFERPROC bind_renderbuffer;
PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers;
PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage;
PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;
PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status;
// Names of the current target's objects; a zero target_fbo means that none has been made yet.
GLuint target_fbo, target_color, target_depth;

// The context itself is the host layer's headless one, which the tools and benchmarks use
// too; what the tests add is a framebuffer to draw into and read back.
bool open_once()
{
    if (!host_egl_open_headless()) {
        failure = host_egl_error();
        return false;
    }
    // These pointers must be loaded before gl_context_target runs, because it refuses to work
    // while one it checks is null.
    gen_framebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(gl_context_proc("glGenFramebuffers"));
    bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(gl_context_proc("glBindFramebuffer"));
    delete_framebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(gl_context_proc("glDeleteFramebuffers"));
    gen_renderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(gl_context_proc("glGenRenderbuffers"));
    bind_renderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(gl_context_proc("glBindRenderbuffer"));
    delete_renderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(gl_context_proc("glDeleteRenderbuffers"));
    renderbuffer_storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(gl_context_proc("glRenderbufferStorage"));
    framebuffer_renderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(gl_context_proc("glFramebufferRenderbuffer"));
    check_framebuffer_status = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(gl_context_proc("glCheckFramebufferStatus"));
    // A context without a surface draws nowhere until it has a framebuffer: give it a
    // small one at once so that every test starts with a valid target.
    if (!gl_context_target(64, 64)) {
        failure = "no framebuffer objects";
        return false;
    }
    return true;
}
} // namespace

bool gl_context_open()
{
    if (!tried) {
        // Set before the attempt, so a failed open is remembered and not tried again by each later
        // test.
        tried = true;
        opened = open_once();
    }
    return opened;
}

const char* gl_context_error() { return failure.c_str(); }

void* gl_context_proc(const char* name)
{
    return host_gl_proc(name);
}

bool gl_context_target(int width, int height)
{
    if (!gen_framebuffers || !bind_framebuffer || !gen_renderbuffers || !bind_renderbuffer ||
        !renderbuffer_storage || !framebuffer_renderbuffer || !check_framebuffer_status)
        return false;
    // The old target is released first, so repeated calls do not pile up framebuffers and
    // renderbuffers.
    if (target_fbo) {
        bind_framebuffer(GL_FRAMEBUFFER, 0);
        delete_framebuffers(1, &target_fbo);
        delete_renderbuffers(1, &target_color);
        delete_renderbuffers(1, &target_depth);
    }
    gen_framebuffers(1, &target_fbo);
    bind_framebuffer(GL_FRAMEBUFFER, target_fbo);
    gen_renderbuffers(1, &target_color);
    bind_renderbuffer(GL_RENDERBUFFER, target_color);
    renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_color);
    gen_renderbuffers(1, &target_depth);
    bind_renderbuffer(GL_RENDERBUFFER, target_depth);
    renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_depth);
    bind_renderbuffer(GL_RENDERBUFFER, 0);
    // On failure the new names stay recorded, and the next call deletes them.
    if (check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    // Draw and read buffer selection belongs to the bound framebuffer, so it is set again for each
    // new one.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
    return true;
}

std::vector<uint8_t> gl_context_read_pixels(int width, int height)
{
    // Widening the first factor makes the whole product size_t. A 4 x 2 read needs 32 bytes, and
    // pack alignment 1 leaves no padding between rows.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GlTest::SetUp()
{
    ASSERT_TRUE(gl_context_open()) << "no OpenGL context: " << gl_context_error();
    // OpenGL can hold several error flags and returns one per call, so this loops until none is
    // left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlTest::TearDown()
{
    // GoogleTest runs TearDown even after a fatal failure in SetUp, when there may be no context
    // to ask for errors.
    if (gl_context_open()) {
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "OpenGL error left behind";
    }
}
