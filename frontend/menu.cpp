/*
 * Draws the menus' boxes, texts and setting rows, and applies keys and the mouse to sliders and
 * text fields. Shapes and texts go through a small transform stack and end up either in OpenGL or,
 * while a sink is set, at the sink in window pixels. A screen opens a space, moves a pen along
 * with the matrix and draws its rows, and drawing a row stores its hit rectangle in pixels. Mouse
 * input on a slider is tested against the rectangle and bar ends from its last drawing, so drawing
 * has to come first. Each begin or push needs its matching end, or later drawing is displaced.
 */
#include "frontend/menu.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/font.h"
#include "engine/gl.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/hud.h"
#include "frontend/menu_screens.h"
#include "game/menu_state.h"
#include "game/settings.h"

const float menu_backdrop_colour[4] = { 0.2f, 0.2f, 0.2f, 0.5f };
const MenuStyle menu_label_colours = { { 0, 0, 0, 0.25f }, { 0.9f, 0.9f, 0.9f, 1 } };
const MenuStyle menu_style_normal = { { 0.5f, 0.5f, 0.5f, 0.25f }, { 0.9f, 0.9f, 0.9f, 0.8f } };
const MenuStyle menu_style_highlight = { { 0.9f, 0.9f, 0.9f, 0.8f }, { 0, 0, 0, 1 } };
const MenuStyle menu_style_accent = { { 0, 1, 0, 0.3f }, { 0.9f, 0.9f, 0.9f, 0.8f } };
const MenuStyle menu_style_accent_highlight = { { 0, 1, 0, 0.8f }, { 0.9f, 0.9f, 0.9f, 1 } };
const MenuStyle menu_style_row_even = { { 0.3f, 0.3f, 0.3f, 0.25f }, { 0.9f, 0.9f, 0.9f, 0.8f } };
const MenuStyle menu_style_row_odd = { { 0.2f, 0.2f, 0.2f, 0.25f }, { 0.9f, 0.9f, 0.9f, 0.8f } };
const char* const build_label = "2010-11-15 snapshot";

namespace {

// Null selects OpenGL. Only the pointer is kept, so the object must outlive its use here.
const MenuSink* sink = nullptr;

// The menus' own copy of the model-view matrix, kept in both modes: with a sink it is the
// only one, and it maps local units to window pixels (y down).
struct Xform {
    // A local point (x, y) lands at pixel (ox + kx * x, oy + ky * y); ky is negative because local
    // y points up.
    double ox, oy, kx, ky;
};
enum { XFORM_DEPTH = 16 };
Xform xforms[XFORM_DEPTH];
int xform_top = 0;

Xform& xf()
{
    return xforms[xform_top];
}

void xf_push()
{
    // The new level starts as a copy of the current one, as glPushMatrix does. The stack holds 16
    // levels, so at most 15 pushes can be tracked at once.
    if (xform_top + 1 < XFORM_DEPTH) {
        xforms[xform_top + 1] = xforms[xform_top];
        xform_top++;
    }
    if (!sink)
        glPushMatrix();
}

void xf_pop()
{
    if (xform_top > 0)
        xform_top--;
    if (!sink)
        glPopMatrix();
}

// Identity at depth -1: view units, x -W..W, y -H..H.
void xf_identity()
{
    const double w = view_half_width, h = view_half_height;
    // For an 800 x 600 window and half sizes 1 and 0.75, the origin is (400, 300) and the scales
    // are 400 and -400, so (1, 0.75) maps to (800, 0), the top right corner.
    xf() = { screen_width * 0.5, screen_height * 0.5, screen_width / (2 * w), -screen_height / (2 * h) };
    if (!sink) {
        glLoadIdentity();
        glTranslatef(0, 0, -1);
    }
}

void xf_translate(float dx, float dy)
{
    // The offset is in local units and is therefore scaled first, which matches glTranslatef. A
    // translation made before a scale is thus in the outer units.
    xf().ox += xf().kx * dx;
    xf().oy += xf().ky * dy;
    if (!sink)
        glTranslatef(dx, dy, 0);
}

void xf_scale(float s)
{
    xf().kx *= s;
    xf().ky *= s;
    if (!sink)
        glScalef(s, s, s);
}

void fill(const float c[4], float x0, float y0, float x1, float y1)
{
    if (sink) {
        const Xform& t = xf();
        // y1 goes first because the pixel axis points down: with x0 < x1 and y0 < y1 the sink gets
        // the top left corner, then the bottom right one.
        sink->rect(sink->user, c, float(t.ox + t.kx * x0), float(t.oy + t.ky * y1), float(t.ox + t.kx * x1),
                   float(t.oy + t.ky * y0));
        return;
    }
    hud_fill_rect(c[0], c[1], c[2], c[3], x0, y0, x1, y1);
}

// Text with its first line from y to y + 1 of the current matrix.
void text(const float c[4], float x, float y, const char* s, int shadowed)
{
    if (sink) {
        const Xform& t = xf();
        // The y passed on is the bottom of the line, and -ky, the pixels per unit, is its height.
        sink->text(sink->user, c, float(t.ox + t.kx * x), float(t.oy + t.ky * y), float(-t.ky), s, shadowed);
        return;
    }
    glPushMatrix();
    glTranslatef(x, y, 0);
    if (shadowed)
        text_draw_shadowed(c[0], c[1], c[2], c[3], s);
    else
        text_draw(c[0], c[1], c[2], c[3], s);
    glPopMatrix();
}

// The four border strips and the whole box, from x0 to x1 (the box's inside, without t).
void bordered_box(const float c[4], float x0, float x1)
{
    const float t = menu_border;
    // The strips lie under the final full box, so a translucent border is blended twice and stands
    // out: alpha 0.25 covers 1 - 0.75 * 0.75, about 0.44.
    fill(c, x0 - t, 1, x1 + t, 1 + t);
    fill(c, x0 - t, -t, x1 + t, 0);
    fill(c, x0 - t, 0, x0, 1);
    fill(c, x1, 0, x1 + t, 1);
    fill(c, x0 - t, -t, x1 + t, 1 + t);
}

// The label box of a row, then the current matrix moved to x for the value part.
void label_then_move(const char* label, float w, float align, float x)
{
    menu_draw_label_box(label, menu_label_colours.text, menu_label_colours.box, w, align);
    // This level stays open for the value part, and the caller closes it with xf_pop.
    xf_push();
    xf_translate(x, 0);
}

} // namespace

