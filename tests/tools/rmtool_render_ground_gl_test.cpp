// rmtool render-ground: the real tool draws a small ground into a PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/png_io.h"
#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "support/world_track.h"

namespace {

ToolRun run_tool(const std::string& args) { return test_tool("rmtool", args); }

TEST(RmtoolRenderGround, DrawsSkyAboveAndLitGroundBelow)
{
    const TestDataFolders f = test_data_folders_fresh();
    test_write_waves_ground(f.game + "/waves");
    const std::string out = test_env_root() + "/waves.png";
    // From the middle of the south edge, 20 ft up, looking north (-z) and a little down.
    const ToolRun r = run_tool("render-ground waves 128 20 250 0 -0.2 160 100 " + out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("ground_polygons: ", 0), 0u) << r.out;
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(png_io_read_mips(out.c_str(), &pixels, &w, &h, &channels), 1);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 100);
    ASSERT_EQ(channels, 3);
    auto px = [&](int x, int y) { return pixels + 3 * ((size_t)y * w + x); };
    // The top row is the clear colour; the bottom middle is the ground: white tiles times
    // the baked light, grey, not sky.
    EXPECT_NEAR(px(0, 0)[0], 140, 2);
    EXPECT_NEAR(px(0, 0)[2], 230, 2);
    const uint8_t* ground = px(80, 95);
    EXPECT_NEAR(ground[0], ground[1], 3);
    EXPECT_NEAR(ground[1], ground[2], 3);
    EXPECT_GT(ground[0], 60);
    EXPECT_NE(ground[2], px(0, 0)[2]);
    free(pixels);
}

TEST(RmtoolRenderGround, TrackListsTheRenderersCaches)
{
    const TestDataFolders f = test_data_folders_fresh();
    test_write_waves_ground(f.game + "/waves");
    const ToolRun r = run_tool("track waves");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("decals: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lod_nodes: 5461\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ground_textures: 98 (96 clip, 1 block, 1 low-detail, 128 texels)\n"), std::string::npos)
        << r.out;
}

TEST(RmtoolRenderGround, BadArgumentsAndMissingTracksFail)
{
    test_data_folders_fresh();
    const std::string out = test_env_root() + "/never.png";
    EXPECT_EQ(run_tool("render-ground waves 1 2 3").code, 1);
    EXPECT_EQ(run_tool("render-ground waves 1 2 x 0 0 10 10 " + out).code, 1);
    EXPECT_EQ(run_tool("render-ground waves 1 2 3 0 0 0 10 " + out).code, 1);
    const ToolRun r = run_tool("render-ground nowhere 1 2 3 0 0 10 10 " + out);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Can't open '@nowhere/terrain.hf'\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
