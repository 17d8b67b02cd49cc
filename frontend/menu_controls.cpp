/*
 * Lists the key bindings and, when one is activated, arms the capture of a new key or controller
 * axis for it. menu_input_controls lets the shared rules handle movement and the back button
 * first, then tests the highlighted binding itself. binding_watch_axes publishes the binding in
 * menu_state.menu_key_capture and rebuilds watched_axes through the control links, whose function
 * pointers may be null.
 */
#include "frontend/menu_controls.h"

#include <cstdlib>

#include "engine/mem.h"
#include "engine/runtime.h"
#include "engine/talc_base.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "frontend/menu_race.h"
#include "game/controls.h"
#include "game/menu_state.h"
#include "game/settings.h"

namespace {

constexpr float FIRST_ROW_Y = -5.0f; // half a unit below the back button
constexpr float ROW_SPLIT = 0.25f;
constexpr int CENTRED_LIMIT = 16384; // half of the axes' full scale

// Row i lies 1.375 units below the one before; the last, i = 19, is at -5 - 26.125 = -31.125,
// still within the 32-unit grid.
#define ROW(field, i) { MENU_ITEM_BINDING, &settings.field, 0, FIRST_ROW_Y - MENU_ROW_PITCH * (i), MENU_WIDE_ROW, 0, ROW_SPLIT }
const MenuItem controls_items[MENU_CONTROLS_ITEMS] = {
    { MENU_ITEM_BUTTON, &menu_button_back, 0, -3.125f, menu_button_width, 0, 0 },
    ROW(throttle_key, 0), ROW(front_brake_key, 1), ROW(rear_brake_key, 2), ROW(left_key, 3),
    ROW(right_key, 4), ROW(clutch_key, 5), ROW(upshift_key, 6), ROW(downshift_key, 7),
    ROW(dab_key, 8), ROW(back_up_key, 9), ROW(lean_forward_key, 10), ROW(lean_backward_key, 11),
    ROW(pause_key, 12), ROW(step_key, 13), ROW(rewind_key, 14), ROW(skip_key, 15),
    ROW(prev_key, 16), ROW(next_key, 17), ROW(console_key, 18), ROW(screenshot_key, 19),
};
#undef ROW

} // namespace

const MenuScreenTable menu_controls_table = { controls_items, MENU_CONTROLS_ITEMS, menu_draw_controls,
                                              menu_input_controls };

void binding_watch_axes(SettingKeyBinding* k)
{
    // Set before any early return, so a key can be captured even with no axis to watch.
    menu_state.menu_key_capture = k;
    const ControlLinks& links = control_links();
    const char* const* names = links.axis_names ? links.axis_names() : nullptr;
    if (debug_level)
        talc_log_printf("Watching pots\n");
    talc_array_free(&watched_axes);
    if (!names || !*names)
        return; // no game controller: the capture waits for a key only
    if (!talc_array_init(&watched_axes, sizeof(WatchedAxis)))
        mem_fatal();
    // The list of names ends with a null. Each name gets an entry, even when its axis is refused
    // or fails to open, so an entry's axis may be null.
    for (const char* const* name = names; *name; name++) {
        WatchedAxis w = { *name, links.axis_open ? links.axis_open(*name) : nullptr };
        // A reading of 16384 either way still passes; -20000 is refused. Without axis_read, an
        // opened axis is taken untested.
        if (w.axis && links.axis_read && std::abs(links.axis_read(w.axis)) > CENTRED_LIMIT) {
            if (debug_level)
                talc_log_printf("\t%s Ignored (not centered)\n", *name);
            if (links.axis_close)
                links.axis_close(w.axis);
            // Cleared so that the entry does not keep a closed handle.
            w.axis = nullptr;
        } else if (debug_level) {
            talc_log_printf("\t%s %s\n", *name, w.axis ? "Ok" : "Failed");
        }
        if (!talc_array_append(&watched_axes, &w))
            mem_fatal();
    }
}

void menu_draw_controls()
{
    menu_draw_screen("Customize Controls", controls_items, MENU_CONTROLS_ITEMS);
}

void menu_input_controls(int key)
{
    if (menu_items_input(controls_items, MENU_CONTROLS_ITEMS, key)) {
        menu_open(MENU_MAIN); // only the back button is activated by the rules
        return;
    }
    const int item = menu_state.menu_highlight;
    // Item 0 holds a SettingButton, so the cast below is valid only past this test.
    if (item == 0)
        return;
    // Activated as a button would be, except by the space character.
    SettingKeyBinding* k = static_cast<SettingKeyBinding*>(controls_items[item].record);
    if (key != ' ' && menu_rule_activates(key, k->hit))
        binding_watch_axes(k);
}
