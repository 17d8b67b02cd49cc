// menu_controls.h: the Customize Controls screen, which lists the twenty key bindings and
// starts the capture of a new key or axis for one of them. The capture's completion (the
// next key press, Esc, or a watched axis moved past half way) is the input dispatch's
// (game/controls.h), which also owns the watched axes. Main thread only.
#pragma once

#include "frontend/menu_screens.h"

struct SettingKeyBinding;

enum { MENU_CONTROLS_ITEMS = 21 }; // the back button and the bindings in settings order

extern const MenuScreenTable menu_controls_table;

void menu_draw_controls();
void menu_input_controls(int key);

// Starts the capture for a binding: it becomes menu_key_capture, and every device axis of
// the window that rests within half of its travel is opened and watched (the others are
// left out, so a pedal held down cannot be bound by accident).
void binding_watch_axes(SettingKeyBinding* binding);
