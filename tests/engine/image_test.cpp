/*
 * Checks the image readers, the PNG writers and the mip chain builder against bytes worked out by
 * hand or by a plain formula. Most tests write a small file into one shared folder, read it
 * through the engine's calls and compare the returned block, which holds level 0 first and the
 * smaller levels packed right behind it. A block from a successful read belongs to the test, which
 * frees it, and so does a stream it opened. PNG input comes from libpng's own writer, from chunks
 * put together by hand where a file must be unusual, or from the engine's writers.
 */
#include "engine/image.h"
#include "engine/png_io.h"
#include "engine/stream.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string fixture_path(const std::string& name)
{
    // The folder is made on the first call and kept for the life of the process, so two fixtures
    // of the same name share one path.
    static std::string folder = test_env_make_folder("images");
    return folder + "/" + name;
}

std::string write_fixture(const std::string& name, const std::string& bytes)
{
    std::string path = fixture_path(name);
    test_env_write_file(path, bytes);
    return path;
}

// On a failed read level0 stays empty, so a test must check ok before it indexes into the samples.
struct Decoded {
    int ok = 0, width = 0, height = 0;
    std::vector<uint8_t> level0;
};

// Runs image_read_rgb (or pgm_read) over the bytes and keeps level 0.
Decoded read_rgb_bytes(const std::string& bytes, int gray = 0)
{
    // The counter gives each call its own file, img1, img2 and so on, so one read cannot pick up
    // the bytes of another.
    static int serial = 0;
    std::string path = write_fixture("img" + std::to_string(++serial), bytes);
    Stream* s = stream_open(path.c_str(), "rb");
    // The function returns a value, so the ASSERT form, which returns void on failure, cannot be
    // used here.
    EXPECT_NE(s, nullptr);
    Decoded d;
    uint8_t* pixels = nullptr;
    d.ok = gray ? pgm_read(s, &pixels, &d.width, &d.height)
                : image_read_rgb(s, &pixels, &d.width, &d.height);
    stream_close(s);
    if (d.ok) {
        // The block also holds the smaller levels; only width * height samples, times three for
        // colour, are copied. The cast comes first so that the product is taken in size_t and not
        // in int.
        d.level0.assign(pixels, pixels + static_cast<size_t>(d.width) * d.height * (gray ? 1 : 3));
        free(pixels);
    }
    return d;
}

// Taking ints lets a test write values such as 0x89 without a cast, and pushing them one by one
// keeps zero bytes, at which a string built from a plain literal would end.
std::string bytes_of(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

// A PNG written with libpng's own writer, as an outside tool would make it.
struct PngFixture {
    int width, height, bit_depth, color_type;
    std::vector<uint8_t> data; // rows back to back, as the PNG stores them (big-endian 16-bit)
    std::vector<png_color> palette;
    // Alpha values for the first palette entries, in order. PNG treats the entries past the end of
    // this list as opaque, and an empty list writes no tRNS chunk.
    std::vector<png_byte> transparency;
    const char* text = nullptr;
    int interlace = PNG_INTERLACE_NONE;
};

// The initializer stops at text, so interlace keeps its default. Palette, transparency, text and
// interlace are set by the test on the returned value.
PngFixture png_fixture(int width, int height, int bit_depth, int color_type, std::vector<uint8_t> data)
{
    PngFixture f{ width, height, bit_depth, color_type, std::move(data), {}, {}, nullptr };
    return f;
}

// Returns the path even when libpng fails; the failure is then already recorded against the
// running test.
std::string write_png_fixture(const std::string& name, const PngFixture& f)
{
    std::string path = fixture_path(name);
    FILE* file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns nonzero and
    // the branch cleans up. The jump target must be set before the first call that can fail.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "libpng failed writing the fixture";
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return path;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.color_type, f.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    if (!f.transparency.empty())
        png_set_tRNS(png, info, f.transparency.data(), static_cast<int>(f.transparency.size()), nullptr);
    png_text text = {};
    if (f.text) {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        // png_text declares its strings as plain char pointers, hence the casts from const.
        text.key = const_cast<char*>("Comment");
        text.text = const_cast<char*>(f.text);
        png_set_text(png, info, &text, 1);
    }
    // This writes the chunks that go before the image data, so the palette, transparency and text
    // must have been set by now.
    png_write_info(png, info);
    // The row length follows from the data, so the same code serves any depth and colour type:
    // four bytes over two rows of 16-bit gray give a stride of 2. The data size must be a multiple
    // of the height.
    size_t stride = f.data.size() / f.height;
    // One pass for a plain image, seven for Adam7. Each pass is given all the full rows, and
    // libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; pass++)
        for (int y = 0; y < f.height; y++)
            png_write_row(png, f.data.data() + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return path;
}

// Lowers the address-space limit to what the process has plus 192 MiB, then reads each
// file; the count of reads that succeeded (90 and up when the limit cannot be set).
int reads_under_memory_limit(const std::string& png, const std::string& h7, const std::string& ppm,
                             const std::string& pgm)
{
    // The first number in statm is the total size of the process in pages, the same quantity that
    // RLIMIT_AS limits in bytes.
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm || fscanf(statm, "%ld", &pages) != 1)
        return 90;
    fclose(statm);
    // 192 MiB is less than even the gray header asks for: 16384 * 16384 one-byte samples are
    // 268435456 bytes, or 256 MiB, before any smaller level.
    const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t(192) << 20);
    const rlimit limit = { room, room };
    // This lowers the hard limit too, which an ordinary process cannot raise again, so the
    // function must run in a child that exits afterwards.
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 91;
    // Four reads can add up to 4 at most, well apart from the codes 90 and 91. Blocks from a read
    // that succeeds are not freed, as the process ends with this count.
    int succeeded = 0;
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    succeeded += png_io_read_mips(png.c_str(), &pixels, &w, &h, &channels);
    succeeded += image_read_rgba(h7.c_str(), &pixels, &w, &h);
    Stream* s = stream_open(ppm.c_str(), "rb");
    succeeded += image_read_rgb(s, &pixels, &w, &h);
    stream_close(s);
    s = stream_open(pgm.c_str(), "rb");
    succeeded += pgm_read(s, &pixels, &w, &h);
    stream_close(s);
    return succeeded;
}

