/*
 * A chosen row becomes a race in two steps: the input function turns page and row into an index
 * into demo_paths, and start_playback builds a line-up and hands the file's name to race_reset
 * through the global demo_file_arg. Watching leaves every place empty and records nothing; racing
 * against the demo adds the player and may record.
 */
#include "frontend/menu_race.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "frontend/menu_chooser.h"
#include "game/discovery.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/race_setup.h"

namespace {

constexpr float TITLE_Y = -1.125f;
constexpr float MODE_X = 21.993334f;
// The demo that recording writes; racing against it would read the file being replaced.
constexpr const char* RECORDED_DEMO = "@demos/default.qbdemo";
enum { RACE_AGAINST = 1, PLAYBACK_LAPS = 10 };
// Items 0 and 1 are the button and the mode, and item 2 is a page item that is not a demo row, so
// rows begin at 3.
enum { FIRST_ROW = 3, PLAYBACK_ITEMS = 2 + MENU_PAGE_ITEM_COUNT };

const MenuItem playback_items[PLAYBACK_ITEMS] = {
    { MENU_ITEM_BUTTON, &menu_button_back, 0, -3.125f, menu_button_width, 0, 0 },
    { MENU_ITEM_CHOICE, &settings.playback_mode, MODE_X, -3.125f, MENU_HALF_ROW, 0, 0.5f },
    MENU_PAGE_ITEMS(demo_menu_rows),
};

// Plays demo i: every gate takes the next rider of the demo; racing against it puts the
// player in the first Human gate of New Race (gate 1 when there is none).
void start_playback(int i)
{
    int places[MAX_RIDERS];
    for (int& p : places)
        p = LINEUP_EMPTY;
    int record = 0;
    // Two extra bytes hold the leading '@' and the terminator.
    const size_t size = strlen(demo_paths[i]) + 2;
    char* name = static_cast<char*>(mem_alloc_or_die(size));
    snprintf(name, size, "@%s", demo_paths[i]);
    if (settings.playback_mode.index == RACE_AGAINST) {
        int gate = 0;
        while (gate < SETTINGS_GATES && settings.slots[gate].index != LINEUP_HUMAN)
            gate++;
        places[gate < SETTINGS_GATES ? gate : 0] = LINEUP_HUMAN;
        record = settings.record.index;
        if (strcmp(name, RECORDED_DEMO) == 0) {
            msg_post("Can't record and play from same file - recording disabled");
            record = 0;
        }
    }
    demo_file_arg = name;
    menu_open(MENU_NONE);
    // The server is left before race_reset replaces the race.
    net_client_leave_server();
    race_reset(places, 1, record, 0, PLAYBACK_LAPS, settings.skill.index);
    // Cleared before the free so that the global never points at released memory.
    demo_file_arg = nullptr;
    free(name);
}

} // namespace

const MenuScreenTable menu_playback_table = { playback_items, PLAYBACK_ITEMS, menu_draw_playback,
                                              menu_input_playback };

void menu_draw_playback()
{
    menu_draw_backdrop();
    MenuPen pen;
    menu_begin_space(MENU_GRID, 0, 0, &pen);
    menu_draw_title("Playback Race", &pen);
    menu_draw_paged_items(playback_items, PLAYBACK_ITEMS, &demo_menu_rows, FIRST_ROW, &pen, 0, TITLE_Y);
    menu_end_space();
}

void menu_input_playback(int key)
{
    const int item = menu_page_input(playback_items, PLAYBACK_ITEMS, &demo_menu_rows, FIRST_ROW, demo_names,
                                     demo_count, key);
    if (item == 0)
        menu_open(MENU_MAIN);
    else if (item >= FIRST_ROW)
        start_playback(demo_menu_rows.page * MENU_PAGE_ROWS + item - FIRST_ROW);
}
