/*
 * Turns the settings and then the command line into the global tuning values and the MainOptions
 * that start the program. options_read walks argv with a cursor that options_match advances on
 * each hit, and writes a value only when its option is given. The defaults and the values derived
 * from the settings therefore have to be in place first, or they would overwrite what the command
 * line asked for. Bad input ends the walk with a message and 1, leaving the options read before it
 * applied.
 */
#include "game/options.h"

#include "engine/model.h"
#include "engine/runtime.h"
#include "game/net_client.h"
#include "game/settings.h"
#include "terrain/terrain.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int practice_mode = 0;
// Stays as it was when --rotate-lineup comes without a number.
int rotate_lineup = 0;

void options_reset_values()
{
    runtime_reset();
    model_detail_reset();
    terrain_detail_reset();
    net_client_reset_options();
    practice_mode = 0;
    rotate_lineup = 0;
}

// Tries one option against the argument at the cursor and returns 1 after consuming it. With value
// null the option is a bare flag and must match exactly. Otherwise both "--width 800" and
// "--width=800" give "800", and *value points into argv. After a "--" nothing matches any more, so
// the remaining arguments fall through to the caller as file names.
int options_match(OptionCursor* cursor, const char* name, const char** value)
{
    if (cursor->remaining <= 0 || cursor->ended)
        return 0;
    const char* arg = cursor->next[0];
    if (!value) {
        if (strcmp(arg, name) != 0)
            return 0;
        cursor->next++;
        cursor->remaining--;
        return 1;
    }
    // Only the value form looks for "--", so the first value option tried takes it and returns 0
    // with the cursor already moved on. The caller's later matchers then refuse because ended is
    // set.
    if (strcmp(arg, "--") == 0) {
        cursor->ended = 1;
        cursor->next++;
        cursor->remaining--;
        return 0;
    }
    // The next argument is taken whatever it begins with, which lets "--lod-bias -5" pass a
    // negative number. As the last argument the option still matches, with a null value for the
    // caller to judge.
    if (strcmp(arg, name) == 0) {
        cursor->next++;
        cursor->remaining--;
        if (cursor->remaining > 0) {
            *value = cursor->next[0];
            cursor->next++;
            cursor->remaining--;
        } else {
            *value = nullptr;
        }
        return 1;
    }
    // The '=' must follow the name directly, so "--detail" does not claim an argument that merely
    // starts with the same letters. "--width=" gives an empty text, not null.
    size_t n = strlen(name);
    if (strncmp(arg, name, n) == 0 && arg[n] == '=') {
        *value = arg + n + 1;
        cursor->next++;
        cursor->remaining--;
        return 1;
    }
    return 0;
}

