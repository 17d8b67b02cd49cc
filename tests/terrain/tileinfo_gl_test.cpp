// The tile lists of a track, with real textures on the test context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/msg.h"
#include "engine/stream.h"
#include "engine/texture.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "terrain/terrain.h"
#include "terrain/terrain_internal.h"
#include "terrain/tileinfo.h"
#include "tools/common/image_write.h"

namespace {

struct Parsed {
    std::vector<std::string> warnings;
};

// Each test parses into its own Terrain, not the global one, with a few tiny images in the data
// folder for the names to resolve to.
struct TileLists : GlTest {
    Terrain t{};
    TestDataFolders folders;
    void SetUp() override
    {
        GlTest::SetUp();
        folders = test_data_folders_fresh();
        terrain_reset(&t);
        const uint8_t px[4 * 4 * 3] = { 10, 200, 30 };
        // "my roost.png" has a space so that a quoted name can be tested, and roost.png is the
        // image that a tile gets when its list names no roost texture. The pixels themselves are
        // never checked.
        for (const char* name : { "grass.png", "dirt.png", "my roost.png", "roost.png" })
            test_env_write_file(folders.game + "/" + name, image_png_bytes(px, 4, 4, 3));
    }
    void TearDown() override
    {
        terrain_free(&t);
        GlTest::TearDown();
    }
    // Parses text as tileinfo (or texturelist) and returns the messages it posted.
    std::vector<std::string> parse(const std::string& text, bool texturelist = false)
    {
        // Counts across all tests of the run, so each call writes its list into a folder of its
        // own.
        static int lists = 0;
        const std::string path = test_env_make_folder("tiles" + std::to_string(lists++)) + "/list";
        test_env_write_file(path, text);
        Stream* s = stream_open(path.c_str(), "rb");
        // EXPECT and not ASSERT: the fatal form returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(s);
        const int first = message_ring.message_next;
        // Both parsers must return 1 even when the text holds bad lines; such lines show up only
        // as messages.
        EXPECT_EQ(texturelist ? tileinfo_parse_texturelist(&t, s) : tileinfo_parse(&t, s), 1);
        stream_close(s);
        std::vector<std::string> out;
        for (int i = first; i != message_ring.message_next; i = (i + 1) % MESSAGE_LINES) {
            std::string line = message_ring.message_lines[i];
            // Trailing newlines are cut so that the expected texts can be written without them.
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            out.push_back(line);
        }
        return out;
    }
};

std::string name_of(unsigned texture)
{
    const char* n = texture_name(texture);
    return n ? n : "(none)";
}

} // namespace

TEST_F(TileLists, TexturelistLinesGiveOneTileEach)
{
    // The first line has all three numbers: friction, then the two roll resistance values. The
    // second has only a name, with leading spaces and a CR LF ending, and takes the defaults 1, 5
    // and 15. Blank lines and a lone tab make no tile and post no message.
    EXPECT_TRUE(parse("0.8 4 12 grass.png\n   dirt.png\r\n\n\t\n", true).empty());
    ASSERT_EQ(t.tile_count, 2);
    const TileMaterial& a = t.tiles[0];
    EXPECT_EQ(a.friction[0].coefficient, 0.8f);
    EXPECT_EQ(a.friction[0].slip_speed, 1.0f);
    // A slip speed of 0 marks the end of the friction points, so a real point has to have a speed
    // above 0.
    EXPECT_EQ(a.friction[1].slip_speed, 0.0f); // the list ends
    EXPECT_EQ(a.roll_resist[0].a, 4.0f);
    EXPECT_EQ(a.roll_resist[0].b, 12.0f);
    EXPECT_EQ(a.roll_resist[0].speed, 1.0f);
    EXPECT_EQ(name_of(a.texture), "@grass.png");
    EXPECT_EQ(a.roost[0].type, ROOST_TYPE_NORMAL);
    EXPECT_EQ(name_of(a.roost[0].texture), "@roost.png");
    EXPECT_EQ(a.roost[0].count, 10.0f);
    EXPECT_EQ(a.roost[0].fade[3], -2);
    // A quarter turn: pi / 2 as a float.
    EXPECT_EQ(a.roost[0].slow_angle, 1.5707964f);
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(a.roost[k].type, ROOST_TYPE_NONE);
    const TileMaterial& b = t.tiles[1];
    EXPECT_EQ(name_of(b.texture), "@dirt.png");
    EXPECT_EQ(b.friction[0].coefficient, 1.0f);
    EXPECT_EQ(b.roll_resist[0].a, 5.0f);
    EXPECT_EQ(b.roll_resist[0].b, 15.0f);
    EXPECT_STREQ(t.tile_names[1], "@dirt.png");
}

