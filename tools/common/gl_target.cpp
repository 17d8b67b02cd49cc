/*
 * Builds an offscreen framebuffer from a colour texture and, on request, a depth texture, and
 * leaves it bound on success so that later drawing goes there. It needs a current GL context with
 * the entry points loaded. It returns 0 when framebuffer objects are unavailable or the
 * combination is incomplete.
 */
#include "tools/common/gl_target.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "engine/gl.h"

int gl_target_open(int width, int height, int with_depth)
{
    const GlEntryPoints& gl = gl_entry_points;
    if (!gl_has_fbo)
        return 0;
    GLuint colour = 0, depth = 0, fb = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    // The default filter expects mipmaps, and with only level 0 supplied the texture would count
    // as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    if (with_depth) {
        glGenTextures(1, &depth);
        glBindTexture(GL_TEXTURE_2D, depth);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    gl.glGenFramebuffersEXT(1, &fb);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, colour, 0);
    // depth is still 0 when none was asked for.
    if (depth)
        gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depth, 0);
    if (gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        // Drawing goes back to the default framebuffer before this one is deleted.
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl.glDeleteFramebuffersEXT(1, &fb);
        return 0;
    }
    return 1;
}
