/*
 * Runs mkdata once, then loads the pictures it wrote through the engine's own image and font
 * readers and measures their pixels. The fixture keeps the result of that run, and each test
 * checks it before its body starts. The image helpers copy decoded pixels into a Picture, whose
 * averages and deviations the tests compare with limits, so what is checked is what a picture
 * shows, not its exact bytes. The font tests go through font_from_image instead and free the glyph
 * pixels themselves.
 */
#include "engine/font.h"
#include "engine/image.h"
#include "engine/stream.h"
#include "support/run_tool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The sample data's pictures, read back through the game's own readers.
namespace {

class MkdataImages : public ::testing::Test {
protected:
    // mkdata runs once per process; each test then fails on its own if it did not work
    // (a fatal failure in the suite set-up would only show as skipped tests).
    static void SetUpTestSuite() { made = test_tool("mkdata", "'" + test_env_game_folder() + "' --no-lines"); }
    // A fatal failure here keeps the test body from running, so no test reads pictures after a
    // failed run, and the tool's error text is printed with it.
    void SetUp() override { ASSERT_EQ(made.code, 0) << made.err; }
    static ToolRun made;
};

// The exit code starts at -1, so SetUp fails unless a run has really stored a 0.
ToolRun MkdataImages::made = { -1, "", "" };

// A decoded picture, rows from y = 0, channels interleaved. When ok is 0 the pixel vector is
// empty, and mean and spread do no bounds checks, so test ok first.
struct Picture {
    int ok = 0, w = 0, h = 0, channels = 0;
    std::vector<uint8_t> p; // level 0
    // Averages channel c over a rectangle whose x1 and y1 lie outside it: (0, 0, 8, 8) covers 64
    // pixels. The rectangle must not be empty, as its area is the divisor.
    double mean(int c, int x0, int y0, int x1, int y1) const
    {
        double sum = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                sum += p[(static_cast<size_t>(y) * w + x) * channels + c];
        return sum / ((x1 - x0) * (y1 - y0));
    }
    double spread(int c) const // standard deviation of one channel
    {
        double m = mean(c, 0, 0, w, h), sq = 0;
        // Starting at c and stepping by the channel count visits one channel of every pixel, w * h
        // values in all, which is the divisor below.
        for (size_t i = c; i < p.size(); i += channels)
            sq += (p[i] - m) * (p[i] - m);
        return std::sqrt(sq / (static_cast<double>(w) * h));
    }
};

// The reader hands over a malloc'd buffer; its pixels are copied into the Picture and the buffer
// freed here, so callers own nothing.
Picture rgba(const char* name)
{
    Picture pic;
    uint8_t* pixels = nullptr;
    pic.ok = image_read_rgba(name, &pixels, &pic.w, &pic.h);
    pic.channels = 4;
    if (pic.ok) {
        pic.p.assign(pixels, pixels + static_cast<size_t>(pic.w) * pic.h * 4);
        free(pixels);
    }
    return pic;
}

Picture rgb(const char* name)
{
    Picture pic;
    Stream* s = stream_open(name, "rb");
    // A file that does not open returns the default Picture with ok at 0, which the callers'
    // assertions catch.
    if (!s)
        return pic;
    uint8_t* pixels = nullptr;
    pic.ok = image_read_rgb(s, &pixels, &pic.w, &pic.h);
    stream_close(s);
    pic.channels = 3;
    if (pic.ok) {
        pic.p.assign(pixels, pixels + static_cast<size_t>(pic.w) * pic.h * 3);
        free(pixels);
    }
    return pic;
}

} // namespace

TEST_F(MkdataImages, MainFontCutsIntoInkedCells)
{
    // '!' to '~' is codes 33 to 126, 94 characters, and the last place holds the terminator.
    char list[95];
    for (int c = '!'; c <= '~'; c++)
        list[c - '!'] = static_cast<char>(c);
    list[94] = 0;
    Font f{};
    ASSERT_TRUE(font_from_image(&f, "@font.png", list));
    for (int c = '!'; c <= '~'; c++) {
        const FontGlyph& g = f.glyphs[c];
        EXPECT_GT(f.advances[c], 0.1f) << char(c);
        EXPECT_LT(f.advances[c], 1.3f) << char(c);
        // Every cell holds ink, and no two characters share a cell.
        int x0 = static_cast<int>(std::lround(g.s0 * f.width)), x1 = static_cast<int>(std::lround(g.s1 * f.width));
        // Glyph coordinates are fractions of the image. Rounding finds the cell's edge even when
        // the product lands just under it: 31.9999 gives 32, where truncation would give 31.
        int y0 = static_cast<int>(std::lround(g.t0 * f.height)), y1 = static_cast<int>(std::lround(g.t1 * f.height));
        long ink = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                ink += f.pixels[(static_cast<size_t>(y) * f.width + x) * 4 + 3];
        EXPECT_GT(ink, 255) << char(c);
        if (c > '!') {
            EXPECT_FALSE(g.s0 == f.glyphs[c - 1].s0 && g.t0 == f.glyphs[c - 1].t0) << char(c);
        }
    }
    EXPECT_GT(f.advances[uint8_t('W')], 2 * f.advances[uint8_t('i')]);
    // The space is not in the list cut from the image, so its advance is checked apart from the
    // loop.
    EXPECT_FLOAT_EQ(f.advances[uint8_t(' ')], f.advances[uint8_t('-')]);
    free(f.pixels);
}

