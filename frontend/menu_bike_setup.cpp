/*
 * Lays out the player's bike settings as a fixed table and, after each key, passes on whatever
 * that key may have changed. The shared rules in menu_items_input edit the settings records and
 * move the highlight; menu_input_bike_setup then goes by the highlighted item to open another
 * screen, raise net_info_changed, rebuild a list or update the running bike. The '*' shortcut and
 * the keys that open the list chooser are taken out before those rules see them. The bike is
 * looked up again for each key and may be null, in which case only the settings change.
 */
#include "frontend/menu_bike.h"

#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "frontend/menu_race.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "sim/bike.h"
#include "sim/race.h"

SettingButton menu_button_back_to_bike_setup = { "Back to Bike Setup Menu", {} };

namespace {

SettingButton suspension_button = { "Suspension and Gearing", {} };
SettingButton stability_button = { "Advanced Stability Setup", {} };

// The right edges of both row widths meet: 0.33 + 41.99667 for a wide row and 21.993334 +
// 20.333334 for a half row on the right both come to about 42.3267.
constexpr float RIGHT_X = 21.993334f, LEFT_X = 0.33f;

// Indices into items, so a row added or moved there must be matched here. The order counts too,
// because the input code sorts items into groups by ranges.
enum {
    ITEM_BACK = 0,
    ITEM_SUSPENSION = 1,
    ITEM_STABILITY = 2,
    ITEM_BIKE = 3,
    ITEM_NAME = 4,
    ITEM_NUMBER = 5,
    ITEM_FIRST_GRAPHICS = 6, // Riding Gear, Helmet, Bike Graphics, Wheel Graphics
    ITEM_LAST_GRAPHICS = 9,
    ITEM_STABILITY_SLIDER = 10,
    ITEM_LAST_SLIDER = 14,   // Auto Clutch RPMs, the two brake torques, Max Dab Speed
    ITEM_ARCADE = 15,
    ITEM_FRONT_BRAKE = 16,
    ITEM_REAR_BRAKE = 17,
    ITEM_STOP_WHEELIES = 18,
    ITEM_AUTO_SHIFT = 19,
    ITEM_AUTO_DAB = 20,
};

#define BUTTON(rec, y) { MENU_ITEM_BUTTON, &(rec), 0, y, menu_button_width, 0, 0 }
#define ROW(kind, rec, x, y, w, split) { kind, &settings.rec, x, y, w, 0, split }
// Positions are absolute in the 32-unit grid, with y negative downwards. Rows lie 1.375 apart
// within a group and 1.875 apart between groups, as from -7.75 to -9.625.
const MenuItem items[BIKE_SETUP_ITEMS] = {
    BUTTON(menu_button_back, -3.125f),
    BUTTON(suspension_button, -4.5f),
    BUTTON(stability_button, -5.875f),
    ROW(MENU_ITEM_CHOICE, bike, RIGHT_X, -5.0f, MENU_HALF_ROW, 0.33f),
    ROW(MENU_ITEM_TEXT, name, RIGHT_X, -6.375f, MENU_HALF_ROW, 0.33f),
    ROW(MENU_ITEM_TEXT, number, RIGHT_X, -7.75f, MENU_HALF_ROW, 0.33f),
    ROW(MENU_ITEM_CHOICE, rider_texture, LEFT_X, -9.625f, MENU_WIDE_ROW, 0.33f),
    ROW(MENU_ITEM_CHOICE, head_texture, LEFT_X, -11.0f, MENU_WIDE_ROW, 0.33f),
    ROW(MENU_ITEM_CHOICE, bike_texture, LEFT_X, -12.375f, MENU_WIDE_ROW, 0.33f),
    ROW(MENU_ITEM_CHOICE, wheel_texture, LEFT_X, -13.75f, MENU_WIDE_ROW, 0.33f),
    ROW(MENU_ITEM_SLIDER, stability, LEFT_X, -15.625f, MENU_WIDE_ROW, 0.5f),
    ROW(MENU_ITEM_SLIDER, auto_clutch_rpms, LEFT_X, -17.0f, MENU_WIDE_ROW, 0.5f),
    ROW(MENU_ITEM_SLIDER, brake_torque, LEFT_X, -18.375f, MENU_WIDE_ROW, 0.5f),
    ROW(MENU_ITEM_SLIDER, rear_brake_torque, LEFT_X, -19.75f, MENU_WIDE_ROW, 0.5f),
    ROW(MENU_ITEM_SLIDER, max_dab_speed, LEFT_X, -21.125f, MENU_WIDE_ROW, 0.5f),
    ROW(MENU_ITEM_CHOICE, arcade, LEFT_X, -23.0f, MENU_HALF_ROW, 0.67f),
    ROW(MENU_ITEM_CHOICE, front_brake, LEFT_X, -24.375f, MENU_HALF_ROW, 0.67f),
    ROW(MENU_ITEM_CHOICE, rear_brake, LEFT_X, -25.75f, MENU_HALF_ROW, 0.67f),
    ROW(MENU_ITEM_CHOICE, stop_wheelies, LEFT_X, -27.125f, MENU_HALF_ROW, 0.67f),
    ROW(MENU_ITEM_CHOICE, auto_shift, LEFT_X, -28.5f, MENU_HALF_ROW, 0.67f),
    ROW(MENU_ITEM_CHOICE, auto_dab, RIGHT_X, -23.0f, MENU_HALF_ROW, 0.67f),
    ROW(MENU_ITEM_CHOICE, sticky_dab, RIGHT_X, -24.375f, MENU_HALF_ROW, 0.67f),
    ROW(MENU_ITEM_CHOICE, reverse_steering, RIGHT_X, -25.75f, MENU_HALF_ROW, 0.67f),
    ROW(MENU_ITEM_CHOICE, lean_indicator, RIGHT_X, -27.125f, MENU_HALF_ROW, 0.67f),
};
#undef ROW
#undef BUTTON

// In the order of items 6 to 9: item 8 less ITEM_FIRST_GRAPHICS is 2, which gives "Choose Bike
// Graphics".
const char* const graphics_titles[] = {
    "Choose Riding Gear", "Choose Helmet", "Choose Bike Graphics", "Choose Wheel Graphics",
};

// The graphics choices open the chooser on enter, space or a click wherever the cursor
// is; only left and right step them in place. 1 when the chooser opened.
bool graphics_chooser_input(int key)
{
    const int item = menu_state.menu_highlight;
    if (item < ITEM_FIRST_GRAPHICS || item > ITEM_LAST_GRAPHICS)
        return false;
    if (!menu_rule_opens_chooser(key))
        return false;
    net_client.net_info_changed = 1;
    // The cast holds because items 6 to 9 are all choice rows. The chooser keeps the pointer and
    // writes the picked index straight into the settings record.
    list_chooser_open(static_cast<SettingChoice*>(items[item].record), graphics_titles[item - ITEM_FIRST_GRAPHICS]);
    return true;
}

// The assist choices go to the bike one setter each.
void apply_choice(int item, Bike* bike)
{
    const Settings& s = settings;
    // Arcade and Stop Wheelies go through a settings helper for the value the bike takes; the
    // other four pass the choice's index as it stands.
    switch (item) {
    case ITEM_ARCADE: bike_set_arcade(bike, settings_arcade_value()); break;
    case ITEM_FRONT_BRAKE: bike_set_front_antilock(bike, s.front_brake.index); break;
    case ITEM_REAR_BRAKE: bike_set_rear_antilock(bike, s.rear_brake.index); break;
    case ITEM_STOP_WHEELIES: bike_set_stop_wheelies(bike, settings_stop_wheelies_mode()); break;
    case ITEM_AUTO_SHIFT: bike_set_auto_shift(bike, s.auto_shift.index); break;
    case ITEM_AUTO_DAB: bike_set_auto_dab(bike, s.auto_dab.index); break;
    default: break;
    }
}

} // namespace

