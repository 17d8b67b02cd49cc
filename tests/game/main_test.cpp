// The rutmoor program itself, run as a child process: its start-up order and exit codes.
#include "support/run_tool.h"
#include "support/test_env.h"
#include "tools/common/saf_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs rutmoor with the given arguments, QB_HOME set to game_folder and no display.
ToolRun run_rutmoor(const std::string& game_folder, const std::string& args)
{
    return test_run("env -u DISPLAY -u WAYLAND_DISPLAY QB_HOME='" + game_folder + "' '"
                    + test_program("rutmoor") + "' " + args);
}

std::string game_folder_with_data()
{
    static std::string folder;
    if (folder.empty()) {
        folder = test_env_make_folder("game-with-data");
        EXPECT_EQ(saf_write(folder + "/zzzz.saf", saf_zzzz_members()), 1);
    }
    return folder;
}

} // namespace

TEST(RutmoorProgram, MissingGameDataShowsTheBoxAndFails)
{
    ToolRun r = run_rutmoor(test_env_make_folder("empty-game"), "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Problem starting Rutmoor: Can't find game data\n");
}

TEST(RutmoorProgram, CommandLineExitCodesWithData)
{
    struct Case { const char* args; int rc; const char* err; } cases[] = {
        // Past the command line, a data set without tracks ends start-up.
        { "", 1, "No tracks found\n" },
        { "--", 1, "No tracks found\n" },
        { "--bikes", 1, "--bikes doesn't do anything anymore\nNo tracks found\n" },
        { "--erode abc", 1, "Bad arg for --erode\n" },
        { "--nosuch", 1, "bad option '--nosuch'\n" },
        { "a b", 1, "Too many files!\n" },
    };
    for (const Case& c : cases) {
        ToolRun r = run_rutmoor(game_folder_with_data(), c.args);
        EXPECT_EQ(r.code, c.rc) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
}

namespace {

// The sample data set, written once for the test case that needs it.
std::string sample_game_folder()
{
    static std::string folder;
    if (folder.empty()) {
        folder = test_env_make_folder("sample-game");
        EXPECT_EQ(test_tool("mkdata", "'" + folder + "' --no-lines").code, 0);
    }
    return folder;
}

} // namespace

TEST(RutmoorProgram, StartUpExitsWithoutADisplay)
{
    const std::string game = sample_game_folder();
    const std::string config = test_env_user_folder() + "/config";
    struct Case { const char* args; const char* err; } cases[] = {
        // No window can open: exit 1 at once, no box, the settings file not written.
        { "", "" },
        { "--track millbrook", "" },
        // An unknown track is named, then start-up goes on (to the missing window).
        { "--track nosuch", "Unknown track 'nosuch'\n" },
    };
    for (const Case& c : cases) {
        ToolRun r = run_rutmoor(game, c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(test_env_read_file(config), "") << c.args;
    }
}