void menu_set_sink(const MenuSink* s)
{
    // Change the sink only between balanced pushes and pops: both look at it to decide whether the
    // OpenGL stack moves too, so a switch in between would leave that stack uneven.
    sink = s;
}

// The space is n units high and fills the largest centred 4:3 area of the window. The pen includes
// the margin, so multiplying it by sx and sy gives window pixels directly. For 1600 x 900 and n =
// 20, sx is 45 and the side margin is 4.44 units, which is 200 pixels.
MenuPen menu_space_pen(float n, float x, float y, float w, float h, int width, int height)
{
    MenuPen p;
    if (w / h > 4.0f / 3.0f) {
        p.x = x + (w - 4.0f / 3.0f * h) * n / (2 * h);
        p.y = y;
        p.sx = height / n;
        p.sy = -height / n;
    } else {
        p.x = x;
        p.y = y - (h - 0.75f * w) * (4 * n / 3) / (2 * w);
        p.sx = 3 * width / (4 * n);
        p.sy = -3 * width / (4 * n);
    }
    return p;
}

// Puts the origin at the top left of the centred 4:3 area, with y up, so rows further down have
// negative y. The aspect test and the scales must agree with menu_space_pen, or the hit rectangles
// would drift away from what is drawn.
void menu_begin_space(float n, float x, float y, MenuPen* pen)
{
    const float w = view_half_width, h = view_half_height;
    xf_push();
    xf_identity();
    if (w / h > 4.0f / 3.0f) {
        xf_translate(-4.0f / 3.0f * h, h);
        xf_scale(2 * h / n);
    } else {
        xf_translate(-w, 0.75f * w);
        xf_scale(1.5f * w / n);
    }
    xf_translate(x, y);
    *pen = menu_space_pen(n, x, y, w, h, screen_width, screen_height);
}

void menu_end_space()
{
    xf_pop();
}

// Moves matrix and pen together. The row functions shift only the matrix for their inner parts and
// restore it, so the pen stays at the row's start.
void menu_move(MenuPen* pen, float dx, float dy)
{
    xf_translate(dx, dy);
    pen->x += dx;
    pen->y += dy;
}

