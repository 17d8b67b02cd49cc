// PNG decoding as the texture loader does it (png_io_read_mips over a Stream, levels
// built) against libpng's simplified API decoding the same file to RGBA in the same run;
// and what a file that is only a header declaring the largest side costs the texture
// loader on the headless context (its samples read as zero).
#include "bench/support/bench_support.h"
#include "engine/png_io.h"
#include "engine/texture.h"
#include "platform/host/host_egl.h"
#include "tools/common/image_write.h"

#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// A texture-like picture: smooth colour fields, fine grain and a soft alpha mask.
std::vector<uint8_t> picture(int side)
{
    std::vector<uint8_t> p(static_cast<size_t>(side) * side * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            seed = seed * 1664525u + 1013904223u;
            const float grain = ((seed >> 24) & 31) - 16.0f;
            const float fx = x / static_cast<float>(side), fy = y / static_cast<float>(side);
            uint8_t* q = &p[(static_cast<size_t>(y) * side + x) * 4];
            q[0] = static_cast<uint8_t>(std::fmin(255.0f, std::fmax(0.0f, 110 + 60 * std::sin(fx * 19) + grain)));
            q[1] = static_cast<uint8_t>(std::fmin(255.0f, std::fmax(0.0f, 120 + 50 * std::cos(fy * 13 + fx * 5) + grain)));
            q[2] = static_cast<uint8_t>(std::fmin(255.0f, std::fmax(0.0f, 70 + 40 * std::sin((fx + fy) * 31) + grain)));
            q[3] = static_cast<uint8_t>(std::sin(fx * 7) * std::cos(fy * 9) > 0.2f ? 255 : 40);
        }
    return p;
}

} // namespace

int main()
{
    const int side = 1024;
    char folder[] = "/tmp/rutmoor-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        return 1;
    }
    const std::string path = std::string(folder) + "/bench.png";
    std::vector<uint8_t> p = picture(side);
    if (!image_write_file(path, image_png_bytes(p.data(), side, side, 4)))
        return 1;

    int failures = 0;
    auto decode_ours = [&] {
        uint8_t* pixels = nullptr;
        int w = 0, h = 0, channels = 0;
        if (!png_io_read_mips(path.c_str(), &pixels, &w, &h, &channels) || w != side || channels != 4)
            failures++;
        free(pixels);
    };
    auto decode_peer = [&] {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) {
            failures++;
            return;
        }
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
            failures++;
        png_image_free(&image);
    };
    double ours = 0, peer = 0;
    bench_best_of_alternating(15, decode_ours, decode_peer, &ours, &peer);
    ours *= 1e3; // ms
    peer *= 1e3;
    unlink(path.c_str());
    if (failures) {
        fprintf(stderr, "bench_images: %d decodes failed\n", failures);
        return 1;
    }
    printf("png_decode_1024_rgba: %.2f ms\n", ours);
    printf("png_decode_1024_rgba.libpng_simplified: %.2f ms\n", peer);
    printf("png_decode.ratio: %.3f\n", ours / peer);

    if (!host_egl_open_headless()) {
        fprintf(stderr, "bench_images: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    const std::string header = std::string(folder) + "/header.ppm";
    if (!image_write_file(header, "P6\n16384 16384\n255\n"))
        return 1;
    double best = 1e30;
    for (int i = 0; i < 3; i++) {
        // Stamped with a generation of its own, so that the purge deletes it again.
        texture_generation++;
        unsigned tid = 0;
        const double t = bench_time([&] { tid = texture_load(header.c_str()); }) * 1e3; // ms
        texture_generation++;
        texture_purge();
        if (!tid)
            failures++;
        best = t < best ? t : best;
    }
    unlink(header.c_str());
    rmdir(folder);
    if (failures) {
        fprintf(stderr, "bench_images: the header-only texture did not load\n");
        return 1;
    }
    printf("header_only_16384: %.0f ms\n", best);
    return 0;
}
