/*
 * Checks the per-harmonic delays and amplitudes of a PipeSet along the path they take: the
 * built-in defaults, the arithmetic of pipe_set_harmonics, the parsing of pipe lines, and the
 * search for the file that holds them. The file tests build their expected set with
 * pipe_set_harmonics itself, so they prove only the parsing; the numbers behind it are pinned by
 * the tests with literal delays. Sets that are written to start from marked_set, which makes an
 * untouched harmonic visible. Text goes through a real file and a Stream, so line reading is
 * covered as well.
 */
#include "frontend/engine_sound.h"
#include "frontend/pipe_set.h"

#include "engine/stream.h"
#include "support/data_folders.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// A set whose every harmonic holds a marker, so untouched ones show.
PipeSet marked_set()
{
    PipeSet s {};
    for (int i = 0; i < PIPE_HARMONICS; ++i) {
        // No case computes a delay of 7 or an amplitude of 9, so a harmonic still holding them was
        // never written. A new case must not expect these values as results.
        s.delay[i] = 7;
        s.amplitude[i] = 9;
    }
    return s;
}

// The pipe set that reading text as a ".pipeinfo" file leaves in a marked set.
PipeSet read_text(const std::string& text, int* applied = nullptr)
{
    std::string path = test_env_make_folder("pipeinfo") + "/x.pipeinfo";
    test_env_write_file(path, text);
    PipeSet s = marked_set();
    Stream* st = stream_open(path.c_str(), "r");
    EXPECT_NE(st, nullptr);
    // EXPECT_NE records a failure but does not return, so the null check keeps pipe_set_read from
    // running without a stream; the count is then 0.
    int n = st ? pipe_set_read(&s, st) : 0;
    stream_close(st);
    if (applied)
        *applied = n;
    return s;
}

// Compares only delay and amplitude. The remaining fields cannot be expected to match, as
// marked_set starts them at zero while the four-stroke default has, for one, a pitch of 0.5. The
// floats are compared exactly, which works because both sides come from the same arithmetic.
void expect_same_harmonics(const PipeSet& a, const PipeSet& b, const std::string& what)
{
    for (int i = 0; i < PIPE_HARMONICS; ++i) {
        EXPECT_EQ(a.delay[i], b.delay[i]) << what << " harmonic " << i;
        EXPECT_EQ(a.amplitude[i], b.amplitude[i]) << what << " harmonic " << i;
    }
}

} // namespace

TEST(PipeSet, DefaultSetsHaveTheirDelaysAndEvenAmplitudes)
{
    // Delays are offsets from 32768, the delay of a pipe of length 0: the first four-stroke entry
    // is 32768 - 386 = 32382 and the last is 32768 - 315 = 32453. They rise with the harmonic
    // because each further harmonic gets a slightly shorter pipe.
    const int four[PIPE_HARMONICS] = { 32382, 32386, 32391, 32395, 32400, 32405, 32409, 32414,
                                       32419, 32423, 32428, 32433, 32438, 32443, 32448, 32453 };
    const int two[PIPE_HARMONICS] = { 32633, 32635, 32636, 32638, 32639, 32641, 32642, 32644,
                                      32645, 32647, 32648, 32650, 32652, 32653, 32655, 32656 };
    const PipeSet* f = engine_sound_default_pipe(0);
    // Both pointers are in use at once below, so this call must not reuse the storage returned for
    // the four-stroke.
    const PipeSet* t = engine_sound_default_pipe(BIKE_ENGINE_TWO_STROKE);
    for (int i = 0; i < PIPE_HARMONICS; ++i) {
        EXPECT_EQ(f->delay[i], four[i]) << i;
        EXPECT_EQ(t->delay[i], two[i]) << i;
        // The amplitude is shared equally among the 16 harmonics. Dividing by a power of two is
        // exact here, so EXPECT_EQ needs no tolerance.
        EXPECT_EQ(f->amplitude[i], -0.85f / 16) << i;
        EXPECT_EQ(t->amplitude[i], -0.75f / 16) << i;
    }
    EXPECT_EQ(f->pitch, 0.5f);
    EXPECT_EQ(t->pitch, 1.0f);
    EXPECT_EQ(f->load_low, -2.5f);
    EXPECT_EQ(t->load_high, 3.5f);
    EXPECT_EQ(f->gain_closed, 0.5f);
    EXPECT_EQ(t->gain_closed, 0.75f);
    EXPECT_NE(f->waveform, t->waveform);
    // Compares addresses: an unknown type gets the very same set, not an equal copy.
    EXPECT_EQ(engine_sound_default_pipe(7), f) << "any other engine type is a four-stroke";
    // The four-stroke pipe's second length is the float 0x3F6B0FA0.
    EXPECT_EQ(PIPE_PARAMS_FOUR_STROKE.length2, 0.91820717f);
}

