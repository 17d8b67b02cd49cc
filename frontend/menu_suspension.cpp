#include "frontend/menu_bike.h"

#include <cstdio>

#include "engine/font.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "sim/bike_info.h"

namespace {

#define SLIDER(rec, y) { MENU_ITEM_SLIDER, &settings.rec, 0, y, MENU_WIDE_ROW, 0, 0.5f }
const MenuItem items[SUSPENSION_ITEMS] = {
    { MENU_ITEM_BUTTON, &menu_button_back_to_bike_setup, 0, -3.125f, menu_button_width, 0, 0 },
    SLIDER(fork_compression_adjustment, -6.0f),
    SLIDER(fork_rebound_adjustment, -7.375f),
    SLIDER(fork_spring_rate_adjustment, -8.75f),
    SLIDER(fork_preload_adjustment, -10.125f),
    SLIDER(fork_oil_level_adjustment, -11.5f),
    SLIDER(shock_compression_adjustment, -13.375f),
    SLIDER(shock_rebound_adjustment, -14.75f),
    SLIDER(shock_spring_rate_adjustment, -16.125f),
    SLIDER(shock_preload_adjustment, -17.5f),
    SLIDER(front_sprocket_adjustment, -19.375f),
    SLIDER(rear_sprocket_adjustment, -20.75f),
    SLIDER(rider_yspring, -22.625f),
    SLIDER(rider_ydamping, -24.0f),
    SLIDER(rider_zspring, -25.875f),
    SLIDER(rider_zdamping, -27.25f),
    SLIDER(rider_mass_distribution, -29.125f),
};
#undef SLIDER

// Half the wide row: the bar runs from here to the row's end.
constexpr float BAR_START = 20.998335f;
const float value_colour[4] = { 0.5f, 0.5f, 0.5f, 0.8f };

double value_of(int item)
{
    return static_cast<const SettingSlider*>(items[item].record)->value;
}

} // namespace

const MenuScreenTable menu_suspension_table = { items, SUSPENSION_ITEMS, menu_draw_suspension, menu_input_suspension };

const BikeInfo* menu_bike_setting_row()
{
    const SettingChoice& c = settings.bike;
    if (c.index < 0 || c.index >= c.count)
        return nullptr;
    return bike_info_find(c.names[c.index]);
}

int menu_suspension_value_text(int item, char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    const BikeInfo* row = menu_bike_setting_row();
    if (!row || item < 0 || item >= SUSPENSION_ITEMS)
        return 0;
    const float x = float(value_of(item) * 0.01);
    switch (item) {
    case 3: snprintf(out, size_t(size), "%.3f kg/mm", bike_info_fork_spring_rate_kgmm(row, x)); return 1;
    case 4: snprintf(out, size_t(size), "%.2f mm", bike_info_fork_preload_mm(row, x)); return 1;
    case 5: snprintf(out, size_t(size), "%.2f mm", bike_info_fork_oil_level_mm(row, x)); return 1;
    case 8: snprintf(out, size_t(size), "%.2f kg/mm", bike_info_shock_spring_rate_kgmm(row, x)); return 1;
    case 9: snprintf(out, size_t(size), "%.2f mm", bike_info_shock_preload_mm(row, x)); return 1;
    case 10: snprintf(out, size_t(size), "%.2f teeth", bike_info_front_sprocket(row) + value_of(item)); return 1;
    case 11: snprintf(out, size_t(size), "%.2f teeth", bike_info_rear_sprocket(row) + value_of(item)); return 1;
    default: return 0;
    }
}

void menu_draw_suspension()
{
    menu_draw_backdrop();
    MenuPen pen;
    menu_begin_space(MENU_GRID, 0, 0, &pen);
    menu_draw_title("Suspension and Gearing", &pen);
    float x = 0, y = -1.125f; // where the title left the pen
    for (int i = 0; i < SUSPENSION_ITEMS; i++) {
        menu_draw_item_range(items, i, i + 1, &pen, x, y);
        x = items[i].x;
        y = items[i].y;
        char value[64];
        if (menu_suspension_value_text(i, value, sizeof value))
            menu_draw_text_at(BAR_START + (BAR_START - text_width(value)) / 2, 0, 1, value_colour, value, 0);
    }
    menu_end_space();
}

void menu_input_suspension(int key)
{
    const int acted = menu_items_input(items, SUSPENSION_ITEMS, key);
    if (menu_state.menu_highlight == 0) {
        if (acted)
            menu_open(MENU_BIKE_SETUP);
        return;
    }
    if (Bike* bike = menu_bike_watched_local())
        settings_apply_to_bike(bike);
}
