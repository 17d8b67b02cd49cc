/*
 * Checks the string helpers, mostly with tables of inputs and expected results. The interning
 * tests compare pointers as well as text, since equal texts must give the same stored copy for the
 * whole run. The other tests cover suffix replacement, whose result the caller frees, integer
 * reading that leaves its output alone on failure, and comparisons that fold the case of letters
 * only.
 */
#include "engine/string_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(StringIntern, EqualTextsShareOneCopy)
{
    // Two separate arrays with equal text, so equal results can only come from comparing the
    // contents.
    char a[] = "tracks/millbrook";
    char b[] = "tracks/millbrook";
    const char* first = string_intern(a);
    const char* second = string_intern(b);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, a);
    EXPECT_STREQ(first, "tracks/millbrook");
    a[0] = 'X'; // the caller's buffer may change; the stored copy does not
    EXPECT_STREQ(first, "tracks/millbrook");
    EXPECT_NE(string_intern("tracks/millbrook2"), first);
    EXPECT_EQ(string_intern(""), string_intern(std::string().c_str()));
}

TEST(StringIntern, PointersStayValidWhileTheTableGrows)
{
    std::vector<const char*> stored;
    // Each name is a temporary that is gone after the statement, so the table must hold its own
    // copy of the text.
    for (int i = 0; i < 300; ++i)
        stored.push_back(string_intern(("name " + std::to_string(i)).c_str()));
    for (int i = 0; i < 300; ++i) {
        const std::string text = "name " + std::to_string(i);
        // Looking every name up again after 300 insertions shows that growth neither moved the
        // stored texts nor lost an entry.
        EXPECT_EQ(string_intern(text.c_str()), stored[i]);
        EXPECT_EQ(text, stored[i]);
    }
}

TEST(StringReplaceSuffix, Cases)
{
    // A null result means that the text does not end in the suffix. An empty suffix matches every
    // text, so the replacement is simply appended.
    struct Case { const char* text; const char* suffix; const char* replacement; const char* result; } cases[] = {
        { "bike.png", ".png", "_norm.png", "bike_norm.png" },
        { "bike.png", ".png", "_spec.seq", "bike_spec.seq" },
        { "png", ".png", "_norm.png", nullptr },          // shorter than the suffix
        { "bike.ppm", ".png", "_norm.png", nullptr },     // other ending
        { "bike.PNG", ".png", "_norm.png", nullptr },     // case counts
        { ".png", ".png", "_norm.png", "_norm.png" },     // nothing before the suffix
        { "a.png.png", ".png", "_x", "a.png_x" },         // only the last one goes
        { "bike", "", "_norm", "bike_norm" },
        { "bike.png", ".png", "", "bike" },
    };
    for (const Case& c : cases) {
        char* r = string_replace_suffix(c.text, c.suffix, c.replacement);
        if (!c.result) {
            EXPECT_EQ(r, nullptr) << c.text;
        } else {
            ASSERT_NE(r, nullptr) << c.text;
            EXPECT_STREQ(r, c.result);
        }
        // The result belongs to the caller. Freeing null does nothing, so the refused cases need
        // no branch.
        free(r);
    }
}

TEST(StringReadInt, ReadsWhatPercentDReadsWithinIntRange)
{
    // A value of 99 marks input that must be refused with the output untouched. The lowest int is
    // written as -2147483647 - 1 because 2147483648 does not fit in an int.
    struct Case { const char* text; int result; int value; } cases[] = {
        { "8", 1, 8 },
        { "  -12 and more", 1, -12 },
        { "+7x", 1, 7 },
        { "2147483647", 1, 2147483647 },
        { "-2147483648", 1, -2147483647 - 1 },
        { "2147483648", 0, 99 },            // one past the range: refused, not wrapped
        { "-99999999999999999999", 0, 99 },
        { "", 0, 99 },
        { "x1", 0, 99 },
        { "- 1", 0, 99 },
        { "0x10", 1, 0 },                   // decimal only, as %d
    };
    for (const Case& c : cases) {
        // Set again for each case, so a value left by an earlier one cannot pass for an untouched
        // output.
        int v = 99;
        EXPECT_EQ(string_read_int(c.text, &v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(StringCompare, EndsWithAndCaseBlindOrder)
{
    struct Case { const char* a; const char* b; int ends; int order; } cases[] = {
        { "track/terrain.hf", "terrain.hf", 1, 1 },
        { "terrain.hf", "track/terrain.hf", 0, -1 },
        { "Bike.PNG", "bike.png", 0, 0 },
        { "abc", "", 1, 1 },
        { "", "", 1, 0 },
        { "Alpha", "beta", 0, -1 },
        { "Zed", "zed", 0, 0 },
        { "a_b", "A[B", 0, 1 }, // '_' (95) sorts after '[' (91): only letters fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(string_ends_with(c.a, c.b), c.ends);
        const int order = string_compare_nocase(c.a, c.b);
        // Only the sign of the comparison matters, so it is reduced to -1, 0 or 1 before the
        // check.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        // Swapping the arguments must not change whether the two texts count as equal.
        EXPECT_EQ(string_compare_nocase(c.b, c.a) == 0, c.order == 0);
    }
}