TEST(PipeSet, HarmonicsCoverTheClampedRangeAndBoundTheirDelays)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // first and last are the request, lo and hi the harmonics that must really change. The
    // amplitude is divided by the count after clamping: 14 to 20 becomes 14 to 15, so 0.6 gives
    // 0.3 each, not 0.6 / 7. The sample count is cut toward zero: length 5 gives 386 and length -1
    // gives -77, hence 32768 + 77 = 32845. The limit of 2^30 samples keeps the subtraction from
    // 32768 within an int.
    struct Case {
        const char* what;
        float l1, l2, a;
        int first, last;
        int lo, hi;                 // harmonics set
        std::vector<int> delays;    // of lo..hi
        float amplitude;            // of each
    } cases[] = {
        { "first = last = 3: the whole pipe at A", 5, 1, 0.5f, 3, 3, 3, 3, { 32382 }, 0.5f },
        { "last below first: first alone", 5, 1, 0.5f, 5, 2, 5, 5, { 32382 }, 0.5f },
        { "two harmonics: the pipe, then shortened by m", 5, 1, 0.5f, 6, 7, 6, 7, { 32382, 32459 }, 0.25f },
        { "last above 15: up to 15", 5, 1, 0.6f, 14, 20, 14, 15, { 32382, 32459 }, 0.3f },
        { "negative first: from 0", 5, 1, 0.6f, -3, 1, 0, 1, { 32382, 32459 }, 0.3f },
        { "length 0 reads the sample a ring back", 0, 1, 0.5f, 3, 3, 3, 3, { 32768 }, 0.5f },
        { "length -1 reaches ahead", -1, 1, 0.5f, 3, 3, 3, 3, { 32845 }, 0.5f },
        { "length 500 passes the ring", 500, 1, 0.5f, 3, 3, 3, 3, { 32768 - 38662 }, 0.5f },
        { "length nan counts as 0", nan, 1, 0.5f, 3, 3, 3, 3, { 32768 }, 0.5f },
        { "length 1e30 stops at 2^30 samples", 1e30f, 1e30f, 0.5f, 3, 3, 3, 3, { 32768 - (1 << 30) }, 0.5f },
        { "length -1e30 stops at -2^30 samples", -1e30f, 1, 0.5f, 3, 3, 3, 3, { 32768 + (1 << 30) }, 0.5f },
    };
    for (const Case& c : cases) {
        PipeSet s = marked_set();
        pipe_set_harmonics(&s, c.l1, c.l2, c.a, c.first, c.last);
        for (int i = 0; i < PIPE_HARMONICS; ++i) {
            if (i < c.lo || i > c.hi) {
                EXPECT_EQ(s.delay[i], 7) << c.what << " harmonic " << i;
                EXPECT_EQ(s.amplitude[i], 9) << c.what << " harmonic " << i;
            } else {
                // delays is indexed from lo, so a case needs exactly hi - lo + 1 entries.
                EXPECT_EQ(s.delay[i], c.delays[size_t(i - c.lo)]) << c.what << " harmonic " << i;
                EXPECT_FLOAT_EQ(s.amplitude[i], c.amplitude) << c.what << " harmonic " << i;
            }
        }
    }
}

