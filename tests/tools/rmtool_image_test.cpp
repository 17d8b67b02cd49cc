/*
 * Writes tiny pictures with known samples and checks the size and per-channel sums that rmtool
 * prints for them. Sums expose lost, scaled or swapped channels without comparing whole pictures.
 * Some files go into the game folder and are named with @, others are passed as quoted paths, so
 * both ways of finding a file are used.
 */
#include "engine/png_io.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "tools/common/image_write.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ToolRun rmtool(const std::string& args) { return test_tool("rmtool", args); }

} // namespace

TEST(RmtoolImage, PrintsSizeAndChannelSums)
{
    // 2 x 1 RGB: (10, 20, 30) and (1, 2, 3); read as RGBA with alpha 255.
    const uint8_t rgb[] = { 10, 20, 30, 1, 2, 3 };
    test_env_write_file(test_env_game_folder() + "/probe.png", image_png_bytes(rgb, 2, 1, 3));
    ToolRun r = rmtool("image @probe.png");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2 1 11 22 33 510\n");

    const std::string h7 = test_env_root() + "/probe.h7";
    const uint8_t rgba[] = { 200, 0, 0, 7 };
    test_env_write_file(h7, image_predictive_bytes(rgba, 1, 1, 4));
    // The stored alpha of 7 must come through, where the RGB picture above counted 255 for each
    // pixel.
    r = rmtool("image '" + h7 + "'");
    EXPECT_EQ(r.out, "1 1 200 0 0 7\n");

    // PPM and PGM through their own readers, binary and ASCII; PGM gray counts in each colour.
    struct Case { const char* name; std::string bytes; const char* out; } cases[] = {
        { "probe.ppm", std::string("P6 2 1 255\n") + "\x0a\x14\x1e\x01\x02\x03", "2 1 11 22 33 510\n" },
        { "ascii.ppm", "P3 1 2 15 15 0 7 1 2 3", "1 2 272 34 170 510\n" },
        { "probe.pgm", std::string("P5 3 1 255\n") + "\x01\x02\x03", "3 1 6 6 6 765\n" },
        { "ascii.pgm", "P2 2 1 3 3 1", "2 1 340 340 340 510\n" },
    };
    // Samples are scaled to 255 by the file's own maximum: in ascii.ppm the maximum is 15, so red
    // is (15 + 1) * 17 = 272, and in ascii.pgm it is 3, so gray is (3 + 1) * 85 = 340.
    for (const Case& c : cases) {
        test_env_write_file(test_env_game_folder() + "/" + c.name, c.bytes);
        r = rmtool(std::string("image @") + c.name);
        EXPECT_EQ(r.code, 0) << c.name << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
    }

    r = rmtool("image @no-such.png");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no-such.png"), std::string::npos);
}

TEST(RmtoolImage, Gray16SumsTheSamples)
{
    const std::string path = test_env_root() + "/heights.png";
    // 60000 needs all 16 bits, and the small values would vanish if the samples were cut to 8.
    const uint16_t samples[] = { 1, 2, 60000, 4 };
    ASSERT_EQ(png_io_write_gray16(path.c_str(), samples, 2, 2), 1);
    ToolRun r = rmtool("gray16 '" + path + "'");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "2 2 60007\n");

    test_env_write_file(test_env_root() + "/junk.png", "junk");
    r = rmtool("gray16 '" + test_env_root() + "/junk.png'");
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.empty());
}
