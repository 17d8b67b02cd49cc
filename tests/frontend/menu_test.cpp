// The menu grid, the widgets' input on bare records, and the rules of the main and quit
// screens, driven by synthetic keys with the drawing going to a sink (no OpenGL).
#include "engine/game_clock.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "frontend/menu_main.h"
#include "frontend/menu_screens.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "platform/talc_input.h"
#include "support/menu_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Drawn {
    std::vector<std::string> texts;
    int rects = 0;
};

void sink_rect(void* user, const float*, float, float, float, float)
{
    static_cast<Drawn*>(user)->rects++;
}

void sink_text(void* user, const float*, float, float, float, const char* text, int)
{
    static_cast<Drawn*>(user)->texts.push_back(text);
}

// A 1024 x 768 window, the menu keys of the keyboard, nothing open yet.
struct MenuTest : ::testing::Test {
    Drawn drawn;
    MenuSink sink = { &drawn, sink_rect, sink_text };

    void SetUp() override
    {
        settings_reset();
        test_menu_start(MENU_MAIN, &sink, 0);
    }
    void TearDown() override { menu_set_sink(nullptr); }

    void frame(int key)
    {
        menu_state.menu_input_blocked = 0;
        if (key >= 0)
            menu_input(key);
        drawn = Drawn{};
        menu_draw();
        menu_hover();
    }
    void move_to(int x, int y)
    {
        menu_state.cursor_x = x;
        menu_state.cursor_y = y;
    }
};

std::vector<int> rect(const int hit[4])
{
    return { hit[0], hit[1], hit[2], hit[3] };
}

} // namespace

TEST(MenuGrid, PixelsPerUnitAndTheCentredArea)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(MENU_WIDE_ROW), 0x4227FC97u);
    EXPECT_EQ(std::bit_cast<uint32_t>(MENU_HALF_ROW), 0x41A2AAABu);
    struct Case {
        int width, height;
        float n;
        float area_left, area_top, unit; // pixels of the 4:3 area's corner and of one unit
    } cases[] = {
        { 1024, 768, 32, 0, 0, 24 },
        { 1280, 720, 32, 160, 0, 22.5f },   // 16:9: the height kept, centred across
        { 1280, 1024, 32, 0, 32, 30 },      // 5:4: the width kept, centred down
        { 1024, 768, 42, 0, 0, 768 / 42.0f },
        { 1024, 768, 53, 0, 0, 768 / 53.0f },
        { 1920, 1080, 53, 240, 0, 1080 / 53.0f },
    };
    for (const Case& c : cases) {
        // The view's half extents keep the window's shape (the field of view does not matter).
        const float w = 1.2f, h = w * c.height / c.width;
        const MenuPen p = menu_space_pen(c.n, 0, 0, w, h, c.width, c.height);
        EXPECT_NEAR(p.sx, c.unit, 1e-3) << c.width << "x" << c.height << " n " << c.n;
        EXPECT_NEAR(p.sy, -c.unit, 1e-3);
        EXPECT_NEAR(p.x * p.sx, c.area_left, 1.0) << c.width << "x" << c.height;
        EXPECT_NEAR(p.y * p.sy, c.area_top, 1.0) << c.width << "x" << c.height;
        // The area spans n units of height and 4n/3 of width.
        EXPECT_NEAR(c.n * c.unit, std::fmin(c.height, c.width * 0.75f), 1.0);
    }
    // A button at (0, -3.125) of a 1024 x 768 window.
    MenuPen p = menu_space_pen(32, 0, -3.125f, 1, 0.75f, 1024, 768);
    int hit[4];
    menu_store_rect(hit, &p, menu_button_width);
    EXPECT_EQ(rect(hit), (std::vector<int>{ 0, 51, 360, 75 }));
}