TEST(PipeSet, FileLinesApplyInOrderAndOthersAreIgnored)
{
    PipeSet single = marked_set();
    pipe_set_harmonics(&single, 1, 1, 0, 0, 15); // what a file without pipe lines leaves
    PipeSet four = *engine_sound_default_pipe(0);

    // Fields left out of a line take the four-stroke parameters, so "pipe 2" stands for { 2,
    // 0.91820717f, -0.85f, 0, 15 }. A line without a leading number is not applied or counted. A
    // non-finite number drops the whole line, including the good fields before it; 1e99 counts as
    // one because it overflows a float.
    struct Case {
        const char* what;
        const char* text;
        int applied;
        std::vector<PipeParams> lines; // applied after silencing, in order
    } cases[] = {
        { "the default line", "pipe 5.0 0.918207 -0.85 0 15\n", 1, { { 5, 0.918207f, -0.85f, 0, 15 } } },
        { "no pipe lines", "# nothing here\n\nexhaust 5 1 1 0 15\n", 0, {} },
        { "an empty file", "", 0, {} },
        { "pipe alone", "pipe\npipe   \npipe # 5 1\n", 0, {} },
        { "a leading blank", " pipe 2 1 0.5 3 3\n", 0, {} },
        { "pipe and a word", "pipe x 1 1\npipeline 3\n", 0, {} },
        { "a comment after the numbers", "pipe 2 1 0.5 3 3 # 9 9\n", 1, { { 2, 1, 0.5f, 3, 3 } } },
        { "a comment inside the numbers", "pipe 2 1 #0.5 3 3\n", 1, { { 2, 1, -0.85f, 0, 15 } } },
        { "L1 only", "pipe 2\n", 1, { { 2, 0.91820717f, -0.85f, 0, 15 } } },
        { "L1 and L2", "pipe 2 0.5", 1, { { 2, 0.5f, -0.85f, 0, 15 } } },
        { "three fields", "pipe 2 0.5 0.25\n", 1, { { 2, 0.5f, 0.25f, 0, 15 } } },
        { "four fields", "pipe 2 0.5 0.25 4\n", 1, { { 2, 0.5f, 0.25f, 4, 15 } } },
        { "no space after pipe", "pipe3 1 0.5 2 2\n", 1, { { 3, 1, 0.5f, 2, 2 } } },
        { "a field that stops the numbers", "pipe 2 0.5 x 4 4\n", 1, { { 2, 0.5f, -0.85f, 0, 15 } } },
        { "CRLF endings", "pipe 2 1 0.5 3 3\r\npipe 4 1 0.5 5 5\r\n", 2,
          { { 2, 1, 0.5f, 3, 3 }, { 4, 1, 0.5f, 5, 5 } } },
        { "a later line overrides", "pipe 5 0.918207 -0.85 0 15\npipe 3 1 0.4 2 4\n", 2,
          { { 5, 0.918207f, -0.85f, 0, 15 }, { 3, 1, 0.4f, 2, 4 } } },
        { "a non-finite number ignores its line", "pipe nan 1 1 0 15\npipe 2 inf\npipe 2 1 1e99\npipe 2 1 0.5 3 3\n", 1,
          { { 2, 1, 0.5f, 3, 3 } } },
        { "huge harmonic numbers clamp", "pipe 2 1 0.5 99999999999 99999999999\n", 1, { { 2, 1, 0.5f, 15, 15 } } },
    };
    for (const Case& c : cases) {
        int applied = -1;
        PipeSet got = read_text(c.text, &applied);
        // Starts from the silenced set, not the marked one, because reading silences all harmonics
        // even when no line applies. Lines then overwrite only their own range: after "pipe 3 1
        // 0.4 2 4", harmonics 2 to 4 hold 0.4 / 3 each and the others keep -0.85 / 16 from the
        // line before.
        PipeSet want = single;
        for (const PipeParams& p : c.lines)
            pipe_set_harmonics(&want, p.length1, p.length2, p.amplitude, p.first, p.last);
        EXPECT_EQ(applied, c.applied) << c.what;
        expect_same_harmonics(got, want, c.what);
    }
    // The default line gives exactly the four-stroke default; no pipe line leaves silence.
    expect_same_harmonics(read_text(cases[0].text), four, "default line");
    PipeSet silent = read_text(cases[1].text);
    for (int i = 0; i < PIPE_HARMONICS; ++i)
        EXPECT_EQ(silent.amplitude[i], 0) << i;
}

TEST(PipeSet, OverlongLinesAreOneLine)
{
    // The tail of a line past the buffer is not read as a line of its own.
    std::string tail = "pipe 2 1 0.5 3 3\n";
    // The "#" and the filler make PIPEINFO_LINE_SIZE - 1 characters, so a reader taking that many
    // at a time would start its next piece exactly at "pipe" and wrongly apply it. The second text
    // has the same length up to the tail but ends in a newline, so there the tail is a line of its
    // own.
    std::string text = "#" + std::string(PIPEINFO_LINE_SIZE - 2, 'x') + tail;
    int applied = -1;
    read_text(text, &applied);
    EXPECT_EQ(applied, 0);
    read_text(std::string(PIPEINFO_LINE_SIZE - 2, ' ') + "\n" + tail, &applied); // fits: two lines
    EXPECT_EQ(applied, 1);
}