// One PNG chunk: length, type, data and CRC.
std::string png_chunk(const std::string& type, const std::string& data)
{
    // The CRC covers the type and the data, while the length written in front counts the data
    // alone.
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    const uint32_t n = static_cast<uint32_t>(data.size());
    // Both numbers are stored with the high byte first, so a length of 13 becomes 0, 0, 0, 13. The
    // shift binds tighter than the mask, which makes n >> 16 & 255 the third byte from the bottom.
    return bytes_of({ int(n >> 24), int(n >> 16 & 255), int(n >> 8 & 255), int(n & 255) }) + body +
           bytes_of({ int(crc >> 24), int(crc >> 16 & 255), int(crc >> 8 & 255), int(crc & 255) });
}

const std::string PNG_SIGNATURE = bytes_of({ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' });

// An IHDR chunk of 8-bit RGBA (colour type 6) or RGB (2).
std::string png_ihdr(int width, int height, int color_type)
{
    // Thirteen data bytes: two sides of four bytes each, then depth 8, the colour type and zeros
    // for compression, filter and no interlacing.
    return png_chunk("IHDR", bytes_of({ width >> 24, width >> 16 & 255, width >> 8 & 255, width & 255,
                                        height >> 24, height >> 16 & 255, height >> 8 & 255,
                                        height & 255, 8, color_type, 0, 0, 0 }));
}

} // namespace

TEST(MipChain, BlockSizesAndLimits)
{
    // Sides halve, rounding down, but never go below 1: 5 x 3 leads to 2 x 1 and 1 x 1, so 15 + 2
    // + 1 pixels. A side below 1 or above 16384, or a channel count of 5, gives 0 bytes.
    struct Case { int w, h, channels; size_t bytes; } cases[] = {
        { 5, 3, 3, 3 * (15 + 2 + 1) },
        { 1, 1, 4, 4 },
        { 4, 1, 4, 4 * (4 + 2 + 1) },
        { 256, 64, 3, 3 * (16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 2 + 1) },
        { 0, 4, 3, 0 },
        { 4, -1, 3, 0 },
        { 16385, 1, 3, 0 },
        { 4, 4, 5, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(image_mip_bytes(c.w, c.h, c.channels), c.bytes) << c.w << "x" << c.h;
    // The largest allowed side is sized without overflow: just under 4/3 of level 0.
    size_t big = image_mip_bytes(16384, 16384, 4);
    // Level 0 alone takes 1073741824 bytes, so a result that lost the smaller levels would fail
    // this strict comparison.
    EXPECT_GT(big, size_t(16384) * 16384 * 4);
    EXPECT_LT(big, size_t(16384) * 16384 * 4 / 3 * 1 + size_t(16384) * 16384 * 4);
}

TEST(MipChain, ReductionTable)
{
    // In each row, in is one level and out the next smaller one. Colours are weighted by alpha:
    // with alphas 200 and 100, red is 100 * 200 / 300 = 66, green 100 * 100 / 300 = 33, and the
    // mean alpha 300 / 4 = 75. A wholly transparent block has no weight to divide by, so it takes
    // the plain mean.
    struct Case {
        const char* what;
        int w, h, channels, max_alpha;
        std::vector<uint8_t> in, out;
    } cases[] = {
        { "transparent block: plain mean, alpha 0", 2, 2, 4, 0,
          { 10, 20, 30, 0, 50, 60, 70, 0, 90, 100, 110, 0, 130, 140, 150, 0 },
          { 70, 80, 90, 0 } },
        { "one opaque pixel keeps its colour", 2, 2, 4, 0,
          { 10, 20, 30, 255, 50, 60, 70, 0, 90, 100, 110, 0, 130, 140, 150, 0 },
          { 10, 20, 30, 63 } },
        { "max-alpha flag keeps the largest alpha", 2, 2, 4, 1,
          { 10, 20, 30, 255, 50, 60, 70, 0, 90, 100, 110, 0, 130, 140, 150, 0 },
          { 10, 20, 30, 255 } },
        { "all opaque: plain mean", 2, 2, 4, 0,
          { 1, 2, 3, 255, 2, 3, 4, 255, 3, 4, 5, 255, 4, 5, 6, 255 },
          { 2, 3, 4, 255 } },
        { "alpha-weighted mean", 2, 2, 4, 0,
          { 100, 0, 0, 200, 0, 100, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0 },
          { 66, 33, 0, 75 } },
        { "a row of two weighs by the pair", 2, 1, 4, 0,
          { 200, 100, 50, 255, 0, 0, 0, 0 },
          { 200, 100, 50, 127 } },
        { "a column of two, opaque", 1, 2, 4, 1,
          { 10, 20, 30, 255, 20, 30, 41, 255 },
          { 15, 25, 35, 255 } },
        { "rgb mean; the odd column is left out", 3, 2, 3, 0,
          { 0, 0, 0, 4, 4, 4, 200, 200, 200, 8, 8, 8, 1, 2, 3, 200, 200, 200 },
          { 3, 3, 3 } },
        { "rgb pair", 1, 2, 3, 0, { 1, 2, 3, 4, 5, 6 }, { 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = c.in;
        // The reduction writes its result directly behind the level it reads, so the block needs
        // room for both. The filler 0xEE appears in no expected result, so a byte left unwritten
        // shows up.
        block.resize(c.in.size() + c.out.size(), 0xEE);
        image_reduce_level(block.data(), c.w, c.h, c.channels, c.max_alpha);
        std::vector<uint8_t> got(block.begin() + c.in.size(), block.end());
        EXPECT_EQ(got, c.out) << c.what;
    }
}

// The reduction divides by reciprocals and skips the weighting where the alphas agree; both
// must give exactly the integer formula on every kind of block.
TEST(MipChain, ReductionMatchesTheIntegerFormulaOnRandomBlocks)
{
    // A fixed seed gives the same blocks on each run, so a failure can be repeated. The generator
    // hands out bits 16 to 23 because the low bits of such a sequence repeat after few steps.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) & 255);
    };
    const int W = 64, H = 64;
    for (int regime = 0; regime < 4; regime++) {
        std::vector<uint8_t> block(image_mip_bytes(W, H, 4));
        for (int i = 0; i < W * H; i++) {
            for (int c = 0; c < 3; c++)
                block[i * 4 + c] = static_cast<uint8_t>(next());
            // In the last regime i / 2 % 2 changes every two pixels, and the width 64 is a
            // multiple of four, so the rows line up: pixels 0 and 1 and the two below them get
            // 255, the next pair 37. Each 2 x 2 block then has a single alpha. The regime a % 3
            // gives alphas 0 to 2, where a sum of zero can occur.
            const int a = next();
            // Random alphas, then mostly opaque, rare small ones, and blocks of one alpha.
            block[i * 4 + 3] = static_cast<uint8_t>(regime == 0 ? a : regime == 1 ? (a < 200 ? 255 : a)
                                                    : regime == 2 ? a % 3 : (i / 2 % 2 ? 37 : 255));
        }
        for (int max_alpha = 0; max_alpha < 2; max_alpha++) {
            // Each flag value works on a fresh copy, and the expected values are computed from the
            // untouched block.
            std::vector<uint8_t> work = block;
            image_reduce_level(work.data(), W, H, 4, max_alpha);
            for (int y = 0; y < H / 2; y++)
                for (int x = 0; x < W / 2; x++) {
                    // The four source pixels under result pixel x, y, in the order upper left,
                    // upper right, lower left, lower right.
                    const uint8_t* q[4] = { &block[((2 * y) * W + 2 * x) * 4], &block[((2 * y) * W + 2 * x + 1) * 4],
                                            &block[((2 * y + 1) * W + 2 * x) * 4], &block[((2 * y + 1) * W + 2 * x + 1) * 4] };
                    int t = 0, top = 0;
                    for (const uint8_t* p : q) {
                        t += p[3];
                        top = std::max<int>(top, p[3]);
                    }
                    // Level 1 starts after the W * H pixels of level 0, and its rows are W / 2
                    // pixels wide.
                    const uint8_t* got = &work[(W * H + y * (W / 2) + x) * 4];
                    for (int c = 0; c < 3; c++) {
                        int sum = 0, weighted = 0;
                        for (const uint8_t* p : q) {
                            sum += p[c];
                            weighted += p[c] * p[3];
                        }
                        // t is the sum of four alphas, so 1020 means all opaque, and 0 must not
                        // reach the division. Equal alphas cancel out: with 37 throughout, 37 *
                        // sum / 148 is the same integer as sum / 4, which is why skipping the
                        // weighting there can be exact.
                        const int want = t == 0 || t == 1020 ? sum >> 2 : weighted / t;
                        // ASSERT ends the test at the first wrong pixel instead of reporting
                        // thousands of them.
                        ASSERT_EQ(got[c], want) << "regime " << regime << " at " << x << "," << y;
                    }
                    ASSERT_EQ(got[3], max_alpha ? top : t >> 2);
                }
        }
    }
}

// A chain whose rows from some row on are zero (a file cut short) builds only the rows
// that hold data; the result is the whole build's, to the byte.
TEST(MipChain, FilledRowsBuildLikeTheWholeChain)
{
    uint32_t seed = 99;
    // filled counts the leading rows that hold data, from none to the full height. With 5 of 16
    // rows, row 2 of the next level mixes data row 4 with zero row 5, so a build that rounded the
    // count down to 2 would lose it.
    struct Case { int w, h, channels, filled; } cases[] = {
        { 16, 16, 3, 0 }, { 16, 16, 3, 5 }, { 16, 16, 4, 16 }, { 13, 7, 4, 3 }, { 1, 9, 3, 4 },
        { 9, 1, 4, 1 }, { 9, 1, 3, 0 }, { 64, 33, 4, 32 }, { 2, 2, 3, 1 },
    };
    for (const Case& c : cases) {
        const size_t bytes = image_mip_bytes(c.w, c.h, c.channels);
        std::vector<uint8_t> whole(bytes, 0);
        // Only the first filled rows get random bytes; the vector starts out zero, so the rest
        // meets the condition that the short build relies on.
        for (size_t i = 0; i < static_cast<size_t>(c.w) * c.filled * c.channels; i++) {
            seed = seed * 1664525u + 1013904223u;
            whole[i] = static_cast<uint8_t>(seed >> 24);
        }
        // The copy must be taken before the first build, so that both builds start from the same
        // level 0 with zeros behind it.
        std::vector<uint8_t> part = whole;
        image_build_mips(whole.data(), c.w, c.h, c.channels, 1);
        image_build_mips_filled(part.data(), c.w, c.h, c.channels, 1, c.filled);
        EXPECT_EQ(part, whole) << c.w << "x" << c.h << " filled " << c.filled;
    }
}

TEST(MipChain, BuildFillsEveryLevelDownToOnePixel)
{
    // 5 x 3 RGB: levels 5 x 3, 2 x 1, 1 x 1.
    std::vector<uint8_t> block(image_mip_bytes(5, 3, 3), 0);
    for (int i = 0; i < 15; i++)
        block[i * 3] = static_cast<uint8_t>(i * 10);
    // Only red was set, to 0 through 140 in steps of 10. Level 1 begins at byte 15 * 3 = 45 and
    // level 2 at 45 + 2 * 3 = 51.
    image_build_mips_rgb(block.data(), 5, 3);
    // 2 x 1 from the blocks at columns 0-1 and 2-3 of rows 0-1.
    EXPECT_EQ(block[45], (0 + 10 + 50 + 60) >> 2);
    // The reds at bytes 45 and 48 are 120 / 4 = 30 and 200 / 4 = 50, so the last level holds 40.
    // The fifth column and the third row do not take part.
    EXPECT_EQ(block[48], (20 + 30 + 70 + 80) >> 2);
    EXPECT_EQ(block[51], (block[45] + block[48]) >> 1);
}

TEST(Predictive, ExactValues)
{
    // A pixel is its residual plus a prediction: the left neighbour in the first row, the upper
    // one in the first column, elsewhere left + up - upper left, clamped to a byte. In the first
    // case the corner pixel is 20 + 20 - 10 + 10 = 40. The sum with the residual then wraps: 250 +
    // 10 is stored as 4.
    struct Case {
        const char* what;
        std::string file;
        int channels;
        std::vector<uint8_t> level0;
    } cases[] = {
        { "all residuals 10", "H6 2 2\n" + std::string(12, '\x0a'), 3,
          { 10, 10, 10, 20, 20, 20, 20, 20, 20, 40, 40, 40 } },
        // 200 + 200 - 0 = 400 is clamped to 255 before the residual 10: (255 + 10) mod 256.
        { "clamp, then wrap", "H6 2 2\n" + bytes_of({ 0, 0, 0, 200, 200, 200, 200, 200, 200, 10, 10, 10 }), 3,
          { 0, 0, 0, 200, 200, 200, 200, 200, 200, 9, 9, 9 } },
        { "a residual carries past 255", "H6 2 1\n" + bytes_of({ 250, 0, 1, 10, 0, 0 }), 3,
          { 250, 0, 1, 4, 0, 1 } },
        { "H7 read as RGB drops alpha", "H7 2 1\n" + bytes_of({ 1, 2, 3, 99, 1, 1, 1, 99 }), 3,
          { 1, 2, 3, 2, 3, 4 } },
        { "H6 read as RGBA gets alpha 255", "H6 1 2\n" + bytes_of({ 5, 6, 7, 1, 1, 1 }), 4,
          { 5, 6, 7, 255, 6, 7, 8, 255 } },
        { "comments before both sides", "H6\n# w\n1\n# h\n1\n" + bytes_of({ 9, 8, 7 }), 3, { 9, 8, 7 } },
    };
    for (const Case& c : cases) {
        std::string path = write_fixture("pred", c.file);
        Stream* s = stream_open(path.c_str(), "rb");
        ASSERT_NE(s, nullptr);
        char token[16];
        // The format token must be taken off the stream first, because image_read_predictive
        // receives it as an argument and goes on from the sides. The width 15 leaves room for the
        // terminator in the 16-byte buffer.
        ASSERT_EQ(stream_scanf(s, "%15s", token), 1);
        uint8_t* pixels = nullptr;
        int w = 0, h = 0;
        ASSERT_EQ(image_read_predictive(token, s, &pixels, &w, &h, c.channels), 1) << c.what;
        stream_close(s);
        // The expected list gives the number of bytes to compare, which covers level 0 and leaves
        // out the smaller levels behind it.
        std::vector<uint8_t> got(pixels, pixels + c.level0.size());
        EXPECT_EQ(got, c.level0) << c.what;
        free(pixels);
    }
}

TEST(Netpbm, ScalingAndHeaders)
{
    // Maximum 15: 15 -> 255, 7 -> 119.
    Decoded d = read_rgb_bytes("P6 1 1 15\n" + bytes_of({ 15, 7, 0 }));
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 255, 119, 0 }));

    d = read_rgb_bytes("P6\n# width next\n2\n# height next\n2 255\n" + std::string(12, 'x'));
    // A failed read must stop the test here, since its empty level0 has no element 11 to look at
    // below.
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.width, 2);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.level0[11], 'x');

    // A comment may stand before every number, the maximum included.
    d = read_rgb_bytes("P6\n#w\n1\n#h\n1\n# max\n#   and more\n255\n" + bytes_of({ 4, 5, 6 }));
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 4, 5, 6 }));
    // A comment may also follow a value on the same line. With maximum 9, the sample 3 becomes 3 *
    // 255 / 9 = 85.
    d = read_rgb_bytes("P5 #w\n1 #h\n1 #m\n9\n" + bytes_of({ 3 }), 1);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 85 }));

    // In the ASCII form comments may stand between samples as well. Maximum 15 makes each step
    // worth 17, so 1 2 3 become 17, 34, 51.
    d = read_rgb_bytes("P3\n# c\n1 # c\n2\n15\n# c\n15 7 0\n# c\n 1 2 3\n");
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 255, 119, 0, 17, 34, 51 }));

    // An ASCII sample that does not parse counts as -1, and so does every one after it.
    d = read_rgb_bytes("P3 2 1 255 1 2 x 4 5 6");
    ASSERT_EQ(d.ok, 1);
    // Kept in one byte, -1 is 255. Reading does not get past the x, so the 4 5 6 behind it never
    // reach the pixels.
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 1, 2, 255, 255, 255, 255 }));

    // Short binary data succeeds; what was not read is zero.
    d = read_rgb_bytes("P6 2 1 255\n" + bytes_of({ 1, 2, 3 }));
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 1, 2, 3, 0, 0, 0 }));

    // Samples above the maximum are the maximum, never wrapped (200 * 255 / 15 is 3400).
    d = read_rgb_bytes("P6 1 1 15\n" + bytes_of({ 200, 16, 15 }));
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 255, 255, 255 }));
    // The ASCII reader has the same rule: 200 and 16 are held at 15 and give 255, while 3 gives 3
    // * 255 / 15 = 51.
    d = read_rgb_bytes("P3 1 1 15 200 16 3");
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 255, 255, 51 }));
    d = read_rgb_bytes("P5 2 1 15\n" + bytes_of({ 200, 5 }), 1);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 255, 85 }));
    // The gray readers hold samples to the maximum too: 9 counts as 3 and gives 255, and 1 gives
    // 255 / 3 = 85.
    d = read_rgb_bytes("P2 2 1 3 9 1", 1);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 255, 85 }));

    d = read_rgb_bytes("P5 3 1 255\nabc", 1);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 'a', 'b', 'c' }));
    d = read_rgb_bytes("P2 2 1 3 3 1", 1);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 255, 85 }));
}

