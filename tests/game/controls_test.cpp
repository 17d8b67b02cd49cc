// The input dispatch with injected events and no window: where each event goes (binding
// capture, the menus, the console, the action keys), the view cycle, the viewed-rider
// keys, and the steps of a frame while paused.
#include "game/controls.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/game_clock.h"
#include "engine/runtime.h"
#include "frontend/menu_input.h"
#include "game/frame_loop.h"
#include "game/frame_timing.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/settings.h"
#include "platform/talc_input.h"
#include "sim/race.h"
#include "sim/sim_world.h"

namespace {

constexpr int KEY_ESC = TALC_CODE_KEY + 1;
constexpr int KEY_X = TALC_CODE_KEY + 0x2d;
constexpr int KEY_T = TALC_CODE_KEY + 0x14;
constexpr int KEY_PAUSE = TALC_CODE_KEY + 0x145;
constexpr int KEY_STEP = TALC_CODE_KEY + 0x34;
constexpr int KEY_NEXT = TALC_CODE_KEY + 0x51;
constexpr int KEY_PREV = TALC_CODE_KEY + 0x49;
constexpr int KEY_SHOT = TALC_CODE_KEY + 0x58;
constexpr int KEY_UNNAMED = TALC_CODE_KEY + 0x7f;
constexpr int TAB = 9;

// What the dispatch asked for.
struct Calls {
    std::vector<int> menu_keys;
    int ticks = 0, screenshots = 0, redrops = 0, closed_axes = 0;
    std::vector<int> seeks;
    int axis_value[4] = {};
};
Calls calls;

TalcAxis fake_axes[4];

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime_reset();
        settings_reset();
        race = RaceState{};
        calls = Calls{};
        menu_keys = MenuKeys{};
        menu_keys.menu_key_esc = KEY_ESC;
        menu_state = MenuState{ MENU_NONE, 0, 0, nullptr, 0, 0, 0 };
        control_rows_init();
        settings.throttle_key.key_code = KEY_X;
        settings.console_key.key_code = KEY_T;
        settings.pause_key.key_code = KEY_PAUSE;
        settings.step_key.key_code = KEY_STEP;
        settings.next_key.key_code = KEY_NEXT;
        settings.prev_key.key_code = KEY_PREV;
        settings.screenshot_key.key_code = KEY_SHOT;
        ControlLinks l{};
        l.menu_input = [](int key) { calls.menu_keys.push_back(key); };
        l.world_tick = [] { ++calls.ticks; ++race.sim_tick; };
        l.screenshot = [] { ++calls.screenshots; };
        l.demo_seek = [](int d) { calls.seeks.push_back(d); };
        l.key_name = [](int code) -> const char* { return code == KEY_X ? "x" : code == TAB ? "tab" : nullptr; };
        l.axis_read = [](TalcAxis* a) { return calls.axis_value[a - fake_axes]; };
        l.axis_close = [](TalcAxis*) { ++calls.closed_axes; };
        l.redrop_bikes = [] { ++calls.redrops; };
        control_set_links(&l);
        current_track = "millbrook";
        play.view_mode = VIEW_RIDER;
        play.menu_seen = MENU_NONE;
    }
    void TearDown() override
    {
        control_set_links(nullptr);
        runtime_reset();
        race_net = RaceNet{};
    }
    void press(int code) { control_dispatch_event(code, 1); }
    void release(int code) { control_dispatch_event(code, 0); }
    // Three riders classified 0, 1, 2 in slots 5, 7, 9; slot 7 local when asked.
    void classify(int local_slot)
    {
        const int slots[3] = { 5, 7, 9 };
        for (RiderKind& k : race.rider_kind)
            k = RIDER_KIND_REMOTE;
        for (int i = 0; i < 3; ++i) {
            race.classification[i] = { slots[i], 0, 0 };
            race.rider_kind[slots[i]] = slots[i] == local_slot ? RIDER_KIND_LOCAL : RIDER_KIND_ROBOT;
        }
        race.classification_count = 3;
    }
};

} // namespace

