// The standings reader: the input is the "_standings" file of a fixed three-moto series
// with two opponents; it is read, the round positions computed, one more moto recorded
// and the file written back through the save helper.
#include "game/series.h"
#include "terrain/track_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace {
std::string standings_path;

void write(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/rutmoor-fuzz-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    const std::string root = folder;
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    setenv("QB_HOME", (root + "/game").c_str(), 1);
    setenv("TALC_LOGFILE", (root + "/lastlog.txt").c_str(), 1);
    setenv("TALC_OPTIONS", "[errorbox:no]", 1);
    if (mkdir((root + "/Rutmoor").c_str(), 0700) != 0 || mkdir((root + "/game").c_str(), 0700) != 0
        || mkdir((root + "/game/millbrook").c_str(), 0700) != 0)
        abort();
    write(root + "/game/millbrook/terrain.hf", "", 0);
    std::string series = "S\n2 Expert\n20 21\n3\n";
    for (int m = 0; m < 3; m++) {
        series += "M millbrook 1 1\n";
        for (int i = 0; i < 80; i++)
            series += std::to_string(i == 40 && m == 2 ? 5 : i < 40 ? 40 - i : 0) + " ";
        series += "\n";
    }
    write(root + "/game/s.series", series.data(), series.size());
    track_list_discover();
    standings_path = root + "/Rutmoor/s.series_standings";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write(standings_path, data, size);
    PointsSeries s;
    if (!series_parse("s.series", &s))
        abort();
    series_read_standings(&s);
    series_compute_rounds(&s);
    const SeriesPlacing order[] = { { "21", 0, 0 }, { "1", 1, 1 }, { "20", 0, 0 } };
    series_record_placings(&s, order, 3);
    free(s.motos);
    return 0;
}