namespace {
template <typename T> T clamp(T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A decimal integer at the start of text, as "%d" reads it; out-of-range values saturate
// instead of being undefined.
bool parse_int(const char* text, int* out)
{
    if (!text)
        return false;
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    // No digits were read. Text after a number is accepted, so "12abc" gives 12; on failure *out
    // keeps its value.
    if (end == text)
        return false;
    *out = int(clamp<long>(v, INT_MIN, INT_MAX));
    return true;
}

// As atoi: a text that is no number gives 0; a number out of range saturates.
int int_or_zero(const char* text)
{
    int v = 0;
    return parse_int(text, &v) ? v : 0;
}

// A decimal real at the start of text. nan and inf are refused: every real option is a
// range or a rate, and a non-finite one would poison what it feeds.
bool parse_real(const char* text, double* out)
{
    if (!text)
        return false;
    char* end = nullptr;
    double v = strtod(text, &end);
    if (end == text || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// Reads three finite reals separated by commas, such as "0, 2.5 ,1". Blanks before a comma are
// skipped here and those after it by strtod; text after the third number is ignored.
bool parse_chase_center(const char* text, float out[3])
{
    if (!text)
        return false;
    double v[3];
    const char* at = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            while (*at == ' ' || *at == '\t')
                ++at;
            if (*at != ',')
                return false;
            ++at;
        }
        char* end = nullptr;
        v[i] = strtod(at, &end);
        if (end == at || !std::isfinite(v[i]))
            return false;
        at = end;
    }
    // Stored only once all three are read, so a bad text leaves the earlier center whole.
    for (int i = 0; i < 3; ++i)
        out[i] = float(v[i]);
    return true;
}

// Returns 1 so that options_read can report the option and stop in one statement.
int bad_arg(const char* option)
{
    fprintf(stderr, "Bad arg for %s\n", option);
    return 1;
}

const char CONNECT_PREFIX[] = "rutmoor:";
} // namespace

void options_derive_from_settings()
{
    // Every real-to-integer conversion truncates toward zero.
    ground_lod_factor = float(0.125 / settings.ground_detail.value);
    // A higher detail skips less: 7 gives 3, and 7.5 gives 2.5, which truncates to 2.
    ground_texture_skip = clamp(int(10 - settings.ground_texture_detail.value), 0, 10);
    // Index 0 to 5 gives 32, 64, 128, 256, 512 or 1024; the clamp bounds the shift.
    ground_texture_size = 32 << clamp(settings.ground_texture_dim.index, 0, 5);
    // Detail 100 gives 0, 50 gives 1 and 0 gives 2. Above 1 the value is cubed, so low detail
    // grows steeply: 25 gives 1.5 and then 3.375. The curve has no jump at 1, because 1 cubed is
    // 1.
    double scale = clamp(100 - settings.model_detail.value, 0.0, 100.0) * 0.02;
    if (scale > 1)
        scale = scale * scale * scale;
    lod_scale = float(scale);
    // Detail up to 10 gives 50, 20 gives 25, and 30 or more gives 0.
    lod_bias = float(50 - 50 * clamp((settings.model_detail.value - 10) * 0.05, 0.0, 1.0));
    texture_detail = clamp(int(10 - settings.model_texture_detail.value), 0, 10);
    roost_frequency = int(settings.roost_density.value);
}

// Clears the whole structure before the non-zero defaults, so it must run before options_read and
// not after it.
void options_defaults(MainOptions* out)
{
    *out = MainOptions{};
    out->hud_shown = 1;
    out->paused_shown = 1;
    out->depth = 16;
    out->chase_center[0] = 0.0f;
    out->chase_center[1] = 2.52f;
    out->chase_center[2] = 0.52f;
}

int options_read(int argc, char** argv, MainOptions* out)
{
    // Skips the program name; an argc of 0 or 1 leaves nothing to read.
    OptionCursor c{ argc > 1 ? argc - 1 : 0, argv + 1, 0 };
    const char* v = nullptr;
    int n = 0;
    double x = 0;
    while (c.remaining > 0) {
        v = nullptr;
        if (options_match(&c, "--fugly", nullptr)) {
            flat_shading = 1;
        } else if (options_match(&c, "--nosound", nullptr)) {
            out->no_sound = 1;
        } else if (options_match(&c, "--novertexarrays", nullptr)) {
            no_vertex_arrays = 1;
        } else if (options_match(&c, "--nolearn", nullptr)) {
            learning_enabled = 0;
        } else if (options_match(&c, "--debug", nullptr)) {
            debug_level = 1;
        } else if (options_match(&c, "--super-debug", nullptr)) {
            debug_level = 2;
        } else if (options_match(&c, "--practice", nullptr)) {
            practice_mode = 1;
        } else if (options_match(&c, "--warp", nullptr)) {
            out->warp = 1;
        } else if (options_match(&c, "--texture-detail", &v)) {
            if (!parse_int(v, &n))
                return bad_arg("--texture-detail");
            // Sets both values, so the order on the command line counts: a later
            // --ground-texture-detail changes the ground alone, while an earlier one is
            // overwritten.
            texture_detail = ground_texture_skip = clamp(n, 0, 4);
        } else if (options_match(&c, "--ground-texture-detail", &v)) {
            if (!parse_int(v, &n))
                return bad_arg("--ground-texture-detail");
            ground_texture_skip = clamp(n, 0, 4);
        } else if (options_match(&c, "--roostfrequency", &v)) {
            if (!parse_int(v, &n))
                return bad_arg("--roostfrequency");
            roost_frequency = clamp(n, 0, 1000);
        } else if (options_match(&c, "--erode", &v)) {
            if (!parse_real(v, &x))
                return bad_arg("--erode");
            roost_erode = float(clamp(x, 0.0, 1.0));
        } else if (options_match(&c, "--detail", &v)) {
            if (!parse_real(v, &x))
                return bad_arg("--detail");
            ground_lod_factor = float(x);
        } else if (options_match(&c, "--max-detail-distance", &v)) {
            if (!parse_real(v, &x))
                return bad_arg("--max-detail-distance");
        } else if (options_match(&c, "--lod-scale", &v)) {
            if (!parse_real(v, &x))
                return bad_arg("--lod-scale");
            // The lower bound keeps the scale above zero.
            lod_scale = float(clamp(x, 0.000001, 1000000.0));
        } else if (options_match(&c, "--lod-bias", &v)) {
            if (!parse_real(v, &x))
                return bad_arg("--lod-bias");
            lod_bias = float(x);
        } else if (options_match(&c, "--lock-fps", &v)) {
            if (!parse_real(v, &x))
                return bad_arg("--lock-fps");
            out->lock_fps = float(x);
        } else if (options_match(&c, "--fake-lag", &v)) {
            if (!parse_real(v, &x))
                return bad_arg("--fake-lag");
            // The option is in milliseconds and the variable in seconds: 250 gives 0.25, and
            // anything over 1000 gives 1.
            net_fake_lag = clamp(x * 0.001, 0.0, 1.0);
        } else if (options_match(&c, "--fake-loss", &v)) {
            if (!parse_int(v, &n))
                return bad_arg("--fake-loss");
            net_fake_loss = clamp(n, 0, 100);
        } else if (options_match(&c, "--record-audio", &v)) {
            if (v)
                out->record_audio = v;
        } else if (options_match(&c, "--record-video", nullptr)) {
            out->record_video = 1;
        } else if (options_match(&c, "--rotate-lineup", &v)) {
            parse_int(v, &rotate_lineup);
        } else if (options_match(&c, "--editor", nullptr)) {
            editor_enabled = 1;
        } else if (options_match(&c, "--hidden-pause", nullptr)) {
            out->paused_shown = 0;
        } else if (options_match(&c, "--hidden-hud", nullptr)) {
            out->hud_shown = 0;
        } else if (options_match(&c, "--bikes", &v)) {
            // Matched in the value form so that its argument is consumed too and not taken for a
            // file.
            fprintf(stderr, "--bikes doesn't do anything anymore\n");
        } else if (options_match(&c, "--width", &v)) {
            parse_int(v, &xres);
        } else if (options_match(&c, "--height", &v)) {
            parse_int(v, &yres);
        } else if (options_match(&c, "--depth", &v)) {
            // A missing value keeps the default, while a text that is no number gives 0.
            if (v)
                out->depth = int_or_zero(v);
        } else if (options_match(&c, "--draw-fps", &v)) {
            if (v)
                draw_fps = int_or_zero(v);
        } else if (options_match(&c, "--draw-time", &v)) {
            if (v)
                draw_time = int_or_zero(v);
        } else if (options_match(&c, "--draw-ping", &v)) {
            if (v)
                draw_ping = int_or_zero(v);
        } else if (options_match(&c, "--draw-render-stats", &v)) {
            if (v)
                draw_render_stats = int_or_zero(v);
        } else if (options_match(&c, "--accurate-skip", nullptr)) {
            accurate_skip = 1;
        } else if (options_match(&c, "--track", &v)) {
            // Lasts only without --connect: the check after the loop clears the track whichever of
            // the two came first.
            if (v)
                current_track = v;
        } else if (options_match(&c, "--connect", &v)) {
            if (v) {
                // sizeof counts the NUL, hence the - 1. The prefix is dropped by moving the
                // pointer, so what remains is the "host:port" that net_connect_address expects,
                // still inside argv.
                if (strncmp(v, CONNECT_PREFIX, sizeof CONNECT_PREFIX - 1) == 0)
                    v += sizeof CONNECT_PREFIX - 1;
                net_connect_address = v;
            }
        } else if (options_match(&c, "--password", &v)) {
            if (v)
                net_password = v;
        } else if (options_match(&c, "--chase-center", &v)) {
            if (!parse_chase_center(v, out->chase_center))
                return bad_arg("--chase-center");
        } else if (options_match(&c, "--open-home", nullptr)) {
            out->open_home = 1;
            return OPTIONS_CONTINUE; // main opens the folder and ends at once
        } else if (options_match(&c, "--glfinish", nullptr)) {
            out->glfinish = 1;
        } else if (c.remaining > 0) {
            // Only a "--" consumed by the matchers above leaves nothing to take here.
            const char* arg = c.next[0];
            // When a matcher above has just consumed a "--", this takes the argument after it in
            // the same pass.
            c.next++;
            c.remaining--;
            // After "--" a leading '-' no longer marks an option, so "-- -x" names the file "-x".
            if (arg[0] == '-' && !c.ended) {
                fprintf(stderr, "bad option '%s'\n", arg);
                return 1;
            }
            if (demo_file_arg) {
                fprintf(stderr, "Too many files!\n");
                return 1;
            }
            demo_file_arg = arg;
        }
    }
    // With --connect the first track comes from the server.
    if (net_connect_address)
        current_track = nullptr;
    return OPTIONS_CONTINUE;
}
