// rmtool race and rmtool demo: a short race of robots recorded into a demo, the demo
// played back to its end, and refused arguments; rmtool render-race: a frame of such a race.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/png_io.h"
#include "frontend/camera.h"

#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"

TEST(RmtoolRace, RacesRecordsAndPlaysBack)
{
    const TestDataFolders f = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
    ASSERT_EQ(made.code, 0) << made.err;
    // A lineup has 40 places: four are filled here and the other 36 are dots.
    const std::string lineup = "rr24" + std::string(36, '.');
    const ToolRun race = test_tool("rmtool", "race millbrook 2 " + lineup + " --seed 7 --seconds 1 --record short.qbdemo");
    ASSERT_EQ(race.code, 0) << race.err;
    // One second of racing is 128 ticks.
    EXPECT_NE(race.out.find("ticks: 128\n"), std::string::npos) << race.out;
    // The bare name given to --record ends up in the demos folder of the user's folder, and the
    // playback below finds it there as a data name.
    const std::string demo = test_env_read_file(f.user + "/demos/short.qbdemo");
    ASSERT_EQ(demo.compare(0, 7, "QB05 4 "), 0) << demo.substr(0, 40);

    const ToolRun play = test_tool("rmtool", "demo @demos/short.qbdemo");
    ASSERT_EQ(play.code, 0) << play.err;
    // Playback reports one tick more than the race that was recorded, so the two counts are not
    // interchangeable.
    EXPECT_NE(play.out.find("ticks: 129\n"), std::string::npos) << play.out;

    // An unknown track, a lineup that is too short with an unknown letter, and a demo that does
    // not exist.
    EXPECT_EQ(test_tool("rmtool", "race nowhere 2 " + lineup).code, 1);
    EXPECT_EQ(test_tool("rmtool", "race millbrook 2 rrx").code, 1);
    EXPECT_EQ(test_tool("rmtool", "demo @demos/none.qbdemo").code, 1);
}

TEST(RmtoolRenderRace, DrawsTheGameFrameWithBothOverlays)
{
    const TestDataFolders f = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string lineup = "rrrrrrrr" + std::string(32, '.');
    const std::string out = test_env_root() + "/race.png";
    ToolRun r = test_tool("rmtool", "render-race millbrook " + lineup + " 1 320 240 " + out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("ticks: 128\n"), std::string::npos) << r.out;
    // The reader hands over a malloc'd buffer, which this test frees after its last look at the
    // pixels.
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(png_io_read_mips(out.c_str(), &pixels, &w, &h, &channels), 1);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    // The lookup below steps three bytes per pixel, so another channel count has to stop the test
    // here.
    ASSERT_EQ(channels, 3);
    // A 4:3 picture at the default field of view of 110 degrees: the view's half extents.
    const CameraExtents e = camera_extents(w, h, 110);
    // Turns view coordinates, with 0 in the centre and y upwards, into a pixel counted from the
    // top-left. At width 320, x = 0 gives column 160. The right and bottom edges themselves map
    // one past the last pixel, so points must lie inside them.
    auto at = [&](float x, float y) {
        const int px = (int)((x / e.half_width + 1) / 2 * w), py = (int)((1 - y / e.half_height) / 2 * h);
        return &pixels[((size_t)py * w + px) * 3];
    };
    // The pit board's cream at the bottom-left, the dial's black face at the bottom-right.
    const float board = 0.6227179f * e.half_height, dial = 0.2334025f * e.half_height;
    // The point is 0.8 of the board's size in from the left and 0.3 up from the bottom, which is
    // row 217 of 240.
    const uint8_t* cream = at(-e.half_width + 0.8f * board, -e.half_height + 0.3f * board);
    EXPECT_GT(cream[0], 200);
    EXPECT_GT(cream[1], 200);
    EXPECT_GT(cream[2], 160);
    // The dial's centre lies one radius in from the right and bottom edges. Going 0.35 of a radius
    // both right and up is about 0.49 of a radius away, well within the face.
    const uint8_t* face = at(e.half_width - dial + 0.35f * dial, -e.half_height + dial + 0.35f * dial);
    EXPECT_LT(face[0] + face[1] + face[2], 150);
    free(pixels);

    for (const char* bad : { "render-race millbrook rrx 1 10 10 x.png", "render-race nowhere %s 1 10 10 x.png",
                             "render-race millbrook %s -1 10 10 x.png", "render-race millbrook %s 1 0 10 x.png",
                             "render-race millbrook %s 1 10 10" }) {
        char args[200];
        // The lineup replaces %s; the entry without one brings its own bad lineup, and the spare
        // argument is ignored. The others fail on the track, a negative time, a zero width and a
        // missing output name.
        snprintf(args, sizeof args, bad, lineup.c_str());
        r = test_tool("rmtool", args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}
