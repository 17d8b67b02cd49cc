// rmtool window: a window that prints the input events typed into it, and a clear failure
// without a display.
#include "support/run_tool.h"
#include "support/test_env.h"
#include "support/x_input.h"

#include <gtest/gtest.h>

#include <string>

TEST(RmtoolWindow, PrintsEveryEventTypedIntoTheWindow)
{
    if (!x_input_available())
        GTEST_SKIP() << "needs xdotool and an X server";
    std::string dir = test_env_make_folder("rmtool-window");
    // The window's own leak check is the window tests'; here only the output counts.
    int pid = x_input_spawn({ test_program("rmtool"), "window", "200", "150", "3" }, dir + "/out", dir + "/err",
                            { "LSAN_OPTIONS=detect_leaks=0" });
    ASSERT_GT(pid, 0);
    // Type once the window is shown (it is made hidden) and has the focus.
    bool typed = x_input_xdotool({ "search", "--sync", "--onlyvisible", "--name", "^rmtool window$", "windowfocus", "--sync", "key", "a", "KP_Enter" });
    EXPECT_TRUE(typed);
    EXPECT_EQ(x_input_wait(pid, 15000), 0);
    std::string out = test_env_read_file(dir + "/out");
    EXPECT_NE(out.find("event 0x101e down A\nevent 0x61 down -\nevent 0x101e up A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("event 0x111c down Keypad Enter\nevent 0xd down -\nevent 0x111c up Keypad Enter\n"),
              std::string::npos) << out;
}

TEST(RmtoolWindow, WithoutADisplayExitsOneWithALine)
{
    std::string dir = test_env_make_folder("rmtool-nodisplay");
    int pid = x_input_spawn({ test_program("rmtool"), "window", "200", "150", "1" }, dir + "/out", dir + "/err",
                            { "DISPLAY=", "WAYLAND_DISPLAY=" });
    ASSERT_GT(pid, 0);
    EXPECT_EQ(x_input_wait(pid, 15000), 1);
    EXPECT_NE(test_env_read_file(dir + "/err").find("rmtool: can't open a 200x150 window\n"), std::string::npos);
    EXPECT_EQ(test_env_read_file(dir + "/out"), "");

    pid = x_input_spawn({ test_program("rmtool"), "window", "200", "x", "1" }, dir + "/out", dir + "/err", {});
    EXPECT_EQ(x_input_wait(pid, 15000), 1);
    EXPECT_NE(test_env_read_file(dir + "/err").find("usage: rmtool window W H SECONDS"), std::string::npos);
}
