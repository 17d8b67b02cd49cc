/*
 * Checks the texture loader against a real OpenGL context by comparing what the driver holds with
 * values worked out on the CPU. A typical test writes an image file into the game folder, loads it
 * as "@" plus its name, then reads texels, level sizes or wrap modes back from GL. Expected mip
 * levels come from running image_build_mips_rgb over the same pixels. Much of the state is global
 * (message_ring, texture_detail, debug_level, texture_generation, the number fonts), so tests set
 * it before the calls that depend on it, and the order of loads within a test matters.
 */
#include "engine/font.h"
#include "engine/image.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "tools/common/image_write.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// message_next is the slot after the newest line. MESSAGE_LINES is added before the modulo so that
// a message_next of 0 wraps to the last slot instead of giving index -1.
std::string newest_message()
{
    return message_ring.message_lines[(message_ring.message_next + MESSAGE_LINES - 1) % MESSAGE_LINES];
}

// Writes a data file into the game folder; the texture is then "@" + name.
void write_data(const std::string& name, const std::string& bytes)
{
    test_env_write_file(test_env_game_folder() + "/" + name, bytes);
}

// An RGB image whose red is the column and green the row (both mod 256).
std::vector<uint8_t> coordinate_image(int w, int h)
{
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 3];
            q[0] = static_cast<uint8_t>(x);
            q[1] = static_cast<uint8_t>(y);
            q[2] = 7;
        }
    return p;
}

void write_png(const std::string& name, int w, int h)
{
    std::vector<uint8_t> p = coordinate_image(w, h);
    write_data(name, image_png_bytes(p.data(), w, h, 3));
}

// Asks GL for one side of a level and leaves texture 0 bound, so a caller that needs tid bound
// must bind it again afterwards. The starting value of 0 is what comes back if GL writes nothing.
int level_side(unsigned tid, int level, GLenum which)
{
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, tid);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

// Reads a whole level as tightly packed bytes, with the buffer sized from what GL reports. Pass 3
// or 4 for channels: the buffer is sized by the number given, but anything other than 4 is read as
// RGB.
std::vector<uint8_t> read_level(unsigned tid, int level, int channels)
{
    int w = level_side(tid, level, GL_TEXTURE_WIDTH), h = level_side(tid, level, GL_TEXTURE_HEIGHT);
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * channels);
    // The level_side calls above left texture 0 bound, so the bind must come after them.
    glBindTexture(GL_TEXTURE_2D, tid);
    // With GL's default pack alignment of 4, a row of 2 RGB texels would take 8 bytes instead of
    // 6, and the read would run past the end of p.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, channels == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, p.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return p;
}

int wrap_of(unsigned tid, GLenum axis)
{
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, tid);
    glGetTexParameteriv(GL_TEXTURE_2D, axis, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

// The settings are globals that outlive a test, so they are put back to 0 after the base SetUp.
// texture_detail is cleared again on the way out, so that reduced sizes don't carry over into
// tests on another fixture.
class TextureTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        texture_detail = 0;
        debug_level = 0;
    }
    void TearDown() override
    {
        texture_detail = 0;
        GlTest::TearDown();
    }
};

// A 2 x 2 RGBA frame of one colour, in the predictive format.
std::string frame(uint8_t r, uint8_t g, uint8_t b, int w = 2, int h = 2)
{
    // Alpha is fixed at 255, so frames differ by colour alone. Tests pass w and h explicitly when
    // they need a size other than the default.
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = r;
        p[i + 1] = g;
        p[i + 2] = b;
        p[i + 3] = 255;
    }
    return image_predictive_bytes(p.data(), w, h, 4);
}

} // namespace

TEST_F(GlTest, ContextClearsAndReadsBack)
{
    ASSERT_TRUE(gl_context_target(8, 4));
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> p = gl_context_read_pixels(8, 4);
    EXPECT_EQ(p[0], 255);
    // 0.5 * 255 is 127.5, which may be stored as 127 or 128, hence the tolerance.
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
}