TEST(MenuWidgets, SliderKeysAndMouse)
{
    MenuState saved = menu_state;
    menu_keys_bind(nullptr);
    menu_keys.menu_key_mouse = TALC_CODE_MOUSE_LEFT;
    const int left = menu_keys.menu_key_left, right = menu_keys.menu_key_right, click = menu_keys.menu_key_mouse;
    struct Case {
        double value;
        int bar_x0, bar_x1;
        int key, x;
        double expect;
    } cases[] = {
        { 20, 500, 900, click, 700, 50 },
        { 20, 500, 900, click, 490, 0 },       // within the 15-pixel margin
        { 20, 500, 900, click, 480, 20 },      // beyond it: nothing
        { 20, 500, 900, click, 905, 100 },
        { 20, 500, 900, MENU_KEY_DRAG, 603, 26 }, // a drag takes the value under the cursor
        { 20, 500, 900, click, 601, 25 },      // 25.25 rounds to a whole step
        { 100, 500, 900, right, 0, 100 },      // right arrow at the maximum
        { 0, 500, 900, left, 0, 0 },
        { 20, 500, 900, right, 0, 21 },
        { 20, 700, 700, click, 700, 20 },      // a bar without width: the mouse does nothing
        { 20, 700, 700, right, 0, 21 },        // its keys still work
        { 20, 500, 900, 'x', 700, 20 },        // other keys change nothing
    };
    for (const Case& c : cases) {
        SettingSlider s = { "Test", c.value, 1, 0, 100, { 400, 100, 1000, 124 }, c.bar_x0, c.bar_x1 };
        menu_state.cursor_x = c.x;
        menu_state.cursor_y = 110;
        menu_slider_input(&s, c.key);
        EXPECT_EQ(s.value, c.expect) << "value " << c.value << " key " << c.key << " x " << c.x;
    }
    // Outside the row's rectangle (vertically) a click does nothing.
    SettingSlider s = { "Test", 20, 1, 0, 100, { 400, 100, 1000, 124 }, 500, 900 };
    menu_state.cursor_x = 700;
    menu_state.cursor_y = 124;
    menu_slider_input(&s, click);
    EXPECT_EQ(s.value, 20);
    // Values stay single-precision: 0.33 + 0.01 as a float.
    SettingSlider m = { "Mass", 0.33, 0.01, 0.33, 0.5, {}, 0, 0 };
    menu_slider_input(&m, right);
    EXPECT_EQ(m.value, double(float(0.33 + 0.01)));
    menu_slider_input(&m, left);
    menu_slider_input(&m, left);
    EXPECT_EQ(m.value, double(float(0.33)));
    menu_state = saved;
}

TEST(MenuWidgets, TextFieldEditing)
{
    menu_keys_bind(nullptr);
    const int left = menu_keys.menu_key_left, right = menu_keys.menu_key_right;
    struct Case {
        const char* text;
        int max_length, insert, cursor;
        std::vector<int> keys;
        const char* expect;
        int expect_cursor;
    } cases[] = {
        { "999", 3, 0, 0, { '1' }, "199", 1 },
        { "999", 3, 0, 3, { '1' }, "999", 3 },          // a fourth character is ignored
        { "12", 3, 0, 2, { '3' }, "123", 3 },           // overwrite at the end extends
        { "abc", 3, 1, 1, { 'x' }, "axb", 2 },          // insert into a full text drops the last
        { "ab", 3, 1, 0, { 'x' }, "xab", 1 },
        { "abc", 63, 1, 3, { 'd', 'e' }, "abcde", 5 },
        { "abc", 63, 1, 0, { 8 }, "abc", 0 },           // backspace at 0
        { "abc", 63, 1, 2, { 8 }, "ac", 1 },
        { "abc", 63, 1, 3, { 127 }, "abc", 3 },         // delete at the end
        { "abc", 63, 1, 1, { 127 }, "ac", 1 },
        { "abc", 63, 1, 3, { 200, 255, 7, 13, 27, 0x1400 }, "abc", 3 }, // above 127, controls, keys
        { "abc", 63, 1, 3, { '\t', ' ', '~' }, "abc\t ~", 6 },
        { "abc", 63, 1, 0, { left, right, right, right, right }, "abc", 3 },
        { "abc", 63, 1, 1, { left, left }, "abc", 0 },
    };
    for (const Case& c : cases) {
        SettingText e{};
        e.max_length = c.max_length;
        e.insert = c.insert;
        strcpy(e.buffer, c.text);
        e.cursor = c.cursor;
        for (int k : c.keys)
            menu_text_field_input(&e, k);
        EXPECT_STREQ(e.buffer, c.expect) << c.text << " at " << c.cursor;
        EXPECT_EQ(e.cursor, c.expect_cursor) << c.text << " at " << c.cursor;
    }
}

TEST_F(MenuTest, MainMenuMovesWithinItsNineButtons)
{
    frame(-1);
    for (int i = 0; i < 10; i++)
        frame(menu_keys.menu_key_down);
    EXPECT_EQ(menu_state.menu_highlight, 8);
    for (int i = 0; i < 12; i++)
        frame(menu_keys.menu_key_up);
    EXPECT_EQ(menu_state.menu_highlight, 0);
    EXPECT_EQ(menu_state.menu_screen, MENU_MAIN) << "Up at 0 activates nothing";
}

