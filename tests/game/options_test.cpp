/*
 * Checks how command-line arguments become option values, and how settings turn into the values
 * derived from them. Most results land in globals and the rest in a MainOptions, so the helper
 * that drives the table test first puts the globals back to a known state, then parses one
 * argument list and returns the exit code, the captured standard error and the MainOptions. Each
 * table row is therefore independent of the rows before it. The two later tests call the layers
 * below directly: one steps a cursor through argv by hand, the other changes settings and derives
 * again.
 */
#include "engine/model.h"
#include "engine/runtime.h"
#include "game/net_client.h"
#include "game/options.h"
#include "game/settings.h"
#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// Carries only what one parse returns directly. Options kept in globals, such as debug_level or
// xres, are read by the checks straight from those globals, so a result must be checked before the
// next run() resets them.
struct Parsed {
    int rc;
    std::string err;
    MainOptions options;
};

Parsed run(std::vector<std::string> args)
{
    // Deriving reads the settings, so it has to follow settings_reset(); otherwise values left by
    // an earlier test would leak into the defaults a row expects.
    options_reset_values();
    settings_reset();
    options_derive_from_settings();
    // Stands in the program name's place at argv[0], so the arguments under test begin at index 1.
    std::vector<std::string> owned = { "rutmoor" };
    owned.insert(owned.end(), args.begin(), args.end());
    // The values point into argv, so the strings outlive the call: keep them static.
    static std::vector<std::vector<std::string>> keep;
    // Growing the outer vector moves the inner ones, which hand over their arrays without
    // relocating the strings. Even short strings stored inside their own objects keep their
    // addresses, so pointers from earlier calls stay valid.
    keep.push_back(owned);
    std::vector<char*> argv;
    // The loop must bind by reference to the kept strings; a copy would die at the end of each
    // pass and leave argv dangling.
    for (std::string& s : keep.back())
        argv.push_back(s.data());
    // argv ends in a null pointer as it does for main(), and the count passed below leaves it out:
    // { "--erode", "2" } gives four entries and a count of 3.
    argv.push_back(nullptr);
    Parsed r;
    options_defaults(&r.options);
    // The capture encloses only the parse, so err holds nothing from the setup. Googletest allows
    // one stderr capture at a time, so each must be ended by GetCapturedStderr() before the next
    // run.
    testing::internal::CaptureStderr();
    r.rc = options_read(int(argv.size()) - 1, argv.data(), &r.options);
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

// Building a std::string from null is undefined, so an unset option becomes a visible "(null)"
// that fails a comparison cleanly. Comparing strings also tests the content, not the pointer.
std::string text(const char* s) { return s ? s : "(null)"; }

} // namespace

