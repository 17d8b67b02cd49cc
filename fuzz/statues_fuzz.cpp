// A "statues" file over the small fuzz track: each statue's model, textures and shape are
// looked up by the names the file gives.
#include "engine/ripemd160.h"
#include "fuzz/support/fuzz_support.h"
#include "terrain/track_objects.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_GL);
    fuzz_load_track_ground();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_write("fuzz_track/statues", data, size);
    Ripemd160State digest;
    ripemd160_init(&digest);
    track_objects_init();
    statues_load(path.c_str(), &digest);
    track_objects_free();
    return 0;
}
