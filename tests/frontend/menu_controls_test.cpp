// The Customize Controls screen: its rows as drawn, which keys start a capture, and
// captures completed by a key or by moving an axis of a virtual joystick (no display
// needed), the settings file then holding the new binding.
#include "engine/runtime.h"
#include "frontend/menu.h"
#include "frontend/menu_controls.h"
#include "frontend/menu_race.h"
#include "frontend/menu_input.h"
#include "game/controls.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "platform/host/host_input.h"
#include "platform/talc_input.h"
#include "platform/talc_window_internal.h"
#include "support/data_folders.h"
#include "support/menu_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int KEY_Q = TALC_CODE_KEY + 0x10;

struct Drawn {
    std::vector<std::string> texts;
    std::vector<float> xs; // window pixels
};

void sink_rect(void*, const float*, float, float, float, float) {}

void sink_text(void* user, const float*, float x, float, float, const char* text, int)
{
    static_cast<Drawn*>(user)->texts.push_back(text);
    static_cast<Drawn*>(user)->xs.push_back(x);
}

std::vector<int> rect(const int hit[4])
{
    return { hit[0], hit[1], hit[2], hit[3] };
}

// The screen open over a window record with one virtual game pad of two axes; the input
// dispatch's links are the window's own.
class ControlsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY"); // SDL's session bus would keep allocations the leak check reports
        unsetenv("WAYLAND_DISPLAY");
        folders = test_data_folders_fresh();
        runtime_reset();
        settings_reset();
        pad = host_joystick_attach_virtual("Gamepad", 2, 4);
        ASSERT_GT(pad, 0);
        window = talc_window_record_new("controls", 0, 0, 0);
        ASSERT_TRUE(window && talc_window_record_locks(window));
        talc_input_devices_open(window);
        test_menu_start(MENU_CONTROLS, &sink, 0);
        menu_keys.menu_key_esc = TALC_CODE_KEY + 1;
        control_rows_init();
        control_bindings_resolve(window);
        links = control_links_for_window(window);
        links.menu_input = menu_input;
        control_set_links(&links);
        play.menu_seen = MENU_CONTROLS;
    }
    void TearDown() override
    {
        menu_set_sink(nullptr);
        menu_state.menu_key_capture = nullptr;
        control_bindings_close();
        control_set_links(nullptr);
        if (window) {
            talc_input_devices_destroy(window);
            talc_window_record_free(window);
        }
        host_joystick_detach_all_virtual();
        runtime_reset();
    }
    // One step: its events through the dispatch, then the step's input work; then a frame.
    void step(std::vector<int> presses)
    {
        control_step_begin();
        for (int code : presses)
            control_dispatch_event(code, 1);
        control_step_input();
        menu_state.menu_input_blocked = 0;
        drawn = Drawn{};
        menu_draw();
    }
    std::string shown(int row) const // the value drawn in binding row (0..19)
    {
        return drawn.texts[4 + 2 * size_t(row)];
    }
    std::string saved()
    {
        EXPECT_EQ(config_write(), 1);
        return test_env_read_file(folders.user + "/config");
    }

    TestDataFolders folders;
    Drawn drawn;
    MenuSink sink = { &drawn, sink_rect, sink_text };
    TalcWindow* window = nullptr;
    ControlLinks links{};
    int pad = -1;
};

} // namespace

