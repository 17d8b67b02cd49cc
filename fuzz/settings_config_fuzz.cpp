// The settings file reader: the input is a whole "config" file in the user's folder, read
// as at start-up, then written back and read once more.
#include "game/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {
std::string user_config;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/rutmoor-fuzz-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    const std::string root = folder;
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("QB_HOME", root.c_str(), 1);
    setenv("TALC_LOGFILE", (root + "/lastlog.txt").c_str(), 1);
    setenv("TALC_OPTIONS", "[errorbox:no]", 1);
    std::string user = root + "/Rutmoor";
    if (mkdir(user.c_str(), 0700) != 0)
        abort();
    user_config = user + "/config";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(user_config.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    settings_reset();
    settings_apply_stability(100);
    config_read();
    config_write();
    config_read();
    return 0;
}
