/*
 * Connects screen numbers to their tables and item records to the widgets that draw them. Input
 * and hover find the open screen through menu_screen_table and an item's rectangle through
 * menu_item_hit. Drawing walks a table with one pen, moving it by differences between item
 * positions, and lights the item whose index equals menu_highlight.
 */
#include "frontend/menu_screens.h"

#include "frontend/console.h"
#include "frontend/menu_bike.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_controls.h"
#include "frontend/menu_graphics.h"
#include "frontend/menu_main.h"
#include "frontend/menu_multiplayer.h"
#include "frontend/menu_race.h"
#include "frontend/menu_series.h"
#include "frontend/menu_quit.h"
#include "game/menu_state.h"
#include "game/settings.h"

// A number without a case yields null, which menu_input and menu_hover test for before using the
// table.
const MenuScreenTable* menu_screen_table(int screen)
{
    switch (screen) {
    case MENU_MAIN: return &menu_main_table;
    case MENU_NEW_RACE: return &menu_new_race_table;
    case MENU_TIME_TRIAL: return &menu_time_trial_table;
    case MENU_PLAYBACK: return &menu_playback_table;
    case MENU_SERIES_LIST: return &menu_series_list_table;
    case MENU_SERIES: return &menu_series_table;
    case MENU_LIST_CHOOSER: return &list_chooser_table;
    case MENU_BIKE_SETUP: return &menu_bike_setup_table;
    case MENU_SUSPENSION: return &menu_suspension_table;
    case MENU_STABILITY: return &menu_stability_table;
    case MENU_CONTROLS: return &menu_controls_table;
    case MENU_GRAPHICS: return &menu_graphics_table;
    case MENU_MULTIPLAYER: return &menu_multiplayer_table;
    case MENU_CONSOLE: return &console_table;
    case MENU_QUIT: return &menu_quit_table;
    default: return nullptr;
    }
}

// Returns the array inside the record itself, so it stays current without copying. The record
// pointer is untyped: kind must name its real type, or the cast reads the wrong structure.
int* menu_item_hit(const MenuItem* item)
{
    switch (item->kind) {
    case MENU_ITEM_BUTTON: return static_cast<SettingButton*>(item->record)->hit;
    case MENU_ITEM_CHOICE: return static_cast<SettingChoice*>(item->record)->hit;
    case MENU_ITEM_SLIDER: return static_cast<SettingSlider*>(item->record)->hit;
    case MENU_ITEM_TEXT: return static_cast<SettingText*>(item->record)->hit;
    case MENU_ITEM_BINDING: return static_cast<SettingKeyBinding*>(item->record)->hit;
    }
    return nullptr;
}

void menu_draw_item(const MenuItem* item, int lit, MenuPen* pen)
{
    const MenuItem& it = *item;
    switch (it.kind) {
    // Buttons use only the width and choices ignore align, so those fields have no effect in such
    // items.
    case MENU_ITEM_BUTTON: menu_draw_button(static_cast<SettingButton*>(it.record), lit, pen, it.width); break;
    case MENU_ITEM_CHOICE:
        menu_draw_choice(static_cast<SettingChoice*>(it.record), lit, pen, it.width, it.split);
        break;
    case MENU_ITEM_SLIDER:
        menu_draw_slider(static_cast<SettingSlider*>(it.record), lit, pen, it.width, it.align, it.split);
        break;
    case MENU_ITEM_TEXT:
        menu_draw_text_field(static_cast<SettingText*>(it.record), lit, pen, it.width, it.align, it.split);
        break;
    case MENU_ITEM_BINDING:
        menu_draw_key_binding(static_cast<SettingKeyBinding*>(it.record), lit, pen, it.width, it.align, it.split);
        break;
    }
}

void menu_draw_items(const MenuItem* items, int count, MenuPen* pen, float at_x, float at_y)
{
    menu_draw_item_range(items, 0, count, pen, at_x, at_y);
}

void menu_draw_item_range(const MenuItem* items, int first, int end, MenuPen* pen, float at_x, float at_y)
{
    // The index counts from the start of the table, not from first, because it is compared with
    // menu_highlight. That is why a part of a screen is drawn as a range and not as a shortened
    // array.
    for (int i = first; i < end; i++) {
        // Going from y -4.5 to -5.875 moves the pen by -1.375. The pen ends at the last item
        // drawn, and an empty range leaves it where it was.
        menu_move(pen, items[i].x - at_x, items[i].y - at_y);
        at_x = items[i].x;
        at_y = items[i].y;
        menu_draw_item(&items[i], menu_state.menu_highlight == i, pen);
    }
}
