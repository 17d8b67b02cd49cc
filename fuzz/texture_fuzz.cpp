// texture_load on the headless context: every image format the game draws and ".seq"
// animations, whose PNG frames may name the two small frames written at start-up. Each
// texture is purged again, so every input is read afresh.
#include "engine/texture.h"
#include "fuzz/support/fuzz_support.h"
#include "tools/common/image_write.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_GL);
    const uint8_t pixels[4 * 4 * 4] = { 10, 20, 30, 40, 50, 60, 70, 80 };
    fuzz_write("frame_a.png", image_png_bytes(pixels, 2, 2, 4));
    fuzz_write("frame_b.png", image_png_bytes(pixels + 16, 2, 2, 4));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_write("input-repeat.tex", data, size);
    texture_load(path.c_str());
    ++texture_generation;
    texture_purge();
    return 0;
}
