#include "engine/image.h"

#include "engine/png_io.h"
#include "engine/stream.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace {
// A binary maximum above this cannot be held in one byte per sample.
const int BINARY_MAX_VALUE = 255;
// ASCII maxima beyond 16 bits are nonsense; capping keeps the scaling in range.
const int ASCII_MAX_VALUE = 65535;

int next_side(int side) { return side > 1 ? side / 2 : 1; }

// White space and any number of '#' comment lines.
void skip_comments(Stream* s)
{
    char hash[2];
    while (stream_scanf(s, " %1[#]%*[^\n]", hash) == 1) {
    }
}

// White space, then any number of '#' comment lines, then a decimal. 0 when the number
// is missing or negative.
int read_header_number(Stream* s, int* value)
{
    skip_comments(s);
    int v = 0;
    if (stream_scanf(s, "%d", &v) != 1 || v < 0)
        return 0;
    *value = v;
    return 1;
}

int read_sides(Stream* s, int* width, int* height)
{
    int w = 0, h = 0;
    if (!read_header_number(s, &w) || !read_header_number(s, &h))
        return 0;
    if (w < 1 || h < 1 || w > IMAGE_MAX_SIDE || h > IMAGE_MAX_SIDE)
        return 0;
    *width = w;
    *height = h;
    return 1;
}

// The maximum value of a PPM or PGM header; binary forms hold one byte per sample.
int read_max_value(Stream* s, int binary, int* max_value)
{
    int m = 0;
    if (!read_header_number(s, &m))
        return 0;
    if (m < 1 || m > (binary ? BINARY_MAX_VALUE : ASCII_MAX_VALUE))
        return 0;
    *max_value = m;
    return 1;
}

