// The PPM, PGM and predictive ("H6"/"H7") readers on the same bytes: the RGB dispatcher
// over a stream, the gray reader, and the RGBA reader by name (which also tries PNG).
#include "engine/image.h"
#include "engine/stream.h"
#include "fuzz/support/fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_write("input.img", data, size);
    uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    if (Stream* s = stream_open(path.c_str(), "rb")) {
        if (image_read_rgb(s, &pixels, &w, &h))
            free(pixels);
        stream_close(s);
    }
    pixels = nullptr;
    if (Stream* s = stream_open(path.c_str(), "rb")) {
        if (pgm_read(s, &pixels, &w, &h))
            free(pixels);
        stream_close(s);
    }
    pixels = nullptr;
    if (image_read_rgba(path.c_str(), &pixels, &w, &h))
        free(pixels);
    return 0;
}
