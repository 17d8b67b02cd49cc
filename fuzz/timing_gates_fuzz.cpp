// A "timing_gates" file over the small fuzz track: start gates with their flap statues,
// checkpoints and lap lists, hashed as the track hash does.
#include "engine/ripemd160.h"
#include "fuzz/support/fuzz_support.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_GL);
    fuzz_load_track_ground();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_write("fuzz_track/timing_gates", data, size);
    Ripemd160State digest;
    ripemd160_init(&digest);
    track_objects_init();
    gates_load(path.c_str(), &digest);
    gates_free();
    track_objects_free();
    return 0;
}
