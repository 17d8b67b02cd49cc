/*
 * Shows a long list of names 20 at a time and turns a key into a page turn, a pick or a cancel.
 * list_chooser_open stores the choice and the screen to return to, and fills the first page; each
 * draw then stores the rows' hit rectangles, which later clicks are tested against.
 * menu_page_input runs the shared rules, steps over empty rows and handles the page buttons
 * itself, so its caller sees only items it must act on. The page functions take the page, names
 * and count as arguments, so another list can use them with its own data.
 */
#include "frontend/menu_chooser.h"

#include "frontend/menu_input.h"
#include "game/menu_state.h"

// Starts with no choice; choice_count and choice_names then give 0 and null, which fill a page of
// empty rows.
ListChooser list_chooser = { nullptr, { nullptr, {} }, MENU_MAIN, {} };
SettingButton menu_button_prev_page = { "Prev Page", {} };
SettingButton menu_button_next_page = { "Next Page", {} };

namespace {

SettingButton cancel_button = { "Cancel", {} };

constexpr float TITLE_Y = -1.125f;
// Item 0 is Cancel, 1 is Prev Page, 2 to 21 are the rows and 22 is Next Page.
enum { FIRST_ROW = 2, ITEMS = 1 + MENU_PAGE_ITEM_COUNT };

const MenuItem chooser_items[ITEMS] = {
    { MENU_ITEM_BUTTON, &cancel_button, 0, -3.125f, menu_button_width, 0, 0 },
    MENU_PAGE_ITEMS(list_chooser.list_chooser_rows),
};

int choice_count()
{
    return list_chooser.list_chooser_choice ? list_chooser.list_chooser_choice->count : 0;
}

const char* const* choice_names()
{
    return list_chooser.list_chooser_choice ? list_chooser.list_chooser_choice->names : nullptr;
}

} // namespace

const MenuScreenTable list_chooser_table = { chooser_items, ITEMS, menu_draw_list_chooser, menu_input_list_chooser };

int menu_page_last(int count)
{
    // Rounds up to whole pages: 41 names give 60 / 20 - 1 = 2, and 40 give 59 / 20 - 1 = 1. An
    // empty list gives -1, raised to 0 below.
    const int last = (count + MENU_PAGE_ROWS - 1) / MENU_PAGE_ROWS - 1;
    return last > 0 ? last : 0;
}

void menu_page_fill(MenuPage* page, const char* const* names, int count)
{
    for (int k = 0; k < MENU_PAGE_ROWS; k++) {
        const int i = page->page * MENU_PAGE_ROWS + k;
        // The label points at the caller's string, so the names must outlive the page. The
        // rectangle is reset as well, so a click cannot hit where a row of the previous page stood
        // until the new row is drawn.
        page->rows[k].label = names && i < count ? names[i] : nullptr;
        for (int& h : page->rows[k].hit)
            h = -1;
    }
}

void menu_page_turn(MenuPage* page, int step, const char* const* names, int count)
{
    const int p = page->page + step;
    const int last = menu_page_last(count);
    page->page = p < 0 ? 0 : p > last ? last : p;
    menu_page_fill(page, names, count);
}

void menu_page_skip_empty(const MenuPage* page, int count, int first_row, int key)
{
    // With 45 names, page 2 fills items 2 to 6 of the chooser. Moving down from 6 walks on to Next
    // Page at 22; moving up from 22 lands on 21 and walks back to 6. A last page with exactly 20
    // names has no empty row, so the loop stops at once.
    if (count - page->page * MENU_PAGE_ROWS > MENU_PAGE_ROWS)
        return; // not the last page
    const int step = key != 0 && key == menu_keys.menu_key_up ? -1 : 1;
    int& h = menu_state.menu_highlight;
    while (h >= first_row && h < first_row + MENU_PAGE_ROWS && !page->rows[h - first_row].label)
        h += step;
}

