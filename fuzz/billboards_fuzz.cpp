// A "billboards" file over the small fuzz track, tinted names included.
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
    const std::string path = fuzz_write("fuzz_track/billboards", data, size);
    track_objects_init();
    billboards_load(path.c_str());
    track_objects_free();
    return 0;
}
