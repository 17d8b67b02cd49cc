/*
 * New Race and Time Trial are item tables over shared settings records, so a track or skill chosen
 * for one applies to the other. Input offers the key to the Track choice first, then to the common
 * item rules, and acts on items 0 and 1. A start closes the menu, leaves the server and calls
 * race_reset, in that order; New Race then turns its line-up for the following race.
 */
#include "frontend/menu_race.h"

#include <cstring>

#include "engine/runtime.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/options.h"
#include "game/race_setup.h"
#include "sim/sim_world.h"

SettingButton menu_button_back = { "Back to Main Menu", {} };
SettingButton menu_button_start = { "Start", {} };

namespace {

constexpr float TITLE_Y = -1.125f;
constexpr float RIGHT_X = 15.5f, RIGHT_W = 27.16667f, RIGHT_SPLIT = 0.375f;
constexpr float GATE_GRID = 42, GATE_X = 4.6666665f, GATE_Y = -13.5f, GATE_W = 18.666666f, GATE_SPLIT = 0.33f;
constexpr float GATE_COLUMN = 28;
// Gate g is item FIRST_GATE + g. TRACK_ITEM serves both tables, so Track must stay third in each.
enum { NEW_RACE_ITEMS = 7 + SETTINGS_GATES, FIRST_GATE = 7, TRACK_ITEM = 2 };
enum { TIME_TRIAL_ITEMS = 5 };

#define BUTTON(rec, y) { MENU_ITEM_BUTTON, &(rec), 0, y, menu_button_width, 0, 0 }
#define RIGHT(kind, rec, y) { kind, &settings.rec, RIGHT_X, y, RIGHT_W, 0, RIGHT_SPLIT }
// Twenty gates fill a column: gate 25 lands in column 1, row 5, at x = 4.67 + 28 = 32.67.
#define GATE(i) { MENU_ITEM_CHOICE, &settings.slots[i], GATE_X + GATE_COLUMN * ((i) / 20), \
                  GATE_Y - MENU_ROW_PITCH * ((i) % 20), GATE_W, 0, GATE_SPLIT }
#define GATES10(i) GATE(i), GATE(i + 1), GATE(i + 2), GATE(i + 3), GATE(i + 4), GATE(i + 5), GATE(i + 6), \
                   GATE(i + 7), GATE(i + 8), GATE(i + 9)
const MenuItem new_race_items[NEW_RACE_ITEMS] = {
    BUTTON(menu_button_back, -3.125f),
    BUTTON(menu_button_start, -4.5f),
    RIGHT(MENU_ITEM_CHOICE, track, -3.125f),
    RIGHT(MENU_ITEM_CHOICE, record, -4.5f),
    RIGHT(MENU_ITEM_CHOICE, skill, -5.875f),
    RIGHT(MENU_ITEM_SLIDER, minutes, -7.25f),
    RIGHT(MENU_ITEM_SLIDER, laps, -8.625f),
    GATES10(0), GATES10(10), GATES10(20), GATES10(30),
};
#undef GATES10
#undef GATE
#undef RIGHT

#define WIDE(kind, rec, y) { kind, &settings.rec, 0.33f, y, MENU_WIDE_ROW, 0, 0.4f }
const MenuItem time_trial_items[TIME_TRIAL_ITEMS] = {
    BUTTON(menu_button_back, -3.125f),
    BUTTON(menu_button_start, -4.5f),
    WIDE(MENU_ITEM_CHOICE, track, -6.875f),
    WIDE(MENU_ITEM_SLIDER, ghost_fade_distance, -8.25f),
    WIDE(MENU_ITEM_CHOICE, time_trial_abort, -9.625f),
};
#undef WIDE

#undef BUTTON

