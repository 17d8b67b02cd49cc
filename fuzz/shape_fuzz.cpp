// A .shp collision shape read afresh each time, outside the cache.
#include "engine/shape.h"
#include "fuzz/support/fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    free(shape_read(fuzz_write("input.shp", data, size).c_str()));
    return 0;
}
