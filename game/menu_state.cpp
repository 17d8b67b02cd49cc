/*
 * Holds the one shared menu state and key table, fills the table from the window's key names, and
 * switches screens.
 */
#include "game/menu_state.h"

#include "platform/talc_input.h"

MenuState menu_state = { MENU_MAIN, 0, 0, nullptr, 0, 0, 0 };
MenuKeys menu_keys = {};

void menu_keys_bind(TalcWindow* window)
{
    struct Row {
        const char* name;
        int MenuKeys::*code;
    };
    static const Row rows[] = {
        { "up", &MenuKeys::menu_key_up },
        { "down", &MenuKeys::menu_key_down },
        { "left", &MenuKeys::menu_key_left },
        { "right", &MenuKeys::menu_key_right },
        { "enter", &MenuKeys::menu_key_enter },
        { "keypad enter", &MenuKeys::menu_key_keypad_enter },
        { "esc", &MenuKeys::menu_key_esc },
        { "pause", &MenuKeys::menu_key_pause },
        { "cursor-left", &MenuKeys::menu_key_mouse },
        { "cursor-right", &MenuKeys::menu_key_mouse_right },
        { "page up", &MenuKeys::menu_key_page_up },
        { "page down", &MenuKeys::menu_key_page_down },
    };
    for (const Row& r : rows) {
        int code = 0;
        // A name that does not resolve is stored as 0, whatever code holds, so binding again also
        // clears an old value.
        menu_keys.*r.code = talc_key_code(window, &code, r.name) ? code : 0;
    }
}

int menu_key_is(int key, int code)
{
    // Without the zero test an event code of 0 would match each unresolved key.
    return code != 0 && key == code;
}

void menu_open(int screen)
{
    menu_state.menu_screen = screen;
    menu_state.menu_highlight = 0;
}
