// The points-series reader: the input is a ".series" file, parsed as at start-up; when it is
// kept, its standings (none yet) are read and the round positions computed.
#include "game/series.h"
#include "terrain/track_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {
std::string series_path;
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
    // The track the motos may name.
    if (mkdir((root + "/millbrook").c_str(), 0700) != 0)
        abort();
    FILE* f = fopen((root + "/millbrook/terrain.hf").c_str(), "wb");
    if (!f)
        abort();
    fclose(f);
    track_list_discover();
    series_path = root + "/fuzz.series";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(series_path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    PointsSeries s;
    if (series_parse("fuzz.series", &s)) {
        series_read_standings(&s);
        series_compute_rounds(&s);
        free(s.motos);
    }
    return 0;
}
