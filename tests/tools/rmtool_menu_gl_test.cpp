// rmtool menu: the real tool draws the main, quit and console screens with the data set's
// font on the headless context, frame by frame from its inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/png_io.h"
#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"

namespace {

struct Picture {
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ~Picture() { free(pixels); }
    // Mean brightness (0..255) of a pixel's channels; y counts from the top.
    int grey(int x, int y) const
    {
        const uint8_t* p = pixels + (size_t(y) * w + x) * channels;
        return (p[0] + p[1] + p[2]) / 3;
    }
};

bool read_picture(const std::string& path, Picture* p)
{
    return png_io_read_mips(path.c_str(), &p->pixels, &p->w, &p->h, &p->channels) == 1;
}

} // namespace

// One test case: mkdata writes the data set (with its fonts) once for it.
TEST(RmtoolMenu, ScreensFromTheirInputs)
{
    const TestDataFolders f = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string out = test_env_root() + "/menu.png";

    // The main menu: nine buttons, the first highlighted; two Downs move the highlight.
    ToolRun r = test_tool("rmtool", "menu main 1024 768 " + out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find("item 1:")),
              "screen: 0\nhighlight: 0\nitem 0: 0 84 360 108 New Race\n");
    EXPECT_NE(r.out.find("\nitem 8: 0 348 360 372 Quit\n"), std::string::npos) << r.out;
    Picture main;
    ASSERT_TRUE(read_picture(out, &main));
    ASSERT_EQ(main.w, 1024);
    EXPECT_GT(main.grey(300, 96), 170) << "the highlighted button is light";
    EXPECT_LT(main.grey(300, 129), 120) << "the others are dim";
    // The disclaimer's lines sit in the 38th and 39th fortieths of the height.
    int lit = 0;
    for (int x = 200; x < 824; x++)
        lit += main.grey(x, 720) > 200;
    EXPECT_GT(lit, 20) << "disclaimer at clock 0";

    r = test_tool("rmtool", "menu main 1024 768 " + out + " clock:12 down down");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("highlight: 2\n"), std::string::npos) << r.out;
    Picture later;
    ASSERT_TRUE(read_picture(out, &later));
    lit = 0;
    for (int x = 200; x < 824; x++)
        lit += later.grey(x, 720) > 200;
    EXPECT_EQ(lit, 0) << "no disclaimer at clock 12";

    // Quit chosen by a click; the next key quits.
    r = test_tool("rmtool", "menu main 1024 768 " + out + " move:100,360 click:100,360 x");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "screen: 17\nhighlight: 0\nquit: 1\n");

    // The console: posted lines, a command, then typing.
    r = test_tool("rmtool", "menu console 1024 768 " + out +
                                " post:first 'post:second line' 'text:/fov 200' enter 'text:hi there' left");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "screen: 15\nhighlight: 0\nitem 0: 0 729 1024 744 hi there\n");
    Picture console;
    ASSERT_TRUE(read_picture(out, &console));
    EXPECT_GT(console.grey(600, 736), 150) << "the highlighted console line";
    EXPECT_LT(console.grey(600, 300), 60) << "the dark shade over the window";

    // Bad arguments.
    EXPECT_EQ(test_tool("rmtool", "menu nosuch 10 10 " + out).code, 1);
    EXPECT_EQ(test_tool("rmtool", "menu main 0 10 " + out).code, 1);
    EXPECT_EQ(test_tool("rmtool", "menu main 10 10 " + out + " nosuchkey").code, 1);
}

// The race screens on the sample data: each start runs the real race set-up, whose race
// and places the tool prints; the Track chooser returns to New Race with its pick.
TEST(RmtoolMenu, RaceScreensStartRealRaces)
{
    const TestDataFolders f = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string out = test_env_root() + "/menu.png";
    // Two demos for the Playback Race list, recorded by short races.
    ASSERT_EQ(test_tool("rmtool", "race millbrook 1 rr...................................... --seconds 1 --record "
                                  "one.qbdemo").code, 0);
    ASSERT_EQ(test_tool("rmtool", "race millbrook 1 r.r..................................... --seconds 1 --record "
                                  "two.qbdemo").code, 0);

    const std::string default_gates = ".................rrhrrr.................";
    struct Case {
        const char* args;
        const char* race;
        std::string lineup;
    } cases[] = {
        { "new-race 1280 720 OUT down enter", "millbrook time_trial=0 playback=0 record=0 ticks=0 laps=5 skill=0",
          default_gates },
        { "new-race 1024 768 OUT down down down right down right down right down right enter up up up up up enter",
          "millbrook time_trial=0 playback=0 record=1 ticks=7680 laps=6 skill=1", default_gates },
        { "time-trial 1024 768 OUT down enter", "millbrook time_trial=1 playback=0 record=0 ticks=0 laps=1000 skill=0",
          std::string("h") + std::string(39, '.') },
        // The list: default (recorded by the race above, six riders), one, two.
        { "playback 1024 768 OUT down down down down enter",
          "millbrook time_trial=0 playback=1 record=0 ticks=0 laps=1 skill=0", "dd" + std::string(38, '.') },
        { "playback 1024 768 OUT down right down down down down enter",
          "millbrook time_trial=0 playback=1 record=0 ticks=0 laps=1 skill=0", "dd.................h...................." },
    };
    for (const Case& c : cases) {
        std::string args = c.args;
        args.replace(args.find("OUT"), 3, out);
        const ToolRun r = test_tool("rmtool", "menu " + args);
        ASSERT_EQ(r.code, 0) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "screen: -1\nhighlight: 0\nrace: " + std::string(c.race) + "\nlineup: " + c.lineup + "\n")
            << c.args;
    }

    // The chooser lists both tracks, page buttons the width of the rows; a pick returns.
    ToolRun r = test_tool("rmtool", "menu chooser 1024 768 " + out);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("screen: 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nitem 1: 7 99 1015 123 Prev Page\nitem 2: 7 132 1015 156 Millbrook\n"
                         "item 3: 7 162 1015 186 Millbrook Practice\nitem 4: -1 -1 -1 -1 \n"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nitem 22: 7 735 1015 759 Next Page\n"), std::string::npos) << r.out;
    r = test_tool("rmtool", "menu chooser 1024 768 " + out + " down down down enter");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("screen: 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" Millbrook Practice\n"), std::string::npos) << r.out;
}
