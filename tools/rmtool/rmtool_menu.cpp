// rmtool menu: one menu screen driven frame by frame from the command line and drawn on a
// headless GL context with the data's fonts, the last frame saved as a PNG. The race
// screens find the tracks and demos first, and a start runs the real race set-up.
#include "tools/rmtool/rmtool.h"
#include "tools/common/gl_target.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/font.h"
#include "engine/game_clock.h"
#include "engine/gl.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/console.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_screens.h"
#include "game/demo.h"
#include "game/discovery.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/track_list.h"
#include "platform/host/host_egl.h"
#include "platform/talc_input.h"

namespace {

struct NamedScreen {
    const char* name;
    int screen;
    bool races; // needs the tracks, the demos and the physics world
};
const NamedScreen screens[] = {
    { "main", MENU_MAIN, false },
    { "quit", MENU_QUIT, false },
    { "console", MENU_CONSOLE, false },
    { "new-race", MENU_NEW_RACE, true },
    { "time-trial", MENU_TIME_TRIAL, true },
    { "playback", MENU_PLAYBACK, true },
    { "chooser", MENU_LIST_CHOOSER, true }, // the Track chooser, opened from New Race
};

int parse_size(const char* text, int* out)
{
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (end == text || *end || v < 1 || v > 8192)
        return 0;
    *out = int(v);
    return 1;
}

int parse_point(const char* text, int* x, int* y)
{
    char tail;
    return sscanf(text, "%d,%d%c", x, y, &tail) == 2;
}

// One frame's input, as the frame loop and the dispatch would hand it over. 0 after a
// line on stderr.
int apply_input(const char* input)
{
    if (strncmp(input, "text:", 5) == 0) {
        for (const char* c = input + 5; *c; c++)
            menu_input((unsigned char)*c);
    } else if (strncmp(input, "move:", 5) == 0 || strncmp(input, "click:", 6) == 0) {
        const bool click = input[0] == 'c';
        if (!parse_point(input + (click ? 6 : 5), &menu_state.cursor_x, &menu_state.cursor_y)) {
            fprintf(stderr, "rmtool: bad point in '%s'\n", input);
            return 0;
        }
        if (click)
            menu_input(menu_keys.menu_key_mouse);
    } else if (strncmp(input, "post:", 5) == 0) {
        msg_post(input + 5);
    } else if (strncmp(input, "clock:", 6) == 0) {
        char* end = nullptr;
        const double s = strtod(input + 6, &end);
        if (end == input + 6 || *end || !std::isfinite(s)) {
            fprintf(stderr, "rmtool: bad clock in '%s'\n", input);
            return 0;
        }
        game_clock = s;
    } else {
        int code = 0;
        if (!talc_key_code(nullptr, &code, input)) {
            fprintf(stderr, "rmtool: unknown key '%s'\n", input);
            return 0;
        }
        menu_input(code);
    }
    return 1;
}

void draw_frame(int width, int height)
{
    screen_width = width;
    screen_height = height;
    camera_set_perspective(width, height);
    glClearColor(0.196078f, 0.6f, 0.8f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    menu_draw();
}

const char* item_value(const MenuItem& item, char* buffer, size_t size)
{
    switch (item.kind) {
    case MENU_ITEM_BUTTON: {
        const char* label = static_cast<SettingButton*>(item.record)->label;
        return label ? label : ""; // an empty row of a list
    }
    case MENU_ITEM_CHOICE: {
        const SettingChoice* c = static_cast<SettingChoice*>(item.record);
        return c->index >= 0 && c->index < c->count ? c->names[c->index] : "";
    }
    case MENU_ITEM_SLIDER: snprintf(buffer, size, "%.2f", static_cast<SettingSlider*>(item.record)->value); return buffer;
    case MENU_ITEM_TEXT: return static_cast<SettingText*>(item.record)->buffer;
    case MENU_ITEM_BINDING: {
        const SettingKeyBinding* k = static_cast<SettingKeyBinding*>(item.record);
        return k->key_name ? k->key_name : k->axis_name ? k->axis_name : "None";
    }
    }
    return "";
}

void open_races()
{
    sim_world_open();
    track_list_discover();
    settings_take_track_list(nullptr);
    demo_list_discover();
}

// The race the menu started: its track and terms, and each place as '.' empty, 'h' the
// local rider, 'r' a robot or 'd' a demo rider.
void print_race()
{
    printf("race: %s time_trial=%d playback=%d record=%d ticks=%d laps=%d skill=%d\n", current_track,
           race.time_trial, demo.demo_playback != nullptr, demo.demo_recording != nullptr, race.race_duration_ticks,
           race.race_laps, settings.skill.index);
    char places[MAX_RIDERS + 1] = {};
    for (int m = 0; m < MAX_RIDERS; m++)
        places[m] = !race.riders[m] ? '.'
                    : race.rider_kind[m] == RIDER_KIND_LOCAL ? 'h'
                    : race.rider_kind[m] == RIDER_KIND_ROBOT ? 'r' : 'd';
    printf("lineup: %s\n", places);
}

} // namespace

int rmtool_menu(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: rmtool menu SCREEN W H OUT.png [INPUT...]\n");
        return 1;
    }
    int screen = MENU_NONE;
    bool races = false;
    for (const NamedScreen& s : screens)
        if (strcmp(argv[0], s.name) == 0) {
            screen = s.screen;
            races = s.races;
        }
    int width = 0, height = 0;
    if (screen == MENU_NONE) {
        fprintf(stderr, "rmtool: unknown screen '%s'\n", argv[0]);
        return 1;
    }
    if (!parse_size(argv[1], &width) || !parse_size(argv[2], &height)) {
        fprintf(stderr, "rmtool: the picture must be 1 to 8192 pixels a side\n");
        return 1;
    }
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    gl_load_extensions();
    if (!gl_target_open(width, height, 1)) {
        fprintf(stderr, "rmtool: no framebuffer objects to draw into\n");
        return 1;
    }
    font_load_all();
    settings_apply_stability(int(settings.stability.value));
    menu_keys_bind(nullptr);
    // Without a window there is no "cursor-left" alias: the left button's own code.
    if (!menu_keys.menu_key_mouse)
        menu_keys.menu_key_mouse = TALC_CODE_MOUSE_LEFT;
    if (races)
        open_races();
    if (screen == MENU_LIST_CHOOSER) {
        menu_open(MENU_NEW_RACE);
        list_chooser_open(&settings.track, "Choose Track");
    } else {
        menu_open(screen);
    }
    menu_state.cursor_x = menu_state.cursor_y = -1;

    // Frame 0 draws once so that the widgets have their rectangles; each input is a frame.
    draw_frame(width, height);
    menu_hover();
    for (int i = 4; i < argc; i++) {
        menu_state.menu_input_blocked = 0;
        if (!apply_input(argv[i]))
            return 1;
        draw_frame(width, height);
        menu_hover();
    }
    glFinish();
    if (!rmtool_write_picture(argv[3], width, height))
        return 1;
    printf("screen: %d\n", menu_state.menu_screen);
    printf("highlight: %d\n", menu_state.menu_highlight);
    if (menu_state.quit_requested)
        printf("quit: 1\n");
    if (current_track_name)
        print_race();
    const MenuScreenTable* table = menu_screen_table(menu_state.menu_screen);
    for (int k = 0; table && k < table->count; k++) {
        const int* hit = menu_item_hit(&table->items[k]);
        char buffer[64];
        printf("item %d: %d %d %d %d %s\n", k, hit[0], hit[1], hit[2], hit[3],
               item_value(table->items[k], buffer, sizeof buffer));
    }
    return races ? rmtool_race_world_close() : 0;
}
