// The standings reader: the input is the "_standings" file of a fixed three-moto series
// with two opponents; it is read, the round positions computed, one more moto recorded
// and the file written back through the save helper.
#include "engine/vfs.h"
#include "fuzz/support/fuzz_support.h"
#include "game/series.h"
#include "terrain/track_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string standings; // in the user's folder, where the record writes it
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    fuzz_write("millbrook/terrain.hf", "");
    std::string series = "S\n2 Expert\n20 21\n3\n";
    for (int m = 0; m < 3; m++) {
        series += "M millbrook 1 1\n";
        for (int i = 0; i < 80; i++)
            series += std::to_string(i == 40 && m == 2 ? 5 : i < 40 ? 40 - i : 0) + " ";
        series += "\n";
    }
    fuzz_write("s.series", series);
    track_list_discover();
    const char* user = vfs_data_folder(0);
    if (!user)
        abort();
    std::filesystem::create_directories(user);
    standings = std::string(user) + "s.series_standings";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(standings.c_str(), "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);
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
