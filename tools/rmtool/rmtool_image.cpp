// rmtool image FILE and rmtool gray16 FILE: decode an image the way the game does and
// print its size and channel sums, so that data can be checked without a window.
#include "tools/rmtool/rmtool.h"

#include "engine/image.h"
#include "engine/png_io.h"
#include "engine/stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Level 0 of the file through the reader the game uses for its first token: PPM (RGB) and
// PGM (gray) through their own readers, anything else (PNG, H6, H7) as RGBA. 1 on success.
int read_any(const char* name, uint8_t** pixels, int* w, int* h, int* channels)
{
    char token[16] = "";
    Stream* s = stream_open(name, "rb");
    if (!s)
        return 0;
    int ok = 0;
    if (stream_scanf(s, "%15s", token) == 1 && (strcmp(token, "P3") == 0 || strcmp(token, "P6") == 0)) {
        *channels = 3;
        ok = ppm_read(token, s, pixels, w, h);
        stream_close(s);
        return ok;
    }
    stream_close(s);
    if (strcmp(token, "P2") == 0 || strcmp(token, "P5") == 0) {
        *channels = 1;
        s = stream_open(name, "rb");
        ok = s && pgm_read(s, pixels, w, h);
        stream_close(s);
        return ok;
    }
    *channels = 4;
    return image_read_rgba(name, pixels, w, h);
}
} // namespace

int rmtool_image(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: rmtool image FILE\n");
        return 1;
    }
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    if (!read_any(argv[0], &pixels, &w, &h, &channels)) {
        fprintf(stderr, "rmtool: cannot read image %s\n", argv[0]);
        return 1;
    }
    // As RGBA: gray in every colour channel, alpha 255 where the file has none.
    unsigned long long sums[4] = { 0, 0, 0, 0 };
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; i++) {
        const uint8_t* p = pixels + i * channels;
        for (int c = 0; c < 3; c++)
            sums[c] += p[channels == 1 ? 0 : c];
        sums[3] += channels == 4 ? p[3] : 255;
    }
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
