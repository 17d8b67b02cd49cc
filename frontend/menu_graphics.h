// menu_graphics.h: the Graphics/Sound Setup screen: display, detail, camera and sound
// settings, the switch to the chosen video mode, whether the framebuffer-object and shader
// extensions were found, and the driver's strings. Most values are read by their users
// each frame; the detail settings take effect at the next start. Main thread only.
#pragma once

#include "frontend/menu_screens.h"

struct TalcWindow;

enum { MENU_GRAPHICS_ITEMS = 19 };

extern SettingButton menu_button_switch_mode;
extern const MenuScreenTable menu_graphics_table;

// The window whose mode "Switch To Selected Mode Now" changes; null: the button only
// records the mode as the one in use.
void menu_graphics_set_window(TalcWindow* window);

void menu_draw_graphics();
void menu_input_graphics(int key);
