// A "lighting" file: sun, ambient light, skies, fog and lens flares.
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
    const std::string path = fuzz_write("fuzz_track/lighting", data, size);
    track_objects_init();
    lighting_load(path.c_str());
    track_objects_free();
    return 0;
}