TEST(CommandLine, EveryOptionAsOneTable)
{
    struct Case {
        std::vector<std::string> args;
        int rc;               // OPTIONS_CONTINUE or an exit code
        const char* err;      // exact standard error
        // May be null where the exit code and the error text are the whole expectation.
        std::function<void(const Parsed&)> check;
    };
    const Case cases[] = {
        { {}, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(demo_file_arg, nullptr); } },
        { { "--fugly", "--novertexarrays", "--nolearn", "--practice", "--editor", "--accurate-skip" },
          OPTIONS_CONTINUE, "", [](const Parsed&) {
              EXPECT_EQ(flat_shading, 1); EXPECT_EQ(no_vertex_arrays, 1); EXPECT_EQ(learning_enabled, 0);
              EXPECT_EQ(practice_mode, 1); EXPECT_EQ(editor_enabled, 1); EXPECT_EQ(accurate_skip, 1); } },
        { { "--nosound", "--warp", "--record-video", "--hidden-pause", "--hidden-hud", "--glfinish" },
          OPTIONS_CONTINUE, "", [](const Parsed& r) {
              EXPECT_EQ(r.options.no_sound, 1); EXPECT_EQ(r.options.warp, 1);
              EXPECT_EQ(r.options.record_video, 1); EXPECT_EQ(r.options.paused_shown, 0);
              EXPECT_EQ(r.options.hud_shown, 0); EXPECT_EQ(r.options.glfinish, 1); } },
        { { "--debug" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(debug_level, 1); } },
        { { "--super-debug" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(debug_level, 2); } },
        // Clamps, in both value forms.
        { { "--erode=2" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(roost_erode, 1.0f); } },
        { { "--erode", "-1" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(roost_erode, 0.0f); } },
        { { "--erode", "0.25" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(roost_erode, 0.25f); } },
        { { "--lod-scale=0" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_FLOAT_EQ(lod_scale, 0.000001f); } },
        { { "--lod-scale", "1e9" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_FLOAT_EQ(lod_scale, 1000000.0f); } },
        { { "--fake-lag", "5000" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_DOUBLE_EQ(net_fake_lag, 1.0); } },
        { { "--fake-lag=250" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_DOUBLE_EQ(net_fake_lag, 0.25); } },
        { { "--fake-loss", "150" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(net_fake_loss, 100); } },
        { { "--fake-loss=-3" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(net_fake_loss, 0); } },
        { { "--texture-detail", "9" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              // With no ground option given, the single value 9 is expected to clamp to 4 and
              // carry over to the ground skip too; the next row shows an explicit ground value
              // standing apart from it.
              EXPECT_EQ(texture_detail, 4); EXPECT_EQ(ground_texture_skip, 4); } },
        { { "--texture-detail=2", "--ground-texture-detail=0" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              EXPECT_EQ(texture_detail, 2); EXPECT_EQ(ground_texture_skip, 0); } },
        { { "--ground-texture-detail", "-5" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(ground_texture_skip, 0); } },
        { { "--roostfrequency", "5000" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(roost_frequency, 1000); } },
        { { "--roostfrequency", "99999999999999" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(roost_frequency, 1000); } },
        { { "--detail", "0.5", "--lod-bias=-7.5", "--max-detail-distance", "30" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              // Exact comparison works here because 0.5 and -7.5 have exact binary forms.
              EXPECT_EQ(ground_lod_factor, 0.5f); EXPECT_EQ(lod_bias, -7.5f); } },
        { { "--lock-fps=60" }, OPTIONS_CONTINUE, "", [](const Parsed& r) { EXPECT_EQ(r.options.lock_fps, 60.0f); } },
        { { "--chase-center", "1,2.5,-3" }, OPTIONS_CONTINUE, "", [](const Parsed& r) {
              EXPECT_EQ(r.options.chase_center[0], 1.0f); EXPECT_EQ(r.options.chase_center[1], 2.5f);
              EXPECT_EQ(r.options.chase_center[2], -3.0f); } },
        { { "--record-audio", "out.raw" }, OPTIONS_CONTINUE, "", [](const Parsed& r) {
              EXPECT_EQ(text(r.options.record_audio), "out.raw"); } },
        // Unvalidated values: a failed conversion leaves the target, except rows that use atoi.
        { { "--rotate-lineup", "3", "--width=800", "--height", "600" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              EXPECT_EQ(rotate_lineup, 3); EXPECT_EQ(xres, 800); EXPECT_EQ(yres, 600); } },
        { { "--width", "wide", "--rotate-lineup=x" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              // 640 is the width in force after the reset, so the unreadable "wide" must have left
              // it alone.
              EXPECT_EQ(xres, 640); EXPECT_EQ(rotate_lineup, 0); } },
        { { "--draw-ping", "no", "--draw-fps=1", "--draw-time", "2", "--draw-render-stats=3", "--depth", "32" },
          OPTIONS_CONTINUE, "", [](const Parsed& r) {
              EXPECT_EQ(draw_ping, 0); EXPECT_EQ(draw_fps, 1); EXPECT_EQ(draw_time, 2);
              EXPECT_EQ(draw_render_stats, 3); EXPECT_EQ(r.options.depth, 32); } },
        // Out of range they saturate like every other integer option.
        { { "--depth", "99999999999", "--draw-fps=-99999999999", "--draw-time", "4294967297",
            "--draw-ping", "-4294967297", "--draw-render-stats=2147483648" },
          OPTIONS_CONTINUE, "", [](const Parsed& r) {
              // The inputs tell saturation from wrapping: 4294967297 is 2^32 + 1 and would become
              // 1 if cut to 32 bits, while 2147483648 is just one above INT_MAX.
              EXPECT_EQ(r.options.depth, INT_MAX); EXPECT_EQ(draw_fps, INT_MIN); EXPECT_EQ(draw_time, INT_MAX);
              EXPECT_EQ(draw_ping, INT_MIN); EXPECT_EQ(draw_render_stats, INT_MAX); } },
        { { "--track", "millbrook", "--password=secret" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              EXPECT_EQ(text(current_track), "millbrook"); EXPECT_EQ(text(net_password), "secret"); } },
        // --connect drops its prefix and the named track.
        { { "--track", "millbrook", "--connect", "rutmoor:race.example:19800" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              EXPECT_EQ(text(net_connect_address), "race.example:19800"); EXPECT_EQ(current_track, nullptr); } },
        { { "--connect=Rutmoor:host" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              // The prefix match is case-sensitive, so this address stays whole.
              EXPECT_EQ(text(net_connect_address), "Rutmoor:host"); } },
        { { "--bikes", "whatever" }, OPTIONS_CONTINUE, "--bikes doesn't do anything anymore\n", nullptr },
        { { "--bikes" }, OPTIONS_CONTINUE, "--bikes doesn't do anything anymore\n", nullptr },
        { { "--open-home", "--bad" }, OPTIONS_CONTINUE, "", [](const Parsed& r) { EXPECT_EQ(r.options.open_home, 1); } },
        // Errors.
        { { "--erode", "abc" }, 1, "Bad arg for --erode\n", nullptr },
        { { "--erode", "nan" }, 1, "Bad arg for --erode\n", nullptr },
        { { "--texture-detail=x" }, 1, "Bad arg for --texture-detail\n", nullptr },
        { { "--chase-center", "1,2" }, 1, "Bad arg for --chase-center\n", nullptr },
        { { "--fake-loss" }, 1, "Bad arg for --fake-loss\n", nullptr },
        { { "--lock-fps" }, 1, "Bad arg for --lock-fps\n", nullptr },
        { { "--nosuch" }, 1, "bad option '--nosuch'\n", nullptr },
        { { "-x" }, 1, "bad option '-x'\n", nullptr },
        { { "a.qbdemo", "b.qbdemo" }, 1, "Too many files!\n", nullptr },
        // Value options standing last are ignored when not validated.
        { { "--track" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(current_track, nullptr); } },
        { { "--width" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(xres, 640); } },
        // The demo argument and "--".
        { { "race.qbdemo" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(text(demo_file_arg), "race.qbdemo"); } },
        { { "--", "-odd.qbdemo" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(text(demo_file_arg), "-odd.qbdemo"); } },
        { { "--" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(demo_file_arg, nullptr); } },
        { { "--fugly", "--" }, OPTIONS_CONTINUE, "", [](const Parsed&) { EXPECT_EQ(flat_shading, 1); } },
        { { "--", "--fugly" }, OPTIONS_CONTINUE, "", [](const Parsed&) {
              // After "--" even a known option name is taken as the demo file, so flat_shading
              // keeps its reset value.
              EXPECT_EQ(flat_shading, 0); EXPECT_EQ(text(demo_file_arg), "--fugly"); } },
        { { "--", "a", "b" }, 1, "Too many files!\n", nullptr },
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        // The trace lasts until the end of this pass, so failures inside the check lambda also
        // name the arguments.
        SCOPED_TRACE("args: " + joined);
        Parsed r = run(c.args);
        // EXPECT rather than ASSERT lets the remaining rows run after one fails.
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, c.err);
        // Calling an empty std::function would throw std::bad_function_call.
        if (c.check)
            c.check(r);
    }
}