TEST_F(TextureTest, DetailDropsTopLevelsDownTo128)
{
    write_png("big.png", 1024, 1024);
    write_png("wide.png", 256, 64);
    // A separate file is needed for the '!' check: the cache ignores the bang, so "!@big.png"
    // would return the texture already loaded at reduced size.
    write_png("full.png", 1024, 1024);
    // Four levels down from 1024 would be 64, but the loader stops at 128, so three are dropped:
    // 1024, 512, 256, 128.
    texture_detail = 4;
    unsigned big = texture_load("@big.png");
    ASSERT_NE(big, 0u);
    EXPECT_EQ(level_side(big, 0, GL_TEXTURE_WIDTH), 128);
    EXPECT_EQ(level_side(big, 0, GL_TEXTURE_HEIGHT), 128);
    // Halving 128 seven times gives 1, so this shows that the chain still runs down to a single
    // texel after the top levels were dropped.
    EXPECT_EQ(level_side(big, 7, GL_TEXTURE_WIDTH), 1);
    // Level 0 is the image's level 3: each texel the mean of an 8 x 8 block.
    std::vector<uint8_t> p = read_level(big, 0, 3);
    // Texel column 9 covers source columns 72 to 79, whose mean is 75.5, and row 5 covers rows 40
    // to 47, with mean 43.5. The tolerance of 1 allows for rounding in the repeated halving. The
    // colour wrap at 256 does no harm, as no 8-wide block straddles it.
    EXPECT_NEAR(p[(5 * 128 + 9) * 3 + 0], 9 * 8 + 3, 1);
    EXPECT_NEAR(p[(5 * 128 + 9) * 3 + 1], 5 * 8 + 3, 1);

    // The height of 64 is already below 128, so nothing is dropped, even though the width alone
    // could lose a level.
    texture_detail = 2;
    unsigned wide = texture_load("@wide.png");
    EXPECT_EQ(level_side(wide, 0, GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(level_side(wide, 0, GL_TEXTURE_HEIGHT), 64);

    // '!' ignores the detail setting.
    unsigned full = texture_load("!@full.png");
    EXPECT_EQ(level_side(full, 0, GL_TEXTURE_WIDTH), 1024);
    // The '!' is an instruction to the loader and isn't part of the name it stores.
    EXPECT_STREQ(texture_name(full), "@full.png");
}

TEST_F(TextureTest, NonPowerOfTwoIsResampledWithAWarning)
{
    write_png("odd.png", 100, 50);
    unsigned tid = texture_load("@odd.png");
    ASSERT_NE(tid, 0u);
    EXPECT_EQ(newest_message(), "Warning: Non power of 2 texture '@odd.png'");
    ASSERT_EQ(level_side(tid, 0, GL_TEXTURE_WIDTH), 128);
    ASSERT_EQ(level_side(tid, 0, GL_TEXTURE_HEIGHT), 64);
    std::vector<uint8_t> p = read_level(tid, 0, 3);
    // Each case pairs a texel with the source pixel it must equal, using truncated nearest
    // sampling: x * 100 / 128 and y * 50 / 64. For { 3, 1 } that is 2.34 and 0.78, giving 2 and 0;
    // rounding to nearest would give row 1 instead. Colours encode coordinates, so the red and
    // green bytes name the source pixel directly.
    struct Case { int x, y, sx, sy; } cases[] = { { 0, 0, 0, 0 }, { 127, 63, 99, 49 }, { 64, 32, 50, 25 }, { 3, 1, 2, 0 } };
    for (const Case& c : cases) {
        EXPECT_EQ(p[(c.y * 128 + c.x) * 3 + 0], c.sx) << c.x << "," << c.y;
        EXPECT_EQ(p[(c.y * 128 + c.x) * 3 + 1], c.sy) << c.x << "," << c.y;
    }
    EXPECT_EQ(level_side(tid, 7, GL_TEXTURE_WIDTH), 1);
}

// Short binary pixel data reads as far as it goes, the rest zero, through the resampling
// of a side that is not a power of two; a header alone gives a black texture.
TEST_F(TextureTest, ShortPixelDataKeepsTheBytesReadThroughResampling)
{
    // 3 x 3, five pixels given: rows 0 and 1 (two pixels of it) hold data, row 2 is zero.
    std::string ppm = "P6 3 3 255\n";
    // Pixel i is (10 + i, 100 + i, 200 - i), so every pixel is distinct and a shifted or repeated
    // read shows up.
    for (int i = 0; i < 5; i++)
        ppm += std::string{ char(10 + i), char(100 + i), char(200 - i) };
    write_data("short.ppm", ppm);
    const unsigned tid = texture_load("@short.ppm");
    ASSERT_NE(tid, 0u);
    ASSERT_EQ(level_side(tid, 0, GL_TEXTURE_WIDTH), 4);
    std::vector<uint8_t> source(3 * 3 * 3, 0);
    // The pixel data is the last 15 bytes of the string, 5 pixels of 3 bytes. The other 12 bytes
    // of source stay zero, as the loader is expected to leave them.
    memcpy(source.data(), ppm.data() + ppm.size() - 15, 15);
    std::vector<uint8_t> chain(image_mip_bytes(4, 4, 3));
    // Rebuilds the resampling from 3 to 4 by hand: x * 3 / 4 maps 0, 1, 2, 3 to source columns 0,
    // 0, 1, 2, and rows go the same way.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            memcpy(&chain[(y * 4 + x) * 3], &source[((y * 3 / 4) * 3 + x * 3 / 4) * 3], 3);
    image_build_mips_rgb(chain.data(), 4, 4);
    // The chain is packed largest level first: 4 x 4 takes 48 bytes, 2 x 2 takes 12 and 1 x 1
    // takes 3, so the levels start at 0, 48 and 60.
    EXPECT_EQ(read_level(tid, 0, 3), std::vector<uint8_t>(chain.begin(), chain.begin() + 48));
    EXPECT_EQ(read_level(tid, 1, 3), std::vector<uint8_t>(chain.begin() + 48, chain.begin() + 60));
    EXPECT_EQ(read_level(tid, 2, 3), std::vector<uint8_t>(chain.begin() + 60, chain.end()));

    write_data("header.ppm", "P6 64 64 255\n");
    const unsigned black = texture_load("@header.ppm");
    ASSERT_NE(black, 0u);
    // These levels are 64, 8 and 1 texels wide: the top, a middle and the last of the chain.
    for (int level : { 0, 3, 6 }) {
        const std::vector<uint8_t> p = read_level(black, level, 3);
        EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](uint8_t v) { return v == 0; })) << level;
    }
}

