/*
 * Checks how file names turn into bytes. Names starting with "@" are data names, looked up in the
 * user's folder, the game folder and then an index that includes archive members; other names are
 * plain paths. Each test makes fresh folders, fills them and reads through the stream layer. The
 * folder list and the index are kept between calls, so files meant for the index must exist before
 * the first data-name open, and a changed folder variable needs vfs_reset. Renaming, the game data
 * digest and opening the user's folder are tested on the same set-up.
 */
#include "engine/ripemd160.h"
#include "engine/stream.h"
#include "engine/talc_base_internal.h"
#include "engine/vfs.h"
#include "engine/vfs_internal.h"
#include "tools/common/saf_writer.h"

#include "support/data_folders.h"
#include "support/test_env.h"

#include <nettle/ripemd160.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whole data through the stream layer, or "<null>" when the open fails.
std::string read_all(const char* name)
{
    // The marker keeps a failed open distinct from an empty file, which gives "".
    Stream* s = stream_open(name, "rb");
    if (!s)
        return "<null>";
    std::string out;
    char buf[4096];
    int n;
    // Any result of 0 or less ends the loop, so stream_error is asked afterwards whether the data
    // really ended there.
    while ((n = stream_read(s, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    EXPECT_FALSE(stream_error(s)) << name;
    stream_close(s);
    return out;
}

std::set<std::string> listed()
{
    // The set ignores order and merges repeated names, so the tests compare only which names are
    // indexed. A null pointer ends the list, and the loop also tests the list itself because
    // EXPECT_NE doesn't stop on a null one.
    std::set<std::string> names;
    const char* const* list = vfs_list_files();
    EXPECT_NE(list, nullptr);
    for (; list && *list; ++list)
        names.insert(*list);
    return names;
}

} // namespace

// Folder 0 is the user's and folder 1 the game's, each ending in one slash. The doubled slash and
// the backslash in QB_HOME must come out as single forward slashes: "//sub\dir" becomes
// "/sub/dir/".
TEST(VfsFolders, UserFolderThenGameFolderNormalised)
{
    TestDataFolders f = test_data_folders_fresh();
    setenv("QB_HOME", (f.game + "//sub\\dir").c_str(), 1);
    vfs_reset();
    ASSERT_EQ(vfs_data_folder_count(), 2);
    EXPECT_EQ(std::string(vfs_data_folder(0)), f.user + "/");
    EXPECT_EQ(std::string(vfs_data_folder(1)), f.game + "/sub/dir/");
    // With two folders the valid indexes are 0 and 1; the values just outside on either side give
    // null.
    EXPECT_EQ(vfs_data_folder(-1), nullptr);
    EXPECT_EQ(vfs_data_folder(2), nullptr);

    // Without QB_HOME the program's folder is the game folder; without XDG_DATA_HOME the
    // user's folder is under HOME.
    const std::string xdg = getenv("XDG_DATA_HOME");
    // The old value was copied into a string first, since the pointer from getenv need not stay
    // valid once the variable is removed.
    unsetenv("QB_HOME");
    unsetenv("XDG_DATA_HOME");
    vfs_reset();
    ASSERT_EQ(vfs_data_folder_count(), 2);
    EXPECT_EQ(std::string(vfs_data_folder(0)), std::string(getenv("HOME")) + "/.local/share/Rutmoor/");
    // On Linux /proc/self/exe links to the running program, here the test binary itself.
    EXPECT_EQ(std::string(vfs_data_folder(1)), fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
    // The environment belongs to the whole process, so it is put back before other tests use it,
    // and the reset drops the folder list made without it.
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("QB_HOME", f.game.c_str(), 1);
    vfs_reset();
}

// The same names are placed in several folders and archives with different bytes, so the bytes
// read tell which copy won.
TEST(VfsResolve, DataNamesFindTheRightFile)
{
    TestDataFolders f = test_data_folders_fresh();
    test_env_write_file(f.user + "/both.txt", "user");
    test_env_write_file(f.game + "/both.txt", "game");
    test_env_write_file(f.user + "/folderwins", "folder");
    test_env_write_file(f.game + "/plainfirst", "plain");
    test_env_write_file(f.game + "/plainfirst.gz", test_gzip_bytes("gzip"));
    test_env_write_file(f.game + "/onlygz.gz", test_gzip_bytes("inflated"));
    // The member "inarchive.gz" holds plain bytes, not gzip data: asked for by its full name it
    // must come back unchanged. The nested archive is there to show that its member "deep" can't
    // be reached.
    saf_write(f.game + "/a.saf", { { "tracks/millbrook/desc", "Mill Brook\n" }, { "dup", "from a" },
                                     { "folderwins", "archive" }, { "inarchive.gz", "raw" },
                                     { "nested.saf", saf_archive_bytes({ { "deep", "ok" } }) } });
    saf_write(f.game + "/b.saf", { { "dup", "from b" }, { "caps/X.GZ", test_gzip_bytes("caps inflated") } });
    fs::create_directories(f.user + "/sub");
    // In the user's folder "shadow" is a folder, in the game folder a file. The lookup must pass
    // over the first and go on to the second.
    test_env_write_file(f.user + "/shadow/inner", "inner");
    test_env_write_file(f.game + "/shadow", "game file");
    // "dup" is now in three archives. The one in a.saf wins although c.saf is in the user's
    // folder, so the order among archives follows their names and not the folder they lie in.
    saf_write(f.user + "/sub/c.saf", { { "dup", "from c" }, { "only_c", "c" } });

    struct Case { const char* name; const char* bytes; } cases[] = {
        { "@both.txt", "user" },                          // user's folder before game folder
        { "@folderwins", "folder" },                      // folder file before archive member
        { "@shadow", "game file" },                       // a folder of that name is no file
        { "@plainfirst", "plain" },                       // x before x.gz
        { "@onlygz", "inflated" },                        // x.gz in a folder, inflated
        { "@dup", "from a" },                             // first archive by name
        { "@only_c", "c" },
        { "@Tracks/MillBrook/DESC", "Mill Brook\n" },     // letters without regard to case
        { "@tracks//millbrook\\desc", "Mill Brook\n" },
        { "@caps/x", "caps inflated" },                   // indexed X.GZ read as gzip
        { "@inarchive.gz", "raw" },                       // the name itself is read as stored
        { "@a.saf", nullptr },                            // the archive stays in the index too
        { "@missing", "<null>" },
        { "@deep", "<null>" },                            // archives are not nested
        { "@tracks/millbrook", "<null>" },
    };
    for (const Case& c : cases) {
        // A null entry stands for the archive's own bytes, which are read from disk here for the
        // comparison.
        if (c.bytes)
            EXPECT_EQ(read_all(c.name), c.bytes) << c.name;
        else
            EXPECT_EQ(read_all(c.name), test_env_read_file(f.game + "/a.saf")) << c.name;
    }
    // A plain path also falls back to its .gz form.
    EXPECT_EQ(read_all((f.game + "/onlygz").c_str()), "inflated");
    // A plain path gets no second folder to try: it names the folder in the user's folder, so the
    // open fails although the game folder has a file of that name.
    EXPECT_EQ(read_all((f.user + "/shadow").c_str()), "<null>");
}

// Follows the moment at which the index is taken. Writing creates missing folders on the way, but
// a new file doesn't enter an index that already exists.
TEST(VfsResolve, WritingLandsInTheUserFolderAndIsNotListed)
{
    TestDataFolders f = test_data_folders_fresh();
    test_env_write_file(f.game + "/old.txt", "old");
    // This call builds the index while old.txt is the only file, which fixes what the later
    // listing returns.
    EXPECT_EQ(listed(), (std::set<std::string> { "old.txt" }));
    Stream* s = stream_open("@deep/er/new.txt", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_GE(stream_puts(s, "new"), 0);
    // Closing comes before the file is read back, because written bytes may still be buffered
    // until then.
    EXPECT_EQ(stream_close(s), 1);
    EXPECT_EQ(test_env_read_file(f.user + "/deep/er/new.txt"), "new");
    EXPECT_EQ(read_all("@deep/er/new.txt"), "new");
    // The index was built once; files written later are found only in the folders.
    EXPECT_EQ(listed(), (std::set<std::string> { "old.txt" }));
    // Letter case is ignored only for indexed names. This file isn't in the index, and the folder
    // lookup needs the exact spelling.
    EXPECT_EQ(read_all("@DEEP/er/new.txt"), "<null>");

    // The first data-name open takes the snapshot even when it writes.
    f = test_data_folders_fresh();
    s = stream_open("@first.txt", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_close(s), 1);
    EXPECT_EQ(listed(), (std::set<std::string> {}));

    // A user's folder that cannot be made leaves writing to the game folder.
    test_env_write_file(f.game + "/blocker", "a file, not a folder");
    // "blocker" is a regular file, so no folder can be made below it and the user's folder fails
    // for certain.
    setenv("XDG_DATA_HOME", (f.game + "/blocker/xdg").c_str(), 1);
    vfs_reset();
    s = stream_open("@saved.txt", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_close(s), 1);
    EXPECT_TRUE(fs::exists(f.game + "/saved.txt"));
    // XDG_DATA_HOME still points below the blocker; a fresh pair of folders replaces that setting
    // for the tests that follow.
    test_data_folders_fresh();
}

// The data name gives a full path of 603 bytes however long the user's folder is: 600 for folder
// and n's, one slash and "/x". The plain path has 1021 bytes, 1024 with ".gz" and 1025 with the
// terminator.
TEST(VfsResolve, PathsThatDoNotFitFailInsteadOfBeingCut)
{
    TestDataFolders f = test_data_folders_fresh();
    const std::string base = std::string(600 - f.user.size(), 'n');
    const std::string name = "@" + base + "/x";
    EXPECT_EQ(stream_open(name.c_str(), "wb"), nullptr);
    // A path that was cut would leave a folder or file with a shortened name behind, so both
    // folders must still be empty.
    EXPECT_TRUE(fs::is_empty(f.user));
    EXPECT_TRUE(fs::is_empty(f.game));
    // A plain path whose ".gz" form does not fit fails too.
    EXPECT_EQ(stream_open(("/tmp/" + std::string(1016, 'g')).c_str(), "rb"), nullptr);
    EXPECT_EQ(vfs_rename(name.c_str(), "@y"), 0);
}

// One link is absolute and leads to the game folder from inside it, the other is relative and
// leads back up from "sub". If folders weren't recognised as already walked, f.txt would turn up
// again as loop/f.txt and so on. The dangling link isn't listed either.
TEST(VfsIndex, SymbolicLinkLoopsAreWalkedOnce)
{
    TestDataFolders f = test_data_folders_fresh();
    test_env_write_file(f.game + "/f.txt", "f");
    test_env_write_file(f.game + "/sub/g.txt", "g");
    fs::create_directory_symlink(f.game, f.game + "/loop");
    fs::create_directory_symlink("..", f.game + "/sub/back");
    fs::create_symlink(f.game + "/nowhere", f.game + "/dangling");
    EXPECT_EQ(listed(), (std::set<std::string> { "f.txt", "sub/g.txt" }));
}

// An archive starts with lines of "size name", a line "-" ends them, and the members' bytes follow
// without gaps. In "3 one\n4 two\n-\nabcdefgXYZ", "one" takes bytes 0 to 2, "two" takes 3 to 6,
// and the rest is ignored. A bad header drops all members of that archive, while the archive file
// stays listed. The line limit counts the newline: 2 + 1020 + 1 = 1023 fits, one more L doesn't.
TEST(VfsArchive, HeadersParsedOrDropped)
{
    // A null name stands for the name of 1020 L's, which is built where it is needed.
    struct Member { const char* name; const char* bytes; };
    struct Case { const char* what; std::string archive; std::vector<Member> members; } cases[] = {
        { "collapsed slashes", "12 a//b/c\n-\nhello world!", { { "a/b/c", "hello world!" } } },
        { "two members back to back", "3 one\n4 two\n-\nabcdefgXYZ", { { "one", "abc" }, { "two", "defg" } } },
        { "blanks and a sign before the size", "  +3 x\n-\nabc", { { "x", "abc" } } },
        { "zero-sized member", "0 empty\n2 two\n-\nab", { { "empty", "" }, { "two", "ab" } } },
        { "line of 1023 bytes", "3 " + std::string(1020, 'L') + "\n-\nabc", { { nullptr, "abc" } } },
        { "no end line", "5 x\nabcde", {} },
        { "header cut at end of file", "5 x\n", {} },
        { "line over 1023 bytes", "3 " + std::string(1021, 'L') + "\n-\nabc", {} },
        { "malformed line", "3 x\nhello\n-\nabc", {} },
        { "negative size", "-3 x\n-\nabc", {} },
        { "size beyond 31 bits", "2147483648 x\n-\nabc", {} },
        { "size beyond 64 bits", "99999999999999999999999 x\n-\nabc", {} },
        { "bytes past the end", "4 x\n-\nabc", {} },
        { "number without a name", "3\n-\nabc", {} },
        { "separator without a name", "3 \n-\nabc", {} },
        { "zero byte in a header line", std::string("3 x\0y\n-\nabc", 11), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets new folders, since an index taken for one case would hide the next case's
        // files.
        TestDataFolders f = test_data_folders_fresh();
        test_env_write_file(f.game + "/case.saf", c.archive);
        // A sound archive beside the tested one shows that a bad header affects only its own
        // archive.
        saf_write(f.game + "/good.saf", { { "good", "fine" } });
        // The content is a valid archive, but with the extension in capitals it is indexed as an
        // ordinary file, so its member "u" must not be listed.
        test_env_write_file(f.game + "/upper.SAF", "3 u\n-\nabc");
        std::set<std::string> want = { "case.saf", "good.saf", "good", "upper.SAF" };
        for (const Member& m : c.members)
            want.insert(m.name ? m.name : std::string(1020, 'L'));
        EXPECT_EQ(listed(), want);
        EXPECT_EQ(read_all("@good"), "fine");
        for (const Member& m : c.members) {
            const std::string name = "@" + (m.name ? std::string(m.name) : std::string(1020, 'L'));
            EXPECT_EQ(read_all(name.c_str()), m.bytes);
        }
    }
}

// The archive holds a second member, so a read that isn't limited to "ten" could return bytes that
// belong to "next" instead of stopping.
TEST(VfsArchive, MemberReadsAreBounded)
{
    TestDataFolders f = test_data_folders_fresh();
    saf_write(f.game + "/m.saf", { { "ten", "0123456789" }, { "next", "NEXTMEMBER" } });
    Stream* s = stream_open("@ten", "rb");
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(stream_getc(s), '0' + i);
    EXPECT_EQ(stream_getc(s), -1);
    stream_close(s);

    s = stream_open("@ten", "rb");
    char buf[100];
    EXPECT_EQ(stream_read(s, buf, 100), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(stream_read(s, buf, 100), 0);
    // Seeking is relative to the member and stops at its end.
    EXPECT_EQ(stream_seek(s, 7), 1);
    EXPECT_EQ(stream_getc(s), '7');
    // Offset 10 is the member's size and is refused. The failed seek leaves the position alone:
    // '7' was read before, so '8' comes next.
    EXPECT_EQ(stream_seek(s, 10), 0);
    EXPECT_EQ(stream_getc(s), '8');
    char line[64];
    // The last line has no newline and is still returned; only the call after it reports the end
    // with null.
    EXPECT_STREQ(stream_gets(s, line, sizeof line), "9");
    EXPECT_EQ(stream_gets(s, line, sizeof line), nullptr);
    stream_close(s);
}

// A rename onto an existing file returns 0 and leaves both files as they were, so a caller can't
// lose a file by choosing a name in use.
TEST(VfsRename, NeverReplacesATarget)
{
    TestDataFolders f = test_data_folders_fresh();
    test_env_write_file(f.user + "/a", "A");
    test_env_write_file(f.user + "/b", "B");
    EXPECT_EQ(vfs_rename("@a", "@b"), 0);
    EXPECT_EQ(test_env_read_file(f.user + "/a"), "A");
    EXPECT_EQ(test_env_read_file(f.user + "/b"), "B");
    EXPECT_EQ(vfs_rename("@a", "@c"), 1);
    EXPECT_FALSE(fs::exists(f.user + "/a"));
    EXPECT_EQ(test_env_read_file(f.user + "/c"), "A");
    // Plain paths work the same way; a data name is taken in folder 0 only.
    EXPECT_EQ(vfs_rename((f.user + "/c").c_str(), (f.game + "/d").c_str()), 1);
    EXPECT_EQ(test_env_read_file(f.game + "/d"), "A");
    // "d" exists, but in the game folder. Data names in a rename mean the user's folder alone, so
    // there is nothing to rename.
    EXPECT_EQ(vfs_rename("@d", "@e"), 0);
}

namespace {

// Changes one bit and keeps the length, so a digest mismatch can come only from the content. The
// argument is a copy, and the caller's string stays intact.
std::string flipped(std::string bytes, size_t at)
{
    bytes[at] = char(bytes[at] ^ 0x40);
    return bytes;
}

} // namespace

TEST(VfsDataCheck, CanonicalFileMatchesTheExpectedDigest)
{
    TestDataFolders f = test_data_folders_fresh();
    ASSERT_EQ(saf_write(f.game + "/zzzz.saf", saf_zzzz_members()), 1);
    const std::string canonical = test_env_read_file(f.game + "/zzzz.saf");
    ASSERT_EQ(canonical.size(), 1048601u);
    EXPECT_EQ(canonical.substr(0, 25), "1048576 zzzz/stamp.bin\n-\n");

    // An independent digest of the first MiB equals the built-in constant.
    ripemd160_ctx ctx;
    nettle_ripemd160_init(&ctx);
    // The digest starts at the header, not at the member. The first MiB thus covers 25 header
    // bytes and 1048551 member bytes, and the last 25 bytes of the file lie outside it; the flip
    // at 1048590 falls there and must not matter.
    nettle_ripemd160_update(&ctx, VFS_CHECK_BYTES, reinterpret_cast<const uint8_t*>(canonical.data()));
    uint8_t digest[RIPEMD160_DIGEST_SIZE];
    nettle_ripemd160_digest(&ctx, sizeof digest, digest);
    EXPECT_EQ(ripemd160_matches_hex(VFS_GAME_DATA_DIGEST, digest), 1);
    EXPECT_STREQ(VFS_GAME_DATA_DIGEST, "c91dd8f45f3fbddbb1981ea3cfed64a18a4466d0");

    struct Case { const char* what; const char* folder; std::string bytes; int found; } cases[] = {
        { "canonical in the game folder", "game", canonical, 1 },
        { "canonical in the user's folder", "user", canonical, 1 },
        { "flipped byte in the first MiB", "game", flipped(canonical, 1000), 0 },
        { "flipped first byte", "game", flipped(canonical, 0), 0 },
        { "change after the first MiB", "game", flipped(canonical, 1048590), 1 },
        { "cut short", "game", canonical.substr(0, 500000), 0 },
        { "no file", nullptr, "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataFolders g = test_data_folders_fresh();
        if (c.folder)
            test_env_write_file((std::string(c.folder) == "game" ? g.game : g.user) + "/zzzz.saf", c.bytes);
        EXPECT_EQ(vfs_check_game_data(), c.found);
    }
    // The check does not fall back to a ".gz" form or the index.
    TestDataFolders g = test_data_folders_fresh();
    // Both files hold the right bytes under a name that an ordinary data-name open would find. The
    // check must still report 0, as it accepts only zzzz.saf itself in a folder.
    test_env_write_file(g.game + "/zzzz.saf.gz", test_gzip_bytes(canonical));
    saf_write(g.game + "/other.saf", { { "zzzz.saf", canonical } });
    EXPECT_EQ(vfs_check_game_data(), 0);
}

// The user's folder lies below two folders that don't exist yet, so the check has to create the
// whole path before a log can be opened in it.
TEST(VfsDataCheck, CreatesTheUserFolderAndOpensTheLogThere)
{
    TestDataFolders f = test_data_folders_fresh();
    const std::string xdg = test_env_make_folder("fresh-xdg");
    setenv("XDG_DATA_HOME", (xdg + "/not/yet").c_str(), 1);
    const std::string log_env = getenv("TALC_LOGFILE");
    // With TALC_LOGFILE unset the log's place comes from the user's folder. Both the log and the
    // folder list keep their state, so both are reset before the check runs.
    unsetenv("TALC_LOGFILE");
    talc_log_reset();
    vfs_reset();
    saf_write(f.game + "/zzzz.saf", saf_zzzz_members());
    EXPECT_EQ(vfs_check_game_data(), 1);
    talc_log_printf("after the check\n");
    const std::string log = test_env_read_file(xdg + "/not/yet/Rutmoor/lastlog.txt");
    EXPECT_NE(log.find("Logfile"), std::string::npos);
    EXPECT_NE(log.find("after the check"), std::string::npos);
    // The variable is restored before the resets, so that the next log opened goes by the old
    // setting again.
    setenv("TALC_LOGFILE", log_env.c_str(), 1);
    talc_log_reset();
    vfs_reset();
}

TEST(VfsOpenUserFolder, HandsTheFolderToXdgOpenAsOneArgument)
{
    TestDataFolders f = test_data_folders_fresh();
    // A stand-in xdg-open on PATH records its arguments; a shell would run the ';' part.
    const std::string bin = test_env_make_folder("bin");
    const std::string record = bin + "/args.txt";
    // The script writes the argument count and then every argument followed by "|". It writes to a
    // temporary name and renames it, because the waiting loop below looks only for the file's
    // existence and must not read half a record.
    test_env_write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$RM_RECORD.tmp\"\nmv \"$RM_RECORD.tmp\" \"$RM_RECORD\"\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string path_env = getenv("PATH");
    setenv("PATH", (bin + ":" + path_env).c_str(), 1);
    setenv("RM_RECORD", record.c_str(), 1);
    // Splitting at the blank would raise the argument count above 1, and a shell would create the
    // file "pwned".
    const std::string xdg = test_env_make_folder("odd") + "/a b;touch pwned";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    vfs_reset();

    EXPECT_EQ(vfs_open_user_folder(), 1);
    EXPECT_TRUE(fs::is_directory(xdg + "/Rutmoor"));
    // The helper runs as a process of its own and may finish after the call has returned. The wait
    // is at most 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(record); ++i)
        usleep(10000);
    EXPECT_EQ(test_env_read_file(record), "1|" + xdg + "/Rutmoor|");
    EXPECT_FALSE(fs::exists("pwned"));

    // Without the helper nothing happens beyond the folder.
    setenv("PATH", bin.c_str(), 1);
    // PATH now names only this folder, so removing the script leaves no xdg-open to be found, even
    // where one is installed.
    fs::remove(bin + "/xdg-open");
    EXPECT_EQ(vfs_open_user_folder(), 0);
    setenv("PATH", path_env.c_str(), 1);
    unsetenv("RM_RECORD");
    vfs_reset();
}
