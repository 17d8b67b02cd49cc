// A "flaggers" file over the small fuzz track, whose "timing_gates" gives them gates to
// watch.
#include "fuzz/support/fuzz_support.h"
#include "terrain/flaggers.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_GL);
    fuzz_load_track_ground();
    const std::string gates = fuzz_write("fuzz_track/timing_gates",
                                         std::string("checkpoints:\n5 [20 0 20] [1 0 0]\n"
                                                     "5 [60 0 60] [0 0 1]\n"
                                                     "firstlap:\n0 1\nnormallap:\n0 1\n"));
    // Loaded once and kept for every input, as the runs below free only flaggers and track
    // objects.
    gates_load(gates.c_str(), nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_write("fuzz_track/flaggers", data, size);
    // Flaggers refer to billboards by index, so the track objects are set up before the load and
    // freed after the flaggers, and each input gets its own round of both.
    track_objects_init();
    flaggers_load(path.c_str());
    flaggers_free();
    track_objects_free();
    return 0;
}
