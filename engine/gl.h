// gl.h: the driver's identification strings, which optional OpenGL features the drawing
// code may use (capability flags), and the extension entry points fetched at run time.
// The shader programs built on top of them are shader.h's.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

// glGetString of GL_VENDOR, GL_RENDERER, GL_VERSION and GL_EXTENSIONS, or "NULL".
extern const char* gl_vendor_text;
extern const char* gl_renderer_text;
extern const char* gl_version_text;
extern const char* gl_extensions_text;

// Capability flags, 1 = usable. Main may clear them when a setting switches a feature off.
extern int gl_has_generate_mipmap; // GL_SGIS_generate_mipmap
extern int gl_has_fbo;             // GL_EXT_framebuffer_object
extern int gl_has_multitexture;    // GL_ARB_multitexture
extern int gl_shaders_enabled;     // GL_ARB_fragment_shader: every shader path
extern int gl_has_vertex_shader;   // GL_ARB_vertex_shader: needed too to build programs
extern int gl_texture_units;       // 1 without multitexturing
// What the probe found before any setting switched a feature off, for the Graphics menu.
extern int gl_fbo_detected;        // gl_has_fbo as probed
extern int gl_shaders_detected;    // gl_shaders_enabled as probed

// Each pointer is named by the function it holds and is null unless the driver announced
// the extension it belongs to (drivers hand out addresses even for functions they lack).
struct GlEntryPoints {
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
    PFNGLMULTITEXCOORD3FVARBPROC glMultiTexCoord3fvARB;
    PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
    PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
    PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
    PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT;
    PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
    PFNGLSHADERSOURCEARBPROC glShaderSourceARB;
    PFNGLCOMPILESHADERARBPROC glCompileShaderARB;
    PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
    PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
    PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
    PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
    PFNGLDETACHOBJECTARBPROC glDetachObjectARB;
    PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
    PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
    PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
    PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;
    PFNGLUNIFORM1IARBPROC glUniform1iARB;
    PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB;
};
extern GlEntryPoints gl_entry_points;

// Fills the strings, flags, texture units ("%d texture units\n" in the log) and entry
// points from the current context. Once per context, after it is current.
void gl_load_extensions();

// 1 when token stands in extensions as a whole blank-separated word. A token holding a
// blank, an empty token and a null extension string never match.
int gl_extension_supported(const char* extensions, const char* token);
