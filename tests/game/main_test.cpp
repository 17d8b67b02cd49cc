// The rutmoor program itself, run as a child process: its start-up order and exit codes.
#include "support/test_env.h"
#include "tools/common/saf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int rc;
    std::string out; // standard output and standard error together
};

// Runs rutmoor with the given arguments, QB_HOME set to game_folder and no display.
Result run_rutmoor(const std::string& game_folder, const std::string& args)
{
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QB_HOME='" + game_folder + "' '"
        + test_env_build_dir() + "/rutmoor' " + args + " 2>&1";
    Result r{ -1, "" };
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int status = pclose(p);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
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
    Result r = run_rutmoor(test_env_make_folder("empty-game"), "");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "Problem starting Rutmoor: Can't find game data\n");
}

TEST(RutmoorProgram, CommandLineExitCodesWithData)
{
    struct Case { const char* args; int rc; const char* out; } cases[] = {
        { "", 0, "" },
        { "--", 0, "" },
        { "--bikes", 0, "--bikes doesn't do anything anymore\n" },
        { "--erode abc", 1, "Bad arg for --erode\n" },
        { "--nosuch", 1, "bad option '--nosuch'\n" },
        { "a b", 1, "Too many files!\n" },
    };
    for (const Case& c : cases) {
        Result r = run_rutmoor(game_folder_with_data(), c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
}