TEST_F(MenuTest, MainMenuDrawsNineButtonsDisclaimerAndLabel)
{
    frame(-1);
    const std::vector<std::string> labels = { "New Race", "Playback Race", "Points Series", "Time Trial",
                                              "Multiplayer", "Bike Setup", "Graphics/Sound Setup",
                                              "Customize Controls", "Quit" };
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(drawn.texts[size_t(i) + 1], labels[size_t(i)]);
        // Rows 1.375 units (33 pixels) apart from y -4.5.
        const int top = int((-4.5f - 1.375f * i + 1) * -24.0f);
        EXPECT_EQ(rect(menu_main_buttons[i].hit), (std::vector<int>{ 0, top, 360, top + 24 })) << i;
    }
    EXPECT_EQ(drawn.texts[0], "2010-11-15 snapshot");
    ASSERT_EQ(drawn.texts.size(), 12u);
    EXPECT_EQ(drawn.texts[10].substr(0, 20), "Although this softwa");
    game_clock = 12;
    frame(-1);
    EXPECT_EQ(drawn.texts.size(), 10u) << "the disclaimer is gone after 10 s";
    EXPECT_EQ(menu_main_disclaimer_alpha(8.5), 1.0f);
    EXPECT_EQ(menu_main_disclaimer_alpha(9.5), 0.5f);
    EXPECT_EQ(menu_main_disclaimer_alpha(10), 0.0f);
}

TEST_F(MenuTest, QuitTakesTwoPresses)
{
    struct Case {
        const char* what;
        int second_key;
    } cases[] = { { "a key", 'q' }, { "a click", TALC_CODE_MOUSE_LEFT }, { "a drag", MENU_KEY_DRAG } };
    for (const Case& c : cases) {
        SetUp();
        frame(-1);
        menu_state.menu_highlight = 8;
        menu_input(menu_keys.menu_key_enter);
        EXPECT_EQ(menu_state.menu_screen, MENU_QUIT);
        EXPECT_EQ(menu_state.menu_highlight, 0);
        // The rest of that frame's keys do nothing.
        menu_input('x');
        menu_input(menu_keys.menu_key_enter);
        EXPECT_EQ(menu_state.quit_requested, 0) << c.what;
        frame(-1);
        EXPECT_EQ(drawn.texts.size(), 3u); // the build label and the two lines
        frame(c.second_key);
        EXPECT_EQ(menu_state.quit_requested, 1) << c.what;
    }
}

TEST_F(MenuTest, EnterAndSpaceOpenTheHighlightedScreen)
{
    const int opens[9] = { MENU_NEW_RACE, MENU_PLAYBACK, MENU_SERIES_LIST, MENU_TIME_TRIAL, MENU_MULTIPLAYER,
                           MENU_BIKE_SETUP, MENU_GRAPHICS, MENU_CONTROLS, MENU_QUIT };
    for (int i = 0; i < 8; i++) {
        SetUp();
        frame(-1);
        menu_state.menu_highlight = i;
        frame(i % 2 ? ' ' : menu_keys.menu_key_keypad_enter);
        EXPECT_EQ(menu_state.menu_screen, opens[i]) << i;
        if (menu_screen_table(opens[i]))
            continue; // a screen of its own, tested with it
        // Screens still to come draw nothing and take no keys.
        EXPECT_TRUE(drawn.texts.empty());
        frame(menu_keys.menu_key_enter);
        EXPECT_EQ(menu_state.menu_screen, opens[i]);
        EXPECT_EQ(menu_state.quit_requested, 0);
    }
}

