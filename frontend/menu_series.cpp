#include "frontend/menu_series.h"

#include <cstdio>
#include <vector>

#include "engine/font.h"
#include "engine/sort.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "frontend/menu_race.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "sim/sim_world.h"

const int series_gate_order_small[16] = { 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 0 };
const int series_gate_order_large[MAX_RIDERS] = {
    10, 9,  11, 8,  12, 7,  13, 6,  14, 5,  15, 4,  16, 3,  17, 2,  18, 1,  19, 0,
    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
};

int series_selected = 0;

namespace {

SettingButton back_to_list = { "Back to Points Series List", {} };
SettingButton enter_event = { "Enter Next Event", {} };
SettingButton practice_event = { "Practice Next Event", {} };
SettingButton reset_points = { "Reset Points", {} };

constexpr float TITLE_Y = -1.125f;
enum { PREV_ITEM = 1, FIRST_ROW = 2, NEXT_ITEM = FIRST_ROW + MENU_PAGE_ROWS, LIST_ITEMS = 1 + MENU_PAGE_ITEM_COUNT };
enum { BACK_ITEM = 0, ENTER_ITEM = 1, PRACTICE_ITEM = 2, RESET_ITEM = 3, SERIES_ITEMS = 4 };

#define BUTTON(rec, y) { MENU_ITEM_BUTTON, &(rec), 0, y, menu_button_width, 0, 0 }
const MenuItem list_items[LIST_ITEMS] = {
    BUTTON(menu_button_back, -3.125f),
    MENU_PAGE_ITEMS(series_menu_rows),
};
const MenuItem series_items[SERIES_ITEMS] = {
    BUTTON(back_to_list, -3.125f),
    BUTTON(enter_event, -4.5f),
    BUTTON(practice_event, -5.875f),
    BUTTON(reset_points, -7.25f),
};
#undef BUTTON

// The panel of the next event and, below it, the standings table in units of 2/3 of a
// menu unit: 57 of them are the panel's 38.
constexpr float PANEL_X = 2.333334f, PANEL_Y = -9.25f, PANEL_W = 38;
constexpr float TABLE_SCALE = 2.0f / 3.0f, TABLE_W = 57;
constexpr float NUMBER_X = 0, TOTAL_X = 3, NARROW_W = 3, ROUND_X = 6, ROUND_W = 6;
constexpr float BLOCK_GAP = 0.5f;
enum { ROUNDS_PER_BLOCK = 8 };
const float white[4] = { 1, 1, 1, 1 };
const float player_colour[4] = { 0.75f, 0.75f, 1, 1 };
const float dark_bar[4] = { 0, 0, 0, 0.5f };
const float light_bar[4] = { 1, 1, 1, 0.25f };

PointsSeries* selected()
{
    return series_list && series_selected >= 0 && series_selected < series_count ? &series_list[series_selected]
                                                                                 : nullptr;
}

void fill_rows(MenuPage* page)
{
    for (int k = 0; k < MENU_PAGE_ROWS; k++) {
        const int i = page->page * MENU_PAGE_ROWS + k;
        page->rows[k].label = series_list && i < series_count ? series_list[i].title : nullptr;
        for (int& h : page->rows[k].hit)
            h = -1;
    }
}

// Items of the list that are neither drawn nor reached by moving: "Prev Page" on the
// first page, "Next Page" on the last, and the empty rows.
bool list_item_hidden(int item)
{
    const MenuPage& page = series_menu_rows;
    if (item == PREV_ITEM)
        return page.page == 0;
    if (item == NEXT_ITEM)
        return page.page == menu_page_last(series_count);
    if (item >= FIRST_ROW && item < NEXT_ITEM)
        return !page.rows[item - FIRST_ROW].label;
    return false;
}

// Motos first .. last make one round; the last one closes it.
struct Round {
    int first, last;
};

std::vector<Round> rounds_of(const PointsSeries& s)
{
    std::vector<Round> rounds;
    int first = 0;
    for (int m = 0; m < s.moto_count; m++)
        if (s.motos[m].round_points[0] != 0) {
            rounds.push_back({ first, m });
            first = m + 1;
        }
    return rounds;
}

// The riders ordered by their points over the completed rounds 0 .. upto - 1. Before any
// round the position is the rider index, so the roster order stands with the player last.
int standings(const PointsSeries& s, const std::vector<Round>& rounds, int upto, SeriesStanding out[MAX_RIDERS])
{
    const int riders = s.opponent_count + 1;
    for (int r = 0; r < riders; r++)
        out[r] = { r, 0, r };
    for (int k = 0; k < upto; k++) {
        const int m = rounds[k].last;
        if (m >= s.completed)
            break;
        const SeriesMoto& moto = s.motos[m];
        for (int r = 0; r < riders; r++) {
            const int p = moto.round_position[r];
            if (p < 0 || p >= MAX_RIDERS)
                continue;
            out[r].total += moto.round_points[p];
            out[r].position = p;
        }
    }
    sort_heap(out, size_t(riders), sizeof out[0], series_compare_standing);
    return riders;
}

// The cell of rider r for one round: its points and its places, as far as it is ridden.
void round_cell(const PointsSeries& s, const Round& rd, int r, char* cell, size_t size)
{
    auto done = [&](int m) { return m < s.completed; };
    auto place = [&](int m) { return s.motos[m].position[r] + 1; };
    const SeriesMoto& closing = s.motos[rd.last];
    const int p = closing.round_position[r];
    const int points = p >= 0 && p < MAX_RIDERS ? closing.round_points[p] : 0;
    const int motos = rd.last - rd.first + 1;
    const int a = rd.first;
    if (motos == 1 && done(a))
        snprintf(cell, size, "%d (%d)", points, p + 1);
    else if (motos == 2 && done(a + 1))
        snprintf(cell, size, "%d (%d-%d)", points, place(a), place(a + 1));
    else if (motos == 2 && done(a))
        snprintf(cell, size, "- (%d-)", place(a));
    else if (motos == 3 && done(a + 2))
        snprintf(cell, size, "%d (%d-%d-%d)", points, place(a), place(a + 1), place(a + 2));
    else
        snprintf(cell, size, "-");
}

// Text centred in the w units from x, white unless said otherwise, with a shadow.
void centred(float x, float w, float y, const char* text, const float colour[4] = white)
{
    menu_draw_text_at(x + (w - text_width(text)) / 2, y, 1, colour, text, 1);
}

void draw_table(const PointsSeries& s)
{
    const std::vector<Round> rounds = rounds_of(s);
    const int count = int(rounds.size());
    const int blocks = count > ROUNDS_PER_BLOCK ? (count + ROUNDS_PER_BLOCK - 1) / ROUNDS_PER_BLOCK : 1;
    menu_push_scale(TABLE_SCALE);
    float y = 0;
    char text[64];
    for (int b = 0; b < blocks; b++) {
        const int from = b * ROUNDS_PER_BLOCK;
        const int to = from + ROUNDS_PER_BLOCK < count ? from + ROUNDS_PER_BLOCK : count;
        y -= 1;
        menu_fill_rect(dark_bar, 0, y, TABLE_W, y + 1);
        centred(NUMBER_X, NARROW_W, y, "No.");
        centred(TOTAL_X, NARROW_W, y, "Total");
        for (int k = from; k < to; k++) {
            snprintf(text, sizeof text, "Rd %d", k + 1);
            centred(ROUND_X + ROUND_W * float(k - from), ROUND_W, y, text);
        }
        SeriesStanding rows[MAX_RIDERS];
        const int riders = standings(s, rounds, to, rows);
        for (int i = 0; i < riders; i++) {
            y -= 1;
            if (i % 2 == 1)
                menu_fill_rect(light_bar, 0, y, TABLE_W, y + 1);
            const int r = rows[i].rider;
            if (r == s.opponent_count) {
                centred(NUMBER_X, NARROW_W, y, settings.number.buffer, player_colour);
            } else {
                snprintf(text, sizeof text, "%d", s.opponent_numbers[r]);
                centred(NUMBER_X, NARROW_W, y, text);
            }
            snprintf(text, sizeof text, "%d", rows[i].total);
            centred(TOTAL_X, NARROW_W, y, text);
            for (int k = from; k < to; k++) {
                round_cell(s, rounds[size_t(k)], r, text, sizeof text);
                centred(ROUND_X + ROUND_W * float(k - from), ROUND_W, y, text);
            }
        }
        y -= BLOCK_GAP;
    }
    menu_end_space();
}

void draw_screen_frame(const char* title, MenuPen* pen)
{
    menu_draw_backdrop();
    menu_begin_space(MENU_GRID, 0, 0, pen);
    menu_draw_title(title, pen);
}

} // namespace

