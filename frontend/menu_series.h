// menu_series.h: the two screens that lead into a points series: the list of every series,
// 20 titles a page, and the screen of one series with its next event, the buttons that
// enter or practise it or reset its points, and its standings table. Entering an event
// builds the start gates from the previous moto's result and sets the race up; recording
// the moto when it ends is series.h's. Main thread only.
#pragma once

#include "frontend/menu_screens.h"
#include "game/series.h"

// Start gates (0-based) in the order in which riders pick them: the small order for
// fewer than 15 opponents.
extern const int series_gate_order_small[16];
extern const int series_gate_order_large[MAX_RIDERS];

extern int series_selected; // the series the series screen shows, an index into series_list
extern const MenuScreenTable menu_series_list_table, menu_series_table;

// One rider's line of the standings table: rider index (N is the player), total points
// and position in the latest round counted (0-based).
struct SeriesStanding {
    int rider, total, position;
};
// For sort_heap: total descending, then that position ascending.
int series_compare_standing(const void* a, const void* b);

// The line-up of s's next moto: in roster order with the player last for the first moto;
// afterwards the slowest riders of the previous moto pick their gates first.
void series_event_line_up(const PointsSeries* s, int places[MAX_RIDERS]);
// Sets up the next moto of the selected series (its track, its length, its skill) after
// leaving the server. 1 when a race was set up; 0 when no event is left or the race could
// not be set up.
int series_start_event();

void menu_draw_series_list();
void menu_input_series_list(int key);
void menu_draw_series();
void menu_input_series(int key);
