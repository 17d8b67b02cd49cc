#include "engine/png_io.h"

#include "engine/image.h"
#include "engine/stream.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libpng reports its errors by longjmp back to the setjmp of the function that called
// it; nothing between the two owns resources that need destructors.

namespace {
const int PNG_SIGNATURE_BYTES = 8;
const int MAX_CHUNK_READ = 1 << 30;

// Moves length bytes through a stream operation, in pieces an int can count; a piece that
// comes up short is a library error.
template <typename Op>
void transfer(png_structp png, png_bytep data, size_t length, Op op, const char* failure)
{
    Stream* s = static_cast<Stream*>(png_get_io_ptr(png));
    while (length > 0) {
        int want = length < static_cast<size_t>(MAX_CHUNK_READ) ? static_cast<int>(length) : MAX_CHUNK_READ;
        if (op(s, data, want) != want)
            png_error(png, failure);
        data += want;
        length -= static_cast<size_t>(want);
    }
}

// A cut-short file must stop the decoder here: the library would otherwise carry on with
// whatever the buffer held.
void read_callback(png_structp png, png_bytep data, size_t length)
{
    transfer(png, data, length, [](Stream* s, png_bytep d, int n) { return stream_read(s, d, n); },
             "unexpected end of the PNG data");
}

void write_callback(png_structp png, png_bytep data, size_t length)
{
    transfer(png, data, length, [](Stream* s, png_bytep d, int n) { return stream_write(s, d, n); },
             "write failed");
}

void flush_callback(png_structp png)
{
    if (stream_flush(static_cast<Stream*>(png_get_io_ptr(png))) != 0)
        png_error(png, "flush failed");
}

// libpng treats a chunk longer than its chunk limit as a benign error, a warning when
// reading, and goes on to size the image from the header: a few bytes declaring the largest
// sides would cost gigabytes before the data runs out. That one ends the read; the other
// benign errors (a duplicate gAMA, a bad text keyword) stay warnings, as libpng means them.
void warning_callback(png_structp png, png_const_charp message)
{
    if (strstr(message, "chunk data is too large"))
        png_error(png, message);
    fprintf(stderr, "libpng warning: %s\n", message);
}

struct PngReader {
    Stream* s;
    png_structp png;
    png_infop info;
    png_infop end;
    // Filled after the caller's setjmp, so volatile: a library error frees them.
    void* volatile pixels;
    png_bytepp volatile rows;
};

// Opens the stream, checks the signature and creates the read structures.
int reader_open(const char* name, PngReader* r)
{
    memset(r, 0, sizeof *r);
    r->s = stream_open(name, "rb");
    if (!r->s)
        return 0;
    png_byte signature[PNG_SIGNATURE_BYTES];
    if (stream_read(r->s, signature, PNG_SIGNATURE_BYTES) != PNG_SIGNATURE_BYTES ||
        png_sig_cmp(signature, 0, PNG_SIGNATURE_BYTES) != 0) {
        stream_close(r->s);
        return 0;
    }
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, warning_callback);
    if (r->png) {
        r->info = png_create_info_struct(r->png);
        r->end = png_create_info_struct(r->png);
    }
    if (!r->png || !r->info || !r->end) {
        png_destroy_read_struct(r->png ? &r->png : nullptr, r->info ? &r->info : nullptr,
                                r->end ? &r->end : nullptr);
        stream_close(r->s);
        return 0;
    }
    png_set_read_fn(r->png, r->s, read_callback);
    png_set_sig_bytes(r->png, PNG_SIGNATURE_BYTES);
    png_set_user_limits(r->png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    return 1;
}

void reader_close(PngReader* r)
{
    free(r->rows);
    r->rows = nullptr;
    png_destroy_read_struct(&r->png, &r->info, &r->end);
    stream_close(r->s);
}

// After a library error: the pixels go too.
int reader_fail(PngReader* r)
{
    free(r->pixels);
    r->pixels = nullptr;
    reader_close(r);
    return 0;
}

// The header, inside the caller's setjmp: sides outside 1..IMAGE_MAX_SIDE are a library error.
void read_header(PngReader* r, int* width, int* height, int* bit_depth, int* color_type)
{
    png_read_info(r->png, r->info);
    png_uint_32 w = 0, h = 0;
    png_get_IHDR(r->png, r->info, &w, &h, bit_depth, color_type, nullptr, nullptr, nullptr);
    if (w < 1 || h < 1 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE)
        png_error(r->png, "image size out of range");
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
}

// Reads every row (in file order) into pixels, rows stride bytes apart, then the end.
void read_rows(PngReader* r, size_t stride, int height)
{
    r->rows = static_cast<png_bytepp>(malloc(sizeof(png_bytep) * height));
    if (!r->pixels || !r->rows)
        png_error(r->png, "out of memory for the image");
    uint8_t* base = static_cast<uint8_t*>(r->pixels);
    for (int y = 0; y < height; y++)
        r->rows[y] = base + static_cast<size_t>(y) * stride;
    png_read_image(r->png, r->rows);
    png_read_end(r->png, r->end);
}

int text_has_max_alpha(png_structp png, png_infop info)
{
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; i++)
        if ((text[i].text && strstr(text[i].text, "[mip_max_alpha]")) ||
            (text[i].key && strstr(text[i].key, "[mip_max_alpha]")))
            return 1;
    return 0;
}

