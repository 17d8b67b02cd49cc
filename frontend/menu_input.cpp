/*
 * Two routes lead to the highlighted item. Keys enter at menu_input, which hands them to the open
 * screen's handler; a handler can pass them back to menu_items_input, which moves the highlight
 * and then applies the item's rule. The cursor takes the other route, menu_hover, which sets the
 * same menu_state.menu_highlight, so keyboard and mouse continue from each other's position.
 */
#include "frontend/menu_input.h"

#include <climits>

#include "frontend/menu_screens.h"
#include "game/menu_state.h"
#include "game/settings.h"

namespace {

// INT_MIN matches no real cursor position, so the first hover after a reset counts as a move.
int hover_x = INT_MIN, hover_y = INT_MIN;

} // namespace

void menu_rule_move(int key, int count)
{
    int h = menu_state.menu_highlight;
    if (menu_key_is(key, menu_keys.menu_key_down))
        h++;
    else if (menu_key_is(key, menu_keys.menu_key_up))
        h--;
    else
        return;
    // The upper clamp comes first: with count 0 it gives -1, which the lower clamp then raises to
    // 0.
    if (h > count - 1)
        h = count - 1;
    if (h < 0)
        h = 0;
    menu_state.menu_highlight = h;
}

int menu_rule_activates(int key, const int hit[4])
{
    if (menu_key_is(key, menu_keys.menu_key_enter) || menu_key_is(key, menu_keys.menu_key_keypad_enter) || key == ' ')
        return 1;
    return menu_key_is(key, menu_keys.menu_key_mouse) &&
           menu_rect_contains(hit, menu_state.cursor_x, menu_state.cursor_y);
}

int menu_rule_opens_chooser(int key)
{
    static const int no_rect[4] = { -1, -1, -1, -1 }; // the keys alone; the button counts anywhere
    return menu_key_is(key, menu_keys.menu_key_mouse) || menu_rule_activates(key, no_rect);
}

int menu_rule_choice(SettingChoice* c, int key)
{
    if (c->count < 1)
        return 0;
    // With three values, enter at index 2 wraps to 0 and left at 0 wraps to 2. A single value
    // still reports a step, though its index stays 0.
    if (menu_rule_activates(key, c->hit) || menu_key_is(key, menu_keys.menu_key_right))
        c->index = c->index + 1 < c->count ? c->index + 1 : 0;
    else if (menu_key_is(key, menu_keys.menu_key_left))
        c->index = c->index > 0 ? c->index - 1 : c->count - 1;
    else
        return 0;
    return 1;
}

int menu_items_input(const MenuItem* items, int count, int key)
{
    if (count < 1)
        return 0;
    menu_rule_move(key, count);
    // Only up and down clamp the highlight, so it must already be a valid index into this list
    // when another key arrives.
    const MenuItem& item = items[menu_state.menu_highlight];
    switch (item.kind) {
    case MENU_ITEM_BUTTON: return menu_rule_activates(key, menu_item_hit(&item));
    case MENU_ITEM_CHOICE: return menu_rule_choice(static_cast<SettingChoice*>(item.record), key);
    case MENU_ITEM_SLIDER: menu_slider_input(static_cast<SettingSlider*>(item.record), key); return 0;
    case MENU_ITEM_TEXT: menu_text_field_input(static_cast<SettingText*>(item.record), key); return 0;
    case MENU_ITEM_BINDING: return 0; // captured by the controls screen
    }
    return 0;
}

void menu_input(int key)
{
    if (menu_state.menu_input_blocked)
        return;
    // Tested before the table lookup because the quit screen's table has no input function to
    // call.
    if (menu_state.menu_screen == MENU_QUIT) {
        menu_state.quit_requested = 1;
        return;
    }
    const MenuScreenTable* table = menu_screen_table(menu_state.menu_screen);
    if (table && table->input)
        table->input(key);
}

void menu_hover()
{
    if (menu_state.menu_key_capture)
        return;
    const int x = menu_state.cursor_x, y = menu_state.cursor_y;
    // A resting mouse must not pull the highlight back after the arrow keys have moved it.
    if (x == hover_x && y == hover_y)
        return;
    hover_x = x;
    hover_y = y;
    const MenuScreenTable* table = menu_screen_table(menu_state.menu_screen);
    if (!table)
        return;
    for (int i = 0; i < table->count; i++)
        if (menu_rect_contains(menu_item_hit(&table->items[i]), x, y)) {
            menu_state.menu_highlight = i;
            return;
        }
}

void menu_hover_reset()
{
    hover_x = hover_y = INT_MIN;
}