TEST(CommandLine, MatcherConsumesExactly)
{
    // Writable arrays, since argv holds char* and string literals are const.
    char a0[] = "--erode", a1[] = "0.5", a2[] = "--erode=1", a3[] = "--eroded";
    char* argv[] = { a0, a1, a2, a3 };
    OptionCursor c{ 4, argv, 0 };
    const char* v = nullptr;
    // The separate-value form uses up two entries, taking remaining from 4 to 2; the "=" form
    // below uses one, leaving 1. Each step depends on the cursor left by the one before, hence
    // ASSERT.
    ASSERT_TRUE(options_match(&c, "--erode", &v));
    EXPECT_STREQ(v, "0.5");
    EXPECT_EQ(c.remaining, 2);
    ASSERT_TRUE(options_match(&c, "--erode", &v));
    EXPECT_STREQ(v, "1");
    EXPECT_FALSE(options_match(&c, "--erode", &v)); // a longer name is another option
    // A failed match consumes nothing, so the same entry can still be tried against other names.
    EXPECT_EQ(c.remaining, 1);
}

TEST(CommandLine, DerivedValuesFromDefaultSettings)
{
    options_reset_values();
    settings_reset();
    options_derive_from_settings();
    EXPECT_FLOAT_EQ(lod_scale, 1.0f);
    EXPECT_FLOAT_EQ(lod_bias, 0.0f);
    EXPECT_EQ(texture_detail, 1);
    EXPECT_EQ(ground_texture_skip, 1);
    EXPECT_FLOAT_EQ(ground_lod_factor, 0.0025f);
    EXPECT_EQ(ground_texture_size, 128);
    EXPECT_EQ(roost_frequency, 250);

    // Low model detail cubes the scale; detail 10 or less gives the full bias.
    settings.model_detail.value = 0;
    // This is an index rather than a size: 5 is expected to select 1024.
    settings.ground_texture_dim.index = 5;
    settings.ground_texture_detail.value = 0;
    // Changed settings reach the globals only through another derive call.
    options_derive_from_settings();
    EXPECT_FLOAT_EQ(lod_scale, 8.0f);
    EXPECT_FLOAT_EQ(lod_bias, 50.0f);
    EXPECT_EQ(ground_texture_size, 1024);
    EXPECT_EQ(ground_texture_skip, 10);
    // settings is shared by the whole program, so the edits are undone here. The derived globals
    // still hold the changed values until something resets and derives them again, as run() does.
    settings_reset();
}
