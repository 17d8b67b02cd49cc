/*
 * Draws the video, detail, camera and volume settings with notes on the OpenGL driver, and applies
 * two of them from here: the video mode on request and the roost density at once. The other rows
 * are edited in place by menu_items_input, with no further step on this screen. The FBO and shader
 * rows are drawn by hand to fit a detection box, so menu_draw_graphics splits the item table
 * around them and carries the pen position across. A mode switch reaches the window only after
 * menu_graphics_set_window has supplied one.
 */
#include "frontend/menu_graphics.h"

#include "engine/font.h"
#include "engine/gl.h"
#include "engine/runtime.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "frontend/menu_race.h"
#include "game/discovery.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "platform/talc_window.h"

SettingButton menu_button_switch_mode = { "Switch To Selected Mode Now", {} };

namespace {

constexpr float TITLE_Y = -1.125f;
constexpr float ROW_X = 0.33f, ROW_SPLIT = 0.5f;
constexpr float MODE_X = 21.993334f;
// The _ITEM values index graphics_items and must follow its order; WINDOWED is instead an index
// into the video mode choice.
enum { SWITCH_ITEM = 2, FBO_ITEM = 7, SHADER_ITEM = 8, ROOST_ITEM = 11, WINDOWED = 1 };

// The rows with a detection box: the value box narrowed to make room for it.
constexpr float DETECT_LABEL_W = 20.873333f, DETECT_VALUE_X = 21.123333f, DETECT_VALUE_W = 10.546667f;
constexpr float DETECT_BOX_X = 32.045f, DETECT_BOX_W = 9.951667f;
const MenuStyle detected_style = { { 0, 1, 0, 0.5f }, { 0.9f, 0.9f, 0.9f, 1 } };
const MenuStyle not_detected_style = { { 1, 0, 0, 0.5f }, { 0, 0, 0, 1 } };

// The notes below the rows, centred on the middle of the 4:3 area.
constexpr float NOTE_CENTRE_X = 21.333334f, NOTE_Y = -27.625f, SMALL = 0.75f;

#define ROW(kind, rec, y) { kind, &settings.rec, ROW_X, y, MENU_WIDE_ROW, 0, ROW_SPLIT }
// Rows step down by 1.375 from -5.5 to -26.125, which leaves the space below for the notes
// starting at -27.625.
const MenuItem graphics_items[MENU_GRAPHICS_ITEMS] = {
    { MENU_ITEM_BUTTON, &menu_button_back, 0, -3.125f, menu_button_width, 0, 0 },
    { MENU_ITEM_CHOICE, &settings.video_mode, MODE_X, -2.25f, MENU_HALF_ROW, 0, 0.5f },
    { MENU_ITEM_BUTTON, &menu_button_switch_mode, MODE_X, -3.625f, MENU_HALF_ROW, 0, 0 },
    ROW(MENU_ITEM_SLIDER, ground_detail, -5.5f),
    ROW(MENU_ITEM_SLIDER, ground_texture_detail, -6.875f),
    ROW(MENU_ITEM_CHOICE, ground_texture_dim, -8.25f),
    ROW(MENU_ITEM_CHOICE, ground_mipmaps, -9.625f),
    ROW(MENU_ITEM_CHOICE, use_fbo, -11.0f),
    ROW(MENU_ITEM_CHOICE, use_shader, -12.375f),
    ROW(MENU_ITEM_SLIDER, model_detail, -13.75f),
    ROW(MENU_ITEM_SLIDER, model_texture_detail, -15.125f),
    ROW(MENU_ITEM_SLIDER, roost_density, -16.5f),
    ROW(MENU_ITEM_CHOICE, lens_flare, -17.875f),
    ROW(MENU_ITEM_CHOICE, hide_rider, -19.25f),
    ROW(MENU_ITEM_CHOICE, rigid_camera, -20.625f),
    ROW(MENU_ITEM_SLIDER, fov, -22.0f),
    ROW(MENU_ITEM_SLIDER, first_person_height, -23.375f),
    ROW(MENU_ITEM_SLIDER, first_person_angle, -24.75f),
    ROW(MENU_ITEM_SLIDER, volume, -26.125f),
};
#undef ROW

// Not owned here; while it is null, a mode switch only records the index.
TalcWindow* mode_window = nullptr;

// A choice row whose value box shares its half with whether the feature was found.
void draw_detected_row(SettingChoice* c, int lit, MenuPen* pen, int detected)
{
    // Stored before the pen moves, so the whole row takes clicks, the detection box included.
    menu_store_rect(c->hit, pen, MENU_WIDE_ROW);
    menu_draw_label_box(c->label, menu_label_colours.text, menu_label_colours.box, DETECT_LABEL_W, 0);
    const MenuStyle& st = menu_item_style(lit);
    // An index outside the list shows an empty value box instead of reading past the names.
    const char* name = c->index >= 0 && c->index < c->count ? c->names[c->index] : "";
    menu_move(pen, DETECT_VALUE_X, 0);
    menu_draw_label_box(name, st.text, st.box, DETECT_VALUE_W, 0);
    menu_move(pen, DETECT_BOX_X - DETECT_VALUE_X, 0);
    const MenuStyle& found = detected ? detected_style : not_detected_style;
    menu_draw_label_box(detected ? "Detected" : "Not Detected", found.text, found.box, DETECT_BOX_W, 0.5f);
    // Undoes both moves above, bringing the pen back to the row's left edge, which the caller's x
    // and y assume.
    menu_move(pen, -DETECT_BOX_X, 0);
}

void draw_centred(float y, float size, const char* text)
{
    static const float white[4] = { 1, 1, 1, 1 };
    // The width is scaled before halving: a text 20 units wide at size 0.75 starts at 21.333334 -
    // 7.5 = 13.833334.
    menu_draw_text_at(NOTE_CENTRE_X - text_width(text) * size / 2, y, size, white, text, 1);
}

void switch_video_mode()
{
    const int i = settings.video_mode.index;
    if (mode_window) {
        // Windowed mode passes xres and yres with no flag; any other index asks for fullscreen.
        // video_modes is read with the choice's own index, so the two lists must stay in the same
        // order.
        if (i == WINDOWED) {
            talc_window_request_mode(mode_window, xres, yres, 0);
        } else {
            // "Default Fullscreen" has the size 0 x 0: the desktop's.
            const bool listed = video_modes && i >= 0 && i < settings.video_mode.count;
            talc_window_request_mode(mode_window, listed ? video_modes[i].width : 0,
                                     listed ? video_modes[i].height : 0, TALC_WINDOW_FULLSCREEN);
        }
    }
    // Recorded even when there is no window to switch.
    video_mode_current = i;
}

} // namespace