TEST(PipeSet, ParamsReadStopsAtTheFirstFieldThatIsNoNumber)
{
    // A 9 in want marks a field that must keep its old value, which is how callers can preset
    // defaults. In "1 2 3 4.7 5" the whole-number field takes 4, then ".7" is no harmonic number
    // and ends the reading, so last stays 9. A non-finite number also ends it, but is reported
    // separately from the field count. Harmonic numbers too large for an int clamp to its limits.
    struct Case { const char* text; int fields, non_finite; PipeParams want; } cases[] = {
        { "", 0, 0, { 9, 9, 9, 9, 9 } },
        { " 1.5 2.5 -3 4 5", 5, 0, { 1.5f, 2.5f, -3, 4, 5 } },
        { "1 2", 2, 0, { 1, 2, 9, 9, 9 } },
        { "1 2 3 4.7 5", 4, 0, { 1, 2, 3, 4, 9 } },
        { "1 nan 3", 1, 1, { 1, 9, 9, 9, 9 } },
        { "-inf", 0, 1, { 9, 9, 9, 9, 9 } },
        { "1 2 3 x", 3, 0, { 1, 2, 3, 9, 9 } },
        { "1 2 3 -99999999999 1", 5, 0, { 1, 2, 3, -2147483647 - 1, 1 } },
    };
    for (const Case& c : cases) {
        PipeParams p = { 9, 9, 9, 9, 9 };
        // Neither expected result is -1, so this also shows that the flag is written when nothing
        // is wrong.
        int non_finite = -1;
        EXPECT_EQ(pipe_params_read(c.text, &p, &non_finite), c.fields) << c.text;
        EXPECT_EQ(non_finite, c.non_finite) << c.text;
        EXPECT_EQ(p.length1, c.want.length1) << c.text;
        EXPECT_EQ(p.length2, c.want.length2) << c.text;
        EXPECT_EQ(p.amplitude, c.want.amplitude) << c.text;
        EXPECT_EQ(p.first, c.want.first) << c.text;
        EXPECT_EQ(p.last, c.want.last) << c.text;
    }
}

TEST(PipeSet, FileSearchTriesTheGraphicsNameItsTagsThenTheDefault)
{
    // The extension is replaced first, then "-" tags are cut from the right: "@ra250f-red-x.png"
    // tries ra250f-red-x, ra250f-red and ra250f before the default for its engine type. Cutting
    // stays within the file name, so "@my-bikes.v2/ra250f.png" never becomes "@my".
    struct Case {
        const char* what;
        const char* name;
        int two_stroke;
        std::vector<const char*> files; // in the game folder
        const char* opened;             // null: nothing opens
    } cases[] = {
        { "the full name first", "@ra250f-red.png", 0,
          { "ra250f-red.pipeinfo", "ra250f.pipeinfo", "default250f.pipeinfo" }, "@ra250f-red.pipeinfo" },
        { "then without the tag", "@ra250f-red.png", 0, { "ra250f.pipeinfo", "default250f.pipeinfo" },
          "@ra250f.pipeinfo" },
        { "then the default", "@ra250f-red.png", 0, { "default250f.pipeinfo", "default125.pipeinfo" },
          "@default250f.pipeinfo" },
        { "each tag from the right", "@ra250f-red-x.png", 0, { "ra250f-red.pipeinfo", "ra250f.pipeinfo" },
          "@ra250f-red.pipeinfo" },
        { "no extension: the tags only", "@ra250f-red", 0, { "ra250f.pipeinfo" }, "@ra250f.pipeinfo" },
        { "a folder of its own", "@bikes/ra250f-red.png", 0, { "bikes/ra250f.pipeinfo", "ra250f.pipeinfo" },
          "@bikes/ra250f.pipeinfo" },
        { "'-' and '.' in the folder stay", "@my-bikes.v2/ra250f.png", 0,
          { "my.pipeinfo", "my-bikes.pipeinfo", "default250f.pipeinfo" }, "@default250f.pipeinfo" },
        { "no name", nullptr, 0, { "default250f.pipeinfo", "default125.pipeinfo" }, "@default250f.pipeinfo" },
        { "an empty name", "", 1, { "default250f.pipeinfo", "default125.pipeinfo" }, "@default125.pipeinfo" },
        { "a two-stroke", "@ra125.png", 1, { "default250f.pipeinfo", "default125.pipeinfo" },
          "@default125.pipeinfo" },
        { "an unsafe name", "@../ra250f-red.png", 0, { "ra250f.pipeinfo", "default250f.pipeinfo" },
          "@default250f.pipeinfo" },
        { "nothing at all", "@ra250f-red.png", 0, {}, nullptr },
    };
    for (const Case& c : cases) {
        // Each case needs its own folder: a default250f.pipeinfo left by an earlier case would be
        // found in the last one, where nothing may open.
        TestDataFolders f = test_data_folders_fresh();
        // Only the presence of the file matters here; its content is not read.
        for (const char* file : c.files)
            test_env_write_file(f.game + "/" + file, "pipe 2\n");
        // A non-null start value proves that a failed search sets the pointer to null instead of
        // leaving it alone.
        char* opened = reinterpret_cast<char*>(1);
        Stream* s = pipe_set_open_file(c.name, c.two_stroke, &opened);
        EXPECT_EQ(s != nullptr, c.opened != nullptr) << c.what;
        if (c.opened && opened)
            EXPECT_STREQ(opened, c.opened) << c.what;
        else
            EXPECT_EQ(opened, nullptr) << c.what;
        // When nothing opens, both calls get null, so stream_close has to accept it as free does.
        // The caller owns the returned name and releases it with free.
        stream_close(s);
        free(opened);
    }
}