const MenuScreenTable menu_series_list_table = { list_items, LIST_ITEMS, menu_draw_series_list,
                                                 menu_input_series_list };
const MenuScreenTable menu_series_table = { series_items, SERIES_ITEMS, menu_draw_series, menu_input_series };

int series_compare_standing(const void* a, const void* b)
{
    const SeriesStanding& x = *static_cast<const SeriesStanding*>(a);
    const SeriesStanding& y = *static_cast<const SeriesStanding*>(b);
    if (x.total != y.total)
        return x.total > y.total ? -1 : 1;
    return x.position < y.position ? -1 : x.position > y.position;
}

void series_event_line_up(const PointsSeries* s, int places[MAX_RIDERS])
{
    for (int m = 0; m < MAX_RIDERS; m++)
        places[m] = LINEUP_EMPTY;
    const int n = s->opponent_count, c = s->completed;
    if (c == 0) {
        for (int i = 0; i < n; i++)
            places[i] = LINEUP_SERIES_BASE + s->opponent_numbers[i];
        places[n] = LINEUP_HUMAN;
        return;
    }
    const int* order = n < 15 ? series_gate_order_small : series_gate_order_large;
    const int gates = n < 15 ? 16 : MAX_RIDERS;
    const SeriesMoto& previous = s->motos[c - 1];
    auto finish = [&](int r) { return previous.position[r] < n ? previous.position[r] : n; };
    int next = 0;
    for (int i = n; i >= 0; i--) {
        for (int k = 0; k < n; k++)
            if (finish(k) == i && next < gates)
                places[order[next++]] = LINEUP_SERIES_BASE + s->opponent_numbers[k];
        if (finish(n) == i && next < gates)
            places[order[next++]] = LINEUP_HUMAN;
    }
}