void menu_store_rect(int hit[4], const MenuPen* pen, float w)
{
    // The order is left, top, right, bottom. The top comes from y + 1 because sy is negative: a
    // pen at (2, -3) with scales 45 and -45 and w = 10 gives 90, 90, 540, 135.
    hit[0] = int(pen->x * pen->sx);
    hit[1] = int((pen->y + 1) * pen->sy);
    hit[2] = int((pen->x + w) * pen->sx);
    hit[3] = int(pen->y * pen->sy);
}

int menu_rect_contains(const int hit[4], int x, int y)
{
    // The edges are excluded, so a cursor on the line shared by two touching rows hits neither,
    // and an all-zero rectangle contains nothing.
    return hit[0] < x && x < hit[2] && hit[1] < y && y < hit[3];
}

void menu_draw_label_box(const char* s, const float text_colour[4], const float box_colour[4], float w, float align)
{
    const float tw = text_width(s);
    // A text wider than w widens the box. The spare width is then shared out by align: 0 puts the
    // text left, 0.5 in the middle and 1 right, so w = 10 with a 4 wide text and align 1 starts it
    // at 6.
    const float wide = w > tw ? w : tw;
    bordered_box(box_colour, 0, wide);
    text(text_colour, (wide - tw) * align, 0, s, 0);
}

const MenuStyle& menu_item_style(int highlighted)
{
    return highlighted ? menu_style_highlight : menu_style_normal;
}

void menu_draw_button(SettingButton* b, int highlighted, const MenuPen* pen, float w)
{
    const MenuStyle& st = menu_item_style(highlighted);
    menu_draw_label_box(b->label, st.text, st.box, w, 0);
    menu_store_rect(b->hit, pen, w);
}

void menu_draw_choice(SettingChoice* c, int highlighted, const MenuPen* pen, float w, float split)
{
    const float t = menu_border;
    menu_store_rect(c->hit, pen, w);
    // The label's inside stops one border short of the split and the value's starts one border
    // after it, so the two frames meet exactly there.
    label_then_move(c->label, w * split - t, 0, w * split + t);
    const MenuStyle& st = menu_item_style(highlighted);
    // An index outside the list shows an empty value instead of reading past the names.
    const char* name = c->index >= 0 && c->index < c->count ? c->names[c->index] : "";
    menu_draw_label_box(name, st.text, st.box, w * (1 - split) - t, 0);
    xf_pop();
}

void menu_draw_slider(SettingSlider* s, int highlighted, const MenuPen* pen, float w, float align, float split)
{
    const float t = menu_border;
    char widest[64], value[64];
    // The value column is sized for at least "1000.00", so it keeps its width while the value
    // changes.
    snprintf(widest, sizeof widest, "%.2f", s->maximum > 1000 ? s->maximum : 1000.0);
    snprintf(value, sizeof value, "%.2f", s->value);
    const float vw = text_width(widest);
    double f = (s->value - s->minimum) / (s->maximum - s->minimum);
    if (!(f > 0)) // also an empty range's NaN: no fill
        f = 0;
    else if (f > 1)
        f = 1;
    menu_store_rect(s->hit, pen, w);
    // These are the pixel ends of the bar's inside, the same span the fill below uses, so a click
    // lands where the fill will end.
    s->bar_x0 = int((pen->x + w * split + t) * pen->sx);
    s->bar_x1 = int((pen->x + w) * pen->sx);
    // Three borders are taken off: the label's right one and the value's two. The value box then
    // ends exactly where the bar's frame begins.
    menu_draw_label_box(s->label, menu_label_colours.text, menu_label_colours.box, w * split - vw - 3 * t, align);
    xf_push();
    xf_translate(w * split - vw - t, 0);
    menu_draw_label_box(value, menu_label_colours.text, menu_label_colours.box, vw, 1);
    xf_pop();
    const MenuStyle& st = menu_item_style(highlighted);
    const float c = w * split;
    // Strips first and the whole box after, as in bordered_box, with the left outer edge at c.
    fill(st.box, c, 1, w + t, 1 + t);
    fill(st.box, c, -t, w + t, 0);
    fill(st.box, c, 0, c + t, 1);
    fill(st.box, w, 0, w + t, 1);
    fill(st.box, c, -t, w + t, 1 + t);
    fill(st.text, c + t, 0, float(c + t + (w - c - t) * f), 1);
}

