/*
 * Draws two centred lines over the backdrop and leaves input to menu_input.
 */
#include "frontend/menu_quit.h"

#include "engine/font.h"

const MenuScreenTable menu_quit_table = { nullptr, 0, menu_draw_quit, nullptr };

void menu_draw_quit()
{
    static const float white[4] = { 1, 1, 1, 1 };
    static const char* const lines[2] = { "Rutmoor", "Press any key to exit or ESC to keep playing" };
    menu_draw_backdrop();
    MenuPen pen;
    menu_begin_space(25, 16.666666f, -10, &pen);
    // Taking off 12.5 cancels half of 25, so a line starts half its width left of the origin.
    for (int i = 0; i < 2; i++)
        menu_draw_text_at((25 - text_width(lines[i])) / 2 - 12.5f, -4.0f * i, 1, white, lines[i], 1);
    menu_end_space();
}