// Reads up to count bytes; what is missing stays as it was (zero). The bytes read.
size_t read_bytes(Stream* s, uint8_t* out, size_t count)
{
    const size_t chunk = 1 << 20;
    size_t done = 0;
    while (done < count) {
        int want = static_cast<int>(count - done < chunk ? count - done : chunk);
        int got = stream_read(s, out + done, want);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// A sample above the declared maximum is taken as the maximum: scaled as it stands it
// would wrap around in the byte.
uint8_t scale_sample(long long sample, int max_value)
{
    if (sample > max_value)
        sample = max_value;
    return static_cast<uint8_t>(sample * 255 / max_value);
}

// Samples of a P6/P5 body after its separator byte, or of a P3/P2 body. The samples
// stored; the rest stay zero.
size_t read_samples(Stream* s, int binary, int max_value, uint8_t* out, size_t count)
{
    if (binary) {
        const size_t got = read_bytes(s, out, count);
        if (max_value != 255)
            for (size_t i = 0; i < got; i++)
                out[i] = scale_sample(out[i], max_value);
        return got;
    }
    size_t i = 0;
    for (; i < count; i++) {
        skip_comments(s);
        int v = 0;
        if (stream_scanf(s, "%d", &v) != 1)
            break;
        out[i] = scale_sample(v, max_value);
    }
    // A sample that does not parse leaves the input where it is, so every later one fails
    // alike: they all count as -1, filled at once rather than parsed one by one.
    if (i < count)
        memset(out + i, scale_sample(-1, max_value), count - i);
    return count;
}

// The rows holding a sample of the first count bytes of rows of stride bytes.
int rows_holding(size_t count, size_t stride) { return static_cast<int>((count + stride - 1) / stride); }

// P6/P3 (channels 3) or P5/P2 (channels 1) after the token. With chain_room the block has
// room for the whole chain, whose levels are left to the caller; else it holds level 0 only.
// *filled_rows: the rows from which on every sample is zero.
int read_netpbm(const char* token, Stream* s, int channels, uint8_t** pixels, int* width,
                int* height, int chain_room, int* filled_rows)
{
    const char* binary_magic = channels == 3 ? "P6" : "P5";
    const char* ascii_magic = channels == 3 ? "P3" : "P2";
    int binary = strcmp(token, binary_magic) == 0;
    if (!binary && strcmp(token, ascii_magic) != 0)
        return 0;
    int w = 0, h = 0, max_value = 0;
    if (!read_sides(s, &w, &h) || !read_max_value(s, binary, &max_value))
        return 0;
    uint8_t* block = chain_room ? image_alloc_mips(w, h, channels)
                                : static_cast<uint8_t*>(calloc(static_cast<size_t>(w) * h, 1));
    if (!block)
        return 0;
    if (binary)
        stream_getc(s); // the one separator after the maximum
    const size_t stride = static_cast<size_t>(w) * channels;
    *filled_rows = rows_holding(read_samples(s, binary, max_value, block, stride * h), stride);
    *pixels = block;
    *width = w;
    *height = h;
    return 1;
}

// floor(n / t) for n <= 255 * 1020 and 1 <= t <= 1020 as one multiply by m = ceil(2^32 / t).
// It is exact there: with m * t = 2^32 + e, e < t, the error n * e / 2^32 stays below 1 / t
// because n * e < 2^18 * 2^10. The alpha-weighted means divide three times per texel, and
// a division costs several times a multiply.
struct Reciprocals {
    uint64_t m[1021];
    constexpr Reciprocals() : m{}
    {
        for (uint64_t t = 1; t <= 1020; t++)
            m[t] = ((uint64_t(1) << 32) + t - 1) / t;
    }
};
constexpr Reciprocals RECIPROCALS;

inline int divide_by_alpha_sum(int n, int t)
{
    return static_cast<int>((static_cast<uint64_t>(n) * RECIPROCALS.m[t]) >> 32);
}

// Colour channels of n pixels with their alphas; see image_reduce_level.
void reduce_rgba(const uint8_t* const* src, int n, int max_alpha, uint8_t* out)
{
    int t = 0, top = 0;
    for (int k = 0; k < n; k++) {
        t += src[k][3];
        if (src[k][3] > top)
            top = src[k][3];
    }
    const int shift = n == 4 ? 2 : 1;
    const int opaque = 255 * n;
    for (int c = 0; c < 3; c++) {
        int sum = 0, weighted = 0;
        for (int k = 0; k < n; k++) {
            sum += src[k][c];
            weighted += src[k][c] * src[k][3];
        }
        out[c] = static_cast<uint8_t>(t == 0 || t == opaque ? sum >> shift : weighted / t);
    }
    out[3] = static_cast<uint8_t>(max_alpha ? top : t >> shift);
}
} // namespace

size_t image_mip_bytes(int width, int height, int channels)
{
    if (width < 1 || height < 1 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE ||
        channels < 1 || channels > 4)
        return 0;
    size_t area = 0;
    for (;;) {
        area += static_cast<size_t>(width) * static_cast<size_t>(height);
        if (width == 1 && height == 1)
            break;
        width = next_side(width);
        height = next_side(height);
    }
    return area * static_cast<size_t>(channels);
}

uint8_t* image_alloc_mips(int width, int height, int channels)
{
    size_t bytes = image_mip_bytes(width, height, channels);
    if (bytes == 0)
        return nullptr;
    return static_cast<uint8_t*>(calloc(bytes, 1));
}

namespace {
// image_reduce_level for the first out_rows rows of the level below (at most its height);
// the rows after them are left as they are.
void reduce_level_rows(uint8_t* pixels, int width, int height, int channels, int max_alpha,
                       int out_rows)
{
    assert(width >= 1 && height >= 1 && (width > 1 || height > 1));
    assert(channels == 3 || channels == 4);
    const size_t stride = static_cast<size_t>(width) * channels;
    uint8_t* out = pixels + stride * height;
    const int nw = next_side(width);
    if (width > 1 && height > 1) {
        // The common case, written out: every texture upload runs through here.
        for (int y = 0; y < out_rows; y++) {
            const uint8_t* a = pixels + (2 * y) * stride;
            const uint8_t* b = a + stride;
            if (channels == 3) {
                for (int x = 0; x < nw; x++, a += 6, b += 6, out += 3)
                    for (int c = 0; c < 3; c++)
                        out[c] = static_cast<uint8_t>((a[c] + a[c + 3] + b[c] + b[c + 3]) >> 2);
                continue;
            }
            for (int x = 0; x < nw; x++, a += 8, b += 8, out += 4) {
                const int t = a[3] + a[7] + b[3] + b[7];
                // Four equal alphas weigh alike: the weighted mean is then exactly the plain
                // one, which covers both the transparent (t 0) and the opaque (t 1020) block.
                if (a[3] == a[7] && a[3] == b[3] && a[3] == b[7]) {
                    for (int c = 0; c < 3; c++)
                        out[c] = static_cast<uint8_t>((a[c] + a[c + 4] + b[c] + b[c + 4]) >> 2);
                } else {
                    for (int c = 0; c < 3; c++)
                        out[c] = static_cast<uint8_t>(divide_by_alpha_sum(
                            a[c] * a[3] + a[c + 4] * a[7] + b[c] * b[3] + b[c + 4] * b[7], t));
                }
                if (max_alpha) {
                    int top = a[3] > a[7] ? a[3] : a[7];
                    top = top > b[3] ? top : b[3];
                    out[3] = static_cast<uint8_t>(top > b[7] ? top : b[7]);
                } else {
                    out[3] = static_cast<uint8_t>(t >> 2);
                }
            }
        }
        return;
    }
    // One side is 1: pairs of neighbours along the other side.
    const size_t step = height == 1 ? static_cast<size_t>(channels) : stride;
    const int count = height == 1 ? (out_rows > 0 ? nw : 0) : out_rows;
    for (int i = 0; i < count; i++, out += channels) {
        const uint8_t* src[2] = { pixels + 2 * i * step, pixels + 2 * i * step + step };
        if (channels == 4) {
            reduce_rgba(src, 2, max_alpha, out);
        } else {
            for (int c = 0; c < 3; c++)
                out[c] = static_cast<uint8_t>((src[0][c] + src[1][c]) >> 1);
        }
    }
}

} // namespace

void image_reduce_level(uint8_t* pixels, int width, int height, int channels, int max_alpha)
{
    reduce_level_rows(pixels, width, height, channels, max_alpha, next_side(height));
}

void image_build_mips_filled(uint8_t* pixels, int width, int height, int channels, int max_alpha,
                             int filled_rows)
{
    while (width > 1 || height > 1) {
        // A row pair below the filled rows averages zeros: its row stays zero.
        const int nh = next_side(height);
        const int out_rows = (filled_rows + 1) / 2 < nh ? (filled_rows + 1) / 2 : nh;
        reduce_level_rows(pixels, width, height, channels, max_alpha, out_rows);
        pixels += static_cast<size_t>(width) * height * channels;
        width = next_side(width);
        height = nh;
        filled_rows = out_rows;
    }
}

void image_build_mips(uint8_t* pixels, int width, int height, int channels, int max_alpha)
{
    image_build_mips_filled(pixels, width, height, channels, max_alpha, height);
}

void image_build_mips_rgb(uint8_t* pixels, int width, int height)
{
    image_build_mips(pixels, width, height, 3, 0);
}

void image_build_mips_rgba(uint8_t* pixels, int width, int height)
{
    image_build_mips(pixels, width, height, 4, 0);
}

int ppm_read(const char* token, Stream* s, uint8_t** pixels, int* width, int* height)
{
    int filled = 0;
    if (!read_netpbm(token, s, 3, pixels, width, height, 1, &filled))
        return 0;
    image_build_mips_filled(*pixels, *width, *height, 3, 0, filled);
    return 1;
}

int pgm_read(Stream* s, uint8_t** pixels, int* width, int* height)
{
    char token[16];
    if (stream_scanf(s, "%15s", token) != 1)
        return 0;
    int filled = 0;
    return read_netpbm(token, s, 1, pixels, width, height, 0, &filled);
}

namespace {
// The predictive body after the token into a block with room for the whole chain, level 0
// only; *filled_rows as read_netpbm gives it.
int read_predictive_level0(const char* token, Stream* s, uint8_t** pixels, int* width,
                           int* height, int channels, int* filled_rows)
{
    assert(channels == 3 || channels == 4);
    int file_channels;
    if (strcmp(token, "H6") == 0)
        file_channels = 3;
    else if (strcmp(token, "H7") == 0)
        file_channels = 4;
    else
        return 0;
    int w = 0, h = 0;
    if (!read_sides(s, &w, &h))
        return 0;
    uint8_t* block = image_alloc_mips(w, h, channels);
    if (!block)
        return 0;
    stream_getc(s); // the one separator after the height

    const size_t stride = static_cast<size_t>(w) * channels;
    uint8_t* row_residuals = static_cast<uint8_t*>(malloc(static_cast<size_t>(w) * file_channels));
    if (!row_residuals) {
        free(block);
        return 0;
    }
    const int decoded = channels < file_channels ? channels : file_channels;
    int y = 0;
    for (; y < h; y++) {
        size_t want = static_cast<size_t>(w) * file_channels;
        memset(row_residuals, 0, want);
        int got = stream_read(s, row_residuals, static_cast<int>(want));
        if (got <= 0)
            break;
        uint8_t* row = block + y * stride;
        const uint8_t* up = y > 0 ? row - stride : nullptr;
        for (int x = 0; x < w; x++)
            for (int c = 0; c < decoded; c++) {
                int prediction;
                if (x == 0 && y == 0)
                    prediction = 0;
                else if (y == 0)
                    prediction = row[(x - 1) * channels + c];
                else if (x == 0)
                    prediction = up[c];
                else {
                    prediction = row[(x - 1) * channels + c] + up[x * channels + c] -
                                 up[(x - 1) * channels + c];
                    prediction = prediction < 0 ? 0 : prediction > 255 ? 255 : prediction;
                }
                row[x * channels + c] =
                    static_cast<uint8_t>(prediction + row_residuals[x * file_channels + c]);
            }
        if (static_cast<size_t>(got) < want) {
            y++;
            break; // cut short: the rest of the image stays zero
        }
    }
    free(row_residuals);
    *filled_rows = y;
    if (channels == 4 && file_channels == 3) {
        for (size_t i = 3; i < static_cast<size_t>(w) * h * 4; i += 4)
            block[i] = 255;
        *filled_rows = h;
    }
    *pixels = block;
    *width = w;
    *height = h;
    return 1;
}
} // namespace

int image_read_predictive(const char* token, Stream* s, uint8_t** pixels, int* width,
                          int* height, int channels)
{
    int filled = 0;
    if (!read_predictive_level0(token, s, pixels, width, height, channels, &filled))
        return 0;
    image_build_mips_filled(*pixels, *width, *height, channels, 0, filled);
    return 1;
}

int image_read_level0(const char* token, Stream* s, int channels, uint8_t** pixels, int* width,
                      int* height, int* filled_rows)
{
    if (strcmp(token, "H6") == 0 || strcmp(token, "H7") == 0)
        return read_predictive_level0(token, s, pixels, width, height, channels, filled_rows);
    if (channels == 3 && (strcmp(token, "P3") == 0 || strcmp(token, "P6") == 0))
        return read_netpbm(token, s, 3, pixels, width, height, 1, filled_rows);
    return 0;
}

int image_read_rgb(Stream* s, uint8_t** pixels, int* width, int* height)
{
    char token[16];
    if (stream_scanf(s, "%15s", token) != 1)
        return 0;
    if (strcmp(token, "P3") == 0 || strcmp(token, "P6") == 0)
        return ppm_read(token, s, pixels, width, height);
    if (strcmp(token, "H6") == 0 || strcmp(token, "H7") == 0)
        return image_read_predictive(token, s, pixels, width, height, 3);
    return 0;
}

int image_read_rgba(const char* name, uint8_t** pixels, int* width, int* height)
{
    uint8_t* block = nullptr;
    int w = 0, h = 0, channels = 0;
    if (png_io_read_mips(name, &block, &w, &h, &channels)) {
        if (channels == 4) {
            *pixels = block;
            *width = w;
            *height = h;
            return 1;
        }
        uint8_t* wide = image_alloc_mips(w, h, 4);
        if (!wide) {
            free(block);
            return 0;
        }
        const size_t n = static_cast<size_t>(w) * h;
        for (size_t i = 0; i < n; i++) {
            memcpy(wide + i * 4, block + i * 3, 3);
            wide[i * 4 + 3] = 255;
        }
        free(block);
        image_build_mips_rgba(wide, w, h);
        *pixels = wide;
        *width = w;
        *height = h;
        return 1;
    }
    Stream* s = stream_open(name, "rb");
    if (!s)
        return 0;
    char token[16];
    int ok = 0;
    if (stream_scanf(s, "%15s", token) == 1 &&
        (strcmp(token, "H6") == 0 || strcmp(token, "H7") == 0))
        ok = image_read_predictive(token, s, pixels, width, height, 4);
    stream_close(s);
    return ok;
}
