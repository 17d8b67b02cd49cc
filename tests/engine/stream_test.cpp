/*
 * Exercises the stream functions end to end: each test puts known bytes in a file or archive,
 * opens them with stream_open and compares what comes back, including error flags and the result
 * of closing. The gzip tests derive damaged variants from one good file and sort them by how far
 * reading may get. The plain tests cover lines, seeks and writes. The scanf tests run a table of
 * formats through run_scan into a Slots value, print that as text with shown, and then read one
 * more byte to see where scanning stopped.
 */
#include "engine/stream.h"
#include "engine/vfs_internal.h"
#include "tools/common/saf_writer.h"

#include "support/data_folders.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// 20,000 bytes of compressible but irregular text.
std::string source_text()
{
    std::string s;
    uint32_t x = 7;
    while (s.size() < 20000) {
        // The unsigned product wraps modulo 2^32, so the sequence is the same on every platform.
        // Starting from 7, the first value is 3429651764: its top 12 bits give 3270 and bit 8 is
        // set, so the text begins with "lap 3270 berm" and a line feed.
        x = x * 1103515245u + 12345u;
        s += "lap " + std::to_string(x >> 20) + (x & 0x100 ? " berm\n" : " jump ");
    }
    // The last piece usually runs past 20,000, so the text is cut to the exact length.
    s.resize(20000);
    return s;
}

// The bytes go into a file named without ".gz". The caller must check the result for null and
// close the stream.
Stream* open_bytes(const std::string& bytes, const char* tag = "in")
{
    const std::string path = test_env_make_folder(tag) + "/data";
    test_env_write_file(path, bytes);
    return stream_open(path.c_str(), "rb");
}

// Reads in pieces of 5000 bytes until a short read.
std::string read_in_pieces(Stream* s)
{
    std::string out;
    char buf[5000];
    // The 20,000-byte text takes four full reads and a fifth that returns 0, so the end of the
    // data has been reached by the time callers look at the error flag.
    for (int n; (n = stream_read(s, buf, sizeof buf)) > 0;) {
        out.append(buf, size_t(n));
        if (n < int(sizeof buf))
            break;
    }
    return out;
}

} // namespace

