// console.h: the console screen's line of text with its history and the scroll-back of
// the message lines; a line that starts with "/" or "\" is a command, any other line is
// chat for the race server. The message ring itself is engine/msg.h's.
#pragma once

#include "frontend/menu_screens.h"
#include "game/settings.h"

enum {
    CONSOLE_LINE_MAX = 119,      // characters of the console line
    CONSOLE_HISTORY = 100,       // lines entered that the history keeps
    CONSOLE_HISTORY_BYTES = 120,
    CONSOLE_LINES = 50,          // message lines shown
    CONSOLE_SCROLL_MAX = 950,
};

struct Console {
    SettingText line; // label "> ", insert mode
    // Entry 0 is the line being edited, entries 1 .. history_count the lines entered
    // before, newest first.
    char history[CONSOLE_HISTORY + 1][CONSOLE_HISTORY_BYTES];
    int history_count;    // 0 .. CONSOLE_HISTORY
    int history_position; // 0 (the line being edited) .. history_count
    int scroll_back;      // message lines, 0 .. CONSOLE_SCROLL_MAX
    double chat_guard;    // game_clock of the last chat line sent
};

extern Console console;
extern const MenuScreenTable console_table;

// Empties the line and the history, scrolls back to the newest line and arms the chat
// guard long before the run (tests start from here).
void console_reset();
// Every key pressed while the console screen is open.
void console_input(int key);
// Submits the line as a command or as chat.
void console_submit();
// The message ring line that console line i (0 .. 49, oldest first) shows at that
// scroll-back; never negative, early in a run as with a long scroll-back.
int console_ring_index(int i, int scroll_back);
// Writes "@" folder ".trackinfo" for the loaded track; 1 when every byte reached the file.
int console_write_trackinfo(const char* folder);

void menu_draw_console();