TEST(Netpbm, BadHeadersFail)
{
    // The first rows carry full sample data, 2 * 2 * 3 = 12 dots, so it is the maximum that fails
    // them and not missing bytes. In the row without a line end the comment runs to the end of the
    // file, where the reader has to stop.
    const char* bad[] = {
        "P6 2 2 0\n............",      // a zero maximum would divide by zero
        "P6 2 2 -5\n............",
        "P6 1 1 256\n......",          // binary samples are one byte
        "P3 1 1 0 1 2 3",
        "P6 0 2 255\n",                // sides from 1
        "P6 16385 1 255\n",            // to 16384
        "P6 2 -2 255\n",
        "P6 2",                        // height missing
        "P6 # no line end",
        "P4 1 1 1\n",                  // not a format we read
        "",
    };
    for (const char* text : bad)
        EXPECT_EQ(read_rgb_bytes(text).ok, 0) << text;
    EXPECT_EQ(read_rgb_bytes("P5 1 1 0\nx", 1).ok, 0);
    EXPECT_EQ(read_rgb_bytes("P6 1 1 1\nx", 1).ok, 0); // colour given to the gray reader
    // An ASCII maximum above 255 scales down.
    Decoded d = read_rgb_bytes("P3 1 1 1000 1000 500 0");
    ASSERT_EQ(d.ok, 1);
    // The division rounds down: 500 * 255 / 1000 is 127.5 and gives 127.
    EXPECT_EQ(d.level0, (std::vector<uint8_t>{ 255, 127, 0 }));
    // The predictive formats go through the same reader and obey the same lower limit on sides; a
    // token it does not know, such as H8, fails as well.
    EXPECT_EQ(read_rgb_bytes("H6 1 0\n").ok, 0);
    EXPECT_EQ(read_rgb_bytes("H8 1 1\nabc").ok, 0);
}

