// A ".pipeinfo" file found through the engine sound's search and read into a pipe set, then
// a little synthesis through the echoes it set, so that odd delays meet the ring.
#include "engine/stream.h"
#include "frontend/engine_sound.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static EngineSound es;
    fuzz_write("fuzz.pipeinfo", data, size);
    engine_sound_setup(&es, nullptr, 0, "@fuzz-red.png");
    engine_sound_synthesise(&es, 2000, 8000, 1, 0);
    return 0;
}
