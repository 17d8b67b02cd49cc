// rmtool render-world: the real tool draws a whole small track into a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/png_io.h"
#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "support/world_track.h"

TEST(RmtoolRenderWorld, DrawsTheTrackAndCountsWhatItShows)
{
    test_write_world_track(test_data_folders_fresh().game, "world");
    const std::string out = test_env_root() + "/world.png";
    // From the south edge looking north: the board and the sun ahead.
    ToolRun r = test_tool("rmtool", "render-world world 128 6 250 0 0 120 90 " + out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "billboards: 1\nflares_visible: 1\n");
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(png_io_read_mips(out.c_str(), &pixels, &w, &h, &channels), 1);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    ASSERT_EQ(channels, 3);
    EXPECT_EQ(pixels[0], 240); // the top-left corner: grey sky
    free(pixels);

    // Looking away, at a later tick: nothing but sky and ground.
    r = test_tool("rmtool", "render-world world 128 6 250 3.14159 0 120 90 " + out + " 900");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "billboards: 0\nflares_visible: 0\n");

    for (const char* bad : { "render-world world 1 2 3", "render-world world 1 2 3 0 0 10 10 x.png -1",
                             "render-world world 1 2 3 0 0 10 10 x.png 5 6", "render-world world 1 2 x 0 0 10 10 x.png",
                             "render-world nowhere 1 2 3 0 0 10 10 x.png" }) {
        r = test_tool("rmtool", bad);
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_FALSE(r.err.empty()) << bad;
    }
}