// Damaged gzip data ends the image where the damage is; the texture keeps what was read and
// the log names the file.
TEST_F(TextureTest, DamagedGzipKeepsWhatWasReadAndSaysSo)
{
    std::string gz = test_gzip_bytes("P6 2 1 255\n" + std::string("\x01\x02\x03\x04\x05\x06", 6));
    // A gzip trailer is 8 bytes, the CRC followed by the length, so this is the first CRC byte.
    // The compressed data is untouched, which is why all six pixel bytes still come through.
    gz[gz.size() - 8] ^= 0x55; // the CRC of the trailer
    write_data("damaged.ppm.gz", gz);
    // The name is given without ".gz"; the loader finds the compressed file by itself.
    const unsigned tid = texture_load("@damaged.ppm");
    ASSERT_NE(tid, 0u);
    const std::vector<uint8_t> p = read_level(tid, 0, 3);
    EXPECT_EQ(p, (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6 }));
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("Texture '@damaged.ppm': damaged data"),
              std::string::npos);
}

TEST_F(TextureTest, CacheMatchesIgnoringCaseAndBang)
{
    write_png("foo.png", 4, 4);
    unsigned tid = texture_load("@foo.png");
    ASSERT_NE(tid, 0u);
    // The ring position is saved because an unchanged newest line alone would not prove that
    // nothing was added.
    int before = message_ring.message_next;
    EXPECT_EQ(texture_load("@foo.png"), tid);
    EXPECT_EQ(message_ring.message_next, before); // an exact match says nothing
    EXPECT_EQ(texture_load("@Foo.png"), tid);
    EXPECT_EQ(newest_message(), "Warning: case mismatch on '@Foo.png'");
    EXPECT_EQ(texture_load("!@foo.png"), tid);
    EXPECT_STREQ(texture_name(tid), "@foo.png");
    // An id that belongs to no cached texture has no name, and the lookup returns null.
    EXPECT_EQ(texture_name(tid + 1000), nullptr);

    // A missing file gives 0 at either debug level; the message text is checked once debug_level
    // is 1.
    EXPECT_EQ(texture_load("@never-there.png"), 0u);
    debug_level = 1;
    EXPECT_EQ(texture_load("@never-there.png"), 0u);
    EXPECT_EQ(newest_message(), "Can't open texture \"@never-there.png\"");
    // This file opens but its contents fit no image format, which must also end in 0.
    write_data("junk.png", "not an image at all");
    EXPECT_EQ(texture_load("@junk.png"), 0u);
}