TEST(StreamGzip, HeaderFieldsTrailerAndDamage)
{
    const std::string text = source_text();
    const std::string good = test_gzip_bytes(text);
    std::string bad_crc = good;
    // A gzip member ends with four bytes of CRC and four of length. Six from the end is the third
    // CRC byte, and two from the end, changed below, is the third length byte, which turns 20,000
    // into 85,536.
    bad_crc[good.size() - 6] ^= 1;
    std::string bad_size = good;
    bad_size[good.size() - 2] ^= 1;
    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    std::string bad_magic = good;
    // Byte 1 is the second half of the gzip magic and byte 2 is the compression method, where only
    // 8 (deflate) is defined.
    bad_magic[1] = 0;
    std::string bad_method = good;
    bad_method[2] = 7;
    std::string huge_extra = test_gzip_bytes(text, GZIP_FEXTRA);
    // Bytes 10 and 11 hold the extra field's length, low byte first, so the header now claims
    // 65,535 bytes of it.
    huge_extra[10] = char(0xff);
    huge_extra[11] = char(0xff);
    // The explicit length of 26 keeps the zero bytes, which would otherwise end the string. It
    // covers a 10-byte header with the name flag (8) set and 16 letters of a name that is never
    // terminated.
    const std::string header_only = std::string("\x1f\x8b\x08\x08\0\0\0\0\0\x03name-without-end", 26);

    // CUT: a true prefix, then the error flag. DAMAGED: the error flag by the end at the latest.
    enum { OPENS_WHOLE, OPENS_CUT, OPENS_DAMAGED, FAILS };
    // The outcome says how far a case gets. Bad headers fail at the open, while faults in the data
    // or trailer can only show up during reading. Cutting 3 bytes leaves part of the trailer,
    // cutting 8 leaves none of it, and 9 bytes is one short of the smallest header.
    struct Case { const char* what; std::string bytes; int outcome; } cases[] = {
        { "plain header", good, OPENS_WHOLE },
        { "FEXTRA", test_gzip_bytes(text, GZIP_FEXTRA), OPENS_WHOLE },
        { "FNAME", test_gzip_bytes(text, GZIP_FNAME), OPENS_WHOLE },
        { "FCOMMENT", test_gzip_bytes(text, GZIP_FCOMMENT), OPENS_WHOLE },
        { "FHCRC", test_gzip_bytes(text, GZIP_FHCRC), OPENS_WHOLE },
        { "every field", test_gzip_bytes(text, GZIP_FEXTRA | GZIP_FNAME | GZIP_FCOMMENT | GZIP_FHCRC), OPENS_WHOLE },
        { "FTEXT is ignored", test_gzip_bytes(text, 1), OPENS_WHOLE },
        { "data after the member is ignored", good + "trailing junk", OPENS_WHOLE },
        { "reserved flag", test_gzip_bytes(text, 32), FAILS },
        { "wrong magic", bad_magic, FAILS },
        { "wrong method", bad_method, FAILS },
        { "extra field past the bytes read", huge_extra, FAILS },
        { "name without its zero", header_only, FAILS },
        { "shorter than a header", good.substr(0, 9), FAILS },
        { "empty", "", FAILS },
        { "cut short in the data", good.substr(0, good.size() / 2), OPENS_CUT },
        { "cut short in the trailer", good.substr(0, good.size() - 3), OPENS_CUT },
        { "trailer missing", good.substr(0, good.size() - 8), OPENS_CUT },
        { "flipped byte in the data", flipped, OPENS_DAMAGED },
        { "wrong CRC", bad_crc, OPENS_CUT },
        { "wrong length", bad_size, OPENS_CUT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = test_env_make_folder("gz") + "/file";
        // Only the ".gz" name exists on disk while the open uses the bare name, so every case also
        // depends on the fallback to the compressed file.
        test_env_write_file(path + ".gz", c.bytes);
        Stream* s = stream_open(path.c_str(), "rb");
        if (c.outcome == FAILS) {
            // A refused open returns null, so there is nothing to close.
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(stream_is_gzip(s), 1);
        // Seeking is refused on a gzip stream, even to the start. The reads that follow show that
        // the refusal did not disturb the position.
        EXPECT_EQ(stream_seek(s, 0), 0);
        const std::string got = read_in_pieces(s);
        // Whatever comes out of intact bytes is the start of the source, in order.
        if (c.outcome != OPENS_DAMAGED) {
            // A cut stream may give any number of bytes, so only the prefix is compared. Testing a
            // bool keeps a failure message down to a byte count instead of two long texts.
            EXPECT_TRUE(got == text.substr(0, got.size())) << got.size() << " bytes";
        }
        if (c.outcome == OPENS_WHOLE) {
            EXPECT_EQ(got.size(), text.size());
            EXPECT_EQ(stream_error(s), 0);
            EXPECT_EQ(stream_close(s), 1);
        } else {
            // The error stays set after the failing read: further reads give -1 and the close
            // reports 0.
            EXPECT_EQ(stream_error(s), 1);
            EXPECT_EQ(stream_getc(s), -1);
            EXPECT_EQ(stream_close(s), 0);
        }
    }
}

TEST(StreamGzip, ByteReadsAndArchiveMembers)
{
    TestDataFolders f = test_data_folders_fresh();
    const std::string text = source_text();
    // The member is followed by another: the gzip reader must stay inside its own bytes.
    saf_write(f.game + "/g.saf", { { "packed.gz", test_gzip_bytes(text, GZIP_FNAME) }, { "after", "zzzzzzzz" } });
    // The member is stored as "packed.gz", so this open needs both the ".gz" fallback and a match
    // that ignores case.
    Stream* s = stream_open("@PACKED", "rb");
    ASSERT_NE(s, nullptr);
    std::string got;
    // The result is kept in an int so that a byte of 255 stays distinct from the -1 at the end.
    for (int c; (c = stream_getc(s)) >= 0;)
        got += char(c);
    EXPECT_EQ(got, text);
    // stream_getc gives -1 both at the end and on damage, and the error flag tells the two apart.
    EXPECT_EQ(stream_error(s), 0);
    stream_close(s);

    s = stream_open("@packed", "rb");
    char line[1024];
    ASSERT_NE(stream_gets(s, line, sizeof line), nullptr);
    // The line feed is kept in the returned line, hence the + 1.
    EXPECT_EQ(std::string(line), text.substr(0, text.find('\n') + 1));
    stream_close(s);
}

TEST(StreamPlain, LinesReadsSeeksAndWrites)
{
    const std::string long_line = std::string(2000, 'q') + "\nnext";
    Stream* s = open_bytes(long_line);
    ASSERT_NE(s, nullptr);
    char buf[1024];
    ASSERT_NE(stream_gets(s, buf, sizeof buf), nullptr);
    // A 1024-byte buffer holds 1023 characters and the closing zero. The next call continues the
    // same line with the remaining 2000 - 1023 = 977 letters and the line feed.
    EXPECT_EQ(std::string(buf), std::string(1023, 'q'));
    ASSERT_NE(stream_gets(s, buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), std::string(977, 'q') + "\n");
    // A size of 1 has room only for the closing zero, so the result is empty and nothing is
    // consumed: the next call still returns "next" whole.
    EXPECT_STREQ(stream_gets(s, buf, 1), "");
    EXPECT_STREQ(stream_gets(s, buf, sizeof buf), "next");
    EXPECT_EQ(stream_gets(s, buf, sizeof buf), nullptr);
    // Offset 2001 is just past the 2000 letters and the line feed. The seek also has to work after
    // the end of the file was hit.
    EXPECT_EQ(stream_seek(s, 2001), 1);
    EXPECT_EQ(stream_getc(s), 'n');
    // Both refused seeks must leave the position alone, so the byte read after them is the 'e'
    // that follows 'n'.
    EXPECT_EQ(stream_seek(s, -1), 0);
    EXPECT_EQ(stream_seek(s, STREAM_PLAIN_LIMIT), 0);
    EXPECT_EQ(stream_getc(s), 'e');
    EXPECT_EQ(stream_close(s), 1);

    // Writing never falls back to ".gz"; it creates parent folders.
    const std::string dir = test_env_make_folder("w");
    test_env_write_file(dir + "/y.gz", test_gzip_bytes("old"));
    s = stream_open((dir + "/y").c_str(), "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_putc(s, 'A'), 1);
    EXPECT_GE(stream_puts(s, "bc"), 0);
    EXPECT_EQ(stream_write(s, "de", 2), 2);
    // The result is the number of characters written: "42|x" and the line feed make 5.
    EXPECT_EQ(stream_printf(s, "%d|%s\n", 42, "x"), 5);
    // The conventions differ: a successful flush returns 0, while a successful close returns 1.
    EXPECT_EQ(stream_flush(s), 0);
    EXPECT_EQ(stream_close(s), 1);
    EXPECT_EQ(test_env_read_file(dir + "/y"), "Abcde42|x\n");
    // Neither "a" nor "a/b" exists yet, so the open has to create both.
    s = stream_open((dir + "/a/b/c.txt").c_str(), "w");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stream_close(s), 1);
    EXPECT_EQ(stream_open((dir + "/missing").c_str(), "rb"), nullptr);

    // A write the disk refuses is reported by the close.
    s = stream_open("/dev/full", "wb");
    ASSERT_NE(s, nullptr);
    // The result is not checked here, because buffered output may be accepted before the device
    // refuses it. The close is the point where the failure must be visible.
    stream_printf(s, "%s", std::string(100000, 'x').c_str());
    EXPECT_EQ(stream_close(s), 0);
}

namespace {

// The destinations for one scan. Each starts at -7 or a row of tildes, so a conversion that stored
// nothing can be told from one that stored 0 or an empty text.
struct Slots {
    int i[3] = { -7, -7, -7 };
    short h = -7;
    float f = -7;
    double d = -7;
    long double ld = -7;
    char text[2][1100] = { "~~~~~~", "~~~~~~" }; // shows where %c stops
};

// Prints the destinations named in kinds, in order, with '|' between them. Integers and texts move
// through their arrays, so "ii" prints i[0] and then i[1]. An untouched slot prints as -7 or as
// tildes.
std::string shown(const Slots& v, const char* kinds)
{
    std::string out;
    int ints = 0, texts = 0;
    char buf[64];
    for (const char* k = kinds; *k; ++k) {
        if (!out.empty())
            out += '|';
        switch (*k) {
        case 'i': out += std::to_string(v.i[ints++]); break;
        case 'h': out += std::to_string(v.h); break;
        // Nine significant digits are enough to tell any two floats apart, and 17 do the same for
        // doubles.
        case 'f': snprintf(buf, sizeof buf, "%.9g", double(v.f)); out += buf; break;
        case 'd': snprintf(buf, sizeof buf, "%.17g", v.d); out += buf; break;
        case 'L': snprintf(buf, sizeof buf, "%.21Lg", v.ld); out += buf; break;
        // The text is printed up to its first zero. "%3c" writes no zero, so "abc" stored over six
        // tildes shows as "abc~~~".
        case 's': out += v.text[texts++]; break;
        }
    }
    return out;
}

// Runs format with destinations of the kinds named (i int, h short, f float, d double,
// L long double, s text).
int run_scan(Stream* s, const char* format, const char* kinds, Slots& v)
{
    // Variable arguments carry no type information, so every combination of destinations needs its
    // own call with the right pointer types. A table row with a new combination needs a new line
    // here, or it ends in the failure below.
    const std::string k = kinds;
    if (k == "") return stream_scanf(s, format, nullptr);
    if (k == "i") return stream_scanf(s, format, &v.i[0]);
    if (k == "ii") return stream_scanf(s, format, &v.i[0], &v.i[1]);
    if (k == "iii") return stream_scanf(s, format, &v.i[0], &v.i[1], &v.i[2]);
    if (k == "h") return stream_scanf(s, format, &v.h);
    if (k == "f") return stream_scanf(s, format, &v.f);
    if (k == "d") return stream_scanf(s, format, &v.d);
    if (k == "L") return stream_scanf(s, format, &v.ld);
    if (k == "s") return stream_scanf(s, format, v.text[0]);
    if (k == "ss") return stream_scanf(s, format, v.text[0], v.text[1]);
    if (k == "is") return stream_scanf(s, format, &v.i[0], v.text[0]);
    if (k == "si") return stream_scanf(s, format, v.text[0], &v.i[0]);
    if (k == "if") return stream_scanf(s, format, &v.i[0], &v.f);
    if (k == "ih") return stream_scanf(s, format, &v.i[0], &v.h);
    ADD_FAILURE() << "no runner for " << kinds;
    return 0;
}

} // namespace

TEST(StreamScanf, ConversionsTable)
{
    // Thousands of digits, which once made the mantissa inf and the value inf / inf.
    const std::string thirds = "0." + std::string(5000, '3');
    // The value is 7 x 10^5000 scaled back by 10^-5000, with a trailing half too small to matter,
    // so it must come out as 7.
    const std::string seven = "7" + std::string(5000, '0') + ".5e-5000";
    const std::string huge = "1" + std::string(5000, '0');
    // This is 10^-5001, below the smallest float, so it becomes 0.
    const std::string tiny = "0." + std::string(5000, '0') + "1";
    // Sixty-one ones scaled by 10^-60 give 1.111..., which has more digits than a long double can
    // hold.
    const std::string ones = "1" + std::string(60, '1') + "e-60";
    // The ret column holds the result, values the slots as shown prints them, and next the byte
    // left in the stream, or -1 at its end. Integers keep their low bits: 70000 as a short is
    // 70000 - 65536 = 4464, and 4294967297, which is 2^32 + 1, gives 1. Only %i takes a 0x prefix,
    // so %x on "0x10" gives 0 and stops at 'x'. With "%2i" the width is used up by "0x", which
    // gives 0 and leaves '1'.
    struct Case { const char* format; const char* input; const char* kinds; int ret; const char* values; int next; } cases[] = {
        // white space and literals
        { " %1023s ", "  abc def", "s", 1, "abc", 'd' },
        { "%d %d", "12 x", "ii", 1, "12|-7", 'x' },
        { "[%d]", "(1)", "i", -1, "-7", '(' },
        { "x%d", "x5", "i", 1, "5", -1 },
        { "%d,%d", "1;2", "ii", -1, "1|-7", ';' },
        { "%d %d", "1", "ii", 1, "1|-7", -1 },
        { "%d", "", "i", -1, "-7", -1 },
        { "%d", "   ", "i", -1, "-7", -1 },
        { "%%%d", "%5", "i", 1, "5", -1 },
        { "%%", "x", "", -1, "", 'x' },
        // integers
        { "%d", "  -42z", "i", 1, "-42", 'z' },
        { "%d", "+7", "i", 1, "7", -1 },
        { "%d", "-x", "i", 0, "-7", 'x' },
        { "%3d", "12345", "i", 1, "123", '4' },
        { "%2d", "-12", "i", 1, "-1", '2' },
        { "%hd", "70000", "h", 1, "4464", -1 },
        { "%ld", "-5", "i", 1, "-5", -1 },   // size letters other than h still store int
        { "%lli", "0x7fffffff", "i", 1, "2147483647", -1 },
        { "%d%hn", "77", "ih", 1, "77|2", -1 },
        { "%d", "4294967297", "i", 1, "1", -1 },
        { "%d", "-2147483648", "i", 1, "-2147483648", -1 },
        { "%d", "99999999999999999999999999", "i", 1, "-469762049", -1 },
        { "%i", "0x1F", "i", 1, "31", -1 },
        { "%i", "0X1f", "i", 1, "31", -1 },
        { "%i", "017", "i", 1, "15", -1 },
        { "%i", "-0x10", "i", 1, "-16", -1 },
        { "%i", "19", "i", 1, "19", -1 },
        { "%i", "09", "i", 1, "0", '9' },
        { "%2i", "0x1F", "i", 1, "0", '1' },
        { "%o", "777", "i", 1, "511", -1 },
        { "%o", "8", "i", 0, "-7", '8' },
        { "%x", "ff", "i", 1, "255", -1 },
        { "%X", "DEADbeef", "i", 1, "-559038737", -1 },
        { "%x", "0x10", "i", 1, "0", 'x' },
        { "%*d %d", "1 2", "i", 1, "2", -1 },
        // reals
        { "%f", "1.5e2", "f", 1, "150", -1 },
        { "%f", "-.25", "f", 1, "-0.25", -1 },
        { "%f", "7.", "f", 1, "7", -1 },
        { "%f", ".", "f", 1, "0", -1 },
        { "%f", "-1.5E-1x", "f", 1, "-0.150000006", 'x' },
        { "%f", "2e+3", "f", 1, "2000", -1 },
        { "%f", "1..5", "f", 1, "1", '.' },
        { "%f", "x", "f", 0, "-7", 'x' },
        { "%f", "1e400", "f", 1, "inf", -1 },
        { "%f", "0e5000", "f", 1, "0", -1 },
        // Past 40 significant digits the rest only moves the exponent: never inf / inf.
        { "%f", thirds.c_str(), "f", 1, "0.333333343", -1 },
        { "%f", seven.c_str(), "f", 1, "7", -1 },
        { "%f", huge.c_str(), "f", 1, "inf", -1 },
        { "%f", tiny.c_str(), "f", 1, "0", -1 },
        { "%Lf", ones.c_str(), "L", 1, "1.11111111111111111112", -1 },
        { "%Lf", "-0.0e99999", "L", 1, "-0", -1 },
        { "%3f", "1.25", "f", 1, "1.20000005", '5' },
        { "%lf", "0.1", "d", 1, "0.10000000000000001", -1 },
        { "%lf", "-1e-300", "d", 1, "-1e-300", -1 },
        { "%Lf", "2.5", "L", 1, "2.5", -1 },
        { "%llf", "2.5e3", "L", 1, "2500", -1 },
        { "%Lf", "1e400", "L", 1, "about 1e400", -1 },
        { "%qf", "-3", "L", 1, "-3", -1 },
        { "%d%f", "3.5", "if", 2, "3|0.5", -1 },
        // text
        { "%s", "\n\t word\tnext", "s", 1, "word", '\t' },
        { "%3s", "abcdef", "s", 1, "abc", 'd' },
        { "%s%s", "ab", "ss", 1, "ab|~~~~~~", -1 },
        { "%c", " a", "s", 1, " ~~~~~", 'a' },
        { "%3c", "abcd", "s", 1, "abc~~~", 'd' },
        { "%3c", "ab", "s", -1, "ab~~~~", -1 },
        { "%d%3c", "5ab", "is", 1, "5|ab~~~~", -1 },
        { "%[a-c]", "abcabxd", "s", 1, "abcab", 'x' },
        { "%[^,],", "hello, x", "s", 1, "hello", ' ' },
        { "%[]a]", "]a]b", "s", 1, "]a]", 'b' },
        { "%[^]]", "ab]c", "s", 1, "ab", ']' },
        { "%[abc]", "xyz", "s", 0, "~~~~~~", 'x' },
        { "%2[a-z]", "abc", "s", 1, "ab", 'c' },
        { "%[a-z]", "", "s", -1, "~~~~~~", -1 },
        { "%s %[^\n]", "name  the rest\nx", "ss", 2, "name|the rest", '\n' },
        // counts and unknown conversions
        { "%d%n", "123 ", "ii", 1, "123|3", ' ' },
        { " %d%n", "  45x", "ii", 1, "45|4", 'x' },
        { "%d%y", "1 2", "i", 1, "1", ' ' },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on '" + c.input + "'");
        Stream* s = open_bytes(c.input, "scan");
        ASSERT_NE(s, nullptr);
        Slots v;
        // The result counts stored conversions without %n. A mismatched literal gives -1 even
        // after a conversion: "%d,%d" on "1;2" stores 1 and still returns -1. A conversion that
        // finds the wrong character returns the count so far, so "%d" on "-x" gives 0.
        EXPECT_EQ(run_scan(s, c.format, c.kinds, v), c.ret);
        // Powers of ten are products of rounded factors: compare beyond 1e308 by ratio.
        if (std::string(c.values) == "about 1e400") {
            // The ratio is rounded to double before the comparison. Doubles next to 1 are at least
            // 1e-16 away, so this passes only when the rounded ratio is exactly 1.
            EXPECT_NEAR(double(v.ld / 1e400L), 1.0, 1e-18);
        } else {
            EXPECT_EQ(shown(v, c.kinds), c.values);
        }
        // This shows that the byte which ended the scan was handed back and not lost: "%3d" on
        // "12345" must leave '4'.
        EXPECT_EQ(stream_getc(s), c.next);
        stream_close(s);
    }
}

TEST(StreamScanf, PushBackByteIsReadFirst)
{
    Stream* s = open_bytes("12 34\nrest");
    int a = 0;
    // Finding the end of "12" means reading the space after it. That space is handed back, and the
    // block read below must return it first.
    EXPECT_EQ(stream_scanf(s, "%d", &a), 1);
    char buf[16];
    EXPECT_EQ(stream_read(s, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), " 34");
    EXPECT_EQ(stream_scanf(s, "%d", &a), 0); // skips the line feed, stops at 'r'
    EXPECT_STREQ(stream_gets(s, buf, sizeof buf), "rest");
    // Four characters are asked for at the end of the file, so nothing is converted and the result
    // is -1.
    EXPECT_EQ(stream_scanf(s, "%4c", buf), -1);
    EXPECT_EQ(stream_getc(s), -1);
    stream_close(s);
}