// A header may ask for more memory than the machine gives: that read fails, and the program
// goes on (a child process runs the reads under a tight address-space limit).
TEST(ImageLimits, HeadersTooLargeForMemoryFailTheRead)
{
#if defined(__SANITIZE_ADDRESS__)
    // A constant, rather than leaving the test out by the preprocessor, keeps the whole body
    // compiled in both kinds of build.
    const bool sanitized = true;
#else
    const bool sanitized = false;
#endif
    if (sanitized)
        GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
    // A PNG with only its signature and a 16384 x 16384 RGBA header.
    std::string ihdr = bytes_of({ 'I', 'H', 'D', 'R', 0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0 });
    // libpng treats a wrong CRC in IHDR as an error, so a correct one is needed for the header's
    // size to be accepted at all.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size()));
    const std::string png = bytes_of({ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13 }) + ihdr +
                            bytes_of({ int(crc >> 24), int(crc >> 16 & 255), int(crc >> 8 & 255), int(crc & 255) });
    const std::string png_path = write_fixture("huge.png", png);
    // These files hold a header and no samples. Missing samples alone do not fail a P6 read, as
    // the scaling test shows, so here the failure has to come from the size.
    const std::string ppm_path = write_fixture("huge.ppm", "P6 16384 16384 255\n");
    const std::string pgm_path = write_fixture("huge.pgm", "P5 16384 16384 255\n");
    const std::string h7_path = write_fixture("huge.h7", "H7 16384 16384\n");
    // In this style the child starts the test program afresh and runs up to the statement below,
    // instead of going on from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code is the number of reads that succeeded, so 0 means that all four failed cleanly
    // and the process survived. The codes 90 and 91 fail the test too. _exit leaves without
    // running destructors or exit handlers.
    EXPECT_EXIT(_exit(reads_under_memory_limit(png_path, h7_path, ppm_path, pgm_path)),
                ::testing::ExitedWithCode(0), "");
}