TEST_F(TextureTest, FormatsAndRepeatFlags)
{
    std::vector<uint8_t> rgb = coordinate_image(4, 4);
    write_data("grass-repeat.ppm", image_ppm_bytes(rgb.data(), 4, 4));
    write_data("fence-hrepeat.h6", image_predictive_bytes(rgb.data(), 4, 4, 3));
    write_data("post-vrepeat.png", image_png_bytes(rgb.data(), 4, 4, 3));
    write_data("rope-repeat", image_png_bytes(rgb.data(), 4, 4, 3));
    // The suffix before the extension picks the axes that repeat: "-repeat" both, "-hrepeat" S,
    // "-vrepeat" T, with the others clamped. "@rope-repeat" has no extension, so its suffix
    // doesn't count, yet it still loads as PNG, which shows that the format doesn't depend on the
    // extension.
    struct Case { const char* name; int s, t; } cases[] = {
        { "@grass-repeat.ppm", GL_REPEAT, GL_REPEAT },
        { "@fence-hrepeat.h6", GL_REPEAT, GL_CLAMP_TO_EDGE },
        { "@post-vrepeat.png", GL_CLAMP_TO_EDGE, GL_REPEAT },
        { "@rope-repeat", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE },
    };
    for (const Case& c : cases) {
        unsigned tid = texture_load(c.name);
        ASSERT_NE(tid, 0u) << c.name;
        EXPECT_EQ(wrap_of(tid, GL_TEXTURE_WRAP_S), c.s) << c.name;
        EXPECT_EQ(wrap_of(tid, GL_TEXTURE_WRAP_T), c.t) << c.name;
        std::vector<uint8_t> p = read_level(tid, 0, 3);
        EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 48), rgb) << c.name;
        // Rows of 2 x 3 bytes are not 4-byte aligned: each level must still arrive whole.
        std::vector<uint8_t> chain(image_mip_bytes(4, 4, 3));
        std::copy(rgb.begin(), rgb.end(), chain.begin());
        image_build_mips_rgb(chain.data(), 4, 4);
        EXPECT_EQ(read_level(tid, 1, 3), std::vector<uint8_t>(chain.begin() + 48, chain.begin() + 60)) << c.name;
    }
}

TEST_F(TextureTest, BorderColourIsTheCommonestEdgeColour)
{
    // An RGB image framed mostly in red (with a blue corner) around a green middle.
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint8_t* q = &rgb[(y * 8 + x) * 3];
            // Of the 28 edge pixels, three in the corner are (250, 0, 255) and the other 25 are
            // (250, 0, 0), so red wins clearly. The green middle has more pixels than any edge
            // colour, so counting the whole image would give a different answer.
            const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            q[0] = edge ? 250 : 0;
            q[1] = edge ? 0 : 255;
            q[2] = (x < 2 && y < 2) ? 255 : 0;
        }
    std::vector<uint8_t> chain(image_mip_bytes(8, 8, 3));
    std::copy(rgb.begin(), rgb.end(), chain.begin());
    image_build_mips_rgb(chain.data(), 8, 8);
    // The function takes the whole packed chain, not just level 0, so the mips must be built
    // before this call.
    unsigned tid = texture_create_packed(chain.data(), 8, 8, 3);
    // -1 can't be a result here, so a query that wrote nothing would fail the checks below.
    GLfloat border[4] = { -1, -1, -1, -1 };
    glBindTexture(GL_TEXTURE_2D, tid);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // The colour comes back as its bin over 7, about 0.857, not as the exact 250 / 255, about
    // 0.98.
    EXPECT_FLOAT_EQ(border[0], 6.0f / 7.0f); // 250 falls in bin 250 * 7 / 255 = 6
    EXPECT_FLOAT_EQ(border[1], 0.0f);
    EXPECT_FLOAT_EQ(border[2], 0.0f);
    EXPECT_FLOAT_EQ(border[3], 0.0f);
    GLint min_filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint name = tid;
    glDeleteTextures(1, &name);
}

