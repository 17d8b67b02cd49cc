// menu.h: the menu grid that scales with the window, the menu colours, the five kinds of
// widget with their drawing and, for sliders and text fields, their keys, the backdrop
// with the build label, and menu_draw, which draws the open screen once per frame.
// The screens' own tables and actions are menu_screens.h's and their files'; which keys
// reach them is menu_input.h's. Main thread only.
#pragma once

#include <bit>

struct SettingButton;
struct SettingChoice;
struct SettingSlider;
struct SettingText;
struct SettingKeyBinding;

constexpr float menu_border = 0.125f;      // menu units around every box
constexpr float menu_button_width = 15.0f; // screen titles and buttons
constexpr float MENU_ROW_PITCH = 1.375f;   // 1 + 3 * menu_border
constexpr float MENU_WIDE_ROW = std::bit_cast<float>(0x4227FC97u); // 41.99667, not 42
constexpr float MENU_HALF_ROW = std::bit_cast<float>(0x41A2AAABu); // 20.333334
constexpr int MENU_GRID = 32;              // units across the 4:3 area's height

struct MenuStyle {
    float box[4];
    float text[4];
};

extern const float menu_backdrop_colour[4];
extern const MenuStyle menu_label_colours;
extern const MenuStyle menu_style_normal;
extern const MenuStyle menu_style_highlight;
extern const MenuStyle menu_style_accent;
extern const MenuStyle menu_style_accent_highlight;
extern const MenuStyle menu_style_row_even;
extern const MenuStyle menu_style_row_odd;
extern const char* const build_label;

// The running position a screen keeps beside the OpenGL matrix: origin in menu units from
// the window's top-left corner (y up), scale in pixels per unit (sy negative).
struct MenuPen {
    float x, y;
    float sx, sy;
};

// A seam for tests and tools: while a sink is set, the menu drawing makes no OpenGL call
// at all and hands every rectangle and text here instead, in window pixels (y down).
// A text's height is its line height in pixels; its x and y are the first line's
// lower-left corner.
struct MenuSink {
    void* user;
    void (*rect)(void* user, const float colour[4], float x0, float y0, float x1, float y1);
    void (*text)(void* user, const float colour[4], float x, float y, float height, const char* text,
                 int shadowed);
};
void menu_set_sink(const MenuSink* sink); // null: draw with OpenGL again

// ---- the grid ---------------------------------------------------------------------
// The pen of an n-unit grid moved by (x, y) units, for a view of unit half extents w x h
// and a drawable of width x height pixels.
MenuPen menu_space_pen(float n, float x, float y, float w, float h, int width, int height);
// Pushes the model-view matrix, sets up the n-unit grid over the centred 4:3 area of the
// current view (view_half_width, view_half_height, screen_width, screen_height) moved by
// (x, y) units, and fills the pen. menu_end_space pops the matrix.
void menu_begin_space(float n, float x, float y, MenuPen* pen);
void menu_end_space();
// Moves the matrix and the pen's origin by (dx, dy) menu units.
void menu_move(MenuPen* pen, float dx, float dy);
// Stores the pixel rectangle of a widget of width w (menu units) at the pen.
void menu_store_rect(int hit[4], const MenuPen* pen, float w);
// 1 when (x, y) lies strictly inside the rectangle.
int menu_rect_contains(const int hit[4], int x, int y);

// ---- widgets ----------------------------------------------------------------------
// A box with text at the current matrix, widened to the text when the text is wider;
// align 0 left, 0.5 centred, 1 right.
void menu_draw_label_box(const char* text, const float text_colour[4], const float box_colour[4], float w,
                         float align);
const MenuStyle& menu_item_style(int highlighted);
// w: menu_button_width, or wider where a screen says so (the page buttons of long lists).
void menu_draw_button(SettingButton* b, int highlighted, const MenuPen* pen, float w);
void menu_draw_choice(SettingChoice* c, int highlighted, const MenuPen* pen, float w, float split);
void menu_draw_slider(SettingSlider* s, int highlighted, const MenuPen* pen, float w, float align, float split);
void menu_draw_text_field(SettingText* e, int highlighted, const MenuPen* pen, float w, float align, float split);
void menu_draw_text_cursor(const SettingText* e, float r, float g, float b, int position);
void menu_draw_key_binding(SettingKeyBinding* k, int highlighted, const MenuPen* pen, float w, float align,
                           float split);
// The translucent quad over the whole window and the build label in its lower right corner.
void menu_draw_backdrop();
// A quad over the whole view at depth -1 in one colour (identity matrix, blended).
void menu_fill_view(const float colour[4]);
// Text drawn with a shadow at the current matrix, scaled by height units and moved to
// (x, y) first; the building block of the screens' free-standing lines.
void menu_draw_text_at(float x, float y, float height, const float colour[4], const char* text, int shadowed);
// A blended, untextured rectangle in one colour at the current matrix.
void menu_fill_rect(const float colour[4], float x0, float y0, float x1, float y1);
// Pushes the matrix scaled by s about the current origin (a table drawn in smaller units);
// menu_end_space pops it.
void menu_push_scale(float s);
// Loads the identity at depth -1 of the view, for lines placed in view units.
void menu_view_begin(float x, float y, float scale);
void menu_view_end();

// ---- widget input -------------------------------------------------------------------
// Keys are event codes as the frame loop delivers them: characters below 256, key codes,
// MENU_KEY_DRAG.
void menu_slider_input(SettingSlider* s, int key);
void menu_text_field_input(SettingText* e, int key);

// ---- the frame --------------------------------------------------------------------
// Draws the open screen; nothing for MENU_NONE or a screen that has no table yet.
void menu_draw();