TEST(Png, PaletteWithTransparencyGivesFourChannels)
{
    PngFixture f = png_fixture(2, 1, 8, PNG_COLOR_TYPE_PALETTE, { 0, 1 });
    f.palette = { { 255, 0, 0 }, { 0, 0, 255 } };
    // One alpha for two palette entries: the first gets 128, the second stays opaque.
    f.transparency = { 128 };
    std::string path = write_png_fixture("palette.png", f);
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(png_io_read_mips(path.c_str(), &pixels, &w, &h, &channels), 1);
    EXPECT_EQ(channels, 4);
    // Eight bytes of level 0, then the single pixel of level 1. The alphas add up to 383, so red
    // is 255 * 128 / 383 = 85, blue 255 * 255 / 383 = 169 and alpha 383 / 2 = 191.
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 12),
              (std::vector<uint8_t>{ 255, 0, 0, 128, 0, 0, 255, 255, 85, 0, 169, 191 }));
    free(pixels);
}

TEST(Png, SixteenBitGrayReadsAsRgb)
{
    // The samples are 0x1234 and 0xABCD, high byte first. The 8-bit reader keeps the high byte and
    // repeats it in all three channels.
    PngFixture f = png_fixture(1, 2, 16, PNG_COLOR_TYPE_GRAY, { 0x12, 0x34, 0xAB, 0xCD });
    std::string path = write_png_fixture("gray16.png", f);
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(png_io_read_mips(path.c_str(), &pixels, &w, &h, &channels), 1);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 6),
              (std::vector<uint8_t>{ 0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB }));
    free(pixels);

    uint16_t* samples = nullptr;
    // The same file read as 16-bit gray keeps both bytes, now in the byte order of the machine.
    ASSERT_EQ(png_io_read_gray16(path.c_str(), &samples, &w, &h), 1);
    EXPECT_EQ(samples[0], 0x1234);
    EXPECT_EQ(samples[1], 0xABCD);
    free(samples);
}