TEST_F(ControlsScreen, TwentyRowsUnderTheBackButton)
{
    step({});
    const std::vector<std::string> labels = { "Throttle", "Front Brake", "Rear Brake", "Left", "Right", "Clutch",
                                              "Upshift", "Downshift", "Sit/Dab", "Back up", "Lean Forward",
                                              "Lean Backward", "Pause", "Step", "Rewind", "Skip",
                                              "Previous Bike", "Next Bike", "Chat", "Screenshot" };
    ASSERT_EQ(drawn.texts.size(), 3 + 2 * labels.size());
    EXPECT_EQ(drawn.texts[1], "Customize Controls");
    EXPECT_EQ(drawn.texts[2], "Back to Main Menu");
    for (size_t i = 0; i < labels.size(); i++)
        EXPECT_EQ(drawn.texts[3 + 2 * i], labels[i]);
    EXPECT_EQ(shown(0), "x");
    EXPECT_EQ(shown(8), "right ctrl");
    EXPECT_EQ(rect(menu_button_back.hit), (std::vector<int>{ 0, 51, 360, 75 }));
    // Rows from y -5 (half a unit below the button), one every 1.375 units (33 pixels).
    const int right = int(MENU_WIDE_ROW * 24);
    EXPECT_EQ(rect(settings.throttle_key.hit), (std::vector<int>{ 0, 96, right, 120 }));
    EXPECT_EQ(rect(settings.screenshot_key.hit), (std::vector<int>{ 0, 723, right, 747 }));
    // A quarter of each row for its label: the key's name from (0.25 x row + border) units.
    for (size_t i = 0; i < labels.size(); i++) {
        EXPECT_EQ(drawn.xs[3 + 2 * i], 0) << labels[i];
        EXPECT_NEAR(drawn.xs[4 + 2 * i], 254.98f, 0.05) << labels[i];
    }

    // Down moves along the rows; the back button goes back to the main menu.
    for (int i = 0; i < 25; i++)
        menu_input(menu_keys.menu_key_down);
    EXPECT_EQ(menu_state.menu_highlight, 20);
    menu_state.menu_highlight = 0;
    menu_input(' ');
    EXPECT_EQ(menu_state.menu_screen, MENU_MAIN);
}

TEST_F(ControlsScreen, EnterOrAClickOnTheRowStartsACaptureAndSpaceDoesNot)
{
    step({});
    const int* h = settings.front_brake_key.hit;
    struct Case {
        const char* what;
        int key;
        int x, y;
        bool starts;
    } cases[] = {
        { "Enter", menu_keys.menu_key_enter, 0, 0, true },
        { "keypad Enter", menu_keys.menu_key_keypad_enter, 0, 0, true },
        { "a click inside the row", TALC_CODE_MOUSE_LEFT, h[0] + 5, h[1] + 5, true },
        { "a click on the row's edge", TALC_CODE_MOUSE_LEFT, h[0], h[1] + 5, false },
        { "a click elsewhere", TALC_CODE_MOUSE_LEFT, 900, 20, false },
        { "space", ' ', 0, 0, false },
        { "right", menu_keys.menu_key_right, 0, 0, false },
    };
    for (const Case& c : cases) {
        menu_state.menu_highlight = 2;
        menu_state.cursor_x = c.x;
        menu_state.cursor_y = c.y;
        menu_input(c.key);
        EXPECT_EQ(menu_state.menu_key_capture == &settings.front_brake_key, c.starts) << c.what;
        if (menu_state.menu_key_capture)
            step({ menu_keys.menu_key_esc });
        EXPECT_EQ(menu_state.menu_key_capture, nullptr) << c.what;
    }
}

TEST_F(ControlsScreen, AKeyPressBindsTheRowAndEscLeavesItAlone)
{
    step({ menu_keys.menu_key_down, menu_keys.menu_key_enter });
    EXPECT_EQ(menu_state.menu_key_capture, &settings.throttle_key);
    EXPECT_EQ(shown(0), "<<PRESS A KEY>>");
    ASSERT_EQ(watched_axes.count, 2) << "both axes of the pad rest at the centre";
    step({ KEY_Q, 'q' }); // the key, then its character, which goes to the menu
    EXPECT_EQ(menu_state.menu_key_capture, nullptr);
    EXPECT_EQ(watched_axes.count, 0);
    EXPECT_EQ(shown(0), "Q"); // the platform's own name of the key
    EXPECT_EQ(settings.throttle_key.key_code, KEY_Q);
    EXPECT_EQ(menu_state.menu_screen, MENU_CONTROLS);
    EXPECT_NE(saved().find("\nthrottle_key=(k)Q\n"), std::string::npos);

    // Without a game controller the capture waits for a key; Esc ends it unchanged.
    links.axis_names = nullptr;
    control_set_links(&links);
    step({ menu_keys.menu_key_down, menu_keys.menu_key_enter });
    EXPECT_EQ(menu_state.menu_key_capture, &settings.front_brake_key);
    EXPECT_EQ(watched_axes.count, 0);
    step({});
    EXPECT_EQ(menu_state.menu_key_capture, &settings.front_brake_key) << "no motion ends it";
    step({ menu_keys.menu_key_esc });
    EXPECT_EQ(menu_state.menu_key_capture, nullptr);
    EXPECT_EQ(shown(1), "c");
    EXPECT_EQ(menu_state.menu_screen, MENU_CONTROLS) << "Esc only ended the capture";
    EXPECT_NE(saved().find("\nfront_brake_key=(k)c\n"), std::string::npos);
}