void menu_draw_text_cursor(const SettingText* e, float r, float g, float b, int position)
{
    const int length = int(strlen(e->buffer));
    // A position outside the text, such as -1, draws no cursor.
    if (position < 0 || position > length)
        return;
    // Holds the text before the cursor for measuring, so the buffer's text may be at most
    // SETTING_TEXT_MAX characters long.
    char head[SETTING_TEXT_MAX + 1];
    memcpy(head, e->buffer, size_t(position));
    head[position] = 0;
    // Past the last character the cursor takes the width of a space.
    const char at[2] = { position < length ? e->buffer[position] : ' ', 0 };
    const float x0 = text_width(head);
    const float x1 = x0 + text_width(at);
    const float colour[4] = { r, g, b, 1 };
    if (sink) {
        fill(colour, x0, 0, x1, 1);
        return;
    }
    // Opaque: blending and texturing off, drawn before the text so the character shows on it.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor4f(r, g, b, 1);
    glBegin(GL_QUADS);
    glVertex3f(x0, 0, 0);
    glVertex3f(x1, 0, 0);
    glVertex3f(x1, 1, 0);
    glVertex3f(x0, 1, 0);
    glEnd();
}

void menu_draw_text_field(SettingText* e, int highlighted, const MenuPen* pen, float w, float align, float split)
{
    const float t = menu_border;
    menu_store_rect(e->hit, pen, w);
    label_then_move(e->label, w * split - t, align, w * split + t);
    const MenuStyle& st = menu_item_style(highlighted);
    // This box keeps the column's width whatever the text, unlike menu_draw_label_box, which grows
    // with it.
    bordered_box(st.box, 0, w * (1 - split) - t);
    if (highlighted)
        menu_draw_text_cursor(e, 0.5f, 0.5f, 0.5f, e->cursor);
    text(st.text, 0, 0, e->buffer, 0);
    xf_pop();
}

void menu_draw_key_binding(SettingKeyBinding* k, int highlighted, const MenuPen* pen, float w, float align,
                           float split)
{
    const float t = menu_border;
    // The precisions below keep the texts inside this buffer: 1,000 characters of axis name, a
    // space and "(Negative)" make 1,011 and the NUL.
    char value[1100];
    // A capture in progress hides the current binding, and a key name takes precedence over an
    // axis.
    if (menu_state.menu_key_capture == k)
        snprintf(value, sizeof value, "<<PRESS A KEY>>");
    else if (k->key_name)
        snprintf(value, sizeof value, "%.1023s", k->key_name);
    else if (k->axis_name)
        snprintf(value, sizeof value, "%.1000s %s", k->axis_name, k->axis_max < 0 ? "(Negative)" : "(Positive)");
    else
        snprintf(value, sizeof value, "None");
    menu_store_rect(k->hit, pen, w);
    label_then_move(k->label, w * split - t, align, w * split + t);
    const MenuStyle& st = menu_item_style(highlighted);
    menu_draw_label_box(value, st.text, st.box, w * (1 - split) - t, align);
    xf_pop();
}

void menu_fill_view(const float colour[4])
{
    // The pushed identity makes the rectangle cover the whole view wherever the caller's matrix
    // stands, and the pop restores that matrix.
    xf_push();
    xf_identity();
    fill(colour, -view_half_width, -view_half_height, view_half_width, view_half_height);
    xf_pop();
}

void menu_fill_rect(const float colour[4], float x0, float y0, float x1, float y1)
{
    fill(colour, x0, y0, x1, y1);
}

void menu_push_scale(float s)
{
    // The level stays pushed; menu_view_end or menu_end_space takes it off.
    xf_push();
    xf_scale(s);
}

void menu_view_begin(float x, float y, float scale)
{
    xf_push();
    xf_identity();
    // Translating before scaling keeps x and y in view units.
    xf_translate(x, y);
    xf_scale(scale);
}

void menu_view_end()
{
    xf_pop();
}

void menu_draw_text_at(float x, float y, float height, const float colour[4], const char* s, int shadowed)
{
    xf_push();
    xf_translate(x, y);
    xf_scale(height);
    text(colour, 0, 0, s, shadowed);
    xf_pop();
}