TEST_F(TextureTest, PurgeDropsOlderGenerationsOnly)
{
    write_png("hud.png", 8, 8);
    write_png("kept.png", 8, 8);
    write_png("dropped.png", 8, 8);
    // Each texture carries the generation in which it was last requested. Stamp 0 marks one that
    // purging leaves alone, so the HUD image has to be loaded while the generation is 0.
    texture_generation = 0;
    unsigned hud = texture_load("@hud.png");
    texture_generation = 1;
    unsigned kept = texture_load("@kept.png");
    unsigned dropped = texture_load("@dropped.png");
    ASSERT_TRUE(hud && kept && dropped);

    texture_generation = 2;
    // Zeroed after the first loads, so that the counter shows just what the repeated requests add.
    texture_memory_bytes = 0;
    EXPECT_EQ(texture_load("@kept.png"), kept);
    // An 8 x 8 RGB image has levels of 64, 16, 4 and 1 texels, so its chain takes 3 * 85 = 255
    // bytes.
    const unsigned long chain = 3 * (64 + 16 + 4 + 1);
    EXPECT_EQ(texture_memory_bytes, chain); // requested again in a new race: counted again
    EXPECT_EQ(texture_load("@hud.png"), hud);
    EXPECT_EQ(texture_memory_bytes, chain); // stamp 0 is not re-counted
    texture_purge();
    EXPECT_STREQ(texture_name(kept), "@kept.png");
    EXPECT_STREQ(texture_name(hud), "@hud.png");
    EXPECT_EQ(texture_name(dropped), nullptr);
    // Checks the GL object as well as the cache entry: forgetting the name without deleting the
    // texture would leak it.
    EXPECT_FALSE(glIsTexture(dropped));
    EXPECT_TRUE(glIsTexture(kept));

    // "@kept.png" was last requested in generation 2, so it is now the older one and goes, while
    // stamp 0 survives again.
    texture_generation = 3;
    texture_purge();
    EXPECT_EQ(texture_name(kept), nullptr);
    EXPECT_STREQ(texture_name(hud), "@hud.png");
    // The fixture doesn't reset this global, so the test puts it back itself.
    texture_generation = 0;
}

TEST_F(TextureTest, AnimationScheduleByUploadedFrame)
{
    // The first two bytes of each encoded image are replaced by the token "H7", and a newline
    // separates the two frames. Frame 0 is red and frame 1 blue, which lets a single byte tell
    // them apart.
    const std::string frames = "H7" + frame(255, 0, 0).substr(2) + "\nH7" + frame(0, 0, 255).substr(2);
    // The header reads: 3 steps, 2 frames, 64 ticks a step, then 1 to loop or 0 to hold the last
    // step. The next line gives the frame for each step: 0, 1, 0.
    write_data("gate-loop.seq", "ANIM1\n3 2 64 1\n0 1 0\n" + frames);
    write_data("gate-hold.seq", "ANIM1\n3 2 64 0\n0 1 0\n" + frames);
    unsigned loop = texture_load("@gate-loop.seq");
    unsigned hold = texture_load("@gate-hold.seq");
    ASSERT_NE(loop, 0u);
    ASSERT_NE(hold, 0u);
    auto shown = [](unsigned tid) { return read_level(tid, 0, 4)[0] == 255 ? 0 : 1; };
    // The step is tick / 64, taken modulo 3 when looping and capped at the last step when holding.
    // Tick 256 is step 4: looping gives 4 % 3 = 1, frame 1, while holding stays on step 2, frame
    // 0. Tick 100000 is step 1562, and 1562 % 3 = 2, so both show frame 0.
    struct Case { int tick, looping, holding; } cases[] = {
        { 0, 0, 0 }, { 63, 0, 0 }, { 64, 1, 1 }, { 128, 0, 0 }, { 192, 0, 0 }, { 256, 1, 0 }, { 100000, 0, 0 },
    };
    for (const Case& c : cases) {
        texture_update_animations(c.tick);
        EXPECT_EQ(shown(loop), c.looping) << c.tick;
        EXPECT_EQ(shown(hold), c.holding) << c.tick;
    }
    // Every level is replaced, not only the top one.
    texture_update_animations(64);
    // Level 1 of a 2 x 2 texture is its single last texel; byte 2 is its blue, 255 in frame 1.
    EXPECT_EQ(read_level(loop, 1, 4)[2], 255);

    // Puts frame 0 on show before stopping, so that the update at tick 64 would visibly change the
    // texture if it were still running.
    texture_update_animations(0);
    texture_anim_stop(loop);
    texture_update_animations(64);
    EXPECT_EQ(shown(loop), 0);
    // The second argument is the tick from which the schedule counts: 1063 is 63 ticks in and
    // still step 0, 1064 is step 1.
    texture_anim_start(loop, 1000);
    texture_update_animations(1063);
    EXPECT_EQ(shown(loop), 0);
    texture_update_animations(1064);
    EXPECT_EQ(shown(loop), 1);
    texture_update_animations(-5); // nothing for a negative tick
    EXPECT_EQ(shown(loop), 1);
}

