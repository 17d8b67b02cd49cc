// PNG through both readers: the 8-bit mip chain of textures and the 16-bit gray of heights.
#include "engine/png_io.h"
#include "fuzz/support/fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_write("input.png", data, size);
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    if (png_io_read_mips(path.c_str(), &pixels, &w, &h, &channels))
        free(pixels);
    uint16_t* samples = nullptr;
    if (png_io_read_gray16(path.c_str(), &samples, &w, &h))
        free(samples);
    return 0;
}
