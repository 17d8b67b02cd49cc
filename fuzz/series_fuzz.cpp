// The points-series reader: the input is a ".series" file, parsed as at start-up; when it is
// kept, its standings (none yet) are read and the round positions computed.
#include "fuzz/support/fuzz_support.h"
#include "game/series.h"
#include "terrain/track_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    fuzz_write("millbrook/terrain.hf", ""); // the track the motos may name
    track_list_discover();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_write("fuzz.series", data, size);
    PointsSeries s;
    if (series_parse("fuzz.series", &s)) {
        series_read_standings(&s);
        series_compute_rounds(&s);
        free(s.motos);
    }
    return 0;
}