TEST_F(TileLists, TileinfoKeywordsSortingRoostTokensAndWarnings)
{
    // The first tile gives its points out of order and mixes good and bad roost tokens. The second
    // overfills each of its lists. The third holds only negative or zero numbers, and the last
    // texture line is never closed by addtile.
    std::string text =
        "texture @grass.png\n"
        "friction 0.9 20\n"
        "  friction 0.7 5\n"
        "friction 0.8 10\r\n"
        "roll_resist 4 5 30\n"
        "roll_resist 1 2 3\n"
        "roost count=20 texture=\"@my roost.png\" fade_a=-512 r=300 splash=1 g=abc bogus=1 fade_r=64\n"
        "addtile\n"
        "texture @dirt.png\n"
        "friction 0.5\n";
    // Speeds 1 to 9 for eight places: the ninth is refused with one warning and 1 to 8 stay.
    for (int i = 0; i < 9; ++i)
        text += "friction 1 " + std::to_string(i + 1) + "\n";
    text += "roll_resist 1 2\n"
            "roll_resist nan 2 3\n";
    // Speeds count down from 9 to 1. The eight places are full before speed 1 arrives, so 2 to 9
    // remain and come out in rising order: the limit goes by order in the file, not by speed.
    for (int i = 0; i < 9; ++i)
        text += "roll_resist 1 1 " + std::to_string(9 - i) + "\n";
    // Four roost places for five lines, so the last one gives the single "too many roost types"
    // warning.
    for (int i = 0; i < 5; ++i)
        text += "roost\n";
    text += "frobnicate now\n"
            "addtile\n"
            "friction -3 0\n"
            "roll_resist -1 -2 -3\n"
            "addtile\n"
            "texture @grass.png\n"; // no addtile: dropped
    // Warnings come in the order of the text. A bad token does not void its roost line: the values
    // around it are still taken. "friction 0.5" lacks its speed, and the two bad roll_resist lines
    // are one too short and one with a NaN.
    const std::vector<std::string> want = {
        "tileinfo warning: bad g",
        "tileinfo warning: unknown roost parameter 'bogus=1'",
        "tileinfo warning: bad friction parameters",
        "tileinfo warning: too many friction points",
        "tileinfo warning: bad roll_resist parameters",
        "tileinfo warning: bad roll_resist parameters",
        "tileinfo warning: too many roll_resist points",
        "tileinfo warning: too many roost types",
        "tileinfo warning: Unknown identifier 'frobnicate now'",
    };
    EXPECT_EQ(parse(text), want);
    ASSERT_EQ(t.tile_count, 3);

    const TileMaterial& a = t.tiles[0];
    EXPECT_EQ(name_of(a.texture), "@grass.png");
    const float speeds[] = { 5, 10, 20 }, coefficients[] = { 0.7f, 0.8f, 0.9f };
    // Given as 20, 5, 10 and stored by rising speed, each coefficient moving with its speed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.friction[i].slip_speed, speeds[i]);
        EXPECT_EQ(a.friction[i].coefficient, coefficients[i]);
    }
    EXPECT_EQ(a.friction[3].slip_speed, 0.0f);
    EXPECT_EQ(a.roll_resist[0].speed, 3.0f);
    EXPECT_EQ(a.roll_resist[1].speed, 30.0f);
    const RoostType& r = a.roost[0];
    EXPECT_EQ(r.type, ROOST_TYPE_SPLASH);
    EXPECT_EQ(r.count, 20.0f);
    EXPECT_EQ(name_of(r.texture), "@my roost.png");
    EXPECT_EQ(r.fade[3], -4);    // -512 per second, per step of 1/128 s
    EXPECT_EQ(r.fade[0], 0);     // 64 / 128 truncates to 0
    // 300 - 256 = 44.
    EXPECT_EQ(r.color[0], 44);   // 300, low byte
    EXPECT_EQ(r.color[1], 0);    // unreadable: set to 0
    EXPECT_EQ(r.color[2], 255);  // untouched default
    EXPECT_EQ(r.dig, 1.0f);
    EXPECT_EQ(a.roost[1].type, ROOST_TYPE_NONE);

    const TileMaterial& b = t.tiles[1];
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.friction[i].slip_speed, (float)(i + 1));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.roll_resist[i].speed, (float)(i + 2)); // 9..2 given, sorted
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(b.roost[k].type, ROOST_TYPE_NORMAL);

    const TileMaterial& c = t.tiles[2]; // no texture line: none
    EXPECT_EQ(c.texture, 0u);
    EXPECT_EQ(c.friction[0].coefficient, 0.0f);
    // The speed given as 0 is raised to 2^-20 and not left at 0, which would end the list before
    // its first point. The negative coefficient and resistances become 0.
    EXPECT_EQ(c.friction[0].slip_speed, 9.5367431640625e-7f);
    EXPECT_EQ(c.roll_resist[0].a, 0.0f);
    EXPECT_EQ(c.roll_resist[0].b, 0.0f);
    EXPECT_EQ(c.roll_resist[0].speed, 9.5367431640625e-7f);
}