void menu_draw_backdrop()
{
    menu_fill_view(menu_backdrop_colour);
    static const float grey[4] = { 0.75f, 0.75f, 0.75f, 1 };
    // The origin is the bottom right corner and a line is 1/32 of the view's height. Starting at
    // minus the text's width makes the label end at the right edge.
    menu_view_begin(view_half_width, -view_half_height, view_half_height / 16);
    text(grey, -text_width(build_label), 0, build_label, 1);
    menu_view_end();
}

void menu_slider_input(SettingSlider* s, int key)
{
    double v;
    const int x = menu_state.cursor_x, y = menu_state.cursor_y;
    // The tests for 0 keep an unbound action, whose key would be 0, from matching a key code of 0.
    if (key != 0 && key == menu_keys.menu_key_left) {
        v = s->value - s->step;
    } else if (key != 0 && key == menu_keys.menu_key_right) {
        v = s->value + s->step;
    } else if (((key != 0 && key == menu_keys.menu_key_mouse) || key == MENU_KEY_DRAG) &&
               menu_rect_contains(s->hit, x, y) && s->bar_x0 - 15 <= x && x <= s->bar_x1 + 15) {
        if (s->bar_x1 == s->bar_x0)
            return; // a bar without width has no value under the cursor
        // Snaps to whole steps counted from the minimum. With a bar from 100 to 300, a range of 0
        // to 10 and a step of 0.5, x = 207 gives floor(10.7 + 0.5) = 11 steps, hence 5.5.
        v = std::floor(double(x - s->bar_x0) / (s->bar_x1 - s->bar_x0) * (s->maximum - s->minimum) / s->step + 0.5) *
                s->step +
            s->minimum;
    } else {
        return;
    }
    // Both the arrow keys and the mouse end here, so a step beyond an end, or a click in the 15
    // pixel margin beside the bar, stops at the limit.
    const float lo = float(s->minimum), hi = float(s->maximum), f = float(v);
    s->value = f < lo ? lo : f > hi ? hi : f;
}

void menu_text_field_input(SettingText* e, int key)
{
    int length = int(strlen(e->buffer));
    // The text may have become shorter since the last key, so the cursor is pulled back before it
    // is used as an index.
    if (e->cursor > length)
        e->cursor = length;
    if (key != 0 && key == menu_keys.menu_key_left) {
        if (e->cursor > 0)
            e->cursor--;
        return;
    }
    if (key != 0 && key == menu_keys.menu_key_right) {
        if (e->cursor < length)
            e->cursor++;
        return;
    }
    if (key == 8) {
        if (e->cursor > 0) {
            e->cursor--;
            // The count includes the NUL: with "abcd" and the cursor at 2, it drops to 1 and the 3
            // bytes "cd" and NUL move down, leaving "acd".
            memmove(e->buffer + e->cursor, e->buffer + e->cursor + 1, size_t(length - e->cursor));
        }
        return;
    }
    if (key == 127) {
        if (e->cursor < length)
            memmove(e->buffer + e->cursor, e->buffer + e->cursor + 1, size_t(length - e->cursor));
        return;
    }
    // The "C" locale's classes: printable ASCII and the blanks (space and tab).
    if (key < 0 || key > 255 || !(isalnum(key) || ispunct(key) || isblank(key)))
        return;
    const int m = e->max_length;
    // A cursor at the maximum length takes no more characters, so writes stay within max_length
    // characters and the NUL.
    if (e->cursor >= m)
        return;
    if (e->insert) {
        // In a full field the last character falls off: "abcd" with a maximum of 4, the cursor at
        // 1 and x typed keeps 2 characters and becomes "axbc".
        const int keep = (length < m ? length : m - 1) - e->cursor; // characters that move up
        if (keep > 0)
            memmove(e->buffer + e->cursor + 1, e->buffer + e->cursor, size_t(keep));
        e->buffer[e->cursor] = char(key);
        const int n = e->cursor + 1 + (keep > 0 ? keep : 0);
        e->buffer[n < m ? n : m] = 0;
    } else {
        e->buffer[e->cursor] = char(key);
        // Overwriting inside the text leaves its end alone; only appending needs a new NUL.
        if (e->cursor == length)
            e->buffer[length + 1] = 0;
    }
    e->cursor++;
}

void menu_draw()
{
    // A screen without a table or a draw function draws nothing.
    const MenuScreenTable* table = menu_screen_table(menu_state.menu_screen);
    if (table && table->draw)
        table->draw();
}