TEST_F(MkdataImages, PlateDigitsFitAndCondenseFromThreeDigits)
{
    // text_render_number takes no font argument, so both global fonts are filled before the first
    // plate is drawn.
    ASSERT_TRUE(font_from_image(&font_numbers, "@numbers.png", "0123456789"));
    ASSERT_TRUE(font_from_image(&font_numbers_condensed, "@numbers-condensed.png", "0123456789"));
    struct Case { const char* text; } cases[] = { { "7" }, { "42" }, { "88" }, { "118" }, { "888" } };
    for (const Case& c : cases) {
        std::vector<uint8_t> plate(128 * 128 * 4, 0);
        text_render_number(plate.data(), 128, 128, 1, 1, 1, 1, c.text);
        // These start values are outside the plate on purpose: if no pixel passes the alpha test,
        // right stays -1 and the assertion below fails.
        int left = 128, right = -1;
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 128; x++)
                if (plate[(y * 128 + x) * 4 + 3] > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << c.text;
        // Centred, and never cut at the plate's sides.
        EXPECT_GT(left, 0) << c.text;
        EXPECT_LT(right, 127) << c.text;
        // On a centred number left + right is 127, as with 40 and 87. Moving it by one pixel
        // changes the sum by two, so 12 allows six pixels off centre.
        EXPECT_LE(std::abs((left + right) - 127), 12) << c.text;
    }
    free(font_numbers.pixels);
    free(font_numbers_condensed.pixels);
    // The globals outlive this test, so they are reset and keep no pointers to the freed pixels.
    font_numbers = Font{};
    font_numbers_condensed = Font{};
}

TEST_F(MkdataImages, OverlaysAreRealPictures)
{
    for (const char* name : { "@tach.png", "@shifter.png", "@pitboard.png" }) {
        Picture p = rgba(name);
        ASSERT_TRUE(p.ok) << name;
        EXPECT_EQ(p.w, 256) << name;
        EXPECT_EQ(p.h, 256) << name;
        EXPECT_GT(p.spread(3), 40) << name; // shapes on a transparent ground
        EXPECT_GT(p.spread(0), 20) << name;
    }
    Picture tach = rgba("@tach.png");
    EXPECT_EQ(tach.mean(3, 0, 0, 8, 8), 0);      // round dial: clear corners
    EXPECT_EQ(tach.mean(3, 120, 120, 136, 136), 255);
    Picture title = rgb("@title.ppm");
    ASSERT_TRUE(title.ok);
    EXPECT_EQ(title.w, 512);
    EXPECT_GT(title.mean(2, 0, 0, 512, 40), title.mean(2, 0, 460, 512, 512)); // sky above, ground below
}

TEST_F(MkdataImages, SkyFacesMeetWithoutSeams)
{
    const char* names[] = { "@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm", "@sky-u.ppm", "@sky-env.ppm" };
    std::vector<Picture> faces;
    for (const char* name : names) {
        faces.push_back(rgb(name));
        ASSERT_TRUE(faces.back().ok) << name;
    }
    // Only the four side faces form the ring; the modulo joins west (3) back to north (0).
    for (int f = 0; f < 4; f++) {
        const Picture& p = faces[f];
        EXPECT_EQ(p.w, 256);
        EXPECT_GT(p.mean(2, 0, 0, 256, 32), p.mean(2, 0, 224, 256, 256)) << names[f]; // blue above
        EXPECT_GT(p.spread(0), 8) << names[f]; // clouds, hills: not a flat gradient
        // The right edge of each side face is the left edge of the next one clockwise.
        const Picture& next = faces[(f + 1) % 4];
        double diff = 0;
        for (int y = 0; y < 256; y++)
            for (int c = 0; c < 3; c++)
                diff += std::abs(p.p[(y * 256 + 255) * 3 + c] - next.p[(y * 256) * 3 + c]);
        EXPECT_LT(diff / (256 * 3), 6.0) << names[f];
    }
    EXPECT_EQ(faces[5].w, 128);
}

TEST_F(MkdataImages, GroundTilesShowTheirCorners)
{
    Picture grass = rgba("@grass.png"), dirt = rgba("@dirt.png");
    ASSERT_TRUE(grass.ok && dirt.ok);
    EXPECT_GT(grass.mean(1, 0, 0, 256, 256), grass.mean(0, 0, 0, 256, 256) + 20);
    EXPECT_GT(dirt.mean(0, 0, 0, 256, 256), dirt.mean(2, 0, 0, 256, 256) + 30);
    EXPECT_GT(grass.spread(1), 6);
    EXPECT_GT(dirt.spread(0), 6);
    // Masks 0 and 15 would have four equal corners, so only the 14 mixed tiles are read. Mask 6 is
    // 0110: dirt at top right and bottom left.
    for (int mask = 1; mask <= 14; mask++) {
        char name[40];
        snprintf(name, sizeof name, "@grass-dirt-%d%d%d%d.png", mask >> 3 & 1, mask >> 2 & 1, mask >> 1 & 1, mask & 1);
        Picture t = rgba(name);
        ASSERT_TRUE(t.ok) << name;
        // Corner blocks: bit 3 top left, 2 top right, 1 bottom left, 0 bottom right.
        const int corners[4][3] = { { 3, 0, 0 }, { 2, 224, 0 }, { 1, 0, 224 }, { 0, 224, 224 } };
        for (const auto& c : corners) {
            const bool is_dirt = mask >> c[0] & 1;
            // Green minus red over a 32 by 32 block: positive on grass, negative on dirt.
            const double green_lead = t.mean(1, c[1], c[2], c[1] + 32, c[2] + 32) - t.mean(0, c[1], c[2], c[1] + 32, c[2] + 32);
            EXPECT_EQ(green_lead < 0, is_dirt) << name << " corner bit " << c[0];
        }
    }
}