// Enter, space or the mouse button anywhere open the chooser on the Track choice; left
// and right step through it. 1 when the key was the Track's.
bool track_input(int key)
{
    if (menu_state.menu_highlight != TRACK_ITEM)
        return false;
    // A key taken here never reaches menu_items_input, which would otherwise step the choice as
    // well as open the list.
    if (!menu_rule_opens_chooser(key))
        return false;
    list_chooser_open(&settings.track, "Choose Track");
    return true;
}

int skill()
{
    return settings.skill.index;
}

void start_new_race()
{
    menu_open(MENU_NONE);
    for (int i = 0; i < SETTINGS_GATES; i++)
        line_up[i] = settings.slots[i].index;
    net_client_leave_server();
    // Minutes become simulation ticks: 2 minutes are 120 seconds, divided by sim_step and
    // truncated.
    race_reset(line_up, 0, settings.record.index, int(settings.minutes.value * 60 / sim_step),
               int(settings.laps.value), skill());
    // Turned only after race_reset has been given the line-up, so the rotation shows in the next
    // race. Writing it back to the slots makes the menu show the new gates.
    rotate_line_up(line_up, rotate_lineup);
    for (int i = 0; i < SETTINGS_GATES; i++)
        settings.slots[i].index = line_up[i];
}

} // namespace

const MenuScreenTable menu_new_race_table = { new_race_items, NEW_RACE_ITEMS, menu_draw_new_race, menu_input_new_race };
const MenuScreenTable menu_time_trial_table = { time_trial_items, TIME_TRIAL_ITEMS, menu_draw_time_trial,
                                                menu_input_time_trial };

void rotate_line_up(int places[SETTINGS_GATES], int turn)
{
    int turned[SETTINGS_GATES];
    // The second remainder handles negative turns: -1 becomes 39, so entry 0 goes to 39 and entry
    // 1 to 0. A turn of 41 acts as 1.
    const int t = (turn % SETTINGS_GATES + SETTINGS_GATES) % SETTINGS_GATES;
    // A separate array is needed because writing in place would overwrite entries not yet read.
    for (int i = 0; i < SETTINGS_GATES; i++)
        turned[(i + t) % SETTINGS_GATES] = places[i];
    memcpy(places, turned, sizeof turned);
}

void menu_draw_new_race()
{
    menu_draw_backdrop();
    MenuPen pen;
    menu_begin_space(MENU_GRID, 0, 0, &pen);
    menu_draw_title("New Race", &pen);
    menu_draw_item_range(new_race_items, 0, FIRST_GATE, &pen, 0, TITLE_Y);
    menu_end_space();
    // The gates on a finer grid, so that 20 fit a column.
    menu_begin_space(GATE_GRID, GATE_X, GATE_Y, &pen);
    // The space starts at gate 0's own position, so passing GATE_X and GATE_Y makes the first move
    // zero.
    menu_draw_item_range(new_race_items, FIRST_GATE, NEW_RACE_ITEMS, &pen, GATE_X, GATE_Y);
    menu_end_space();
}

void menu_input_new_race(int key)
{
    // The order matters: track_input must see the key before the general rules can step the Track
    // choice.
    if (track_input(key) || !menu_items_input(new_race_items, NEW_RACE_ITEMS, key))
        return;
    if (menu_state.menu_highlight == 0)
        menu_open(MENU_MAIN);
    else if (menu_state.menu_highlight == 1)
        start_new_race();
}

void menu_draw_time_trial()
{
    menu_draw_screen("Time Trial", time_trial_items, TIME_TRIAL_ITEMS);
}

void menu_input_time_trial(int key)
{
    if (track_input(key) || !menu_items_input(time_trial_items, TIME_TRIAL_ITEMS, key))
        return;
    if (menu_state.menu_highlight == 0) {
        menu_open(MENU_MAIN);
    } else if (menu_state.menu_highlight == 1) {
        menu_open(MENU_NONE);
        net_client_leave_server();
        // Null takes the place of a line-up here, and the lap count is a fixed 1000, not the New
        // Race setting.
        race_reset(nullptr, 0, 0, 0, 1000, skill());
    }
}