TEST_F(TileLists, AtMost256Tiles)
{
    std::string text;
    // One more than the table holds. The extra tile is dropped without a message, which the empty
    // list of messages checks.
    for (int i = 0; i < 257; ++i)
        text += "addtile\n";
    EXPECT_TRUE(parse(text).empty());
    EXPECT_EQ(t.tile_count, 256);
}

TEST_F(TileLists, TransitionCodes)
{
    // The codes come from the tile names: the fixture writes no image for the names with a dash.
    // The last addtile has no texture line before it.
    parse("texture @grass.png\naddtile\ntexture @dirt.png\naddtile\n"
          "texture @grass-dirt-1001.png\naddtile\ntexture @grass-alt1.png\naddtile\n"
          "texture @grass-mud.png\naddtile\ntexture @mud-dirt.png\naddtile\naddtile\n");
    ASSERT_EQ(t.tile_count, 7);
    tileinfo_compute_transitions(&t);
    // A code packs the two materials' tile indices into bits 16 and up and bits 8 to 15, and the
    // four binary digits of the name into the low bits: 1001 is 9. Tiles that are no transition
    // pair with themselves, as tile 5 does because "mud" is no known material. Tile 4 starts with
    // a known material but its second one is unknown, which gives -256.
    const int want[] = { (0 << 16) | (0 << 8), (1 << 16) | (1 << 8), (0 << 16) | (1 << 8) | 9,
                         (0 << 16) | (0 << 8), -256, (5 << 16) | (5 << 8), (6 << 16) | (6 << 8) };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(t.tiles[i].transition, want[i]) << i;

    const char* names[] = { "grass.png", "dirt.png", "sand.png" };
    // -1 means the name is no transition from a listed material, and -256 that it begins like one
    // but its rest cannot be read, as in "altx". The corner digits must be exactly four zeros or
    // ones: "01" is too short and "0121" has a 2, so both keep their materials with low bits 0.
    // "0011" gives 3 and "1111" gives 15.
    struct Case { const char* name; int code; } cases[] = {
        { "grass-dirt-0011.png", (0 << 16) | (1 << 8) | 3 },
        { "dirt-grass-1111.png", (1 << 16) | (0 << 8) | 15 },
        { "grass-dirt-01.png", (0 << 16) | (1 << 8) },
        { "grass-dirt-0121.png", (0 << 16) | (1 << 8) },
        { "sand-alt7.png", (2 << 16) | (2 << 8) },
        { "sand-altx.png", -256 },
        { "grass.png", -1 },
        { "clay-dirt.png", -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tileinfo_transition_code(c.name, names, 3), c.code) << c.name;
}