TEST_F(ControlsScreen, AnAxisHeldAtTheStartIsIgnoredAndAMovedOneIsBound)
{
    debug_level = 1;
    ASSERT_TRUE(host_joystick_set_virtual(pad, 0, -1, 32767)); // a pedal at full travel
    step({});
    const int* h = settings.throttle_key.hit;
    menu_state.cursor_x = h[0] + 10;
    menu_state.cursor_y = h[1] + 10;
    menu_hover();
    step({ TALC_CODE_MOUSE_LEFT });
    EXPECT_EQ(menu_state.menu_key_capture, &settings.throttle_key);
    const std::string log = test_env_read_file(test_env_log_path());
    EXPECT_NE(log.find("Watching pots\n"), std::string::npos);
    EXPECT_NE(log.find("\tJoystick1 axis 0 Ignored (not centered)\n"), std::string::npos);
    EXPECT_NE(log.find("\tJoystick1 axis 1 Ok\n"), std::string::npos);

    step({}); // the pedal still held: nothing
    EXPECT_EQ(menu_state.menu_key_capture, &settings.throttle_key);
    ASSERT_TRUE(host_joystick_set_virtual(pad, 1, -1, -12000)); // under half way
    step({});
    EXPECT_EQ(menu_state.menu_key_capture, &settings.throttle_key);
    ASSERT_TRUE(host_joystick_set_virtual(pad, 1, -1, -30000));
    step({});
    EXPECT_EQ(menu_state.menu_key_capture, nullptr);
    EXPECT_EQ(shown(0), "Joystick1 axis 1 (Negative)");
    EXPECT_EQ(settings.throttle_key.key_name, nullptr);
    ASSERT_NE(settings.throttle_key.axis, nullptr);
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("Done watching pots\n"), std::string::npos);
    EXPECT_NE(saved().find("\nthrottle_key=(-0.062500,-0.937500)Joystick1 axis 1\n"), std::string::npos);

    // The bound axis now drives the throttle: full travel the other way is 1.
    ASSERT_TRUE(host_joystick_set_virtual(pad, 1, -1, -32768));
    control_step_begin();
    control_step_input();
    EXPECT_EQ(control_values[CONTROL_THROTTLE], 1.0f);
}

TEST_F(ControlsScreen, AnAxisThatCannotBeOpenedIsNotWatched)
{
    debug_level = 1;
    links.axis_open = [](const char*) -> TalcAxis* { return nullptr; };
    control_set_links(&links);
    step({ menu_keys.menu_key_down, menu_keys.menu_key_enter });
    ASSERT_EQ(menu_state.menu_key_capture, &settings.throttle_key);
    ASSERT_EQ(watched_axes.count, 2);
    const WatchedAxis* axes = talc_array_items<WatchedAxis>(&watched_axes);
    for (int i = 0; i < watched_axes.count; i++)
        EXPECT_EQ(axes[i].axis, nullptr) << axes[i].name;
    const std::string log = test_env_read_file(test_env_log_path());
    EXPECT_NE(log.find("\tJoystick1 axis 0 Failed\n"), std::string::npos);
    EXPECT_NE(log.find("\tJoystick1 axis 1 Failed\n"), std::string::npos);

    // The pad's motion binds nothing; a key still does.
    ASSERT_TRUE(host_joystick_set_virtual(pad, 0, -1, 32767));
    step({});
    EXPECT_EQ(menu_state.menu_key_capture, &settings.throttle_key);
    step({ KEY_Q });
    EXPECT_EQ(menu_state.menu_key_capture, nullptr);
    EXPECT_EQ(settings.throttle_key.key_code, KEY_Q);
}
