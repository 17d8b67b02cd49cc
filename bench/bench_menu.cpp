// bench_menu: the menu drawing.
//   menu_frame_console: N ms   the console screen with 50 full message lines and a full
//                              input line at 1024 x 768, drawn with the data's font, glFinish
//                              included, on the headless context (llvmpipe): mean over 40
//                              frames after 8 warm-up frames
//   menu_frame_new_race: N ms  the New Race screen (47 items: buttons, choices, sliders and
//                              the 40 gates on their finer grid) the same way
// With an argument, the data set in that folder is used; otherwise mkdata writes one into
// a temporary folder first.
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/font.h"
#include "engine/gl.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/console.h"
#include "frontend/menu.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "platform/host/host_egl.h"
#include "terrain/track_list.h"
#include "tools/common/bench_data.h"
#include "tools/common/gl_target.h"

namespace {

const int width = 1024, height = 768;

int open_context()
{
    if (!host_egl_open_headless()) {
        fprintf(stderr, "bench_menu: no OpenGL context: %s\n", host_egl_error());
        return 0;
    }
    gl_load_extensions();
    if (!gl_target_open(width, height, 1)) {
        fprintf(stderr, "bench_menu: no framebuffer objects to draw into\n");
        return 0;
    }
    font_load_all();
    if (!font_main.tid) {
        fprintf(stderr, "bench_menu: the data has no font\n");
        return 0;
    }
    screen_width = width;
    screen_height = height;
    camera_set_perspective(width, height);
    return 1;
}

// The mean time of one frame of the open screen, in ms.
double frame_ms()
{
    auto frame = [] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        menu_draw();
        glFinish();
    };
    for (int i = 0; i < 8; ++i)
        frame();
    const int frames = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        frame();
    return bench_seconds_since(start) / frames * 1e3;
}

void console_frame()
{
    // Every shown line as long as a message line holds, and a full console line.
    for (int i = 0; i < CONSOLE_LINES; i++) {
        std::string line = "line " + std::to_string(i) + ": ";
        while (line.size() < MESSAGE_LINE_SIZE - 1)
            line += char('a' + line.size() % 26);
        msg_store(line.c_str());
    }
    console_reset();
    for (int i = 0; i < CONSOLE_LINE_MAX; i++)
        console.line.buffer[i] = char('A' + i % 26);
    console.line.buffer[CONSOLE_LINE_MAX] = 0;
    menu_open(MENU_CONSOLE);
    printf("menu_frame_console: %.2f ms\n", frame_ms());
}

// The tracks' names in the Track choice, as start-up gives them.
void new_race_frame()
{
    track_list_discover();
    settings_take_track_list(nullptr);
    menu_open(MENU_NEW_RACE);
    printf("menu_frame_new_race: %.2f ms\n", frame_ms());
}

} // namespace

int main(int argc, char** argv)
{
    const BenchData data = bench_data_open(argc, argv, "bench_menu");
    if (data.folder.empty())
        return 1;
    const int drawn = open_context();
    if (drawn) {
        console_frame();
        new_race_frame();
    }
    bench_data_done(data);
    return drawn ? 0 : 1;
}