TEST(Png, GrayAndColourThroughTheGray16Reader)
{
    PngFixture gray = png_fixture(2, 1, 8, PNG_COLOR_TYPE_GRAY, { 0, 200 });
    uint16_t* samples = nullptr;
    int w = 0, h = 0;
    // The temporary path string lives until the end of the full expression, so its c_str() stays
    // valid for the whole call.
    ASSERT_EQ(png_io_read_gray16(write_png_fixture("gray8.png", gray).c_str(), &samples, &w, &h), 1);
    EXPECT_EQ(samples[0], 0);
    // Multiplying by 257 repeats the byte in both halves, which takes 255 exactly to 65535; 200
    // becomes 51400.
    EXPECT_EQ(samples[1], 200 * 257);
    free(samples);

    // White gives full gray however the three colours are weighted, and the alpha of 7 must not
    // darken it.
    PngFixture rgba = png_fixture(1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, { 255, 255, 255, 7 });
    ASSERT_EQ(png_io_read_gray16(write_png_fixture("rgba.png", rgba).c_str(), &samples, &w, &h), 1);
    EXPECT_EQ(samples[0], 65535);
    free(samples);
}

TEST(Png, Gray16WriteThenReadBack)
{
    const int w = 3, h = 2;
    // The values include both ends of the range and some that are not the same when their bytes
    // are swapped: a swap on one side only would turn 1 into 256.
    const uint16_t in[w * h] = { 0, 1, 256, 0x8000, 0xFFFF, 12345 };
    std::string path = fixture_path("heights.png");
    ASSERT_EQ(png_io_write_gray16(path.c_str(), in, w, h), 1);
    uint16_t* out = nullptr;
    int rw = 0, rh = 0;
    ASSERT_EQ(png_io_read_gray16(path.c_str(), &out, &rw, &rh), 1);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_EQ(std::vector<uint16_t>(out, out + w * h), std::vector<uint16_t>(in, in + w * h));
    free(out);
    // The file is a plain 16-bit gray PNG for other programs too.
    png_image image = {};
    // libpng checks the version before anything else in the struct, and the other fields must be
    // zero when the read begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_LINEAR_Y));
    // Only the header is looked at and the read is never finished, so what libpng holds for it has
    // to be released here.
    png_image_free(&image);
}

