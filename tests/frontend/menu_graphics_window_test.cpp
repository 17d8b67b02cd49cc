// "Switch To Selected Mode Now" on a real window under an X server: windowed at the
// stored size, full screen at the desktop's size or at a listed mode, and back.
#include "engine/runtime.h"
#include "frontend/menu_graphics.h"
#include "frontend/menu_input.h"
#include "game/discovery.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "platform/talc_window.h"
#include "support/menu_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The size of the first frame the window gives within the time limit; 0 x 0 without one.
std::pair<int, int> next_frame_size(TalcWindow* w)
{
    const auto end = Clock::now() + std::chrono::seconds(3);
    do {
        if (TalcFrame* f = talc_frame_begin(w)) {
            const std::pair<int, int> size = { f->width, f->height };
            talc_frame_end(w);
            return size;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < end);
    return { 0, 0 };
}

} // namespace

TEST(GraphicsScreenWindow, TheSwitchButtonChangesTheWindowsMode)
{
    runtime_reset();
    settings_reset();
    const TalcDisplayMode* modes = talc_display_modes();
    ASSERT_NE(modes, nullptr);
    ASSERT_GE(video_modes_build(modes), 3) << "the display lists its own mode";
    TalcWindow* w = talc_window_open("graphics menu", 320, 240, 32, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(next_frame_size(w), std::make_pair(320, 240));
    test_menu_start(MENU_GRAPHICS, nullptr, 0);
    menu_graphics_set_window(w);
    xres = 256;
    yres = 192;

    struct Case {
        const char* what;
        int mode;
        int width, height;
    } cases[] = {
        { "Windowed: the stored size", 1, 256, 192 },
        { "Default Fullscreen: the desktop", 0, modes[0].width, modes[0].height },
        { "Windowed again", 1, 256, 192 },
        { "a listed mode", 2, video_modes[2].width, video_modes[2].height },
    };
    for (const Case& c : cases) {
        settings.video_mode.index = c.mode;
        menu_state.menu_highlight = 2;
        menu_input(menu_keys.menu_key_enter);
        EXPECT_EQ(video_mode_current, c.mode) << c.what;
        EXPECT_EQ(next_frame_size(w), std::make_pair(c.width, c.height)) << c.what;
    }
    menu_graphics_set_window(nullptr);
    talc_window_close(w);
}
