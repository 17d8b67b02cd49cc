// The console: which ring lines it shows, its history, every command, chat and the track
// information file; keys are synthetic and the drawing goes to a sink.
#include "engine/game_clock.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/console.h"
#include "frontend/console_links.h"
#include "frontend/engine_sound.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/options.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "support/data_folders.h"
#include "support/test_env.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Filled by sink_text in drawing order; a test clears it before each draw it wants to inspect.
std::vector<std::string> drawn_texts;

void sink_rect(void*, const float*, float, float, float, float) {}
void sink_text(void*, const float*, float, float, float, const char* text, int)
{
    drawn_texts.push_back(text);
}
const MenuSink sink = { nullptr, sink_rect, sink_text };

// What the links saw.
struct Seen {
    // MAX_RIDERS stands for no viewed bike, and a yaw of -1 shows that the aim link was not
    // called.
    int viewed = MAX_RIDERS, recording = 0;
    float yaw = -1, pitch = -1;
    std::string demo_name;
    int render_stats_resets = 0;
} seen;

// The lambdas capture nothing and report through seen, which SetUp resets before it installs them.
const ConsoleLinks recording_links = {
    [] { return seen.viewed; },
    [](float y, float p) { seen.yaw = y; seen.pitch = p; },
    [] { return seen.recording; },
    [](const char* n) { seen.demo_name = n; },
    [] { seen.render_stats_resets++; },
};

// Built from its bits because the harmonics are compared for exact equality, and the rounded
// decimal may give a different float.
const float L2_FOUR = std::bit_cast<float>(0x3F6B0FA0u); // the four-stroke pipe's L2, 0.918207

// The newest line sits one slot before message_next. Adding MESSAGE_LINES first keeps the index
// from going negative when message_next is 0. An empty ring gives "", which the command table uses
// for "nothing posted".
std::string last_message()
{
    std::string s = message_ring.message_lines[(message_ring.message_next + MESSAGE_LINES - 1) % MESSAGE_LINES];
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

// Puts the globals that the console reads back to known values, then attaches the recording links
// and the drawing sink. EveryCommand also calls SetUp directly between its cases, so it must stay
// safe to run repeatedly within one test.
struct ConsoleTest : ::testing::Test {
    void SetUp() override
    {
        settings_reset();
        options_reset_values();
        console_reset();
        message_ring = MessageRing{};
        menu_state = MenuState{ MENU_CONSOLE, 0, 0, nullptr, -1, -1, 0 };
        menu_keys_bind(nullptr);
        race = RaceState{};
        seen = Seen{};
        console_set_links(&recording_links);
        game_clock = 0;
        view_half_width = 1;
        view_half_height = 0.75f;
        screen_width = 1024;
        screen_height = 768;
        menu_set_sink(&sink);
    }
    // Detaches the sink and the links, so later tests do not draw or report into this file's
    // state.
    void TearDown() override
    {
        menu_set_sink(nullptr);
        console_set_links(nullptr);
    }
    void type(const std::string& text)
    {
        // The cast keeps characters above 127 from reaching console_input as negative key codes.
        for (char c : text)
            console_input((unsigned char)c);
    }
    // Types after whatever the line already holds. A test whose last line was kept must empty the
    // buffer and reset the cursor first.
    void enter(const std::string& text)
    {
        type(text);
        console_input(menu_keys.menu_key_enter);
    }
    std::string line() const { return console.line.buffer; }
};

} // namespace

TEST_F(ConsoleTest, RingLinesShownOldestFirst)
{
    for (int i = 0; i < 30; i++)
        msg_postf("message %d", i);
    drawn_texts.clear();
    menu_draw_console();
    // 50 lines and the line's label; the line itself is empty.
    ASSERT_EQ(drawn_texts.size(), 52u);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(drawn_texts[size_t(i)], "") << i;
    for (int i = 20; i < 50; i++)
        EXPECT_EQ(drawn_texts[size_t(i)], "message " + std::to_string(i - 20)) << i;
    EXPECT_EQ(drawn_texts[50], "> ");

    // The index never goes negative, early in a run or far back.
    struct Case { int next, i, scroll, index; } cases[] = {
        { 30, 0, 0, 980 }, { 30, 49, 0, 29 }, { 10, 0, 950, 10 }, { 10, 49, 950, 59 },
        { 0, 0, 0, 950 }, { 999, 49, 0, 998 }, { 0, 49, 950, 49 },
    };
    // The index is message_next - 50 - scroll + i, wrapped into a ring of 1000. With next 30, i 0
    // and no scroll that is -20, which wraps to 980.
    for (const Case& c : cases) {
        message_ring.message_next = c.next;
        EXPECT_EQ(console_ring_index(c.i, c.scroll), c.index) << c.next << " " << c.i << " " << c.scroll;
    }
    // Scrolled back, the last line is the marker.
    message_ring.message_next = 10;
    // 950 is the furthest scroll: with the 50 lines shown it reaches back over the whole ring of
    // 1000.
    console.scroll_back = 950;
    drawn_texts.clear();
    menu_draw_console();
    EXPECT_EQ(drawn_texts[49], "^    ^    ^    ^    ^");
}

