/*
 * Runs the console screen: keys edit one line of text, walk its history or scroll the messages,
 * and Enter submits the line as a command or as chat. All of this works on the shared console
 * object, whose line the menu item points at, so it must be reset in place and never moved.
 * Commands act on the settings, the track, the viewed rider's engine sound or the hooks of
 * console_links, and answer through msg_post. A line leaves the field for the history only once
 * its command or chat has been accepted; otherwise it stays there for editing.
 */
#include "frontend/console.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data_name.h"
#include "engine/font.h"
#include "engine/game_clock.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "frontend/camera.h"
#include "frontend/console_links.h"
#include "frontend/engine_sound.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

Console console;

namespace {

constexpr float CONSOLE_WIDTH = 70.666664f; // units across the 4:3 area of the 53-unit grid
constexpr float CONSOLE_SPLIT = 0.009481132f;
constexpr int DEMO_NAME_MAX = 1016;
// The chat guard's start: so long before the run that the first line always goes.
constexpr double CHAT_GUARD_START = -1e9;

const MenuItem console_items[1] = {
    { MENU_ITEM_TEXT, &console.line, 0, 0, CONSOLE_WIDTH, 1, CONSOLE_SPLIT },
};

const char* skip_blanks(const char* s)
{
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 may
    // be.
    while (isspace((unsigned char)*s))
        s++;
    return s;
}

// The word when text starts with it; then the arguments after it, blanks skipped.
const char* after_word(const char* text, const char* word)
{
    // Only the prefix is compared, so "fov90" works like "fov 90". An empty argument gives a
    // pointer to the ending null, not a null pointer.
    const size_t n = strlen(word);
    return strncmp(text, word, n) == 0 ? skip_blanks(text + n) : nullptr;
}

// A "%f" that must be finite: nan and inf count as not given. The end, or null.
const char* read_float(const char* s, float* out)
{
    char* end = nullptr;
    const float v = strtof(s, &end);
    if (end == s)
        return nullptr;
    // A non-finite number leaves *out alone but is still stepped over, so callers preset NAN to
    // see whether a value was given.
    if (std::isfinite(v))
        *out = v;
    return end;
}

void set_line(const char* text)
{
    snprintf(console.line.buffer, sizeof console.line.buffer, "%.*s", CONSOLE_LINE_MAX, text);
    console.line.cursor = int(strlen(console.line.buffer));
}

void history_push()
{
    // The count stops at CONSOLE_HISTORY; from then on each push drops the oldest entry. Copying
    // from the oldest end down keeps an entry from being overwritten before it has moved.
    if (console.history_count < CONSOLE_HISTORY)
        console.history_count++;
    for (int i = CONSOLE_HISTORY; i > 1; i--)
        memcpy(console.history[i], console.history[i - 1], CONSOLE_HISTORY_BYTES);
    snprintf(console.history[1], CONSOLE_HISTORY_BYTES, "%.*s", CONSOLE_LINE_MAX, console.line.buffer);
    console.history[0][0] = 0;
    console.line.buffer[0] = 0;
    console.line.cursor = 0;
    console.history_position = 0;
}

void history_move(int step)
{
    int p = console.history_position;
    // Stores the shown text in its own entry before leaving it, so a half-typed line survives a
    // trip through the history and edits to a recalled entry are kept. With 3 entries, a step up
    // from position 3 stays at 3.
    snprintf(console.history[p], CONSOLE_HISTORY_BYTES, "%.*s", CONSOLE_LINE_MAX, console.line.buffer);
    p += step;
    p = p < 0 ? 0 : p > console.history_count ? console.history_count : p;
    console.history_position = p;
    set_line(console.history[p]);
}

// The viewed rider's slot when it holds a bike, else -1.
int viewed_slot()
{
    // The hook answers MAX_RIDERS for none, so the range is tested before the slot indexes
    // race.riders.
    const int slot = console_links().viewed_rider();
    return slot >= 0 && slot < MAX_RIDERS && race.riders[slot] ? slot : -1;
}

void command_pipe(const char* args, int slot)
{
    // Starts from the engine type's defaults, not from the pipe now in use: numbers left out
    // return to the default values.
    PipeParams p = bike_get_engine_type(race.riders[slot]) == BIKE_ENGINE_TWO_STROKE ? PIPE_PARAMS_TWO_STROKE
                                                                                    : PIPE_PARAMS_FOUR_STROKE;
    // "%f %f %f %d %d" as far as the numbers go; nan and inf count as not given.
    int non_finite = 0;
    pipe_params_read(args, &p, &non_finite);
    pipe_set_harmonics(&engine_sounds[slot].pipe, p.length1, p.length2, p.amplitude, p.first, p.last);
    msg_post("Pipe updated");
}

void command_namedemo(const char* args)
{
    if (race.time_trial || !console_links().demo_recording()) {
        msg_post("Not currently recording a demo");
        return;
    }
    size_t n = 0;
    while (args[n] && !isspace((unsigned char)args[n]))
        n++;
    // The 8 is ".qbdemo" with its ending null: 1016 characters still fit in 1024 bytes, 1017 are
    // refused.
    if (n + 8 > 1024 || n > DEMO_NAME_MAX) {
        msg_post("Name too long");
        return;
    }
    std::string name(args, n);
    // The recorded demo is renamed to this: it must stay inside the data folders.
    if (!data_name_is_safe(name.c_str())) {
        msg_postf("Bad demo name '%s'", name.c_str());
        return;
    }
    if (!string_ends_with(name.c_str(), ".qbdemo"))
        name += ".qbdemo";
    console_links().name_demo(name.c_str());
    msg_post("Demo name updated");
}

// 1 when the command was carried out (the line then goes to the history).
int run_command(const char* cmd)
{
    const char* args;
    // The first three commands must match the whole line; those with arguments match by prefix. A
    // usage message still counts as carried out, while an unknown word or a missing viewed rider
    // returns 0.
    if (strcmp(cmd, "savetrackinfo") == 0) {
        if (current_track)
            console_write_trackinfo(current_track);
    } else if (strcmp(cmd, "renderstats") == 0) {
        draw_render_stats = 1;
        console_links().reset_render_stats();
    } else if (strcmp(cmd, "togglespy") == 0) {
        settings.spy_mode = !settings.spy_mode;
        msg_post(settings.spy_mode ? "Spy mode ON" : "Spy mode OFF");
    } else if ((args = after_word(cmd, "bbopt"))) {
        string_read_int(args, &settings.billboard_optimize_lookahead);
        msg_postf("Billboard optimization window is now %d", settings.billboard_optimize_lookahead);
    } else if ((args = after_word(cmd, "pipe"))) {
        const int slot = viewed_slot();
        if (slot < 0)
            return 0;
        command_pipe(args, slot);
    } else if ((args = after_word(cmd, "namedemo"))) {
        command_namedemo(args);
    } else if ((args = after_word(cmd, "camangle"))) {
        if (viewed_slot() < 0)
            return 0;
        // NAN stands for "not given": the camera is aimed only when both angles were read, and
        // pitch is tried only after a yaw.
        float yaw = NAN, pitch = NAN;
        const char* s = read_float(args, &yaw);
        if (s)
            read_float(s, &pitch);
        if (std::isfinite(yaw) && std::isfinite(pitch)) {
            console_links().aim_camera(float(yaw * M_PI / 180), float(pitch * M_PI / 180));
            msg_post("Camera aimed");
        } else {
            msg_post("Usage: camangle <yaw> <pitch>");
        }
    } else if ((args = after_word(cmd, "fov"))) {
        float v = NAN;
        read_float(args, &v);
        if (std::isfinite(v)) {
            SettingSlider& fov = settings.fov;
            fov.value = v < fov.minimum ? fov.minimum : v > fov.maximum ? fov.maximum : double(v);
            msg_post("fov set");
        } else {
            msg_post("Usage: fov <degrees>");
        }
    } else {
        return 0;
    }
    return 1;
}

void submit_chat()
{
    // After a line at time 10, one at 12 is refused and one at 12.1 goes. A refusal returns before
    // the guard is renewed and before history_push, so the wait does not grow and the text stays
    // in the field.
    if (game_clock - console.chat_guard <= 2) {
        msg_post("No one likes a spammer");
        return;
    }
    console.chat_guard = game_clock;
    if (race_net.net_socket >= 0)
        net_queue_text(console.line.buffer); // cut to one reliable message there
    else
        msg_post("Not connected to server");
    history_push();
}

} // namespace

