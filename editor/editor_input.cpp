#include "editor/editor.h"

int editor_key_event(int, int)
{
    return 0;
}

int editor_menu_click()
{
    return 0;
}

void editor_apply_tool() {}
