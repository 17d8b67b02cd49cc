#include "engine/font.h"
#include "support/test_env.h"
#include "tools/common/image_write.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const uint8_t MARK[4] = { 255, 0, 0, 255 };
const uint8_t INK[4] = { 10, 20, 30, 255 };

struct SheetImage {
    int w, h;
    std::vector<uint8_t> p;
    SheetImage(int width, int height) : w(width), h(height), p(static_cast<size_t>(width) * height * 4)
    {
        for (size_t i = 0; i < p.size(); i += 4)
            memcpy(&p[i], INK, 4);
    }
    void set(int x, int y, const uint8_t* c) { memcpy(&p[(static_cast<size_t>(y) * w + x) * 4], c, 4); }
    const uint8_t* at(const uint8_t* chain, int x, int y) const { return chain + (static_cast<size_t>(y) * w + x) * 4; }
    std::string write(const std::string& name) const
    {
        std::string path = test_env_make_folder("fonts") + "/" + name;
        test_env_write_file(path, image_png_bytes(p.data(), w, h, 4));
        return path;
    }
};

// Two lines: row 0 with cells [0,4) [4,10), row 4 with cells [0,6) [6,12). What lies
// between a line's last mark and the right edge is never a cell of its own.
SheetImage two_line_sheet()
{
    SheetImage s(16, 8);
    s.set(0, 0, MARK);
    s.set(4, 0, MARK);
    s.set(10, 0, MARK);
    s.set(0, 4, MARK);
    s.set(6, 4, MARK);
    s.set(12, 4, MARK);
    s.set(3, 2, MARK); // not in a line's first row or column: an ordinary pixel
    return s;
}

void expect_glyph(const Font& f, unsigned char c, int x0, int y0, int x1, int y1)
{
    const FontGlyph& g = f.glyphs[c];
    EXPECT_FLOAT_EQ(g.s0, x0 / 16.0f) << c;
    EXPECT_FLOAT_EQ(g.t0, y0 / 8.0f) << c;
    EXPECT_FLOAT_EQ(g.s1, x1 / 16.0f) << c;
    EXPECT_FLOAT_EQ(g.t1, y1 / 8.0f) << c;
    EXPECT_FLOAT_EQ(f.advances[c], static_cast<float>(x1 - x0) / (y1 - y0)) << c;
}

} // namespace

TEST(FontSheet, CellsFollowTheMarksAndWrapToTheFirstLine)
{
    SheetImage s = two_line_sheet();
    Font f{};
    ASSERT_TRUE(font_from_image(&f, s.write("sheet.png").c_str(), "ab-de\xE9g"));
    expect_glyph(f, 'a', 0, 0, 4, 4);
    expect_glyph(f, 'b', 4, 0, 10, 4);
    expect_glyph(f, '-', 0, 4, 6, 8);
    expect_glyph(f, 'd', 6, 4, 12, 8);
    expect_glyph(f, 'e', 0, 0, 4, 4); // the list outlasts the cells: the first line again
    expect_glyph(f, 0xE9, 4, 0, 10, 4);
    expect_glyph(f, 'g', 0, 4, 6, 8);
    EXPECT_FLOAT_EQ(f.advances[uint8_t(' ')], f.advances[uint8_t('-')]);
    EXPECT_FLOAT_EQ(f.advances[uint8_t('z')], FONT_MISSING_ADVANCE);
    EXPECT_FLOAT_EQ(f.glyphs[uint8_t('z')].s1, 0.0f);
    EXPECT_EQ(f.width, 16);
    EXPECT_EQ(f.height, 8);

    // Marks become transparent white; other pixels keep their colour.
    const uint8_t clear[4] = { 255, 255, 255, 0 };
    for (auto xy : { std::pair{ 0, 0 }, { 4, 0 }, { 10, 0 }, { 0, 4 }, { 6, 4 }, { 12, 4 } })
        EXPECT_EQ(memcmp(s.at(f.pixels, xy.first, xy.second), clear, 4), 0) << xy.first << "," << xy.second;
    EXPECT_EQ(memcmp(s.at(f.pixels, 3, 2), MARK, 4), 0);
    EXPECT_EQ(memcmp(s.at(f.pixels, 5, 0), INK, 4), 0);
    // The levels were rebuilt after the marks went: level 1's first texel saw one clear pixel.
    const uint8_t* level1 = f.pixels + 16 * 8 * 4;
    EXPECT_EQ(level1[3], (255 * 3) >> 2);
    free(f.pixels);
}

TEST(FontSheet, UnreadableSheetLeavesTheFontEmpty)
{
    Font f{};
    f.tid = 5;
    EXPECT_FALSE(font_from_image(&f, "@no-such-sheet.png", "abc"));
    EXPECT_EQ(f.tid, 0u);
    EXPECT_EQ(f.pixels, nullptr);
    EXPECT_FLOAT_EQ(f.advances[uint8_t('a')], FONT_MISSING_ADVANCE);
}

