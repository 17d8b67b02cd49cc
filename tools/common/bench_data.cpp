/*
 * Picks the folder a benchmark reads, generating one with mkdata when no argument is given, then
 * points the environment at it. On failure the environment stays as it was and the folder is
 * empty. bench_data_done deletes only a folder made here.
 */
#include "tools/common/bench_data.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

BenchData bench_data_open(int argc, char** argv, const char* bench)
{
    BenchData d{ std::string(), false };
    if (argc > 1) {
        d.folder = argv[1];
    } else {
        // mkdtemp replaces the six X's in place, so pattern then holds the real folder name.
        std::string pattern = std::string("/tmp/") + bench + "_XXXXXX";
        if (!mkdtemp(pattern.data())) {
            fprintf(stderr, "%s: no temporary folder\n", bench);
            return d;
        }
        // From build/bench/x this leads to build/tools/mkdata, whatever the working directory.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        const std::string mkdata = (exe.parent_path().parent_path() / "tools" / "mkdata").string();
        const std::string command = "'" + mkdata + "' '" + pattern + "' >/dev/null";
        if (system(command.c_str()) != 0) {
            fprintf(stderr, "%s: %s failed\n", bench, command.c_str());
            std::filesystem::remove_all(pattern);
            return d;
        }
        d.folder = pattern;
        d.temporary = true;
    }
    setenv("QB_HOME", d.folder.c_str(), 1);
    setenv("XDG_DATA_HOME", (d.folder + "/user").c_str(), 1);
    setenv("TALC_LOGFILE", (d.folder + "/log.txt").c_str(), 1);
    return d;
}

void bench_data_done(const BenchData& data)
{
    if (data.temporary)
        std::filesystem::remove_all(data.folder);
}