const MenuScreenTable menu_graphics_table = { graphics_items, MENU_GRAPHICS_ITEMS, menu_draw_graphics,
                                              menu_input_graphics };

void menu_graphics_set_window(TalcWindow* window)
{
    mode_window = window;
}

void menu_draw_graphics()
{
    menu_draw_backdrop();
    MenuPen pen;
    menu_begin_space(MENU_GRID, 0, 0, &pen);
    menu_draw_title("Graphics/Sound Setup", &pen);
    menu_draw_item_range(graphics_items, 0, FBO_ITEM, &pen, 0, TITLE_Y);
    // The range drawn above leaves the pen at its last item, so the first hand-drawn row is moved
    // to relative to that one.
    float x = graphics_items[FBO_ITEM - 1].x, y = graphics_items[FBO_ITEM - 1].y;
    for (int i = FBO_ITEM; i <= SHADER_ITEM; i++) {
        const MenuItem& it = graphics_items[i];
        menu_move(&pen, it.x - x, it.y - y);
        x = it.x;
        y = it.y;
        draw_detected_row(static_cast<SettingChoice*>(it.record), menu_state.menu_highlight == i, &pen,
                          i == FBO_ITEM ? gl_fbo_detected : gl_shaders_detected);
    }
    menu_draw_item_range(graphics_items, SHADER_ITEM + 1, MENU_GRAPHICS_ITEMS, &pen, x, y);
    menu_end_space();

    // A fresh grid puts the origin back at the top-left corner, as the notes use absolute
    // positions and the pen was left at the last row.
    menu_begin_space(MENU_GRID, 0, 0, &pen);
    draw_centred(NOTE_Y, 1, "Some settings will not take effect until next restart");
    draw_centred(NOTE_Y - 1, SMALL, "Driver info:");
    const char* const driver[3] = { gl_vendor_text, gl_renderer_text, gl_version_text };
    // The three driver lines fall at -29.375, -30.125 and -30.875, below the heading at -28.625.
    for (int i = 0; i < 3; i++)
        draw_centred(NOTE_Y - 1 - SMALL * float(i + 1), SMALL, driver[i]);
    menu_end_space();
}

void menu_input_graphics(int key)
{
    const int acted = menu_items_input(graphics_items, MENU_GRAPHICS_ITEMS, key);
    const int item = menu_state.menu_highlight;
    // Done before the test of acted, so any key that ends on this slider copies its value,
    // whatever the rules returned.
    if (item == ROOST_ITEM)
        roost_frequency = int(settings.roost_density.value); // the density changes at once
    if (!acted)
        return;
    // Other items need nothing more here, since the rules have already changed their records.
    if (item == 0)
        menu_open(MENU_MAIN);
    else if (item == SWITCH_ITEM)
        switch_video_mode();
}