void menu_draw_paged_items(const MenuItem* items, int count, const MenuPage* page, int first_row, MenuPen* pen,
                           float at_x, float at_y)
{
    for (int i = 0; i < count; i++) {
        const MenuItem& it = items[i];
        // Moves are differences from the previous item, so the pen must move even for an empty row
        // that draws nothing.
        menu_move(pen, it.x - at_x, it.y - at_y);
        at_x = it.x;
        at_y = it.y;
        const int lit = menu_state.menu_highlight == i;
        const int k = i - first_row;
        if (k < 0 || k >= MENU_PAGE_ROWS) {
            menu_draw_item(&it, lit, pen);
            continue;
        }
        // The item's record and page->rows[k] must be the same button: the emptiness test reads
        // one and the drawing the other.
        SettingButton* row = static_cast<SettingButton*>(it.record);
        if (!page->rows[k].label) {
            for (int& h : row->hit)
                h = -1;
            continue;
        }
        const MenuStyle& st = lit ? menu_style_highlight : k % 2 == 0 ? menu_style_row_even : menu_style_row_odd;
        menu_draw_label_box(row->label, st.text, st.box, MENU_WIDE_ROW, 0);
        menu_store_rect(row->hit, pen, MENU_WIDE_ROW);
    }
}

void menu_draw_title(const char* title, MenuPen* pen)
{
    menu_move(pen, 0, TITLE_Y);
    menu_draw_label_box(title ? title : "", menu_label_colours.text, menu_label_colours.box, menu_button_width, 0);
}

void menu_draw_screen(const char* title, const MenuItem* items, int count)
{
    menu_draw_backdrop();
    MenuPen pen;
    menu_begin_space(MENU_GRID, 0, 0, &pen);
    menu_draw_title(title, &pen);
    menu_draw_items(items, count, &pen, 0, TITLE_Y);
    menu_end_space();
}

void list_chooser_open(SettingChoice* choice, const char* title)
{
    list_chooser.list_chooser_choice = choice;
    list_chooser.list_chooser_title.label = title;
    // Saved before menu_open makes the chooser the open screen; otherwise Cancel and a pick would
    // lead back to the chooser.
    list_chooser.list_chooser_return = menu_state.menu_screen;
    menu_open(MENU_LIST_CHOOSER);
    list_chooser.list_chooser_rows.page = 0;
    menu_page_fill(&list_chooser.list_chooser_rows, choice_names(), choice_count());
}

void menu_draw_list_chooser()
{
    menu_draw_backdrop();
    MenuPen pen;
    menu_begin_space(MENU_GRID, 0, 0, &pen);
    menu_draw_title(list_chooser.list_chooser_title.label, &pen);
    menu_draw_paged_items(chooser_items, ITEMS, &list_chooser.list_chooser_rows, FIRST_ROW, &pen, 0, TITLE_Y);
    menu_end_space();
}

int menu_page_input(const MenuItem* items, int item_count, MenuPage* page, int first_row,
                    const char* const* names, int count, int key)
{
    const int activated = menu_items_input(items, item_count, key);
    // Runs even when nothing was activated, because plain movement keys are what carry the
    // highlight onto an empty row.
    menu_page_skip_empty(page, count, first_row, key);
    if (!activated)
        return -1;
    const int item = menu_state.menu_highlight;
    const int row = item - first_row;
    // Turning a page leaves the highlight on its button, so the same key can turn again.
    if (row == -1 || row == MENU_PAGE_ROWS) {
        menu_page_turn(page, row < 0 ? -1 : 1, names, count);
        return -1;
    }
    if (row >= 0 && row < MENU_PAGE_ROWS && !page->rows[row].label)
        return -1;
    return item;
}

void menu_input_list_chooser(int key)
{
    MenuPage& page = list_chooser.list_chooser_rows;
    const int item = menu_page_input(chooser_items, ITEMS, &page, FIRST_ROW, choice_names(), choice_count(), key);
    if (item == 0) {
        menu_open(list_chooser.list_chooser_return);
    } else if (item >= FIRST_ROW) {
        // On page 2, item 5 gives 2 * 20 + 5 - 2 = 43. Empty rows and page buttons came back as
        // -1, so this is a named row and the choice is not null.
        list_chooser.list_chooser_choice->index = page.page * MENU_PAGE_ROWS + item - FIRST_ROW;
        menu_open(list_chooser.list_chooser_return);
    }
}