int write_png(const char* name, int width, int height, int bit_depth, int color_type,
              png_bytepp rows, int transforms)
{
    Stream* s = stream_open(name, "wb");
    if (!s)
        return 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        stream_close(s);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        stream_close(s);
        return 0;
    }
    png_set_write_fn(png, s, write_callback, flush_callback);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 bit_depth, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, transforms, nullptr);
    png_destroy_write_struct(&png, &info);
    return stream_close(s);
}
} // namespace

int png_io_read_mips(const char* name, uint8_t** pixels, int* width, int* height, int* channels)
{
    PngReader r;
    if (!reader_open(name, &r))
        return 0;
    if (setjmp(png_jmpbuf(r.png)))
        return reader_fail(&r);
    int iw = 0, ih = 0, bit_depth = 0, color_type = 0;
    read_header(&r, &iw, &ih, &bit_depth, &color_type);
    int n = 3;
    if (color_type & PNG_COLOR_MASK_ALPHA)
        n = 4;
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(r.png);
        n = 4;
    }
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if ((color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (bit_depth == 16)
        png_set_strip_16(r.png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(iw) * n)
        png_error(r.png, "unexpected row layout");

    r.pixels = image_alloc_mips(iw, ih, n);
    read_rows(&r, static_cast<size_t>(iw) * n, ih);
    int max_alpha = text_has_max_alpha(r.png, r.info) || text_has_max_alpha(r.png, r.end);
    uint8_t* result = static_cast<uint8_t*>(r.pixels);
    reader_close(&r);

    image_build_mips(result, iw, ih, n, max_alpha);
    *pixels = result;
    *width = iw;
    *height = ih;
    *channels = n;
    return 1;
}

int png_io_read_gray16(const char* name, uint16_t** samples, int* width, int* height)
{
    PngReader r;
    if (!reader_open(name, &r))
        return 0;
    if (setjmp(png_jmpbuf(r.png)))
        return reader_fail(&r);
    int iw = 0, ih = 0, bit_depth = 0, color_type = 0;
    read_header(&r, &iw, &ih, &bit_depth, &color_type);
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (bit_depth == 16)
        png_set_swap(r.png);
    if (color_type & PNG_COLOR_MASK_ALPHA)
        png_set_strip_alpha(r.png);
    if (color_type & PNG_COLOR_MASK_COLOR)
        png_set_rgb_to_gray_fixed(r.png, 1, -1, -1);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    if (png_get_channels(r.png, r.info) != 1 || (depth != 8 && depth != 16) ||
        png_get_rowbytes(r.png, r.info) != static_cast<size_t>(iw) * (depth / 8))
        png_error(r.png, "unexpected row layout");

    // Each row gets room for 16-bit samples; 8-bit rows are widened in place afterwards.
    r.pixels = malloc(static_cast<size_t>(iw) * ih * sizeof(uint16_t));
    read_rows(&r, static_cast<size_t>(iw) * sizeof(uint16_t), ih);
    uint16_t* result = static_cast<uint16_t*>(r.pixels);
    reader_close(&r);

    if (depth == 8)
        for (int y = 0; y < ih; y++) {
            uint16_t* row = result + static_cast<size_t>(y) * iw;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(row);
            for (int x = iw - 1; x >= 0; x--)
                row[x] = static_cast<uint16_t>(bytes[x] * 257);
        }
    *samples = result;
    *width = iw;
    *height = ih;
    return 1;
}

int png_io_write_gray16(const char* name, const uint16_t* samples, int width, int height)
{
    if (width < 1 || height < 1 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        return 0;
    png_bytepp rows = static_cast<png_bytepp>(malloc(sizeof(png_bytep) * height));
    if (!rows)
        return 0;
    for (int y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(reinterpret_cast<const png_byte*>(samples + static_cast<size_t>(y) * width));
    // PNG stores 16-bit samples big-endian; ours are in native order.
    int transforms = std::endian::native == std::endian::little ? PNG_TRANSFORM_SWAP_ENDIAN : 0;
    int ok = write_png(name, width, height, 16, PNG_COLOR_TYPE_GRAY, rows, transforms);
    free(rows);
    return ok;
}

int png_io_write_rgb(const char* name, const uint8_t* pixels, int width, int height)
{
    if (width < 1 || height < 1 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        return 0;
    png_bytepp rows = static_cast<png_bytepp>(malloc(sizeof(png_bytep) * height));
    if (!rows)
        return 0;
    for (int y = 0; y < height; y++)
        rows[y] = const_cast<png_bytep>(pixels + static_cast<size_t>(height - 1 - y) * width * 3);
    int ok = write_png(name, width, height, 8, PNG_COLOR_TYPE_RGB, rows, PNG_TRANSFORM_IDENTITY);
    free(rows);
    return ok;
}
