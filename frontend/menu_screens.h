// menu_screens.h: a menu screen as a table of items that its drawing, the hover test and
// the input rules walk, and the table of screens by number. A screen adds its table here
// with its own draw and input functions; a number without a table draws nothing and
// takes no keys.
#pragma once

#include "frontend/menu.h"

enum MenuItemKind {
    MENU_ITEM_BUTTON,  // SettingButton
    MENU_ITEM_CHOICE,  // SettingChoice
    MENU_ITEM_SLIDER,  // SettingSlider
    MENU_ITEM_TEXT,    // SettingText
    MENU_ITEM_BINDING, // SettingKeyBinding
};

// One item: its record and where the screen draws it, as the pen's position after
// menu_begin_space (menu units from the top-left corner of the 4:3 area, y up).
struct MenuItem {
    MenuItemKind kind;
    void* record;
    float x, y;
    float width; // buttons: menu_button_width
    float align, split;
};

struct MenuScreenTable {
    const MenuItem* items; // in item order: item 0 is the back button or the screen's line
    int count;
    void (*draw)();        // the whole screen, backdrop included
    void (*input)(int key);
};

// The table of an open screen number, or null.
const MenuScreenTable* menu_screen_table(int screen);

// The stored hit rectangle of an item's record.
int* menu_item_hit(const MenuItem* item);
// Draws one item at the pen in its highlighted style or not.
void menu_draw_item(const MenuItem* item, int lit, MenuPen* pen);
// Draws the items at their places, the highlighted one (menu_highlight) in its style. The
// pen stands at (at_x, at_y) of the area (where menu_begin_space left it, for example) and
// ends at the last item.
void menu_draw_items(const MenuItem* items, int count, MenuPen* pen, float at_x, float at_y);
// The same for items first .. end - 1 of a screen's table, for screens that draw some items
// their own way or on another grid; the pen ends at item end - 1.
void menu_draw_item_range(const MenuItem* items, int first, int end, MenuPen* pen, float at_x, float at_y);