TEST(TextWidth, TabsAndLineEnds)
{
    Font saved = font_main;
    for (float& a : font_main.advances)
        a = 1.0f;
    font_main.advances[uint8_t(' ')] = 0.5f; // tab stops every 4 units
    font_main.advances[uint8_t('w')] = 2.5f;
    struct Case { const char* text; float width; } cases[] = {
        { "", 0.0f },
        { "abc", 3.0f },
        { "\t", 4.0f },
        { "a\t", 4.0f },
        { "abcd\t", 8.0f },   // exactly on a stop: the next one
        { "w w\tx", 9.0f },
        { "abc\nw", 2.5f },   // the last line only
        { "abc\rw", 2.5f },
        { "ab\n", 0.0f },
        { "\xC8", 1.0f },     // bytes above 127 index the table, not before it
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(text_width(c.text), c.width) << c.text;
    font_main.advances[0xC8] = FONT_MISSING_ADVANCE;
    EXPECT_FLOAT_EQ(text_width("\xC8"), FONT_MISSING_ADVANCE);
    font_main = saved;
}

TEST(NumberRender, CentresAndSwitchesToCondensedDigits)
{
    // Digit cells 8 x 10 (normal, white ink) and 4 x 10 (condensed, gray ink).
    auto digits = [](int cell, uint8_t ink, const char* name) {
        SheetImage s(cell * 10 + 2, 10);
        for (size_t i = 0; i < s.p.size(); i += 4)
            s.p[i] = s.p[i + 1] = s.p[i + 2] = ink;
        for (int x = 0; x <= cell * 10; x += cell)
            s.set(x, 0, MARK);
        return s.write(name);
    };
    ASSERT_TRUE(font_from_image(&font_numbers, digits(8, 255, "n.png").c_str(), "0123456789"));
    ASSERT_TRUE(font_from_image(&font_numbers_condensed, digits(4, 128, "c.png").c_str(), "0123456789"));

    const int W = 32, H = 16;
    auto render = [&](const char* text, float a) {
        std::vector<uint8_t> p(W * H * 4, 0);
        text_render_number(p.data(), W, H, 1.0f, 0.5f, 1.0f, a, text);
        return p;
    };
    auto px = [&](const std::vector<uint8_t>& p, int x, int y) { return &p[(y * W + x) * 4]; };

    // One digit: 8 x 10 at (16 - 4, 8 - 5).
    std::vector<uint8_t> one = render("4", 1.0f);
    EXPECT_EQ(px(one, 13, 4)[0], 255);
    EXPECT_EQ(px(one, 13, 4)[1], 128); // colour 0.5 times white ink
    EXPECT_EQ(px(one, 13, 4)[3], 255);
    EXPECT_EQ(px(one, 19, 12)[3], 255);
    EXPECT_EQ(px(one, 11, 4)[3], 0);
    EXPECT_EQ(px(one, 20, 4)[3], 0);
    EXPECT_EQ(px(one, 13, 13)[3], 0);
    EXPECT_EQ(px(one, 12, 3)[3], 0); // the cell's mark pixel is transparent

    // Four digits are 32 pixels: not above 32 * 9 / 8 = 36, so the normal font, edge to edge.
    std::vector<uint8_t> four = render("1234", 1.0f);
    EXPECT_EQ(px(four, 1, 5)[0], 255);
    EXPECT_EQ(px(four, 31, 5)[0], 255);

    // Five are 40 pixels: condensed, 20 wide from 16 - 10.
    std::vector<uint8_t> five = render("12345", 1.0f);
    EXPECT_EQ(px(five, 7, 5)[0], 128);
    EXPECT_EQ(px(five, 25, 5)[0], 128);
    EXPECT_EQ(px(five, 5, 5)[3], 0);
    EXPECT_EQ(px(five, 26, 5)[3], 0);

    // Half alpha over a transparent plate: alpha (f * f) = 0.25, colour scaled by f.
    std::vector<uint8_t> faint = render("4", 0.5f);
    EXPECT_EQ(px(faint, 13, 4)[3], 64);
    EXPECT_EQ(px(faint, 13, 4)[0], 128);

    // A text wider than the plate is clipped, never written outside it.
    std::vector<uint8_t> wide = render("8888888888888", 1.0f);
    EXPECT_EQ(px(wide, 0, 5)[0], 128);

    free(font_numbers.pixels);
    free(font_numbers_condensed.pixels);
    font_numbers = Font{};
    font_numbers_condensed = Font{};
    std::vector<uint8_t> none = render("4", 1.0f); // no digits loaded: the plate stays blank
    EXPECT_EQ(px(none, 13, 4)[3], 0);
}
