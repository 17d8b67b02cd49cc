#include "support/gl_context.h"

#include <GL/gl.h>

#include <cstring>

TEST_F(GlTest, ContextClearsAndReadsBack)
{
    ASSERT_TRUE(gl_context_target(8, 4));
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> p = gl_context_read_pixels(8, 4);
    EXPECT_EQ(p[0], 255);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    printf("renderer: %s, version: %s\n", glGetString(GL_RENDERER), glGetString(GL_VERSION));
}
