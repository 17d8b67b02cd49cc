/*
 * Holds the main function of the test programs and the path and file helpers that tests share.
 * main creates the temporary root and sets the environment before GoogleTest starts, so tests and
 * their child processes see the redirected folders. The getters build on that root and give useful
 * paths only once it is set.
 */
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
std::string root;

void set_up_environment()
{
    // mkdtemp fills in the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/rutmoor-test-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        exit(2);
    }
    root = pattern;
    fs::create_directories(root + "/home");
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/game");
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("QB_HOME", (root + "/game").c_str(), 1);
    setenv("TALC_LOGFILE", (root + "/log.txt").c_str(), 1);
    if (!getenv("TALC_OPTIONS"))
        setenv("TALC_OPTIONS", "[errorbox:no]", 1);
}
} // namespace

const std::string& test_env_root() { return root; }
std::string test_env_user_folder() { return root + "/data/Rutmoor"; }
std::string test_env_game_folder() { return root + "/game"; }
std::string test_env_log_path() { return root + "/log.txt"; }

std::string test_env_source_dir()
{
    const char* s = getenv("RM_SOURCE_DIR");
    return s ? s : RM_SOURCE_DIR_DEFAULT;
}

std::string test_env_build_dir()
{
    const char* s = getenv("RM_BUILD_DIR");
    return s ? s : RM_BUILD_DIR_DEFAULT;
}

std::string test_env_make_folder(const std::string& tag)
{
    // One counter serves every tag, so asking twice for the same tag gives two folders.
    static int serial = 0;
    std::string path = root + "/" + tag + "-" + std::to_string(++serial);
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

std::string test_env_read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void test_env_write_file(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

int main(int argc, char** argv)
{
    set_up_environment();
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    // With an error_code, remove_all reports a failed cleanup here instead of throwing, and the
    // test result stands.
    std::error_code ignored;
    if (!getenv("RM_KEEP_TEST_FOLDERS"))
        fs::remove_all(root, ignored);
    return rc;
}
