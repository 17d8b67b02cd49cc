#include "tools/common/saf_writer.h"

#include "support/data_folders.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

// The build tree: RM_BUILD_DIR when the test runner passes it, else two levels above
// this executable (build/tests/test_x).
std::string build_dir()
{
    if (getenv("RM_BUILD_DIR"))
        return test_env_build_dir();
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

struct ToolRun { int code; std::string out; };

// Runs a tool of the build tree with the test's environment; stderr goes to err_path.
ToolRun run_tool(const std::string& tool_and_args, const std::string& err_path = "/dev/null")
{
    const std::string cmd = build_dir() + "/tools/" + tool_and_args + " 2>" + err_path;
    FILE* p = popen(cmd.c_str(), "r");
    ToolRun r { -1, "" };
    if (!p)
        return r;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(MkdataZzzz, WritesTheCanonicalFileThatTheCheckAccepts)
{
    TestDataFolders f = test_data_folders_fresh();
    ASSERT_EQ(run_tool("mkdata " + f.game).code, 0);
    EXPECT_TRUE(test_env_read_file(f.game + "/zzzz.saf") == saf_archive_bytes(saf_zzzz_members()));

    // rmtool check runs the game's start-up check: the log opens in the user's folder.
    const std::string log_env = getenv("TALC_LOGFILE");
    unsetenv("TALC_LOGFILE");
    ToolRun ok = run_tool("rmtool check");
    setenv("TALC_LOGFILE", log_env.c_str(), 1);
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, "game data: ok\n");
    EXPECT_NE(test_env_read_file(f.user + "/lastlog.txt").find("Logfile"), std::string::npos);

    TestDataFolders empty = test_data_folders_fresh();
    ToolRun missing = run_tool("rmtool check");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "game data: missing\n");
}

TEST(RmtoolData, CatAndLsSeeWhatTheGameSees)
{
    TestDataFolders f = test_data_folders_fresh();
    const std::string text(30000, 'k');
    std::string damaged = test_gzip_bytes(text);
    damaged.resize(damaged.size() - 4);
    saf_write(f.game + "/p.saf", { { "Tracks/Desc", "Mill Brook\n" }, { "bad.gz", damaged },
                                     { "good.gz", test_gzip_bytes(text) } });
    test_env_write_file(f.user + "/mine.txt", "mine");

    ToolRun cat = run_tool("rmtool cat @tracks/desc");
    EXPECT_EQ(cat.code, 0);
    EXPECT_EQ(cat.out, "Mill Brook\n");
    ToolRun good = run_tool("rmtool cat @good");
    EXPECT_EQ(good.code, 0);
    EXPECT_TRUE(good.out == text);

    const std::string err = f.game + "/../stderr.txt";
    ToolRun bad = run_tool("rmtool cat @bad", err);
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(test_env_read_file(err).find("@bad"), std::string::npos);
    ToolRun none = run_tool("rmtool cat @nothing", err);
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(test_env_read_file(err).find("@nothing"), std::string::npos);

    ToolRun ls = run_tool("rmtool ls");
    EXPECT_EQ(ls.code, 0);
    EXPECT_EQ(ls.out, "Tracks/Desc\nbad.gz\ngood.gz\nmine.txt\np.saf\n");
    // Output that never arrives is a failure, not a listing.
    EXPECT_EQ(run_tool("rmtool ls >/dev/full").code, 1);
    EXPECT_EQ(run_tool("rmtool cat @good >/dev/full").code, 1);
}
