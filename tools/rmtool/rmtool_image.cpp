// rmtool image FILE and rmtool gray16 FILE: decode an image the way the game does and
// print its size and channel sums, so that data can be checked without a window.
#include "tools/rmtool/rmtool.h"

#include "engine/image.h"
#include "engine/png_io.h"

#include <cstdio>
#include <cstdlib>

int rmtool_image(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: rmtool image FILE\n");
        return 1;
    }
    uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    if (!image_read_rgba(argv[0], &pixels, &w, &h)) {
        fprintf(stderr, "rmtool: cannot read image %s\n", argv[0]);
        return 1;
    }
    unsigned long long sums[4] = { 0, 0, 0, 0 };
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; i++)
        for (int c = 0; c < 4; c++)
            sums[c] += pixels[i * 4 + c];
    free(pixels);
    printf("%d %d %llu %llu %llu %llu\n", w, h, sums[0], sums[1], sums[2], sums[3]);
    return 0;
}

int rmtool_gray16(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: rmtool gray16 FILE\n");
        return 1;
    }
    uint16_t* samples = nullptr;
    int w = 0, h = 0;
    if (!png_io_read_gray16(argv[0], &samples, &w, &h)) {
        fprintf(stderr, "rmtool: cannot read 16-bit gray image %s\n", argv[0]);
        return 1;
    }
    unsigned long long sum = 0;
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; i++)
        sum += samples[i];
    free(samples);
    printf("%d %d %llu\n", w, h, sum);
    return 0;
}
