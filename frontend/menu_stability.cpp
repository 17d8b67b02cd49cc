#include "frontend/menu_bike.h"

#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "sim/bike.h"

namespace {

#define SLIDER(rec, y) { MENU_ITEM_SLIDER, &settings.rec, 0, y, MENU_WIDE_ROW, 0, 0.5f }
const MenuItem items[STABILITY_ITEMS] = {
    { MENU_ITEM_BUTTON, &menu_button_back_to_bike_setup, 0, -3.125f, menu_button_width, 0, 0 },
    SLIDER(leveling, -6.0f),
    SLIDER(roll_damping, -7.375f),
    SLIDER(roll_limit_angle, -8.75f),
    SLIDER(roll_limit_factor, -10.125f),
    SLIDER(steering_damping, -11.5f),
    SLIDER(steering_strength, -12.875f),
    SLIDER(max_steering_force, -14.25f),
    SLIDER(direct_steering, -15.625f),
    SLIDER(slow_damping_speed, -17.0f),
    SLIDER(slow_damping_factor, -18.375f),
    SLIDER(land_damping_falloff, -19.75f),
    SLIDER(land_damping_factor, -21.125f),
};
#undef SLIDER

// The setter of each slider, in item order (item 1 first).
void (*const setters[STABILITY_ITEMS - 1])(Bike*, float) = {
    bike_set_leveling, bike_set_roll_damping, bike_set_roll_limit_angle, bike_set_roll_limit_factor,
    bike_set_steering_damping, bike_set_steering_strength, bike_set_max_steering_force,
    bike_set_direct_steering, bike_set_slow_damping_speed, bike_set_slow_damping_factor,
    bike_set_land_damping_falloff, bike_set_land_damping_factor,
};
enum { ITEM_ROLL_LIMIT_ANGLE = 3 };

} // namespace

const MenuScreenTable menu_stability_table = { items, STABILITY_ITEMS, menu_draw_stability, menu_input_stability };

void menu_draw_stability()
{
    menu_draw_screen("Advanced Stability Setup", items, STABILITY_ITEMS);
}

// These sliders leave Stability alone; moving Stability again overwrites them.
void menu_input_stability(int key)
{
    const int acted = menu_items_input(items, STABILITY_ITEMS, key);
    const int item = menu_state.menu_highlight;
    if (item == 0) {
        if (acted)
            menu_open(MENU_BIKE_SETUP);
        return;
    }
    Bike* bike = menu_bike_watched_local();
    if (!bike)
        return;
    double value = static_cast<const SettingSlider*>(items[item].record)->value;
    if (item == ITEM_ROLL_LIMIT_ANGLE)
        value *= 0.017453292519943295; // degrees to radians
    setters[item - 1](bike, float(value));
}
