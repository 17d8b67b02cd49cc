/*
 * Runs mkdata and rmtool as real processes and compares their output and exit codes with exact
 * expectations. Each test starts from fresh game and user folders, fills them with tool output or
 * hand-made files, then asks rmtool what it finds there. The tools see the folders and log
 * settings through the process environment, so the latest call for fresh folders decides what a
 * later run reads.
 */
#include "tools/common/saf_writer.h"

#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

ToolRun rmtool(const std::string& args) { return test_tool("rmtool", args); }

} // namespace

TEST(MkdataZzzz, WritesTheCanonicalFileThatTheCheckAccepts)
{
    TestDataFolders f = test_data_folders_fresh();
    ASSERT_EQ(test_tool("mkdata", "'" + f.game + "' --no-lines").code, 0);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary archives.
    EXPECT_TRUE(test_env_read_file(f.game + "/zzzz.saf") == saf_archive_bytes(saf_zzzz_members()));

    // rmtool check runs the game's start-up check: the log opens in the user's folder.
    const std::string log_env = getenv("TALC_LOGFILE");
    unsetenv("TALC_LOGFILE");
    ToolRun ok = rmtool("check");
    // Restored before the expectations, so the tools run after this point log where they did
    // before.
    setenv("TALC_LOGFILE", log_env.c_str(), 1);
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, "game data: ok\n");
    EXPECT_NE(test_env_read_file(f.user + "/lastlog.txt").find("Logfile"), std::string::npos);

    // These folders get no mkdata run, so the same command must now report missing data.
    TestDataFolders empty = test_data_folders_fresh();
    ToolRun missing = rmtool("check");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "game data: missing\n");
}

TEST(RmtoolData, CatAndLsSeeWhatTheGameSees)
{
    TestDataFolders f = test_data_folders_fresh();
    const std::string text(30000, 'k');
    std::string damaged = test_gzip_bytes(text);
    // A gzip stream ends with a 4-byte checksum and a 4-byte length. Cutting 4 bytes leaves the
    // compressed data whole and loses only the length, so a reader that stops at the last data
    // byte would miss the damage.
    damaged.resize(damaged.size() - 4);
    saf_write(f.game + "/p.saf", { { "Tracks/Desc", "Mill Brook\n" }, { "bad.gz", damaged },
                                     { "good.gz", test_gzip_bytes(text) } });
    test_env_write_file(f.user + "/mine.txt", "mine");

    ToolRun cat = rmtool("cat @tracks/desc");
    EXPECT_EQ(cat.code, 0);
    EXPECT_EQ(cat.out, "Mill Brook\n");
    // The member is stored as good.gz but asked for without its suffix, and comes out unpacked.
    ToolRun good = rmtool("cat @good");
    EXPECT_EQ(good.code, 0);
    EXPECT_TRUE(good.out == text);

    ToolRun bad = rmtool("cat @bad");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("@bad"), std::string::npos) << bad.err;
    ToolRun none = rmtool("cat @nothing");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("@nothing"), std::string::npos) << none.err;

    ToolRun ls = rmtool("ls");
    EXPECT_EQ(ls.code, 0);
    // Archive members, the user's loose file and the archive itself share one list in byte order,
    // where capital T sorts before the small letters.
    EXPECT_EQ(ls.out, "Tracks/Desc\nbad.gz\ngood.gz\nmine.txt\np.saf\n");
    // Output that never arrives is a failure, not a listing.
    EXPECT_EQ(rmtool("ls >/dev/full").code, 1);
    EXPECT_EQ(rmtool("cat @good >/dev/full").code, 1);
}