TEST_F(Dispatch, RidingKeyDuringAMenuSetsItsRowButGoesToTheMenu)
{
    menu_open(MENU_MAIN);
    play.menu_seen = MENU_MAIN;
    press(KEY_X);
    EXPECT_EQ(control_rows[2].value, 1.0f); // Throttle
    EXPECT_EQ(calls.menu_keys, std::vector<int>{ KEY_X });
    control_step_begin();
    control_step_input();
    EXPECT_EQ(control_values[CONTROL_THROTTLE], 1.0f);
    release(KEY_X);
    EXPECT_EQ(control_rows[2].value, 0.0f);
    EXPECT_EQ(calls.menu_keys.size(), 1u); // releases never reach the menu
}

TEST_F(Dispatch, EscChatAndTheTitleView)
{
    menu_state.menu_highlight = 3;
    press(KEY_ESC);
    EXPECT_EQ(menu_state.menu_screen, MENU_MAIN);
    EXPECT_EQ(menu_state.menu_highlight, 0);
    EXPECT_TRUE(calls.menu_keys.empty()); // Esc itself is not a menu key
    // The screen changed within the step: keys wait for the next frame.
    press(KEY_X);
    EXPECT_EQ(menu_state.menu_input_blocked, 1);
    press(KEY_ESC);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);

    press(KEY_T);
    EXPECT_EQ(menu_state.menu_screen, MENU_CONSOLE);
    press(KEY_ESC);
    play.view_mode = VIEW_EDITOR; // Chat is a key like any other in the editor
    press(KEY_T);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);

    play.view_mode = VIEW_TITLE;
    press(KEY_PAUSE);
    press(KEY_SHOT);
    press(TAB);
    EXPECT_EQ(play.paused, 0);
    EXPECT_EQ(calls.screenshots, 0);
    EXPECT_EQ(play.view_mode, VIEW_TITLE);
    // A menu action that frees the track puts the title screen up.
    play.view_mode = VIEW_CHASE;
    menu_open(MENU_MAIN);
    current_track = nullptr;
    press(KEY_X);
    EXPECT_EQ(play.view_mode, VIEW_TITLE);
}

TEST_F(Dispatch, ClosingTheWindowOpensTheQuitScreenAndALaterKeyQuits)
{
    ControlLinks l = control_links();
    l.menu_input = menu_input; // the menus' own handling of the quit screen
    control_set_links(&l);
    play.view_mode = VIEW_CHASE;
    press(TALC_CODE_CLOSE);
    EXPECT_EQ(menu_state.menu_screen, MENU_QUIT);
    EXPECT_EQ(menu_state.quit_requested, 0);
    // A key in the same frame is still the click's: it ends nothing.
    press(KEY_X);
    EXPECT_EQ(menu_state.quit_requested, 0);
    // The next frame's key ends the game.
    menu_state.menu_input_blocked = 0;
    control_step_begin();
    press(KEY_X);
    EXPECT_EQ(menu_state.quit_requested, 1);

    // Esc on the quit screen goes back to the race; a second close while the screen is
    // open quits like any key.
    menu_state = MenuState{ MENU_NONE, 0, 0, nullptr, 0, 0, 0 };
    control_step_begin();
    press(TALC_CODE_CLOSE);
    menu_state.menu_input_blocked = 0;
    control_step_begin();
    press(KEY_ESC);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    EXPECT_EQ(menu_state.quit_requested, 0);
    press(TALC_CODE_CLOSE);
    menu_state.menu_input_blocked = 0;
    control_step_begin();
    press(TALC_CODE_CLOSE);
    EXPECT_EQ(menu_state.quit_requested, 1);
}

