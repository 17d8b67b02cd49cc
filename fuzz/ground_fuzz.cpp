// One ground file (FUZZ_GROUND_FILE) through terrain_load on the headless context, the
// other files of the small fuzz track staying sound. The fallbacks are reached by removing
// what the loader prefers: shading.ppm is read only without shadingx2.ppm, texturelist
// only without tileinfo, terrain.png only when terrain.hf has no inline heights.
#include "fuzz/support/fuzz_support.h"
#include "terrain/terrain.h"

#include <cstdio>
#include <cstring>

#ifndef FUZZ_GROUND_FILE
#error "FUZZ_GROUND_FILE names the ground file this target replaces"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_GL);
    fuzz_write_track();
    if (strcmp(FUZZ_GROUND_FILE, "shading.ppm") == 0)
        remove(fuzz_track_file("shadingx2.ppm").c_str());
    if (strcmp(FUZZ_GROUND_FILE, "texturelist") == 0)
        remove(fuzz_track_file("tileinfo").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_write(std::string("fuzz_track/") + FUZZ_GROUND_FILE, data, size);
    terrain_load(terrain, "@fuzz_track");
    terrain_free(terrain);
    return 0;
}
