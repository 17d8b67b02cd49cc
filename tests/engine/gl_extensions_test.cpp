/*
 * Runs a table of extension lists and tokens through gl_extension_supported and expects 1 only
 * where the token stands in the list as one whole space-separated word.
 */
#include "engine/gl.h"

#include <gtest/gtest.h>

TEST(GlExtensions, TokensMatchOnlyAsWholeWords)
{
    // The fifth row puts a longer name that starts with the token ahead of the real one, so a
    // search that gives up at its first partial match fails there.
    struct Case { const char* extensions; const char* token; int expected; } cases[] = {
        { "GL_ARB_multitexture", "GL_ARB_multitexture", 1 },
        { "GL_A GL_ARB_multitexture GL_B", "GL_ARB_multitexture", 1 },
        { "GL_A GL_ARB_multitexture", "GL_ARB_multitexture", 1 },
        { "GL_ARB_multitexture_foo GL_ARB_multitexture2", "GL_ARB_multitexture", 0 },
        { "GL_ARB_multitexture2 GL_ARB_multitexture", "GL_ARB_multitexture", 1 },
        { "XGL_ARB_multitexture", "GL_ARB_multitexture", 0 },
        { "GL_ARB_multitexture ", "GL_ARB_multitexture", 1 },
        { "GL_ARB_vertex_shader GL_ARB_fragment_shader", "GL_ARB_vertex_shader GL_ARB", 0 },
        { "GL_ARB_fragment_shader", "", 0 },
        { "", "GL_ARB_fragment_shader", 0 },
        { nullptr, "GL_ARB_fragment_shader", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(gl_extension_supported(c.extensions, c.token), c.expected)
            << "'" << (c.extensions ? c.extensions : "(null)") << "' / '" << c.token << "'";
}
