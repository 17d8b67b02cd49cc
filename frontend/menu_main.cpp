/*
 * The main menu ties three things together by index: a button's label, its row on screen and the
 * screen it opens. Input lets menu_items_input pick the row, then looks up the target in
 * main_opens. Drawing puts the disclaimer over the buttons for as long as its alpha stays above
 * zero.
 */
#include "frontend/menu_main.h"

#include "engine/font.h"
#include "engine/game_clock.h"
#include "frontend/camera.h"
#include "game/menu_state.h"
#include "frontend/menu_input.h"
#include "game/settings.h"

SettingButton menu_main_buttons[MENU_MAIN_ITEMS] = {
    { "New Race", {} },
    { "Playback Race", {} },
    { "Points Series", {} },
    { "Time Trial", {} },
    { "Multiplayer", {} },
    { "Bike Setup", {} },
    { "Graphics/Sound Setup", {} },
    { "Customize Controls", {} },
    { "Quit", {} },
};

namespace {

constexpr float FIRST_Y = -4.5f;

#define MAIN_BUTTON(i) { MENU_ITEM_BUTTON, &menu_main_buttons[i], 0, FIRST_Y - MENU_ROW_PITCH * i, menu_button_width, 0, 0 }
const MenuItem main_items[MENU_MAIN_ITEMS] = {
    MAIN_BUTTON(0), MAIN_BUTTON(1), MAIN_BUTTON(2), MAIN_BUTTON(3), MAIN_BUTTON(4),
    MAIN_BUTTON(5), MAIN_BUTTON(6), MAIN_BUTTON(7), MAIN_BUTTON(8),
};
#undef MAIN_BUTTON

// Entry i is what button i opens, so this order must follow menu_main_buttons.
const int main_opens[MENU_MAIN_ITEMS] = {
    MENU_NEW_RACE, MENU_PLAYBACK, MENU_SERIES_LIST, MENU_TIME_TRIAL, MENU_MULTIPLAYER,
    MENU_BIKE_SETUP, MENU_GRAPHICS, MENU_CONTROLS, MENU_QUIT,
};

const char* const disclaimer[2] = {
    "Although this software depicts real objects and places, it is not",
    "endorsed by or affiliated with any of the subjects depicted.",
};
constexpr float FULL_WIDTH = 53.333332f; // text units across a 4:3 window

} // namespace

const MenuScreenTable menu_main_table = { main_items, MENU_MAIN_ITEMS, menu_draw_main, menu_input_main };

float menu_main_disclaimer_alpha(double clock)
{
    // At clock 9.25 this gives 0.75; before 9 it exceeds 1 and is clamped, and after 10 it is
    // negative and becomes 0.
    const double a = 10 - clock;
    return float(a < 0 ? 0 : a > 1 ? 1 : a);
}

void menu_draw_main()
{
    menu_draw_backdrop();
    MenuPen pen;
    // The pen starts at the first button's position, and menu_draw_items is told the same point,
    // so its first move is zero.
    menu_begin_space(MENU_GRID, 0, FIRST_Y, &pen);
    menu_draw_items(main_items, MENU_MAIN_ITEMS, &pen, 0, FIRST_Y);
    menu_end_space();

    const float a = menu_main_disclaimer_alpha(game_clock);
    if (a <= 0)
        return;
    // One text unit is a fortieth of the view's height, which makes a 4:3 view 40 * 4 / 3 = 53.33
    // units wide.
    const float s = 2 * view_half_height * 0.025f;
    const float white[4] = { 1, 1, 1, a };
    menu_view_begin(-view_half_width, view_half_height - s, s);
    for (int i = 0; i < 2; i++)
        menu_draw_text_at((FULL_WIDTH - text_width(disclaimer[i])) / 2, -37.0f - i, 1, white, disclaimer[i], 1);
    menu_view_end();
}

void menu_input_main(int key)
{
    if (!menu_items_input(main_items, MENU_MAIN_ITEMS, key))
        return;
    // Read after menu_items_input, which may have moved the highlight.
    const int item = menu_state.menu_highlight;
    menu_open(main_opens[item]);
    // The key that chose Quit must not also end the program: the next one does.
    if (main_opens[item] == MENU_QUIT)
        menu_state.menu_input_blocked = 1;
}
