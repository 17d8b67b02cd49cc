// menu_chooser.h: the list chooser, which picks one name of a long choice page by page
// and goes back to the screen that opened it, and the paged rows it shares with the
// Playback Race list: 20 rows a page, alternating shades, empty rows neither drawn nor
// hittable, and the highlight stepping over them on the last page. Main thread only.
#pragma once

#include "frontend/menu_screens.h"
#include "game/settings.h"

struct ListChooser {
    SettingChoice* list_chooser_choice;
    SettingButton list_chooser_title;   // its label is the screen's title
    int list_chooser_return;            // MenuScreen
    MenuPage list_chooser_rows;         // list_chooser_rows.page is the chooser's page
};

extern ListChooser list_chooser;
extern SettingButton menu_button_prev_page, menu_button_next_page;
extern const MenuScreenTable list_chooser_table;

// Opens the chooser on page 0 of choice under a title; it returns to the open screen.
void list_chooser_open(SettingChoice* choice, const char* title);
void menu_draw_list_chooser();
void menu_input_list_chooser(int key);

// ---- paged rows ---------------------------------------------------------------------
// The items of a paged list, in order: "Prev Page" at (0.33, -5.125), the page's 20 rows
// one every 1.25 units from (0.33, -6.5), and "Next Page" at (0.33, -31.625).
#define MENU_PAGE_BUTTON(rec, y) { MENU_ITEM_BUTTON, &(rec), 0.33f, y, MENU_WIDE_ROW, 0, 0 }
#define MENU_PAGE_ROW(pg, k) MENU_PAGE_BUTTON((pg).rows[k], -6.5f - 1.25f * (k))
#define MENU_PAGE_ITEMS(pg) \
    MENU_PAGE_BUTTON(menu_button_prev_page, -5.125f), \
    MENU_PAGE_ROW(pg, 0), MENU_PAGE_ROW(pg, 1), MENU_PAGE_ROW(pg, 2), MENU_PAGE_ROW(pg, 3), \
    MENU_PAGE_ROW(pg, 4), MENU_PAGE_ROW(pg, 5), MENU_PAGE_ROW(pg, 6), MENU_PAGE_ROW(pg, 7), \
    MENU_PAGE_ROW(pg, 8), MENU_PAGE_ROW(pg, 9), MENU_PAGE_ROW(pg, 10), MENU_PAGE_ROW(pg, 11), \
    MENU_PAGE_ROW(pg, 12), MENU_PAGE_ROW(pg, 13), MENU_PAGE_ROW(pg, 14), MENU_PAGE_ROW(pg, 15), \
    MENU_PAGE_ROW(pg, 16), MENU_PAGE_ROW(pg, 17), MENU_PAGE_ROW(pg, 18), MENU_PAGE_ROW(pg, 19), \
    MENU_PAGE_BUTTON(menu_button_next_page, -31.625f)
enum { MENU_PAGE_ITEM_COUNT = MENU_PAGE_ROWS + 2 };

// The last page of a list of count names: max(0, (count + 19) / 20 - 1).
int menu_page_last(int count);
// Fills the rows of the page from names (null past count).
void menu_page_fill(MenuPage* page, const char* const* names, int count);
// The page moved by step (-1 or +1), clamped, and its rows refilled.
void menu_page_turn(MenuPage* page, int step, const char* const* names, int count);
// On the last page, moves the highlight past empty rows (items first_row ..
// first_row + 19) in the direction of key: up towards the last name, else down.
void menu_page_skip_empty(const MenuPage* page, int count, int first_row, int key);
// A paged screen's share of a key: the rules, the skip over empty rows and the page
// buttons (items first_row - 1 and first_row + 20) over a list of count names. The item
// the screen acts on (activated or stepped, a row only when it has a name), else -1.
int menu_page_input(const MenuItem* items, int item_count, MenuPage* page, int first_row,
                    const char* const* names, int count, int key);
// Draws a screen's items with its page's rows (items first_row .. first_row + 19) as
// label rows in alternating shades; the pen starts at (at_x, at_y) of the area.
void menu_draw_paged_items(const MenuItem* items, int count, const MenuPage* page, int first_row,
                           MenuPen* pen, float at_x, float at_y);
// A screen's title at (0, -1.125) of the grid, the pen left there.
void menu_draw_title(const char* title, MenuPen* pen);
// The common frame of a screen: the backdrop, the 32-unit grid, the title and the items.
void menu_draw_screen(const char* title, const MenuItem* items, int count);
