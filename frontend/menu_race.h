// menu_race.h: the three screens that start races from the menu: New Race (robots and the
// 40 start gates chosen one by one), Time Trial (laps alone against the best lap's ghost)
// and Playback Race (a recorded demo, watched or raced against). Every start first leaves
// the race server when the game is online, closes the menu and then sets the race up.
#pragma once

#include "frontend/menu_screens.h"
#include "game/settings.h"

extern SettingButton menu_button_back, menu_button_start;
extern const MenuScreenTable menu_new_race_table, menu_time_trial_table, menu_playback_table;

// The line-up of the next New Race: entry i moves to entry (i + turn) mod 40, the
// remainder taken non-negative so that a backward turn keeps every gate.
void rotate_line_up(int line_up[SETTINGS_GATES], int turn);

void menu_draw_new_race();
void menu_input_new_race(int key);
void menu_draw_time_trial();
void menu_input_time_trial(int key);
// The demo list (demo_menu_rows, 20 a page) and the Playback Mode choice; a row plays
// that demo, watched or raced against.
void menu_draw_playback();
void menu_input_playback(int key);
