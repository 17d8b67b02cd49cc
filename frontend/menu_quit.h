// menu_quit.h: the quit screen. It has no items: any key, click or drag that reaches it
// ends the program (menu_input), Esc goes back to the game (the input dispatch).
#pragma once

#include "frontend/menu_screens.h"

extern const MenuScreenTable menu_quit_table;

void menu_draw_quit();