TEST_F(ConsoleTest, PagesScrollWithinTheirRange)
{
    console_input(menu_keys.menu_key_page_down);
    EXPECT_EQ(console.scroll_back, 0);
    // A press moves one line, so 1000 presses run 50 past the limit and must stop at 950.
    for (int i = 0; i < 1000; i++)
        console_input(menu_keys.menu_key_page_up);
    EXPECT_EQ(console.scroll_back, 950);
    console_input(menu_keys.menu_key_page_down);
    EXPECT_EQ(console.scroll_back, 949);
}

TEST_F(ConsoleTest, HistoryWithNoneOneAndManyLines)
{
    const int up = menu_keys.menu_key_up, down = menu_keys.menu_key_down;
    // None: up keeps the line being edited.
    type("draft");
    console_input(up);
    EXPECT_EQ(line(), "draft");
    EXPECT_EQ(console.history_position, 0);
    // Up left the draft in place, so it is removed by hand, cursor included, before the next line
    // is typed.
    console.line.buffer[0] = 0;
    console.line.cursor = 0;

    // One line is reachable (and the edited line comes back on the way down).
    enter("/togglespy");
    type("half");
    console_input(up);
    EXPECT_EQ(line(), "/togglespy");
    // The cursor lands at the end of the recalled text, which is 10 characters long.
    EXPECT_EQ(console.line.cursor, 10);
    console_input(up);
    EXPECT_EQ(line(), "/togglespy");
    console_input(down);
    EXPECT_EQ(line(), "half");
    // Down from the edited line has nowhere to go and must leave it alone.
    console_input(down);
    EXPECT_EQ(line(), "half");

    // 101 lines: the last 100 stay, newest first, and up stops at the oldest.
    console_reset();
    // Enters "/fov 10" to "/fov 110". The history holds 100 lines, so "/fov 10" drops out and
    // "/fov 11" becomes the oldest.
    for (int i = 0; i < 101; i++)
        enter("/fov " + std::to_string(10 + i));
    EXPECT_EQ(console.history_count, 100);
    for (int i = 0; i < 100; i++)
        console_input(up);
    EXPECT_EQ(line(), "/fov 11");
    console_input(up);
    EXPECT_EQ(line(), "/fov 11");
    console_input(down);
    EXPECT_EQ(line(), "/fov 12");
}