const MenuScreenTable menu_bike_setup_table = { items, BIKE_SETUP_ITEMS, menu_draw_bike_setup,
                                                menu_input_bike_setup };

Bike* menu_bike_watched_local()
{
    const int v = viewed_rider;
    // The range test comes first, so a viewed_rider outside 0 to MAX_RIDERS - 1 never indexes the
    // rider arrays.
    if (v < 0 || v >= MAX_RIDERS || !race.riders[v] || race.rider_kind[v] != RIDER_KIND_LOCAL)
        return nullptr;
    return race.riders[v];
}

void menu_draw_bike_setup()
{
    menu_draw_screen("Bike Setup", items, BIKE_SETUP_ITEMS);
}

void menu_input_bike_setup(int key)
{
    if (menu_state.menu_highlight == ITEM_STABILITY_SLIDER && key == '*') {
        menu_open(MENU_STABILITY);
        return;
    }
    if (graphics_chooser_input(key))
        return;
    // Both values are taken before menu_items_input edits the records in place; comparing them
    // afterwards tells a real change from a key that only moved the highlight.
    const int bike_before = settings.bike.index;
    const int stability_before = int(settings.stability.value);
    const int acted = menu_items_input(items, BIKE_SETUP_ITEMS, key);
    // Read after the rules have run, since the key may have moved the highlight: the branches act
    // on the item it ended on.
    const int item = menu_state.menu_highlight;
    Bike* bike = menu_bike_watched_local();
    if (item == ITEM_BACK || item == ITEM_SUSPENSION || item == ITEM_STABILITY) {
        if (acted)
            menu_open(item == ITEM_BACK ? MENU_MAIN : item == ITEM_SUSPENSION ? MENU_SUSPENSION : MENU_STABILITY);
    } else if (item == ITEM_BIKE) {
        // The bike itself changes at the next race set-up; its graphics list now.
        if (settings.bike.index != bike_before) {
            settings_rebuild_bike_graphics();
            net_client.net_info_changed = 1;
        }
    } else if (item == ITEM_NAME || item == ITEM_NUMBER) {
        // Raised for any key that ends on either field, without comparing the text.
        net_client.net_info_changed = 1;
    } else if (item <= ITEM_LAST_GRAPHICS) {
        // Lower indices were dealt with above, so only the four graphics rows get here; the next
        // range test relies on the same order.
        if (acted)
            net_client.net_info_changed = 1;
    } else if (item <= ITEM_LAST_SLIDER) {
        // Compared as whole numbers: going from 40.2 to 40.9 gives 40 both times and applies
        // nothing. The stability is applied before the bike is updated, so the bike gets settings
        // that already reflect it.
        const int stability = int(settings.stability.value);
        if (item == ITEM_STABILITY_SLIDER && stability != stability_before)
            settings_apply_stability(stability);
        if (bike)
            settings_apply_to_bike(bike);
    } else if (bike) {
        apply_choice(item, bike); // Sticky Sit/Dab and the rest are read where they are used
    }
}
