// The Graphics/Sound Setup screen drawn to a sink: its rows, the detection boxes and the
// driver's lines, and what each item's keys change (no window: the mode switch only
// records the mode in use; the window test switches a real one).
#include "engine/gl.h"
#include "engine/runtime.h"
#include "frontend/menu.h"
#include "frontend/menu_graphics.h"
#include "frontend/menu_input.h"
#include "frontend/menu_race.h"
#include "game/discovery.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "platform/talc_window.h"
#include "support/menu_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Colour = std::array<float, 4>;

struct Drawn {
    std::vector<std::string> texts;
    std::vector<Colour> text_colours;
    std::vector<Colour> rect_colours;
    struct Place {
        float x, y, height; // window pixels: the first line's lower-left corner
        int shadowed;
    };
    std::vector<Place> places;
};

void sink_rect(void* user, const float* c, float, float, float, float)
{
    static_cast<Drawn*>(user)->rect_colours.push_back({ c[0], c[1], c[2], c[3] });
}

void sink_text(void* user, const float* c, float x, float y, float height, const char* text, int shadowed)
{
    static_cast<Drawn*>(user)->texts.push_back(text);
    static_cast<Drawn*>(user)->text_colours.push_back({ c[0], c[1], c[2], c[3] });
    static_cast<Drawn*>(user)->places.push_back({ x, y, height, shadowed });
}

std::vector<int> rect(const int hit[4])
{
    return { hit[0], hit[1], hit[2], hit[3] };
}

const TalcDisplayMode display[] = { { 1024, 768, 32 }, { 800, 600, 32 }, { 640, 480, 16 }, { 0, 0, 0 } };

class GraphicsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime_reset();
        settings_reset();
        video_modes_build(display);
        video_mode_current = 0;
        menu_graphics_set_window(nullptr);
        test_menu_start(MENU_GRAPHICS, &sink, 0);
    }
    void TearDown() override { menu_set_sink(nullptr); }
    void frame()
    {
        drawn = Drawn{};
        menu_draw();
    }
    int index_of(const std::string& text) const
    {
        for (size_t i = 0; i < drawn.texts.size(); i++)
            if (drawn.texts[i] == text)
                return int(i);
        return -1;
    }

    Drawn drawn;
    MenuSink sink = { &drawn, sink_rect, sink_text };
};

} // namespace

TEST_F(GraphicsScreen, RowsDetectionBoxesAndDriverLines)
{
    gl_fbo_detected = 1;
    gl_shaders_detected = 0;
    settings.use_shader.index = 1; // switched on, yet not found on this machine
    frame();
    const std::vector<std::string> head = { "2010-11-15 snapshot", "Graphics/Sound Setup", "Back to Main Menu",
                                            "Video Mode", "Default Fullscreen", "Switch To Selected Mode Now",
                                            "Ground Geometric Detail", "50.00", "Ground Texture Levels", "9.00",
                                            "Ground Texture Resolution", "128x128", "Enable Ground Mipmaps", "No",
                                            "Use Framebuffer Objects", "No", "Detected",
                                            "Use Shader Programs", "Yes", "Not Detected",
                                            "Model Geometric Detail", "50.00" };
    ASSERT_GE(drawn.texts.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(drawn.texts.begin(), drawn.texts.begin() + long(head.size())), head);
    const std::vector<std::string> tail = { "Volume", "10.00", "Some settings will not take effect until next restart",
                                            "Driver info:", gl_vendor_text, gl_renderer_text, gl_version_text };
    ASSERT_GE(drawn.texts.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(drawn.texts.end() - long(tail.size()), drawn.texts.end()), tail);

    // Found: white on green; not found: black on red, whatever the setting says.
    EXPECT_EQ(drawn.text_colours[size_t(index_of("Detected"))], (Colour{ 0.9f, 0.9f, 0.9f, 1 }));
    EXPECT_EQ(drawn.text_colours[size_t(index_of("Not Detected"))], (Colour{ 0, 0, 0, 1 }));
    const auto count = [&](const Colour& c) { return std::count(drawn.rect_colours.begin(), drawn.rect_colours.end(), c); };
    EXPECT_EQ(count(Colour{ 0, 1, 0, 0.5f }), 5);
    EXPECT_EQ(count(Colour{ 1, 0, 0, 0.5f }), 5);

    // 24 pixels a unit: the wide rows from x 0.33, the mode items on the right half.
    const int row_right = int((0.33f + MENU_WIDE_ROW) * 24);
    EXPECT_EQ(rect(settings.ground_detail.hit), (std::vector<int>{ 7, 108, row_right, 132 }));
    EXPECT_EQ(rect(settings.use_fbo.hit), (std::vector<int>{ 7, 240, row_right, 264 })) << "the whole row";
    EXPECT_EQ(rect(settings.volume.hit), (std::vector<int>{ 7, 603, row_right, 627 }));
    EXPECT_EQ(rect(settings.video_mode.hit),
              (std::vector<int>{ 527, 30, int((21.993334f + MENU_HALF_ROW) * 24), 54 }));
    EXPECT_EQ(rect(menu_button_switch_mode.hit)[1], 63);
}