TEST_F(ConsoleTest, EveryCommand)
{
    struct Case {
        const char* line;
        const char* message; // the newest message, "" when none is posted
        bool kept;           // the line stays (not taken into the history)
        bool (*effect)();
    };
    // The rows cover the edges of number parsing. A fov is clamped to 10..170, while a missing or
    // non-finite one posts the usage and leaves 110. A lookahead that is missing or too large for
    // an int ends at 8, and "/bbopt2" works without a space. A kept line never enters the history,
    // even when the command name is known.
    const Case cases[] = {
        { "/renderstats", "", false, [] { return draw_render_stats == 1 && seen.render_stats_resets == 1; } },
        { "/togglespy", "Spy mode ON", false, [] { return settings.spy_mode == 1; } },
        { "\\togglespy", "Spy mode ON", false, [] { return settings.spy_mode == 1; } },
        { "/bbopt 3", "Billboard optimization window is now 3", false,
          [] { return settings.billboard_optimize_lookahead == 3; } },
        { "/bbopt", "Billboard optimization window is now 8", false,
          [] { return settings.billboard_optimize_lookahead == 8; } },
        { "/bbopt 99999999999", "Billboard optimization window is now 8", false,
          [] { return settings.billboard_optimize_lookahead == 8; } },
        { "/bbopt2", "Billboard optimization window is now 2", false,
          [] { return settings.billboard_optimize_lookahead == 2; } },
        { "/fov 200", "fov set", false, [] { return settings.fov.value == 170; } },
        { "/fov 5", "fov set", false, [] { return settings.fov.value == 10; } },
        { "/fov 95.5", "fov set", false, [] { return settings.fov.value == 95.5; } },
        { "/fov", "Usage: fov <degrees>", false, [] { return settings.fov.value == 110; } },
        { "/fov nan", "Usage: fov <degrees>", false, [] { return settings.fov.value == 110; } },
        { "/fov inf", "Usage: fov <degrees>", false, [] { return settings.fov.value == 110; } },
        { "/camangle 90 0", "", true, [] { return seen.yaw == -1; } },       // no viewed bike
        { "/pipe 1 2 3 4 5", "", true, [] { return true; } },               // no viewed bike
        { "/savetrackinfo", "", false, [] { return true; } },                // no track: nothing
        { "/savetrackinfo now", "", true, [] { return true; } },             // not the exact word
        { "/unknown", "", true, [] { return true; } },
        { "/namedemo race", "Not currently recording a demo", false, [] { return seen.demo_name.empty(); } },
    };
    for (const Case& c : cases) {
        // Starts each case from the defaults. Without it the second togglespy row would switch spy
        // mode off, and a kept line would run into the next one.
        SetUp();
        enter(c.line);
        EXPECT_EQ(last_message(), c.message) << c.line;
        EXPECT_EQ(line(), c.kept ? c.line : "") << c.line;
        EXPECT_EQ(console.history_count, c.kept ? 0 : 1) << c.line;
        EXPECT_TRUE(c.effect()) << c.line;
    }
    // togglespy flips back.
    enter("/togglespy");
    // SetUp left spy mode off for the last case, so the first toggle turns it on and this one
    // turns it off.
    enter("/togglespy");
    EXPECT_EQ(last_message(), "Spy mode OFF");
}

TEST_F(ConsoleTest, CommandsOnTheViewedBike)
{
    // A viewed slot without a bike is no viewed bike.
    seen.viewed = 3;
    // SetUp cleared race, so slot 3 holds no bike: the command is not carried out and the line
    // stays.
    enter("/camangle 90 0");
    EXPECT_EQ(line(), "/camangle 90 0");
    EXPECT_EQ(seen.yaw, -1);
    console.line.buffer[0] = 0;
    console.line.cursor = 0;

    static Bike viewed_bike; // only its row's engine type is read
    // The pointer stays in race after the test ends, which is why the bike is static.
    race.riders[3] = &viewed_bike;
    enter("/camangle 90 0");
    EXPECT_EQ(last_message(), "Camera aimed");
    // The command takes degrees and the link receives radians: 90 becomes pi / 2.
    EXPECT_FLOAT_EQ(seen.yaw, float(M_PI / 2));
    EXPECT_EQ(seen.pitch, 0);
    // Both angles must be present and finite. With a bike in view a bad line posts the usage and
    // is cleared, but the aim link is not called.
    for (const char* bad : { "/camangle 90", "/camangle", "/camangle nan 3", "/camangle 1 inf" }) {
        seen.yaw = -1;
        enter(bad);
        EXPECT_EQ(last_message(), "Usage: camangle <yaw> <pitch>") << bad;
        EXPECT_EQ(seen.yaw, -1) << bad;
        EXPECT_EQ(line(), "") << bad;
    }

    // Numbers replace the defaults of the engine type from left to right, and reading stops at the
    // first one that is not finite. "/pipe 6 inf 2" therefore changes only length1, and the final
    // 2 is ignored.
    struct Case {
        int engine_type;
        const char* line;
        PipeParams pipe;
    } cases[] = {
        { 0, "/pipe", { 5.0f, L2_FOUR, -0.85f, 0, 15 } },
        { 1, "/pipe", { 1.75f, 0.3f, -0.75f, 0, 15 } },
        { 0, "/pipe 4 0.5", { 4, 0.5f, -0.85f, 0, 15 } },
        { 1, "/pipe 2 1 -0.5 3 7", { 2, 1, -0.5f, 3, 7 } },
        { 0, "/pipe nan 2", { 5.0f, L2_FOUR, -0.85f, 0, 15 } },  // nan and what follows: not given
        { 0, "/pipe 6 inf 2", { 6, L2_FOUR, -0.85f, 0, 15 } },
        { 0, "/pipe 1 x 3", { 1, L2_FOUR, -0.85f, 0, 15 } },
    };
    for (const Case& c : cases) {
        viewed_bike.info.engine_type = c.engine_type;
        // The expected set comes from pipe_set_harmonics itself, so the test checks which
        // parameters the command uses, not the harmonic values.
        PipeSet expect = {};
        pipe_set_harmonics(&expect, c.pipe.length1, c.pipe.length2, c.pipe.amplitude, c.pipe.first, c.pipe.last);
        // Cleared each time, so a command that wrote nothing could not pass on the previous case's
        // pipe.
        engine_sounds[3].pipe = PipeSet{};
        enter(c.line);
        EXPECT_EQ(last_message(), "Pipe updated") << c.line;
        for (int h = 0; h < PIPE_HARMONICS; h++) {
            EXPECT_EQ(engine_sounds[3].pipe.delay[h], expect.delay[h]) << c.line << " harmonic " << h;
            EXPECT_EQ(engine_sounds[3].pipe.amplitude[h], expect.amplitude[h]) << c.line << " harmonic " << h;
        }
    }
}

