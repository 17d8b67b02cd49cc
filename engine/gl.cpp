/*
 * Asks the current OpenGL context what it offers and publishes the answer in globals.
 * gl_load_extensions reads the driver's strings, looks for each wanted extension in the list, then
 * fetches the function pointers of the announced groups and clears the flag of a group with a gap.
 * Drawing code should test the flag, not a pointer, before calling through gl_entry_points.
 */
#include "engine/gl.h"

#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "platform/host/host_gl.h"

#include <cstring>

// Printable placeholders, so the texts can be read before the probe has run.
const char* gl_vendor_text = "NULL";
const char* gl_renderer_text = "NULL";
const char* gl_version_text = "NULL";
const char* gl_extensions_text = "NULL";

int gl_has_generate_mipmap = 0;
int gl_has_fbo = 0;
int gl_has_multitexture = 0;
int gl_shaders_enabled = 0;
int gl_has_vertex_shader = 0;
int gl_texture_units = 1;
int gl_fbo_detected = 0;
int gl_shaders_detected = 0;

GlEntryPoints gl_entry_points;

namespace {
const char* driver_text(GLenum which)
{
    const GLubyte* s = glGetString(which);
    return s ? string_intern(reinterpret_cast<const char*>(s)) : "NULL";
}

// Fetches one pointer; returns 1 when the driver gave an address.
template <typename F> int fetch(F& slot, const char* name)
{
    // The slot is written even when the lookup fails, and then holds null.
    slot = reinterpret_cast<F>(host_gl_proc(name));
    return slot != nullptr;
}

int fetch_multitexture(GlEntryPoints& e)
{
    // The results are joined with &= rather than &&, so a missing function does not stop the later
    // lookups. A failed group can thus keep some non-null pointers.
    int ok = fetch(e.glActiveTextureARB, "glActiveTextureARB");
    ok &= fetch(e.glClientActiveTextureARB, "glClientActiveTextureARB");
    ok &= fetch(e.glMultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
    return ok;
}

int fetch_fbo(GlEntryPoints& e)
{
    int ok = fetch(e.glGenFramebuffersEXT, "glGenFramebuffersEXT");
    ok &= fetch(e.glBindFramebufferEXT, "glBindFramebufferEXT");
    ok &= fetch(e.glFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    ok &= fetch(e.glCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    ok &= fetch(e.glDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    // Belongs to the framebuffer extension; gl_has_generate_mipmap says nothing about this
    // pointer.
    ok &= fetch(e.glGenerateMipmapEXT, "glGenerateMipmapEXT");
    return ok;
}

// One group serves both the fragment and the vertex shader extension, as they share these object
// and program calls.
int fetch_shader_objects(GlEntryPoints& e)
{
    int ok = fetch(e.glCreateShaderObjectARB, "glCreateShaderObjectARB");
    ok &= fetch(e.glShaderSourceARB, "glShaderSourceARB");
    ok &= fetch(e.glCompileShaderARB, "glCompileShaderARB");
    ok &= fetch(e.glCreateProgramObjectARB, "glCreateProgramObjectARB");
    ok &= fetch(e.glAttachObjectARB, "glAttachObjectARB");
    ok &= fetch(e.glLinkProgramARB, "glLinkProgramARB");
    ok &= fetch(e.glUseProgramObjectARB, "glUseProgramObjectARB");
    ok &= fetch(e.glDetachObjectARB, "glDetachObjectARB");
    ok &= fetch(e.glDeleteObjectARB, "glDeleteObjectARB");
    ok &= fetch(e.glGetObjectParameterivARB, "glGetObjectParameterivARB");
    ok &= fetch(e.glGetInfoLogARB, "glGetInfoLogARB");
    ok &= fetch(e.glGetUniformLocationARB, "glGetUniformLocationARB");
    ok &= fetch(e.glUniform1iARB, "glUniform1iARB");
    ok &= fetch(e.glUniformMatrix3fvARB, "glUniformMatrix3fvARB");
    return ok;
}
} // namespace

int gl_extension_supported(const char* extensions, const char* token)
{
    // The empty token must be turned away here: its length 0 would keep the loop below from
    // advancing.
    if (!extensions || !token || !*token || strchr(token, ' '))
        return 0;
    size_t n = strlen(token);
    // Searching for GL_EXT_texture also hits GL_EXT_texture3D, where the '3' after the hit rejects
    // it. Skipping the whole hit loses nothing, since a token without blanks cannot contain the
    // start of another word.
    for (const char* p = extensions; (p = strstr(p, token)) != nullptr; p += n) {
        int starts = p == extensions || p[-1] == ' ';
        int ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends)
            return 1;
    }
    return 0;
}

void gl_load_extensions()
{
    gl_vendor_text = driver_text(GL_VENDOR);
    gl_renderer_text = driver_text(GL_RENDERER);
    gl_version_text = driver_text(GL_VERSION);
    gl_extensions_text = driver_text(GL_EXTENSIONS);
    // Asked again to tell a missing list from the placeholder text; a null list leaves every flag
    // at 0.
    const GLubyte* raw = glGetString(GL_EXTENSIONS);
    const char* ext = raw ? gl_extensions_text : nullptr;

    gl_has_generate_mipmap = gl_extension_supported(ext, "GL_SGIS_generate_mipmap");
    gl_has_fbo = gl_extension_supported(ext, "GL_EXT_framebuffer_object");
    gl_has_multitexture = gl_extension_supported(ext, "GL_ARB_multitexture");
    gl_shaders_enabled = gl_extension_supported(ext, "GL_ARB_fragment_shader");
    gl_has_vertex_shader = gl_extension_supported(ext, "GL_ARB_vertex_shader");

    // A flag stays on only when every function of its group was found, so that a flag
    // alone is enough to make a call safe.
    gl_entry_points = GlEntryPoints{};
    // The flag is tested first, so pointers of an extension the driver did not announce stay null.
    if (gl_has_multitexture && !fetch_multitexture(gl_entry_points))
        gl_has_multitexture = 0;
    if (gl_has_fbo && !fetch_fbo(gl_entry_points))
        gl_has_fbo = 0;
    // Either extension triggers the fetch, and one missing function turns both flags off.
    if ((gl_shaders_enabled || gl_has_vertex_shader) && !fetch_shader_objects(gl_entry_points))
        gl_shaders_enabled = gl_has_vertex_shader = 0;
    // Copied after the pointer checks, so these hold what is really usable, and before any setting
    // can clear the flags.
    gl_fbo_detected = gl_has_fbo;
    gl_shaders_detected = gl_shaders_enabled;

    gl_texture_units = 1;
    if (gl_has_multitexture) {
        // Starts at 1 so that a query that fails and writes nothing still gives a valid count.
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        gl_texture_units = units > 0 ? units : 1;
    }
    talc_log_printf("%d texture units\n", gl_texture_units);
}