// Where the texts stand, 24 pixels a unit (no font here: a text has no width, so a centred
// one starts at the centre).
TEST_F(GraphicsScreen, DetectionBoxesAndNotesWhereTheyBelong)
{
    gl_fbo_detected = 1;
    gl_shaders_detected = 0;
    frame();
    struct Case {
        int text; // index among the drawn texts
        const char* is;
        float x, y, height;
        int shadowed;
    } cases[] = {
        // Use Framebuffer Objects at (0.33, -11): the narrowed value box from 21.123333 of the
        // row, the detection box from 32.045, 9.951667 wide, its text centred.
        { index_of("Use Framebuffer Objects") + 1, "No", 514.88f, 264, 24, 0 },
        { index_of("Detected"), "Detected", 896.42f, 264, 24, 0 },
        { index_of("Not Detected"), "Not Detected", 896.42f, 297, 24, 0 },
        // The lines below the rows, centred on 21.333334, shadowed; the driver's at 3/4 size.
        { index_of("Some settings will not take effect until next restart"),
          "Some settings will not take effect until next restart", 512, 663, 24, 1 },
        { index_of("Driver info:"), "Driver info:", 512, 687, 18, 1 },
        { index_of("Driver info:") + 1, gl_vendor_text, 512, 705, 18, 1 },
        { index_of("Driver info:") + 3, gl_version_text, 512, 741, 18, 1 },
    };
    for (const Case& c : cases) {
        ASSERT_GE(c.text, 0) << c.is;
        ASSERT_LT(size_t(c.text), drawn.texts.size()) << c.is;
        EXPECT_EQ(drawn.texts[size_t(c.text)], c.is);
        const Drawn::Place& p = drawn.places[size_t(c.text)];
        EXPECT_NEAR(p.x, c.x, 0.05) << c.is;
        EXPECT_NEAR(p.y, c.y, 0.05) << c.is;
        EXPECT_NEAR(p.height, c.height, 0.05) << c.is;
        EXPECT_EQ(p.shadowed, c.shadowed) << c.is;
    }
    EXPECT_EQ(drawn.text_colours[size_t(index_of("Driver info:"))], (Colour{ 1, 1, 1, 1 }));
}

TEST_F(GraphicsScreen, EveryItemChangesItsOwnSetting)
{
    frame();
    struct Case {
        int item;
        SettingChoice* choice;
        SettingSlider* slider;
        double before, after; // choice index or slider value after one Right
    } cases[] = {
        { 1, &settings.video_mode, nullptr, 0, 1 },
        { 3, nullptr, &settings.ground_detail, 50, 51 },
        { 4, nullptr, &settings.ground_texture_detail, 9, 10 },
        { 5, &settings.ground_texture_dim, nullptr, 2, 3 },
        { 6, &settings.ground_mipmaps, nullptr, 0, 1 },
        { 7, &settings.use_fbo, nullptr, 0, 1 },
        { 8, &settings.use_shader, nullptr, 0, 1 },
        { 9, nullptr, &settings.model_detail, 50, 51 },
        { 10, nullptr, &settings.model_texture_detail, 9, 10 },
        { 11, nullptr, &settings.roost_density, 250, 260 },
        { 12, &settings.lens_flare, nullptr, 1, 0 },
        { 13, &settings.hide_rider, nullptr, 0, 1 },
        { 14, &settings.rigid_camera, nullptr, 0, 1 },
        { 15, nullptr, &settings.fov, 110, 111 },
        { 16, nullptr, &settings.first_person_height, 0, 0.03125 },
        { 17, nullptr, &settings.first_person_angle, 0, 1 },
        { 18, nullptr, &settings.volume, 10, 10 },
    };
    for (const Case& c : cases) {
        menu_state.menu_highlight = c.item;
        const double before = c.choice ? c.choice->index : c.slider->value;
        EXPECT_EQ(before, c.before) << c.item;
        menu_input(menu_keys.menu_key_right);
        EXPECT_EQ(c.choice ? c.choice->index : c.slider->value, c.after) << c.item;
        EXPECT_EQ(menu_state.menu_highlight, c.item);
    }
    EXPECT_EQ(roost_frequency, 260) << "the roost density takes effect at once";
    EXPECT_EQ(video_mode_current, 0) << "a chosen mode waits for the switch button";
    EXPECT_EQ(menu_state.menu_screen, MENU_GRAPHICS);

    // The switch records the chosen mode as the one in use; back returns to the main menu.
    settings.video_mode.index = 3;
    menu_state.menu_highlight = 2;
    menu_input(menu_keys.menu_key_enter);
    EXPECT_EQ(video_mode_current, 3);
    EXPECT_EQ(settings.video_mode.index, 3);
    menu_state.menu_highlight = 0;
    menu_input(menu_keys.menu_key_enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_MAIN);
}