TEST_F(Dispatch, BindingCapture)
{
    SettingKeyBinding& b = settings.clutch_key;
    struct Case { const char* what; int code; int ends; const char* name; } cases[] = {
        { "Esc ends the capture unchanged", KEY_ESC, 1, "z" },
        { "an unnamed code is ignored", KEY_UNNAMED, 0, "z" },
        { "a named key is taken", KEY_X, 1, "x" },
    };
    for (const Case& c : cases) {
        b.key_name = "z";
        b.key_code = 77;
        b.axis_name = nullptr;
        b.axis = nullptr;
        menu_open(MENU_CONTROLS);
        play.menu_seen = MENU_CONTROLS;
        menu_state.menu_key_capture = &b;
        calls.menu_keys.clear();
        press(c.code);
        EXPECT_EQ(menu_state.menu_key_capture == nullptr, c.ends == 1) << c.what;
        EXPECT_STREQ(b.key_name, c.name) << c.what;
        EXPECT_TRUE(calls.menu_keys.empty()) << c.what;
        EXPECT_EQ(menu_state.menu_screen, MENU_CONTROLS) << c.what;
    }
    EXPECT_EQ(b.key_code, KEY_X);

    // An axis: the strongest watched axis past half travel wins, with its direction.
    b.axis = &fake_axes[3];
    b.axis_name = "old";
    menu_state.menu_key_capture = &b;
    talc_array_init(&watched_axes, sizeof(WatchedAxis));
    const WatchedAxis watched[3] = { { "Joystick1 axis 0", &fake_axes[0] }, { "Joystick1 axis 1", &fake_axes[1] },
                                     { "Joystick1 axis 2", &fake_axes[2] } };
    for (const WatchedAxis& w : watched)
        talc_array_append(&watched_axes, &w);
    calls.axis_value[0] = 10000;
    calls.axis_value[1] = -15000; // below half travel: the capture waits
    control_step_begin();
    control_step_input();
    EXPECT_EQ(menu_state.menu_key_capture, &b);
    calls.axis_value[1] = -20000;
    calls.axis_value[2] = 20000; // equal magnitude: the first one wins
    control_step_input();
    EXPECT_EQ(menu_state.menu_key_capture, nullptr);
    EXPECT_STREQ(b.axis_name, "Joystick1 axis 1");
    EXPECT_EQ(b.axis, &fake_axes[1]);
    EXPECT_EQ(b.key_name, nullptr);
    EXPECT_EQ(b.key_code, 0);
    EXPECT_EQ(b.axis_min, -0.0625f);
    EXPECT_EQ(b.axis_max, -0.9375f);
    EXPECT_EQ(calls.closed_axes, 3); // the old axis and the two watched ones not taken
    EXPECT_EQ(watched_axes.count, 0);
}

TEST_F(Dispatch, ABindingWithoutAKeyMatchesNothing)
{
    settings.throttle_key.key_code = 0;
    press(0);
    EXPECT_EQ(control_rows[2].value, 0.0f);
    settings.pause_key.key_code = 0;
    press(0);
    EXPECT_EQ(play.paused, 0);
}

TEST_F(Dispatch, PreviousAndNextBike)
{
    struct Case {
        const char* what;
        int local_slot, viewed, key, spy, warm_up, expect;
    } cases[] = {
        { "Next from the leader", 40, 5, KEY_NEXT, 0, 0, 7 },
        { "Previous on the leader stays", 40, 5, KEY_PREV, 0, 0, 5 },
        { "Next on the last stays", 40, 9, KEY_NEXT, 0, 0, 9 },
        { "Previous from the last", 40, 9, KEY_PREV, 0, 0, 7 },
        { "local rider offline: nothing", 7, 7, KEY_NEXT, 0, 0, 7 },
        { "local rider with spy", 7, 7, KEY_NEXT, 1, 0, 9 },
        { "local rider in warm-up", 7, 7, KEY_PREV, 0, 1, 5 },
        { "another rider while a local one rides", 7, 9, KEY_PREV, 0, 0, 7 },
        { "unclassified viewed: Previous goes to the last", 40, 20, KEY_PREV, 0, 0, 9 },
    };
    for (const Case& c : cases) {
        classify(c.local_slot);
        settings.spy_mode = c.spy;
        race_net = RaceNet{};
        if (c.warm_up)
            race_net.net_socket = 99; // online, start position still 40
        viewed_rider = c.viewed;
        press(c.key);
        EXPECT_EQ(viewed_rider, c.expect) << c.what;
    }
    race.classification_count = 0;
    viewed_rider = 3;
    race_net = RaceNet{};
    settings.spy_mode = 0;
    press(KEY_NEXT);
    EXPECT_EQ(viewed_rider, 3);
}