const MenuScreenTable console_table = { console_items, 1, menu_draw_console, console_input };

void console_reset()
{
    // Assigns over the existing object, so the address of console.line held by console_items stays
    // valid.
    console = Console{};
    console.line.label = "> ";
    console.line.max_length = CONSOLE_LINE_MAX;
    console.line.insert = 1;
    console.chat_guard = CHAT_GUARD_START;
}

namespace {
// Runs the reset during static initialisation; console is defined earlier in this file and so is
// already constructed.
const bool console_ready = (console_reset(), true);
} // namespace

int console_ring_index(int i, int scroll_back)
{
    // With message_next 10 and no scroll-back, i = 49 gives 9, the line before the next to be
    // written, and i = 0 gives -40. A C++ remainder keeps the sign of the dividend, so adding one
    // ring length is enough.
    const int k = (message_ring.message_next + i - scroll_back - CONSOLE_LINES) % MESSAGE_LINES;
    return k < 0 ? k + MESSAGE_LINES : k;
}

void console_submit()
{
    const char* t = console.line.buffer;
    if (t[0] == '/' || t[0] == '\\') {
        if (run_command(t + 1))
            history_push();
        return;
    }
    submit_chat();
}

void console_input(int key)
{
    // The console's own keys are tested first; only what none of them claims reaches the text
    // field.
    if (menu_key_is(key, menu_keys.menu_key_enter) || menu_key_is(key, menu_keys.menu_key_keypad_enter))
        console_submit();
    else if (menu_key_is(key, menu_keys.menu_key_up))
        history_move(+1);
    else if (menu_key_is(key, menu_keys.menu_key_down))
        history_move(-1);
    else if (menu_key_is(key, menu_keys.menu_key_page_up))
        console.scroll_back = console.scroll_back < CONSOLE_SCROLL_MAX ? console.scroll_back + 1 : CONSOLE_SCROLL_MAX;
    else if (menu_key_is(key, menu_keys.menu_key_page_down))
        console.scroll_back = console.scroll_back > 0 ? console.scroll_back - 1 : 0;
    else
        menu_text_field_input(&console.line, key);
}