TEST_F(TextureTest, BrokenAnimationsYieldNoTexture)
{
    std::vector<uint8_t> rgba(8 * 8 * 4, 200);
    write_data("frame.png", image_png_bytes(rgba.data(), 8, 8, 4));
    // The same buffer serves as RGB: 8 x 8 x 3 takes its first 192 bytes, and all of them are 200.
    // The two files differ in depth alone, as the depth mismatch case needs.
    write_data("frame-rgb.png", image_png_bytes(rgba.data(), 8, 8, 3));
    const std::string f = frame(1, 2, 3);
    // Each body follows "ANIM1 " and starts with steps, frames, ticks a step and the loop flag,
    // then one frame index per step, then the frames. A null message means that only the refusal
    // is checked. In "index past the frames", for example, two steps name frames 0 and 1 but only
    // one frame exists.
    struct Case { const char* what; std::string body; const char* message; } cases[] = {
        { "size mismatch", "3 2 64 1 0 1 0 " + frame(1, 2, 3, 64, 64) + " " + frame(1, 2, 3, 64, 32),
          "Width/height mismatch reading .seq" },
        { "depth mismatch", "2 2 8 1 0 1 PNG @frame.png\nPNG @frame-rgb.png\n", "Depth mismatch reading .seq" },
        { "unknown frame token", "1 2 8 1 0 " + f + " GIF x", "Error reading .seq frame 1" },
        { "unreadable png", "1 1 8 1 0 PNG  @nothing.png  \n", "Can't read @nothing.png" },
        { "png at the end of the data", "1 1 8 1 0 PNG", "EOF while reading .seq" },
        { "zero duration", "1 1 0 1 0 " + f, nullptr },
        { "index past the frames", "2 1 8 1 0 1 " + f, nullptr },
        { "negative index", "1 1 8 1 -1 " + f, nullptr },
        { "huge count", "1 99999999 8 1 0 " + f, nullptr },
        // Names from the file stay inside the data folders.
        { "absolute frame name", "1 1 8 1 0 PNG " + test_env_game_folder() + "/frame.png\n", nullptr },
        { "frame name above the folders", "1 1 8 1 0 PNG @../frame.png\n", nullptr },
        { "short sequence", "3 1 8 1 0 0", nullptr },
        { "no frames", "1 0 8 1 0", nullptr },
    };
    int serial = 0;
    for (const Case& c : cases) {
        // A fresh name for each case keeps the cache and earlier files out of the result.
        std::string name = "broken" + std::to_string(++serial) + ".seq";
        write_data(name, "ANIM1 " + c.body);
        // Blanks the newest line, so that a message left by the previous case can't satisfy this
        // one.
        strcpy(message_ring.message_lines[(message_ring.message_next + MESSAGE_LINES - 1) % MESSAGE_LINES], "");
        EXPECT_EQ(texture_load(("@" + name).c_str()), 0u) << c.what;
        if (c.message) {
            EXPECT_EQ(newest_message(), c.message) << c.what;
        }
    }
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("Refusing the name '@../frame.png'"),
              std::string::npos);

    // The frame count's cap counts valid frames: 1024 of 1 x 1 load, 1025 do not.
    const std::string pixel = frame(9, 8, 7, 1, 1);
    // Every frame here is present and valid, so the count alone decides the outcome. The "huge
    // count" case can't show this, since its data also runs out after one frame. The single step
    // uses frame 0; the rest need not appear in the schedule.
    for (int frames : { 1024, 1025 }) {
        std::string body = "ANIM1 1 " + std::to_string(frames) + " 8 1 0";
        for (int i = 0; i < frames; i++)
            body += " " + pixel;
        const std::string name = "frames" + std::to_string(frames) + ".seq";
        write_data(name, body);
        EXPECT_EQ(texture_load(("@" + name).c_str()) != 0u, frames == 1024) << frames;
    }

    // A good one built from PNG frames, with blanks around the names.
    write_data("good.seq", "ANIM1 2 2 8 1 1 0 PNG   @frame.png  \nPNG @frame.png\n");
    unsigned tid = texture_load("@good.seq");
    ASSERT_NE(tid, 0u);
    EXPECT_EQ(level_side(tid, 0, GL_TEXTURE_WIDTH), 8);
}

