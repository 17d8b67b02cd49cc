/*
 * Encodes pixel arrays into byte strings in memory and, as a separate step, writes such strings to
 * disk. PNG goes through libpng with a callback that collects its output, while the predictive
 * form stores each channel's difference from a guess made from its neighbours. The encoders keep
 * no state between calls.
 */
#include "tools/common/image_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {
void append_callback(png_structp png, png_bytep data, size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush, but with a null flush function libpng would fall back to its own,
// which treats the io pointer as a FILE.
void no_flush(png_structp) {}

int predict(const uint8_t* image, int width, int channels, int x, int y, int c)
{
    auto at = [&](int px, int py) { return static_cast<int>(image[(static_cast<size_t>(py) * width + px) * channels + c]); };
    if (x == 0 && y == 0)
        return 0;
    if (y == 0)
        return at(x - 1, 0);
    if (x == 0)
        return at(0, y - 1);
    // Left plus above minus upper left, clamped to a byte: 200 + 210 - 190 predicts 220, and 250 +
    // 240 - 200 = 290 predicts 255.
    int p = at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
    return p < 0 ? 0 : p > 255 ? 255 : p;
}
} // namespace

std::string image_png_bytes(const uint8_t* pixels, int width, int height, int channels, const char* text)
{
    // Indexed by channel count; entry 0 only fills the place.
    static const int types[] = { 0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA };
    if (channels < 1 || channels > 4 || width < 1 || height < 1)
        return std::string();
    std::string out;
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width * channels);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return std::string();
    }
    // libpng reports errors by jumping back here. out and rows are built before this point, so the
    // jump skips no destructor, and partial output is dropped for an empty string.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, append_callback, no_flush);
    png_set_IHDR(png, info, width, height, 8, types[channels], PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text chunk = {};
    if (text) {
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char*>("Comment");
        chunk.text = const_cast<char*>(text);
        png_set_text(png, info, &chunk, 1);
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string image_ppm_bytes(const uint8_t* rgb, int width, int height)
{
    char header[64];
    snprintf(header, sizeof header, "P6\n%d %d\n255\n", width, height);
    return header + std::string(reinterpret_cast<const char*>(rgb), static_cast<size_t>(width) * height * 3);
}

std::string image_predictive_bytes(const uint8_t* pixels, int width, int height, int channels)
{
    char header[64];
    snprintf(header, sizeof header, "%s %d %d\n", channels == 4 ? "H7" : "H6", width, height);
    std::string out = header;
    out.reserve(out.size() + static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++) {
                // The difference wraps modulo 256: value 10 with prediction 250 gives 16, and a
                // reader gets 250 + 16 = 266, again 10. Predictions use only pixels earlier in the
                // order, which a reader has already rebuilt.
                int value = pixels[(static_cast<size_t>(y) * width + x) * channels + c];
                out.push_back(static_cast<char>((value - predict(pixels, width, channels, x, y, c)) & 255));
            }
    return out;
}

int image_write_file(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return 0;
    }
    size_t n = fwrite(bytes.data(), 1, bytes.size(), f);
    // fclose comes first so the file is closed even after a short write; it also reports buffered
    // bytes that could not be written.
    if (fclose(f) != 0 || n != bytes.size()) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return 0;
    }
    return 1;
}