TEST(Png, RgbWriterTurnsRowsUpsideDown)
{
    // Memory row 0 (the bottom of an OpenGL read-back) red, row 1 blue.
    const uint8_t in[] = { 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255 };
    std::string path = fixture_path("shot.png");
    ASSERT_EQ(png_io_write_rgb(path.c_str(), in, 2, 2), 1);
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(png_io_read_mips(path.c_str(), &pixels, &w, &h, &channels), 1);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255); // the file's first row is blue
    EXPECT_EQ(pixels[6], 255); // its second row red
    free(pixels);
    // An empty image is refused, and below, so is a path that cannot be opened because one of its
    // folders is really a file.
    EXPECT_EQ(png_io_write_rgb(fixture_path("empty.png").c_str(), in, 0, 2), 0);
    std::string blocker = write_fixture("blocker", "a file, not a folder");
    EXPECT_EQ(png_io_write_rgb((blocker + "/shot.png").c_str(), in, 2, 2), 0);
}

TEST(Png, MaxAlphaTextAndWideningToRgba)
{
    PngFixture f = png_fixture(2, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                  { 9, 9, 9, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    // The marker may stand anywhere among other words of the text. It makes the smaller levels
    // keep the largest alpha of each block, 255 here, where the mean would be 255 / 4 = 63.
    f.text = "made by a test [mip_max_alpha]";
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(png_io_read_mips(write_png_fixture("maxalpha.png", f).c_str(), &pixels, &w, &h, &channels), 1);
    // Level 0 takes 2 * 2 * 4 = 16 bytes, so this is the alpha of the only pixel in level 1.
    EXPECT_EQ(pixels[16 + 3], 255);
    free(pixels);
    f.text = "no flag";
    ASSERT_EQ(png_io_read_mips(write_png_fixture("plain.png", f).c_str(), &pixels, &w, &h, &channels), 1);
    EXPECT_EQ(pixels[16 + 3], 63);
    free(pixels);

    // A PNG without alpha is widened to four channels with alpha 255, in the smaller level as
    // well, whose colour is the mean 3, 4, 5.
    PngFixture rgb = png_fixture(2, 1, 8, PNG_COLOR_TYPE_RGB, { 1, 2, 3, 5, 6, 7 });
    ASSERT_EQ(image_read_rgba(write_png_fixture("rgb.png", rgb).c_str(), &pixels, &w, &h), 1);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 12),
              (std::vector<uint8_t>{ 1, 2, 3, 255, 5, 6, 7, 255, 3, 4, 5, 255 }));
    free(pixels);
    // The predictive format is the other form image_read_rgba takes; PPM is not.
    ASSERT_EQ(image_read_rgba(write_fixture("h6", "H6 1 1\nabc").c_str(), &pixels, &w, &h), 1);
    EXPECT_EQ(pixels[3], 255);
    free(pixels);
    EXPECT_EQ(image_read_rgba(write_fixture("ppm", "P6 1 1 255\nabc").c_str(), &pixels, &w, &h), 0);
}

TEST(Png, InterlacedImageReadsLikeThePlainOne)
{
    std::vector<uint8_t> data(13 * 7 * 4);
    // 37 is odd, so any 256 consecutive bytes are all different and a pixel put in the wrong place
    // changes the result.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8_t>(i * 37 + 11);
    PngFixture f = png_fixture(13, 7, 8, PNG_COLOR_TYPE_RGB_ALPHA, data);
    // Adam7 spreads the pixels over seven passes, so the reader has to run all of them over the
    // same rows before the image is whole. Sides of 13 and 7 are no multiples of its 8 x 8
    // pattern.
    f.interlace = PNG_INTERLACE_ADAM7;
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ASSERT_EQ(png_io_read_mips(write_png_fixture("adam7.png", f).c_str(), &pixels, &w, &h, &channels), 1);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + data.size()), data);
    free(pixels);

    // 5 * 3 samples of two bytes use the first 30 bytes. With only three rows the third pass,
    // which begins at row 4, is empty.
    PngFixture gray = png_fixture(5, 3, 16, PNG_COLOR_TYPE_GRAY, std::vector<uint8_t>(data.begin(), data.begin() + 30));
    gray.interlace = PNG_INTERLACE_ADAM7;
    uint16_t* samples = nullptr;
    ASSERT_EQ(png_io_read_gray16(write_png_fixture("adam7-16.png", gray).c_str(), &samples, &w, &h), 1);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(samples[i], data[2 * i] << 8 | data[2 * i + 1]) << i;
    free(samples);
}

