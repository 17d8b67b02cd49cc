// rmtool render-world: the real tool draws a whole small track into a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/png_io.h"
#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "support/world_track.h"
#include "tools/common/track_ground.h"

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

TEST(RmtoolRenderWorld, MillbrooksSunFlareShinesFromTheStart)
{
    const TestDataFolders f = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
    ASSERT_EQ(made.code, 0) << made.err;
    // From behind the start gate, a rider's eye up, straight at the sun and then away.
    float sun[3];
    track_ground_millbrook_sun(sun);
    const double yaw = std::atan2(sun[0], -sun[2]), pitch = std::asin(sun[1]);
    const std::string out = test_env_root() + "/millbrook.png";
    char eye[200];
    snprintf(eye, sizeof eye, "150 8 145 %.6f %.6f 160 120 ", yaw, pitch);
    ToolRun r = test_tool("rmtool", std::string("render-world millbrook ") + eye + out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nflares_visible: 1\n"), std::string::npos) << r.out;
    snprintf(eye, sizeof eye, "150 8 145 %.6f 0 160 120 ", yaw + M_PI);
    r = test_tool("rmtool", std::string("render-world millbrook ") + eye + out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nflares_visible: 0\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("billboards: 0\n"), std::string::npos) << r.out; // the track's own
}