TEST_F(MenuTest, HoverAndClicks)
{
    frame(-1);
    const int* b3 = menu_main_buttons[3].hit;
    move_to(100, (b3[1] + b3[3]) / 2);
    frame(-1);
    EXPECT_EQ(menu_state.menu_highlight, 3) << "hover over a button";
    move_to(100, b3[3] + 4); // the gap below it
    frame(-1);
    EXPECT_EQ(menu_state.menu_highlight, 3) << "a gap keeps the highlight";
    move_to(100, (b3[1] + b3[3]) / 2);
    frame(-1);
    menu_state.menu_highlight = 5; // moved by keys; the cursor stays put
    frame(-1);
    EXPECT_EQ(menu_state.menu_highlight, 5) << "an unmoved cursor changes nothing";
    SettingKeyBinding capture{};
    menu_state.menu_key_capture = &capture;
    move_to(100, (menu_main_buttons[1].hit[1] + menu_main_buttons[1].hit[3]) / 2);
    frame(-1);
    EXPECT_EQ(menu_state.menu_highlight, 5) << "no hover during a capture";
    menu_state.menu_key_capture = nullptr;
    // A click outside every rectangle activates nothing, though a button is highlighted.
    move_to(700, 300);
    frame(menu_keys.menu_key_mouse);
    EXPECT_EQ(menu_state.menu_screen, MENU_MAIN);
    // A click on a button opens its screen.
    const int* b2 = menu_main_buttons[2].hit;
    move_to(b2[0] + 1, b2[1] + 1);
    frame(-1);
    frame(menu_keys.menu_key_mouse);
    EXPECT_EQ(menu_state.menu_screen, MENU_SERIES_LIST);
    // On the edge of the rectangle it is outside.
    SetUp();
    frame(-1);
    move_to(b2[0], b2[1] + 1);
    menu_state.menu_highlight = 2;
    frame(menu_keys.menu_key_mouse);
    EXPECT_EQ(menu_state.menu_screen, MENU_MAIN);
}

TEST_F(MenuTest, ChoiceRowsStepAndWrap)
{
    SettingChoice& c = settings.skill;
    const MenuItem item = { MENU_ITEM_CHOICE, &c, 0, -3.125f, MENU_WIDE_ROW, 0, 0.5f };
    MenuPen pen = menu_space_pen(32, 0, -3.125f, 1, 0.75f, 1024, 768);
    menu_draw_choice(&c, 0, &pen, MENU_WIDE_ROW, 0.5f);
    menu_state.menu_highlight = 0;
    const int steps[] = { menu_keys.menu_key_right, menu_keys.menu_key_right, menu_keys.menu_key_right,
                          menu_keys.menu_key_left, menu_keys.menu_key_enter, ' ' };
    const int expect[] = { 1, 2, 0, 2, 0, 1 };
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(menu_items_input(&item, 1, steps[i]), 1);
        EXPECT_EQ(c.index, expect[i]) << i;
    }
    EXPECT_EQ(menu_items_input(&item, 1, menu_keys.menu_key_down), 0);
    EXPECT_EQ(c.index, 1);
}

TEST_F(MenuTest, WidgetValuesAsDrawn)
{
    MenuPen pen = menu_space_pen(32, 0, -3.125f, 1, 0.75f, 1024, 768);
    SettingKeyBinding k{};
    k.label = "Left";
    struct Case {
        const char* key;
        const char* axis;
        float lo, hi;
        bool captured;
        const char* shown;
    } cases[] = {
        { "left", nullptr, 0, 1, false, "left" },
        { nullptr, "Joystick1 axis 0", -0.0625f, -0.9375f, false, "Joystick1 axis 0 (Negative)" },
        { nullptr, "Joystick1 axis 0", 0.0625f, 0.9375f, false, "Joystick1 axis 0 (Positive)" },
        { nullptr, nullptr, 0, 1, false, "None" },
        { "left", nullptr, 0, 1, true, "<<PRESS A KEY>>" },
    };
    for (const Case& c : cases) {
        k.key_name = c.key;
        k.axis_name = c.axis;
        k.axis_min = c.lo;
        k.axis_max = c.hi;
        menu_state.menu_key_capture = c.captured ? &k : nullptr;
        drawn = Drawn{};
        menu_draw_key_binding(&k, 0, &pen, MENU_WIDE_ROW, 0, 0.5f);
        ASSERT_EQ(drawn.texts.size(), 2u);
        EXPECT_EQ(drawn.texts[0], "Left");
        EXPECT_EQ(drawn.texts[1], c.shown);
        EXPECT_EQ(drawn.rects, 10) << "two boxes of five rectangles";
    }
    menu_state.menu_key_capture = nullptr;
    EXPECT_EQ(rect(k.hit), (std::vector<int>{ 0, 51, int(MENU_WIDE_ROW * 24), 75 }));

    // A slider shows its value with two decimals; its bar starts after the split.
    drawn = Drawn{};
    menu_draw_slider(&settings.laps, 1, &pen, MENU_WIDE_ROW, 0, 0.5f);
    EXPECT_EQ(drawn.texts, (std::vector<std::string>{ "Laps", "5.00" }));
    EXPECT_EQ(settings.laps.bar_x0, int((MENU_WIDE_ROW * 0.5f + menu_border) * 24));
    EXPECT_EQ(settings.laps.bar_x1, int(MENU_WIDE_ROW * 24));
    EXPECT_EQ(drawn.rects, 10 + 5 + 1) << "label and value boxes, the bar's frame and its fill";
}
