// menu_main.h: the main menu (nine buttons that open the other screens, and the disclaimer
// that fades out during the first ten seconds of the run) and its table.
#pragma once

#include "frontend/menu_screens.h"

struct SettingButton;

enum { MENU_MAIN_ITEMS = 9 };

extern SettingButton menu_main_buttons[MENU_MAIN_ITEMS];
extern const MenuScreenTable menu_main_table;

void menu_draw_main();
void menu_input_main(int key);
// The disclaimer's alpha at a game_clock: 1 for 9 s, fading out during the tenth.
float menu_main_disclaimer_alpha(double clock);