TEST_F(Dispatch, TabCyclesTheViews)
{
    const ViewMode plain[] = { VIEW_CHASE, VIEW_FREE, VIEW_RIDER, VIEW_CHASE };
    for (ViewMode v : plain) {
        press(TAB);
        EXPECT_EQ(play.view_mode, v);
    }
    editor_enabled = 1;
    play.view_mode = VIEW_RIDER;
    press(TAB);
    EXPECT_EQ(play.view_mode, VIEW_EDITOR);
    press(TAB);
    EXPECT_EQ(play.view_mode, VIEW_CHASE);
    EXPECT_EQ(calls.redrops, 1);
    // A release of Tab or of an action key does nothing.
    release(TAB);
    release(KEY_PAUSE);
    EXPECT_EQ(play.view_mode, VIEW_CHASE);
    EXPECT_EQ(play.paused, 0);
    // Screenshot is the editor's key there; elsewhere it saves.
    play.view_mode = VIEW_EDITOR;
    press(KEY_SHOT);
    play.view_mode = VIEW_FREE;
    press(KEY_SHOT);
    EXPECT_EQ(calls.screenshots, 1);
}

namespace {

std::deque<std::pair<int, int>> queued;

int queue_next(void*, int* code, int* pressed)
{
    if (queued.empty())
        return 0;
    *code = queued.front().first;
    *pressed = queued.front().second;
    queued.pop_front();
    return 1;
}

const FrameEvents queue_events = { nullptr, [](void* u, double, int* c, int* p) { return queue_next(u, c, p); },
                                   queue_next };

} // namespace

TEST_F(Dispatch, PausedTheClockRunsAndTheRaceDoesNot)
{
    FrameTiming t;
    game_clock = 0;
    queued = { { KEY_PAUSE, 1 }, { KEY_PAUSE, 0 } };
    frame_advance(&t, 0.125);
    EXPECT_EQ(frame_run_steps(&t, 0, &queue_events, nullptr), 16);
    EXPECT_EQ(play.paused, 1);
    EXPECT_EQ(race.sim_tick, 0);
    EXPECT_DOUBLE_EQ(game_clock, 0.125);

    queued = { { KEY_STEP, 1 }, { KEY_STEP, 0 } };
    frame_advance(&t, 0.125);
    frame_run_steps(&t, 0, &queue_events, nullptr);
    EXPECT_EQ(race.sim_tick, 1); // Step: exactly one tick
    EXPECT_DOUBLE_EQ(game_clock, 0.25);

    queued = { { KEY_PAUSE, 1 } };
    frame_advance(&t, 4 * sim_step);
    frame_run_steps(&t, 0, &queue_events, nullptr);
    EXPECT_EQ(race.sim_tick, 5);

    // Without a track nothing moves and the title view is chosen.
    current_track = nullptr;
    frame_advance(&t, 4 * sim_step);
    frame_run_steps(&t, 0, &queue_events, nullptr);
    EXPECT_EQ(race.sim_tick, 5);
    EXPECT_EQ(play.view_mode, VIEW_TITLE);
}