int console_write_trackinfo(const char* folder)
{
    const std::string name = std::string(folder) + ".trackinfo";
    Stream* out = stream_open(("@" + name).c_str(), "wb");
    int ok = out != nullptr;
    if (out) {
        const char* longname = track_list_display_name(folder);
        char hash[41];
        track_hash_hex(hash);
        ok = stream_printf(out, "dir=%s\n", folder) > 0;
        // The call stands before "&& ok" so that each write, and above all stream_close, runs even
        // after an earlier failure, while ok stays 0 once anything failed.
        ok = stream_printf(out, "longname=%s\n", longname ? longname : folder) > 0 && ok;
        ok = stream_printf(out, "firstlap=%d\n", first_lap_gates) > 0 && ok;
        ok = stream_printf(out, "normallap=%d\n", lap_gates) > 0 && ok;
        ok = stream_printf(out, "hash=%s\n", hash) > 0 && ok;
        ok = stream_close(out) && ok;
    }
    if (ok)
        msg_postf("Track info saved to %s", name.c_str());
    else
        msg_postf("Can't write %s", name.c_str());
    return ok;
}

void menu_draw_console()
{
    static const float shade[4] = { 0, 0, 0, 0.75f };
    static const float grey[4] = { 0.75f, 0.75f, 0.75f, 1 };
    static const char* const more = "^    ^    ^    ^    ^";
    menu_fill_view(shade);
    MenuPen pen;
    menu_begin_space(53, 0.67f, -1, &pen);
    for (int i = 0; i < CONSOLE_LINES; i++) {
        // While scrolled back, the bottom row gives up its message for a centred row of carets, a
        // sign that newer lines lie below.
        if (i == CONSOLE_LINES - 1 && console.scroll_back > 0)
            menu_draw_text_at((CONSOLE_WIDTH - text_width(more)) / 2, 0, 1, grey, more, 1);
        else
            menu_draw_text_at(0, 0, 1, grey, message_ring.message_lines[console_ring_index(i, console.scroll_back)], 1);
        menu_move(&pen, 0, -1);
    }
    menu_move(&pen, -0.67f, -3 * menu_border);
    menu_draw_text_field(&console.line, menu_state.menu_highlight == 0, &pen, CONSOLE_WIDTH, 1, CONSOLE_SPLIT);
    menu_end_space();
}
