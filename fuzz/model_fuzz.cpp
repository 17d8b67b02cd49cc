// The .hv model reader on a file's bytes: every part, with tangents, no OpenGL objects.
#include "engine/model.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (Model* m = model_parse("fuzz.hv", reinterpret_cast<const char*>(data), size))
        model_free(m);
    return 0;
}
