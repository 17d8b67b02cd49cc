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
    const ToolRun made = test_tool("mkdata", "'" + f.game + "'");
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