int series_start_event()
{
    PointsSeries* s = selected();
    if (!s || s->completed >= s->moto_count)
        return 0;
    const SeriesMoto& moto = s->motos[s->completed];
    int places[MAX_RIDERS];
    series_event_line_up(s, places);
    settings.track.index = moto.track;
    net_client_leave_server();
    // Only a race that was really set up may be recorded into the standings.
    return race_reset(places, 0, settings.record.index, int(moto.minutes * 60 / sim_step), moto.laps, s->skill)
           != nullptr;
}

void menu_draw_series_list()
{
    MenuPen pen;
    draw_screen_frame("Points Series", &pen);
    float x = 0, y = TITLE_Y;
    for (int i = 0; i < LIST_ITEMS; i++) {
        const MenuItem& it = list_items[i];
        menu_move(&pen, it.x - x, it.y - y);
        x = it.x;
        y = it.y;
        if (list_item_hidden(i)) {
            int* hit = menu_item_hit(&it);
            hit[0] = hit[1] = hit[2] = hit[3] = -1;
            continue;
        }
        menu_draw_item(&it, menu_state.menu_highlight == i, &pen);
    }
    menu_end_space();
}

void menu_input_series_list(int key)
{
    const int activated = menu_items_input(list_items, LIST_ITEMS, key);
    // The key acts on the item it reached: after a page turn the highlight may rest on a
    // page button that is no longer shown, and pressing it again must not open the title
    // that the skip below lands on.
    const int item = menu_state.menu_highlight;
    // Past what is not shown, in the direction of the motion; a "Next Page" that is not
    // shown turns the search back up to the last title.
    int step = key != 0 && key == menu_keys.menu_key_up ? -1 : 1;
    int& h = menu_state.menu_highlight;
    while (h > 0 && list_item_hidden(h)) {
        h += step;
        if (h >= LIST_ITEMS) {
            h = LIST_ITEMS - 1;
            step = -1;
        }
    }
    if (!activated)
        return;
    if (item == 0) {
        menu_open(MENU_MAIN);
    } else if (item == PREV_ITEM || item == NEXT_ITEM) {
        const int p = series_menu_rows.page + (item == PREV_ITEM ? -1 : 1);
        const int last = menu_page_last(series_count);
        series_menu_rows.page = p < 0 ? 0 : p > last ? last : p;
        fill_rows(&series_menu_rows);
    } else if (series_menu_rows.rows[item - FIRST_ROW].label) {
        series_selected = series_menu_rows.page * MENU_PAGE_ROWS + item - FIRST_ROW;
        menu_open(MENU_SERIES);
    }
}

void menu_draw_series()
{
    const PointsSeries* s = selected();
    MenuPen pen;
    draw_screen_frame(s ? s->title : "", &pen);
    float x = 0, y = TITLE_Y;
    for (int i = 0; i < SERIES_ITEMS; i++) {
        const MenuItem& it = series_items[i];
        menu_move(&pen, it.x - x, it.y - y);
        x = it.x;
        y = it.y;
        const int lit = menu_state.menu_highlight == i;
        if (i == ENTER_ITEM) {
            const MenuStyle& st = lit ? menu_style_accent_highlight : menu_style_accent;
            menu_draw_label_box(enter_event.label, st.text, st.box, menu_button_width, 0);
            menu_store_rect(enter_event.hit, &pen, menu_button_width);
        } else {
            menu_draw_item(&it, lit, &pen);
        }
    }
    if (s) {
        menu_move(&pen, PANEL_X - x, PANEL_Y - y);
        char next[1024];
        if (s->completed < s->moto_count)
            snprintf(next, sizeof next, "Next Event: %.900s", s->motos[s->completed].title);
        else
            snprintf(next, sizeof next, "%.900s Final Standings", s->title);
        menu_fill_rect(dark_bar, 0, 0, PANEL_W, 1);
        centred(0, PANEL_W, 0, next);
        draw_table(*s);
    }
    menu_end_space();
}

void menu_input_series(int key)
{
    if (!menu_items_input(series_items, SERIES_ITEMS, key))
        return;
    PointsSeries* s = selected();
    switch (menu_state.menu_highlight) {
    case BACK_ITEM: menu_open(MENU_SERIES_LIST); break;
    case ENTER_ITEM:
        if (series_selected == series_active)
            break; // its event is under way
        menu_open(MENU_NONE);
        if (series_start_event()) {
            series_active = series_selected;
            series_moto = s->completed;
        }
        break;
    case PRACTICE_ITEM:
        menu_open(MENU_NONE);
        series_start_event();
        break;
    case RESET_ITEM:
        if (s)
            s->completed = 0;
        break;
    }
}