TEST_F(TextureTest, NumberPlateIsCentredWithClearEdges)
{
    // Two digit sheets: 10 cells of 6 x 8 pixels (condensed: 3 x 8), the glyph a solid block.
    auto sheet = [](int cell, uint8_t gray) {
        // The extra column holds the eleventh mark, which closes the tenth cell: with cells of 6
        // the marks fall at 0, 6, up to 60, and the sheet is 61 wide.
        const int w = cell * 10 + 1, h = 8;
        std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
                q[0] = q[1] = q[2] = gray;
                q[3] = 255;
                if (y == 0 && x % cell == 0) // a last mark ends the tenth cell
                    q[0] = 255, q[1] = 0, q[2] = 0; // column marks, pixel (0, 0) included
            }
        return image_png_bytes(p.data(), w, h, 4);
    };
    write_data("plate-digits.png", sheet(6, 255));
    write_data("plate-digits-condensed.png", sheet(3, 255));
    // The fonts are globals, so both sheets must be loaded before texture_create_number is called.
    ASSERT_TRUE(font_from_image(&font_numbers, "@plate-digits.png", "0123456789"));
    ASSERT_TRUE(font_from_image(&font_numbers_condensed, "@plate-digits-condensed.png", "0123456789"));
    unsigned tid = texture_create_number("7", 16, 16);
    ASSERT_NE(tid, 0u);
    EXPECT_EQ(texture_name(tid), nullptr); // not cached
    std::vector<uint8_t> p = read_level(tid, 0, 4);
    // Takes the alpha byte of a texel in the 16 x 16 level. The checks below pin the glyph's
    // edges: columns 5 to 10 are opaque with 4 and 11 clear, and row 11 is opaque with 12 clear,
    // which fits a cell 6 wide from 5 and 8 high from 4.
    auto alpha = [&](int x, int y) { return p[(y * 16 + x) * 4 + 3]; };
    // The 6 x 8 cell sits at (8 - 3, 8 - 4); its first row and column were marks.
    EXPECT_EQ(alpha(4, 6), 0);
    EXPECT_EQ(alpha(5, 6), 255);
    EXPECT_EQ(alpha(10, 11), 255);
    EXPECT_EQ(alpha(11, 6), 0);
    EXPECT_EQ(alpha(6, 12), 0);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(alpha(i, 0), 0);
        EXPECT_EQ(alpha(0, i), 0);
        EXPECT_EQ(alpha(15, i), 0);
    }
    std::vector<uint8_t> level1 = read_level(tid, 1, 4);
    EXPECT_EQ(level1[3], 0);
    // Texel (3, 3) of the 8 x 8 level covers columns and rows 6 to 7 of level 0, inside the glyph,
    // so some alpha must remain, while the corner texel above stays clear.
    EXPECT_GT(level1[(3 * 8 + 3) * 4 + 3], 0);
    // The pixels are released here, and the fonts are then reset so that the globals don't keep
    // pointers to freed memory.
    free(font_numbers.pixels);
    free(font_numbers_condensed.pixels);
    font_numbers = Font{};
    font_numbers_condensed = Font{};
}
