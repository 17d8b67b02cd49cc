#include "engine/save_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>

#include "engine/stream.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// Files may grow to at most limit bytes while one lives: writes past it fail as on a full
// disk. Writes that stdio buffers fail only when the close flushes them.
struct FileSizeLimit {
    rlimit old{};
    void (*old_handler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &old);
        old_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
    }
};

struct SaveFileTest : testing::Test {
    std::string dir;
    void SetUp() override { dir = test_env_make_folder("save"); }
    std::string path(const char* name) const { return dir + "/" + name; }
    // Nothing but the named files is left in the folder.
    void expect_only(std::initializer_list<const char*> names) const
    {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            ++count;
            bool listed = false;
            for (const char* n : names)
                listed = listed || entry.path().filename() == n;
            EXPECT_TRUE(listed) << entry.path();
        }
        EXPECT_EQ(count, names.size());
    }
};

int write_text(SaveFile* f, const std::string& text)
{
    return save_file_check(f, stream_write(f->stream, text.data(), (int)text.size()) == (int)text.size());
}

} // namespace

TEST_F(SaveFileTest, OneFileReplacesItsTargetOnlyWhenWrittenWhole)
{
    test_env_write_file(path("settings"), "old");
    {
        SaveFile f;
        ASSERT_EQ(save_file_open(&f, path("settings").c_str()), 1);
        EXPECT_EQ(f.temp, path("settings") + ".saving");
        write_text(&f, "new");
        EXPECT_EQ(test_env_read_file(path("settings")), "old"); // nothing replaced yet
        EXPECT_EQ(save_file_commit(&f), 1);
        EXPECT_EQ(test_env_read_file(path("settings")), "new");
        expect_only({ "settings" });
    }
    struct Case {
        const char* what;
        rlim_t limit;  // file size limit while writing and closing
        size_t bytes;  // written in one call
        int write_ok;  // what the write itself reports
    } cases[] = {
        { "a failed write", 1000, 1 << 20, 0 },
        { "a failed close", 10, 100, 1 }, // buffered: only the flush at the close fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFile f;
        ASSERT_EQ(save_file_open(&f, path("settings").c_str()), 1);
        int commit;
        {
            FileSizeLimit limit(c.limit);
            EXPECT_EQ(write_text(&f, std::string(c.bytes, 'x')), c.write_ok);
            commit = save_file_commit(&f);
        }
        EXPECT_EQ(commit, 0);
        EXPECT_EQ(f.ok, 0);
        EXPECT_EQ(test_env_read_file(path("settings")), "new");
        expect_only({ "settings" });
    }
    // A target that cannot be opened, and one discarded on purpose.
    fs::create_directories(path("blocked.saving"));
    SaveFile blocked;
    EXPECT_EQ(save_file_open(&blocked, path("blocked").c_str()), 0);
    EXPECT_EQ(save_file_commit(&blocked), 0);
    fs::remove(path("blocked.saving"));
    SaveFile dropped;
    ASSERT_EQ(save_file_open(&dropped, path("settings").c_str()), 1);
    write_text(&dropped, "never");
    save_file_discard(&dropped);
    EXPECT_EQ(test_env_read_file(path("settings")), "new");
    expect_only({ "settings" });
}

TEST_F(SaveFileTest, SetCommitsAllOrNone)
{
    test_env_write_file(path("a"), "old a");
    test_env_write_file(path("c"), "old c");
    // b is new, c's rename is the one that fails (a folder is in the way of moving the old
    // c aside), so a and b are already in place and must be taken back.
    auto save = [&](const char* tag) {
        SaveSet set;
        for (const char* name : { "a", "b", "c" }) {
            SaveFile* f = save_set_open(&set, path(name).c_str());
            EXPECT_NE(f, nullptr);
            if (f)
                write_text(f, std::string(tag) + " " + name);
        }
        const int ok = save_set_commit(&set);
        return std::make_pair(ok, set.failed ? set.failed->target : std::string());
    };
    fs::create_directories(path("c.kept") + "/in_the_way");
    const auto failed = save("new");
    EXPECT_EQ(failed.first, 0);
    EXPECT_EQ(failed.second, path("c"));
    EXPECT_EQ(test_env_read_file(path("a")), "old a");
    EXPECT_FALSE(fs::exists(path("b")));
    EXPECT_EQ(test_env_read_file(path("c")), "old c");
    fs::remove_all(path("c.kept"));
    expect_only({ "a", "c" });

    // A file that failed to write stops the set before any rename.
    {
        SaveSet set;
        write_text(save_set_open(&set, path("a").c_str()), "half");
        SaveFile* f = save_set_prepare(&set, path("c").c_str());
        save_file_check(f, 0); // as a path writer reports a failure
        EXPECT_EQ(save_set_commit(&set), 0);
        EXPECT_EQ(set.failed, f);
    }
    EXPECT_EQ(test_env_read_file(path("a")), "old a");
    expect_only({ "a", "c" });

    const auto done = save("new");
    EXPECT_EQ(done.first, 1);
    EXPECT_EQ(done.second, "");
    EXPECT_EQ(test_env_read_file(path("a")), "new a");
    EXPECT_EQ(test_env_read_file(path("b")), "new b");
    EXPECT_EQ(test_env_read_file(path("c")), "new c");
    expect_only({ "a", "b", "c" });
}