// libpng takes a chunk longer than its limit for a benign error; the readers end there,
// before the header's 16384 x 16384 sizes any block (41 bytes would cost gigabytes).
TEST(Png, ChunkBeyondTheLimitEndsTheReadAtItsHeader)
{
    // The last eight bytes announce an IDAT chunk of 0x7FFFFFFF bytes, and none follow. With 8 for
    // the signature and 25 for IHDR the file comes to 41.
    const std::string file = PNG_SIGNATURE + png_ihdr(16384, 16384, 6) +
                             bytes_of({ 0x7F, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T' });
    ASSERT_EQ(file.size(), 41u);
    const std::string path = write_fixture("long_chunk.png", file);
    uint8_t* pixels = nullptr;
    uint16_t* samples = nullptr;
    int w = 0, h = 0, channels = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(png_io_read_mips(path.c_str(), &pixels, &w, &h, &channels), 0);
    EXPECT_EQ(png_io_read_gray16(path.c_str(), &samples, &w, &h), 0);
    // libpng's default handlers print to stderr, so the captured text shows why each read ended,
    // which the return value 0 does not.
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Both reads ended as errors at the chunk's header: neither went on to read the data.
    size_t errors = 0;
    // Stepping one past each match keeps the search from finding the same message again; one
    // message is expected from each reader.
    for (size_t at = 0; (at = said.find("libpng error: IDAT: chunk data is too large", at)) != std::string::npos; ++at)
        ++errors;
    EXPECT_EQ(errors, 2u) << said;
    EXPECT_EQ(said.find("unexpected end"), std::string::npos) << said;
}

// Other benign errors stay warnings: a duplicate gAMA and text chunks with bad keywords
// are reported, and the image loads.
TEST(Png, HarmlessAncillaryFaultsStillLoad)
{
    const std::string gama = png_chunk("gAMA", bytes_of({ 0, 0, 0xB1, 0x8F }));
    std::string idat;
    {
        // The leading 0 is the row's filter type, meaning no filter; two RGB pixels follow.
        const std::string raw = bytes_of({ 0, 10, 20, 30, 40, 50, 60 });
        // compressBound gives the largest size the packed data can take. compress then replaces n
        // with the real size, and only that many bytes go into the chunk.
        uLongf n = compressBound(static_cast<uLong>(raw.size()));
        std::vector<Bytef> packed(n);
        ASSERT_EQ(compress(packed.data(), &n, reinterpret_cast<const Bytef*>(raw.data()),
                           static_cast<uLong>(raw.size())), Z_OK);
        idat = png_chunk("IDAT", std::string(packed.begin(), packed.begin() + n));
    }
    // The explicit lengths 14 and 7 keep the zero byte that separates keyword and text, at which
    // the strings would otherwise end. One keyword begins with a space and the other is empty, and
    // PNG allows neither.
    const std::string file = PNG_SIGNATURE + png_ihdr(2, 1, 2) + gama + gama +
                             png_chunk("tEXt", std::string(" bad key\0hello", 14)) +
                             png_chunk("tEXt", std::string("\0no key", 7)) + idat + png_chunk("IEND", "");
    const std::string path = write_fixture("ancillary.png", file);
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(png_io_read_mips(path.c_str(), &pixels, &w, &h, &channels), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("libpng warning: gAMA: duplicate"), std::string::npos) << said;
    EXPECT_EQ(w, 2);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 6), (std::vector<uint8_t>{ 10, 20, 30, 40, 50, 60 }));
    free(pixels);
}

TEST(Png, TruncatedAndForeignFilesFail)
{
    PngFixture f = png_fixture(64, 64, 8, PNG_COLOR_TYPE_RGB, std::vector<uint8_t>(64 * 64 * 3));
    // Varied bytes keep the packed data long, so that half of the file ends inside the image data.
    for (size_t i = 0; i < f.data.size(); i++)
        f.data[i] = static_cast<uint8_t>(i * 7919 >> 3);
    std::string whole = test_env_read_file(write_png_fixture("whole.png", f));
    uint8_t* pixels = nullptr;
    int w = 0, h = 0, channels = 0;
    // The cuts leave the signature alone, then the 33 bytes up to the end of IHDR plus 7 of the
    // next chunk, then half. The last one takes off the 12-byte IEND chunk and one byte of the CRC
    // before it, so even a file that is nearly whole must fail.
    for (size_t keep : { size_t(8), size_t(40), whole.size() / 2, whole.size() - 13 }) {
        std::string path = write_fixture("cut.png", whole.substr(0, keep));
        EXPECT_EQ(png_io_read_mips(path.c_str(), &pixels, &w, &h, &channels), 0) << keep;
    }
    // The content decides and not the file name: a PPM named .png fails, as does a file that does
    // not exist.
    EXPECT_EQ(png_io_read_mips(write_fixture("text.png", "P6 1 1 255\nabc").c_str(), &pixels, &w, &h, &channels), 0);
    EXPECT_EQ(png_io_read_mips(fixture_path("missing.png").c_str(), &pixels, &w, &h, &channels), 0);
}