TEST_F(ConsoleTest, NamingTheRecordedDemo)
{
    seen.recording = 1;
    // The name is the first word after the spaces, and ".qbdemo" is added unless it is already
    // there. Names with a path and empty names are refused before the link is called, so demo_name
    // stays empty.
    struct Case { const char* line; const char* message; const char* name; } cases[] = {
        { "/namedemo race", "Demo name updated", "race.qbdemo" },
        { "/namedemo race.qbdemo", "Demo name updated", "race.qbdemo" },
        { "/namedemo   heat2 rest", "Demo name updated", "heat2.qbdemo" },
        { "/namedemo ../../x", "Bad demo name '../../x'", "" },
        { "/namedemo /tmp/x", "Bad demo name '/tmp/x'", "" },
        { "/namedemo", "Bad demo name ''", "" },
    };
    for (const Case& c : cases) {
        seen.demo_name.clear();
        enter(c.line);
        EXPECT_EQ(last_message(), c.message) << c.line;
        EXPECT_EQ(seen.demo_name, c.name) << c.line;
    }
    // A time trial counts as not recording a demo, even though the link still reports a recording.
    race.time_trial = 1;
    enter("/namedemo lap");
    EXPECT_EQ(last_message(), "Not currently recording a demo");
    EXPECT_EQ(seen.demo_name, "");
}

TEST_F(ConsoleTest, ChatOfflineAndTheSpamGuard)
{
    enter("hello");
    EXPECT_EQ(last_message(), "Not connected to server") << "the first line is never spam";
    EXPECT_EQ(line(), "");
    EXPECT_EQ(console.history_count, 1);
    // Exactly 2.0 after the accepted line is still too soon, and the refused line stays for
    // another try.
    game_clock = 2.0;
    enter("again");
    EXPECT_EQ(last_message(), "No one likes a spammer");
    EXPECT_EQ(line(), "again");
    // Just past 2.0 since the first line, but only 0.01 since the refused one: a refusal does not
    // restart the wait. Enter alone sends the kept text.
    game_clock = 2.01;
    console_input(menu_keys.menu_key_enter);
    EXPECT_EQ(last_message(), "Not connected to server");
    EXPECT_EQ(line(), "");
}

TEST_F(ConsoleTest, TrackInformationFile)
{
    TestDataFolders f = test_data_folders_fresh();
    current_track = "tk_info";
    first_lap_gates = 12;
    lap_gates = 11;
    // Gives 20 different bytes, from 0 to 19 * 13 = 247, written as two lowercase hex digits each:
    // byte 2 is 26, or "1a", and the last is "f7".
    for (int i = 0; i < TRACK_HASH_BYTES; i++)
        track_hash[i] = uint8_t(i * 13);
    enter("/savetrackinfo");
    EXPECT_EQ(last_message(), "Track info saved to tk_info.trackinfo");
    EXPECT_EQ(test_env_read_file(f.user + "/tk_info.trackinfo"),
              "dir=tk_info\nlongname=tk_info\nfirstlap=12\nnormallap=11\n"
              "hash=000d1a2734414e5b6875828f9ca9b6c3d0ddeaf7\n");
    EXPECT_EQ(console.history_count, 1);

    // A file that cannot be written in any data folder says so.
    test_env_write_file(f.user + "/blocked", "x");
    // A plain file named "blocked" in both folders keeps a directory of that name from being made,
    // so "blocked/inside.trackinfo" has nowhere to go.
    test_env_write_file(f.game + "/blocked", "x");
    current_track = "blocked/inside";
    enter("/savetrackinfo");
    EXPECT_EQ(last_message(), "Can't write blocked/inside.trackinfo");
    // SetUp does not reset the track, and EveryCommand expects "/savetrackinfo" to find none.
    current_track = nullptr;
}
