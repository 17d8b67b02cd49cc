#include "engine/font.h"
#include "engine/texture.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "tools/common/image_write.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// A sheet for "!" to "~" whose cells are all 8 x 16 and solid white, except '"' (the
// second character), whose cell is 16 x 16.
void load_block_font()
{
    const int cells = 94, W = 8 * cells + 8 + 4, H = 16;
    std::vector<uint8_t> p(static_cast<size_t>(W) * H * 4, 255);
    const uint8_t mark[4] = { 0, 255, 0, 255 };
    int x = 0;
    for (int c = 0; c <= cells; c++) {
        memcpy(&p[static_cast<size_t>(x) * 4], mark, 4);
        x += c == 1 ? 16 : 8;
    }
    std::string path = test_env_make_folder("font") + "/font.png";
    test_env_write_file(path, image_png_bytes(p.data(), W, H, 4));
    char list[95];
    for (int c = '!'; c <= '~'; c++)
        list[c - '!'] = static_cast<char>(c);
    list[94] = 0;
    ASSERT_TRUE(font_from_image(&font_main, path.c_str(), list));
    font_main.tid = texture_create_packed(font_main.pixels, font_main.width, font_main.height, 4);
}

// Columns of the bottom pixel row (y 0..) whose red exceeds the threshold.
std::vector<int> lit_columns(const std::vector<uint8_t>& p, int w, int row)
{
    std::vector<int> lit;
    for (int x = 0; x < w; x++)
        if (p[(static_cast<size_t>(row) * w + x) * 4] > 128)
            lit.push_back(x);
    return lit;
}
} // namespace

TEST_F(GlTest, TextDrawLaysGlyphsOutInLineHeights)
{
    load_block_font();
    EXPECT_FLOAT_EQ(font_main.advances[uint8_t('"')], 1.0f);
    EXPECT_FLOAT_EQ(font_main.advances[uint8_t('A')], 0.5f);
    EXPECT_FLOAT_EQ(font_main.advances[uint8_t(' ')], 0.5f); // as wide as '-'

    const int W = 128, H = 64;
    ASSERT_TRUE(gl_context_target(W, H));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glTranslatef(0, 32, 0);
    glScalef(16, 16, 1); // one line = 16 pixels
    // '"' is one unit wide, a space half a unit, 'A' half a unit: x 0..16, gap, 24..32.
    text_draw(1, 1, 1, 1, "\" A\n\tA");
    std::vector<uint8_t> p = gl_context_read_pixels(W, H);
    std::vector<int> first = lit_columns(p, W, 40);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), 0);
    EXPECT_EQ(first.back(), 31);
    EXPECT_EQ(std::count(first.begin(), first.end(), 20), 0);
    // The second line sits one unit lower, its 'A' after a tab of 8 spaces (4 units).
    std::vector<int> second = lit_columns(p, W, 24);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second.front(), 64);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // The shadow lies 1/16 unit right and down, in black at half alpha under the text.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    text_draw_shadowed(1, 0, 0, 1, "A");
    p = gl_context_read_pixels(W, H);
    const uint8_t* shadow = &p[(static_cast<size_t>(31) * W + 8) * 4]; // right of 'A', just below
    EXPECT_NEAR(shadow[1], 128, 2);
    const uint8_t* text = &p[(static_cast<size_t>(40) * W + 4) * 4];
    EXPECT_EQ(text[0], 255);
    EXPECT_EQ(text[1], 0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);

    GLuint tid = font_main.tid;
    glDeleteTextures(1, &tid);
    free(font_main.pixels);
    font_main = Font{};
    glClear(GL_COLOR_BUFFER_BIT);
    text_draw(1, 1, 1, 1, "A"); // no texture: nothing is drawn
    p = gl_context_read_pixels(W, H);
    EXPECT_EQ(p[(static_cast<size_t>(40) * W + 4) * 4 + 1], 255);
}
