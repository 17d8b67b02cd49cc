// The extension probe and the programs on the window's own context (SDL's entry points,
// not EGL's), drawing one lit quad into the back buffer.
#include "engine/gl.h"
#include "engine/shader.h"
#include "platform/talc_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Draws one quad through the lit program in a real window and compares the centre pixel with the
// colour the lighting sum predicts. The test waits for a frame first and makes its GL calls only
// after that. Extensions are loaded before the programs are built, because building goes through
// the loaded entry points. Each stage is asserted, so a failure stops the test before later calls
// depend on it.
TEST(ShaderWindow, ProgramsBuildAndDrawOnTheWindowContext)
{
    TalcWindow* w = talc_window_open("shader test", 64, 48, 32, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    TalcFrame* f = nullptr;
    // The first frame may not be ready at once, so this polls for up to 600 x 5 ms, about three
    // seconds.
    for (int i = 0; i < 600 && !(f = talc_frame_begin(w)); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(f, nullptr);

    gl_load_extensions();
    ASSERT_EQ(gl_shaders_enabled, 1);
    ASSERT_NE(gl_entry_points.glUseProgramObjectARB, nullptr);
    ASSERT_EQ(shader_init_programs(), 1);

    glViewport(0, 0, f->width, f->height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A fourth component of 0 makes the light directional along +z, parallel to the quad's normal.
    const GLfloat light[4] = { 0, 0, 1, 0 }, white[4] = { 1, 1, 1, 1 }, half[4] = { 0.5f, 0.5f, 0.5f, 1 };
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, half);
    glFogf(GL_FOG_DENSITY, 0);
    const GLubyte texel[4] = { 255, 255, 255, 255 };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and a texture with only level 0 would be
    // incomplete under it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    shader_use(SHADER_LIT);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    shader_use(SHADER_FIXED);
    GLubyte pixel[4] = { 0, 0, 0, 0 };
    // The pixel is read before the frame ends, because a back buffer's contents are undefined
    // after a swap.
    glReadBuffer(GL_BACK);
    glReadPixels(f->width / 2, f->height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Light straight on a half-grey diffuse, plus the default ambient 0.2 x 0.2: 0.54.
    EXPECT_NEAR(pixel[0], 0.54 * 255, 4);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteTextures(1, &texture);
    EXPECT_EQ(talc_frame_end(w), 1);
    talc_window_close(w);
}
