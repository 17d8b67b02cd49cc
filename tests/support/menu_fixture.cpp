/*
 * Puts the menu globals into one known state, so that no test inherits another's screen, hover or
 * clock.
 */
#include "support/menu_fixture.h"

#include "engine/game_clock.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "platform/talc_input.h"

void test_menu_start(int screen, const MenuSink* sink, double clock)
{
    menu_state = MenuState{ screen, 0, 0, nullptr, -1, -1, 0 };
    menu_keys_bind(nullptr);
    // Set after the binding, which therefore cannot replace it.
    menu_keys.menu_key_mouse = TALC_CODE_MOUSE_LEFT;
    menu_hover_reset();
    view_half_width = 1;
    // 768 / 1024 = 0.75.
    view_half_height = 0.75f;
    screen_width = 1024;
    screen_height = 768;
    game_clock = clock;
    menu_set_sink(sink);
}
