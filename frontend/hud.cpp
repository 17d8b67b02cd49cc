/*
 * Draws the 2D layer over the 3D view in two independent passes: hud_draw_race for the
 * instruments, pit board, map and title, and hud_draw_overlay for the results, statistics and
 * messages. Both work between begin_2d and end_2d, in view units on the plane z = -1, where the
 * screen spans plus and minus view_half_width and view_half_height. Shapes are drawn at once, but
 * texts are queued by put_text and drawn by end_2d, so they lie above every shape of their pass. A
 * text sink, when set, receives the texts instead. hud_load_overlays has to run first, as it loads
 * the fonts and the three textures.
 */
#include "frontend/hud.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <ode/ode.h>

#include "engine/font.h"
#include "engine/gl.h"
#include "engine/model.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/shader.h"
#include "engine/texture.h"
#include "frontend/camera.h"
#include "frontend/scene.h"
#include "game/frame_timing.h"
#include "game/net_client.h"
#include "game/race_results.h"
#include "game/series.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/bike_drivetrain.h"
#include "sim/race.h"
#include "sim/race_timing.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"

unsigned tach_texture = 0;
unsigned shifter_texture = 0;
unsigned pitboard_texture = 0;

void hud_load_overlays()
{
    font_load_all();
    tach_texture = texture_load("!@tach.png");
    shifter_texture = texture_load("!@shifter.png");
    pitboard_texture = texture_load("!@pitboard.png");
}

namespace {

constexpr float PI = 3.14159265358979f;

// The render statistics' maxima: raised each time the lines are shown.
struct RenderStatMaxima {
    int ground, model, billboards, decals, texture_changes, shader_changes;
};
RenderStatMaxima stat_max;

// While its text callback is set, put_text hands every line to it and nothing is queued or drawn.
HudTextSink text_sink;

// A 2D frame inside the view: local (x, y) is (x0 + x * unit, y0 + y * unit) at z = -1.
struct Frame2D {
    float x0, y0, unit;
};

// The texts of one overlay, drawn together when it ends: one quad list for all of them
// costs far less than a list, a matrix and the font's state for each of a few hundred.
struct PendingText {
    float x, y, height; // view units at z = -1
    float colour[4];
    int shadowed;
    size_t offset; // into pending_chars
};
std::vector<PendingText> pending;
// The characters of all queued texts, each ended by a zero. Entries refer to them by offset
// because the vector may move its storage as it grows.
std::vector<char> pending_chars;

// One line of text with its bottom-left end at local (x, y), height lines high.
void put_text(const Frame2D& f, float x, float y, float height, const float colour[4], int shadowed,
              const char* text)
{
    // An empty text reaches neither the sink nor the queue.
    if (!text[0])
        return;
    const float vx = f.x0 + x * f.unit, vy = f.y0 + y * f.unit, h = height * f.unit;
    if (text_sink.text) {
        // The sink gets the caller's own pointer, often a local buffer that is soon overwritten,
        // so a sink that keeps the text has to copy it during the call.
        HudText t = { text, vx, vy, h, { colour[0], colour[1], colour[2], colour[3] }, shadowed };
        text_sink.text(text_sink.user, t);
        return;
    }
    pending.push_back({ vx, vy, h, { colour[0], colour[1], colour[2], colour[3] }, shadowed, pending_chars.size() });
    // The text is copied with its terminating zero, since callers reuse one buffer for several
    // lines before the flush.
    pending_chars.insert(pending_chars.end(), text, text + strlen(text) + 1);
}

// Every shadow first, then every text, as text_draw_shadowed draws one.
void flush_texts()
{
    // Without a main font texture nothing is drawn, but the queue is still emptied below, so it
    // cannot grow from frame to frame.
    if (!pending.empty() && font_main.tid) {
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(0, 0, -1);
        text_begin_quads();
        for (const PendingText& t : pending)
            if (t.shadowed) {
                // The shadow has half the text's alpha, so a fading title takes its shadow with
                // it. It lies a sixteenth of the text height to the right and below.
                glColor4f(0, 0, 0, t.colour[3] / 2);
                text_emit_quads(t.x + t.height / 16, t.y - t.height / 16, t.height, &pending_chars[t.offset]);
            }
        for (const PendingText& t : pending) {
            glColor4fv(t.colour);
            text_emit_quads(t.x, t.y, t.height, &pending_chars[t.offset]);
        }
        glEnd();
        glPopMatrix();
    }
    pending.clear();
    pending_chars.clear();
}

// The same, its right end at x.
void put_text_right(const Frame2D& f, float x, float y, float height, const float colour[4], int shadowed,
                    const char* text)
{
    // text_width measures at height 1, hence the scaling: a width of 3 at height 2 starts the text
    // 6 units left of x.
    put_text(f, x - text_width(text) * height, y, height, colour, shadowed, text);
}

// The same, centred on the span x0..x1.
void put_text_centred(const Frame2D& f, float x0, float x1, float y, float height, const float colour[4],
                      int shadowed, const char* text)
{
    put_text(f, (x0 + x1 - text_width(text) * height) / 2, y, height, colour, shadowed, text);
}

// The overlays draw over whatever state the 3D view left: no depth, light, fog, alpha test
// or culling (the map's v axis runs downward, which turns its windings round).
void begin_2d()
{
    // Saves the state that the overlays change, so that end_2d can give it back. Each begin_2d
    // needs its end_2d, or the attribute and matrix stacks keep growing.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void end_2d()
{
    // The texts are flushed while the 2D state still holds; after the pops below they would meet
    // the 3D view's depth test, light and fog again.
    flush_texts();
    glPopMatrix();
    glPopAttrib();
}

// A textured quad in the current matrix, white, blended, MODULATE: (x0, y0) is its top-left
// corner and takes (s0, t0).
void textured_quad(unsigned texture, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1)
{
    // Sets all the texture and blend state it needs, so it may follow untextured or hud_fill_rect
    // in any order. Texturing and blending stay on afterwards.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, y1);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, y1);
    glTexCoord2f(s1, t0);
    glVertex2f(x1, y0);
    glEnd();
}

void untextured(float r, float g, float b, float a)
{
    glDisable(GL_TEXTURE_2D);
    glColor4f(r, g, b, a);
}

Bike* bike_in(int slot)
{
    // A slot out of range, such as -1, gives null just like an empty slot, so callers need a
    // single check.
    return slot >= 0 && slot < MAX_RIDERS ? race.riders[slot] : nullptr;
}

// The slot's place in the live classification, or -1.
int position_of(int slot)
{
    for (int i = 0; i < race.classification_count; ++i)
        if (race.classification[i].slot == slot)
            return i;
    return -1;
}

void tachometer_and_gear(const Bike* bike)
{
    // u is half the gauge's side. Moving the origin u in from the right and bottom edges puts the
    // gauge exactly in the corner, with the dial running from -1 to 1.
    const float u = 0.2334025f * view_half_height;
    glPushMatrix();
    glTranslatef(view_half_width - u, -view_half_height + u, -1);
    glScalef(u, u, 1);
    textured_quad(tach_texture, -1, 1, 1, -1, 0, 0, 1, 1);
    glPushMatrix();
    // The needle is modelled pointing straight up. OpenGL turns anticlockwise for positive angles,
    // so the clockwise reading is negated; the inner matrix pair keeps the turn away from the
    // shifter.
    glRotatef(-hud_needle_degrees(bike_get_engine_rpm(bike)), 0, 0, 1); // clockwise
    untextured(0.75f, 0, 0, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(0, 0.75f);
    glVertex2f(-0.1f, 0.25f);
    glVertex2f(0.1f, 0.25f);
    glEnd();
    glPopMatrix();
    int column, row;
    hud_gear_cell(bike_get_gear(bike), &column, &row);
    const float third = 1.0f / 3;
    // The shifter texture is a grid of 3 x 3 cells, and the gear picks one: column 1, row 2 takes
    // s from 1/3 to 2/3 and t from 2/3 to 1. It fills the middle third of the dial.
    textured_quad(shifter_texture, -third, third, third, -third, column * third, row * third, (column + 1) * third,
                  (row + 1) * third);
    glPopMatrix();
}

// The lean is measured against the ground under the bike, not against the vertical: the terrain
// normal is turned into the frame body's axes, and its sideways angle from the body's y axis is
// the lean. A bike square to a banked slope therefore has lean 0. The terrain must be loaded,
// which hud_draw_race checks.
void lean_indicator(const Bike* bike)
{
    const dBodyID frame = bike_get_frame_body(bike);
    const dReal* p = dBodyGetPosition(frame);
    float n[3];
    terrain_normal_at(terrain, (float)p[0], (float)p[2], n);
    dVector3 local;
    dBodyVectorFromWorld(frame, n[0], n[1], n[2], local);
    const float lean = std::atan2((float)local[0], (float)local[1]);
    float a0, a1;
    int red;
    if (!hud_lean_sector(lean, &a0, &a1, &red))
        return;
    const float r = red ? 1.0f : 0.0f;
    // Only alpha differs between the two edges, so the sector fades from nothing at half radius to
    // a quarter opaque at the rim.
    const float inner[4] = { r, 0, 0, 0 }, outer[4] = { r, 0, 0, 0.25f };
    const float unit = 0.93361f * view_half_height;
    glPushMatrix();
    glTranslatef(0, 0, -1);
    glScalef(unit, unit, 1);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    hud_draw_arc(a0, a1, 0.5f, 1, inner, outer);
    glPopMatrix();
}

// A square of half side h about the map point (u, v), inside a quad list.
void map_square(float u, float v, float h)
{
    glVertex2f(u - h, v - h);
    glVertex2f(u - h, v + h);
    glVertex2f(u + h, v + h);
    glVertex2f(u + h, v - h);
}

// Turns the bike's world x and z into map coordinates, where 0 to 1 covers the terrain's side of
// length size. size must not be 0; track_map checks that before any call.
void map_point(const Bike* bike, float size, float* u, float* v)
{
    const dReal* p = dBodyGetPosition(bike_get_frame_body(bike));
    *u = (float)p[0] / size;
    *v = (float)p[2] / size;
}

// The arrow's triangles in map units, pointing along -v, turned by (c, s) = the forward
// direction on the ground (x, z) and placed at (u, v).
void map_arrow_triangle(const float (*points)[2], float u, float v, float dx, float dz)
{
    for (int i = 0; i < 3; ++i) {
        const float a = points[i][0], b = points[i][1];
        // (0, -1) goes to (dx, dz); a proper rotation of the map's (u, v) plane.
        glVertex2f(u - dz * a - dx * b, v + dx * a - dz * b);
    }
}

void track_map(int slot)
{
    // Written as a negated test, so a size of 0 or NaN also leaves the map undrawn, and map_point
    // never divides by it.
    if (!track_map_texture || !terrain || !(terrain->size > 0))
        return;
    const float side = 0.466805f * view_half_height;
    const float size = terrain->size;
    glPushMatrix();
    glTranslatef(view_half_width - side, view_half_height, -1);
    glScalef(side, -side, 1); // v downward from the top-left corner
    textured_quad(track_map_texture, 0, 0, 1, 1, 0, 0, 1, 1);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    glBegin(GL_QUADS);
    // Black squares for all bikes come first. The coloured ones that follow have half the side and
    // leave a black border; a bike outside the classification keeps only its black square.
    for (const Bike* bike : race.riders)
        if (bike) {
            float u, v;
            map_point(bike, size, &u, &v);
            map_square(u, v, 1.0f / 64);
        }
    // From the last to the first, so that the leader lies on top.
    for (int i = race.classification_count - 1; i >= 0; --i) {
        Bike* bike = bike_in(race.classification[i].slot);
        if (!bike)
            continue;
        // Finishing is tested before the place, so a leader who has finished turns grey and no
        // longer shows green.
        if (bike_check_finished(bike))
            glColor4f(0.25f, 0.25f, 0.25f, 1);
        else if (i == 0)
            glColor4f(0, 1, 0, 1);
        else
            glColor4f(1, 1, 1, 1);
        float u, v;
        map_point(bike, size, &u, &v);
        map_square(u, v, 1.0f / 128);
    }
    glEnd();
    if (const Bike* bike = bike_in(slot)) {
        float u, v;
        map_point(bike, size, &u, &v);
        const dReal* r = dBodyGetRotation(bike_get_frame_body(bike)); // 3 rows of 4
        // The bike faces -z: its forward axis is the negated third column.
        float dx = (float)-r[2], dz = (float)-r[10];
        // Only the ground part of the heading is kept, so it is scaled back to length 1; a bike
        // pitched steeply would otherwise get a shrunken arrow.
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 0) {
            dx /= len;
            dz /= len;
        } else {
            dx = 0; // pointing straight up or down: north on the map
            dz = -1;
        }
        // Each arrow is two overlapping triangles, a head and a longer tail. The black pair is
        // larger than the red pair drawn over it, which leaves an outline.
        static const float black_head[3][2] = { { 0, -0.03515625f }, { -0.03515625f, 0.03515625f }, { 0.03515625f, 0.03515625f } };
        static const float black_tail[3][2] = { { 0, -0.03515625f }, { -0.0234375f, 0.05859375f }, { 0.0234375f, 0.05859375f } };
        static const float red_head[3][2] = { { 0, -0.0234375f }, { -0.0234375f, 0.0234375f }, { 0.0234375f, 0.0234375f } };
        static const float red_tail[3][2] = { { 0, -0.0234375f }, { -0.01171875f, 0.046875f }, { 0.01171875f, 0.046875f } };
        glBegin(GL_TRIANGLES);
        glColor4f(0, 0, 0, 1);
        map_arrow_triangle(black_head, u, v, dx, dz);
        map_arrow_triangle(black_tail, u, v, dx, dz);
        glColor4f(1, 0, 0, 1);
        map_arrow_triangle(red_head, u, v, dx, dz);
        map_arrow_triangle(red_tail, u, v, dx, dz);
        glEnd();
    }
    glPopMatrix();
}

// Null means that no valid series event is active, while an event without a title gives an empty
// string, so the caller can tell the two apart.
const char* series_event_name()
{
    if (series_active < 0 || series_active >= series_count || !series_list)
        return nullptr;
    const PointsSeries& s = series_list[series_active];
    if (series_moto < 0 || series_moto >= s.moto_count || !s.motos)
        return nullptr;
    return s.motos[series_moto].title ? s.motos[series_moto].title : "";
}

void race_title()
{
    const float alpha = hud_title_alpha(race.sim_tick);
    if (!(alpha > 0))
        return;
    char line1[256], line2[256];
    hud_title_lines(line1, line2, (int)sizeof line1, current_track_name,
                    race.race_laps, race.race_duration_ticks, series_event_name());
    // Lines 0.1 high centred on a 20-unit span about the screen's centre; the first line
    // sits just above the centre.
    const Frame2D f = { 0, 0, 0.1f };
    const float white[4] = { 1, 1, 1, alpha };
    put_text_centred(f, -10, 10, 0, 1, white, 1, line1);
    put_text_centred(f, -10, 10, -1, 1, white, 1, line2);
}

} // namespace

// The corners lie at z = 0, so the caller has to move the matrix to z = -1 first. Texturing is
// restored afterwards, but blending is left off whatever it was before.
void hud_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1)
{
    // The rectangle is a flat colour: a texture left bound by the caller must not tint it.
    GLboolean textured = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(r, g, b, a);
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, 0);
    glVertex3f(x1, y0, 0);
    glVertex3f(x1, y1, 0);
    glVertex3f(x0, y1, 0);
    glEnd();
    glDisable(GL_BLEND);
    if (textured)
        glEnable(GL_TEXTURE_2D);
}

void hud_set_text_sink(const HudTextSink* sink)
{
    // The sink is copied, so the caller's struct need not outlive the call; null goes back to
    // drawing the texts.
    text_sink = sink ? *sink : HudTextSink{};
}

void hud_reset_render_stats()
{
    stat_max = RenderStatMaxima{};
}

// Angles are in radians from straight up, growing clockwise, because sine gives x and cosine gives
// y. The strip is built in the current matrix and colours each edge separately.
void hud_draw_arc(float a0, float a1, float r_inner, float r_outer, const float colour_inner[4],
                  const float colour_outer[4])
{
    // About 31 segments per half turn: a quarter turn gives 15.5, cut to 15, plus 1 = 16. The
    // added 1 also keeps the division below valid when both angles are equal.
    const int segments = (int)(std::fabs(a0 - a1) * 31 / PI) + 1;
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= segments; ++i) {
        const float a = a0 + (a1 - a0) * (float)i / (float)segments;
        const float s = std::sin(a), c = std::cos(a);
        glColor4fv(colour_inner);
        glVertex2f(r_inner * s, r_inner * c);
        glColor4fv(colour_outer);
        glVertex2f(r_outer * s, r_outer * c);
    }
    glEnd();
}

// Draws the pit board in the lower left corner and, for a rider in the classification, the lapping
// banner along the bottom. Its texts are only queued, so it has to run before the end_2d that
// shows them. An empty slot draws nothing.
void hud_draw_position_panel(int slot)
{
    Bike* bike = bike_in(slot);
    if (!bike)
        return;
    const int found = position_of(slot);
    // A rider who is not in the classification is shown as P1 with a gap of 0; found itself is
    // kept for the later checks.
    const int p = found < 0 ? 0 : found;
    const int n = bike_get_lap_and_gate(bike);

    const float unit = 0.6227179f * view_half_height;
    glPushMatrix();
    glTranslatef(-view_half_width, -view_half_height, -1);
    glScalef(unit, unit, 1);
    // The blank strips of the picture are cropped: the quad covers heights 0.8125 down to 0.125,
    // and t runs the other way, so t = 1 - y.
    textured_quad(pitboard_texture, 0, 0.8125f, 1, 0.125f, 0, 0.1875f, 1, 0.875f);
    glPopMatrix();

    // Lines of 0.0703125 from the board's writing area down; the figures at 1.25 times that.
    const Frame2D f = { -view_half_width, -view_half_height, unit };
    const float black[4] = { 0, 0, 0, 1 };
    const float x = 0.37109375f, line = 0.0703125f, big = 1.25f * line;
    float y = 0.6796875f - line;
    put_text(f, x, y, line, black, 0, bike_get_number(bike));
    // Leaves one line empty and adds the extra height of the larger figures, as y is the bottom of
    // a text: 0.609375 - 0.140625 - 0.017578125 = 0.451171875.
    y -= 2 * line + (big - line);
    char text[64];
    if (race.time_trial)
        snprintf(text, sizeof text, "P%d", p + 1);
    else
        snprintf(text, sizeof text, "L%d P%d", n + 1, p + 1);
    put_text(f, x, y, big, black, 0, text);
    y -= big;
    const int gap = found < 0 ? 0 : hud_gap_ticks(race.classification, race.classification_count, p, race.riders);
    snprintf(text, sizeof text, "%+.1f ", gap * sim_step);
    put_text(f, x, y, big, black, 0, text);
    y -= big;
    char time[32];
    // 0 stands for no lap time yet. Its line is then left out and y stays put, so the best time
    // moves up into its place.
    const float last = race.time_trial ? (float)(time_trial_last_lap * sim_step) : (n >= 2 ? bike_get_lap_time(bike, n) : 0);
    if (last > 0) {
        hud_format_time_tenths(time, sizeof time, last);
        snprintf(text, sizeof text, "Last - %s ", time);
        put_text(f, x, y, big, black, 0, text);
        y -= big;
    }
    float best = 0;
    if (race.time_trial)
        best = (float)(time_trial_best_lap * sim_step);
    else
        hud_best_lap(bike, &best);
    if (best > 0) {
        hud_format_time_tenths(time, sizeof time, best);
        snprintf(text, sizeof text, "Best - %s", time);
        put_text(f, x, y, big, black, 0, text);
    }

    if (found < 0)
        return;
    char banner[HUD_BANNER_SIZE];
    if (!hud_lapping_banner(banner, race.classification, p, race.riders, first_lap_gates, lap_gates))
        return;
    // The banner is one thirtieth of the view's height. With half extents of 1 and 0.75, h is 0.05
    // and half is 20, so the text is centred on a span of 40 text heights.
    const float h = view_half_height / 15;
    glPushMatrix();
    glTranslatef(0, 0, -1);
    hud_fill_rect(0, 0.5f, 1, 0.5f, -view_half_width, -view_half_height, view_half_width, -view_half_height + h);
    glPopMatrix();
    const Frame2D screen = { 0, -view_half_height, h };
    const float white[4] = { 1, 1, 1, 1 };
    const float half = view_half_width / h;
    put_text_centred(screen, -half, half, 0, 1, white, 0, banner);
}

// The instruments and the board need a bike in the slot; the map and the title are drawn without
// one too.
void hud_draw_race(int slot)
{
    begin_2d();
    if (Bike* bike = bike_in(slot)) {
        tachometer_and_gear(bike);
        hud_draw_position_panel(slot);
        if (settings.lean_indicator.index == 1 && terrain && terrain->heights)
            lean_indicator(bike);
    }
    track_map(slot);
    race_title();
    end_2d();
}

namespace {

const float WHITE[4] = { 1, 1, 1, 1 };
const float GREY[4] = { 0.75f, 0.75f, 0.75f, 1 };

// The results table from the overlay's top-left line; returns the lines it took.
float results_table(int slot, const Frame2D& f)
{
    const ClassificationEntry* entries = race_results_final ? final_classification : race.classification;
    const int count = race.classification_count;
    // At (0.25, -0.25) from the first line: the title's line runs from y to y + 1.
    const float x0 = 0.25f;
    float y = -1.25f;
    glPushMatrix();
    glTranslatef(f.x0 + x0 * f.unit, f.y0 + y * f.unit, -1);
    glScalef(f.unit, f.unit, 1);
    hud_fill_rect(0, 0, 0, 0.25f, 0, 1, 17, -0.5f);
    glPopMatrix();
    const Frame2D t = { f.x0 + x0 * f.unit, f.y0, f.unit };
    put_text_centred(t, 0, 17, y, 1, WHITE, 1, race_results_final ? "Final Results" : "Unofficial Results");
    y -= 0.5f;
    // Headers at half size: their spans are in half units.
    const Frame2D half = { t.x0, t.y0, t.unit / 2 };
    const struct {
        const char* text;
        float a, b;
    } headers[] = { { "No.", 0, 4 }, { "Lap", 4, 8.5f }, { "Gap", 8.5f, 19 }, { "Best Time", 19, 29 }, { "BLap", 29, 34 } };
    for (const auto& h : headers)
        put_text_centred(half, h.a, h.b, 2 * y, 1, WHITE, 1, h.text);

    int row = 0;
    for (int i = 0; i < count; ++i) {
        Bike* bike = bike_in(entries[i].slot);
        if (!bike || !bike_check_finished(bike))
            continue;
        y -= 1;
        // Stripes count the rows drawn, not the classification index, so a skipped rider does not
        // break the alternation.
        if (row % 2 == 1) {
            glPushMatrix();
            glTranslatef(t.x0, t.y0 + y * t.unit, -1);
            glScalef(t.unit, t.unit, 1);
            hud_fill_rect(1, 1, 1, 0.25f, 0, 1, 17, 0);
            glPopMatrix();
        }
        ++row;
        const float* colour = entries[i].slot == slot ? WHITE : GREY;
        char text[64];
        snprintf(text, sizeof text, "%3s", bike_get_number(bike));
        put_text_right(t, 2, y, 1, colour, 1, text);
        snprintf(text, sizeof text, "L%d", hud_laps_from_gates(entries[i].gates_passed, first_lap_gates, lap_gates));
        put_text_right(t, 4.25f, y, 1, colour, 1, text);
        // The time behind the rider ahead.
        const int gap = i == 0 ? 0 : -hud_gap_ticks(entries, count, i, race.riders);
        snprintf(text, sizeof text, "%7.3f", gap * sim_step);
        put_text_right(t, 9, y, 1, colour, 1, text);
        float best = 0;
        const int best_lap = hud_best_lap(bike, &best);
        hud_format_time_thousandths(text, sizeof text, best);
        put_text_right(t, 14.5f, y, 1, colour, 1, text);
        snprintf(text, sizeof text, "(%d)", best_lap);
        put_text_right(t, 17, y, 1, colour, 1, text);
    }

    if (race_results_final && count > 0) {
        y -= 1;
        char time[32], text[160];
        hud_format_time_thousandths(time, sizeof time, (float)((entries[0].last_gate_tick - race.gate_drop_tick) * sim_step));
        snprintf(text, sizeof text, "Total Race Time: %s", time);
        put_text(t, 0, y, 1, GREY, 1, text);
        // Two lines lower, at half size.
        float hy = 2 * (y - 1);
        const float red[4] = { 1, 0, 0, 1 };
        for (int i = 0; i < count; ++i) {
            const Bike* bike = bike_in(entries[i].slot);
            int laps_off = 0;
            float seconds = 0;
            if (!bike || !hud_penalty(entries[i], bike, first_lap_gates, lap_gates, &laps_off, &seconds))
                continue;
            // hy counts half lines: with y = -5 it starts at -12, and the first penalty is drawn
            // at -13, which is 6.5 lines down.
            hy -= 1;
            int used = snprintf(text, sizeof text, "%3s penalized ", bike_get_number(bike));
            // snprintf returns the length it wanted, which can exceed the buffer. Without the
            // check, the remaining size would wrap round to a huge unsigned value and the next
            // write would land outside text.
            if (laps_off > 0 && used >= 0 && used < (int)sizeof text)
                used += snprintf(text + used, sizeof text - (size_t)used, "%d %s ", laps_off, laps_off == 1 ? "lap" : "laps");
            if (used >= 0 && used < (int)sizeof text)
                snprintf(text + used, sizeof text - (size_t)used, "%.2f seconds for cutting track", seconds);
            put_text(half, 0, hy, 1, red, 1, text);
        }
    }
    return -y;
}

} // namespace

void hud_draw_overlay(int slot, FrameTiming* timing)
{
    begin_2d();
    const float h = 0.04f * view_half_height;
    const Frame2D f = { -view_half_width, view_half_height, h };
    // The final table replaces the live one once the results are final, but the number of entries
    // comes from the live classification in both cases.
    const ClassificationEntry* entries = race_results_final ? final_classification : race.classification;
    float x = 0;
    if (race.classification_count > 0) {
        Bike* first = bike_in(entries[0].slot);
        // The table appears once the first entry has finished. The lines below then move right to
        // 17.75, past the table's right edge at 0.25 + 17 = 17.25.
        if (first && bike_check_finished(first)) {
            results_table(slot, f);
            x = 17.5f + 0.25f;
        }
    }

    float y = -1;
    char text[160];
    // Writes one line and steps down, so a switched-off item leaves no gap; y and x are shared
    // with the code around it.
    auto line = [&](const char* t) {
        put_text(f, x, y, 1, WHITE, 1, t);
        y -= 1;
    };
    // The rate comes from the longest frame time gathered, and it is read before the reset below
    // clears it.
    const int fps = timing ? hud_fps((float)timing->frame_time_max) : 0;
    if (timing) {
        // Starting the minimum high and the maximum at 0 lets the next measurements replace them.
        // This happens even when the FPS line is off, so old extremes do not linger.
        timing->frame_time_min = 1.0;
        timing->frame_time_max = 0;
    }
    if (draw_fps) {
        snprintf(text, sizeof text, "FPS - %d", fps);
        line(text);
    }
    if (draw_time) {
        // Before the gate drops the difference is negative or 0, and the clock is held at 0.
        const int ticks = race.sim_tick - race.gate_drop_tick;
        char time[32];
        hud_format_time_tenths(time, sizeof time, (float)((ticks > 0 ? ticks : 0) * sim_step));
        snprintf(text, sizeof text, "Time - %s ", time);
        line(text);
    }
    const int own = race_net.net_own_slot;
    // Needs an open socket and a valid own slot, as the slot indexes the ping table. Both figures
    // are ticks turned into milliseconds: 5 ticks of 0.01 s would read 50 ms.
    if (draw_ping && race_net.net_socket >= 0 && own >= 0 && own < MAX_RIDERS) {
        snprintf(text, sizeof text, "Ping - %dms (%dms offset)", (int)(net_peers.peer_ping[own] * sim_step * 1000),
                 (int)((net_client.net_server_tick - race.sim_tick) * sim_step * 1000));
        line(text);
    }
    if (draw_render_stats) {
        const int ground = terrain ? terrain->ground_polygon_count : 0;
        const int decals = terrain ? terrain->compose_quad_count : 0;
        const struct {
            const char* format;
            int value;
            int* max;
        } stats[] = {
            { "Ground polygons - %d max=%d", ground, &stat_max.ground },
            { "Model polygons - %d max=%d", model_stat_triangles, &stat_max.model },
            { "Billboards - %d max=%d", billboard_draw_count, &stat_max.billboards },
            { "Decals - %d max=%d", decals, &stat_max.decals },
            { "Texture Changes - %d max=%d", texture_change_count, &stat_max.texture_changes },
            { "Shader Changes - %d max=%d", shader_switch_count, &stat_max.shader_changes },
        };
        // The maximum is raised before printing, so the current value never exceeds the maximum
        // shown beside it.
        for (const auto& s : stats) {
            if (s.value > *s.max)
                *s.max = s.value;
            snprintf(text, sizeof text, s.format, s.value, *s.max);
            line(text);
        }
    }
    // The newest lines, oldest first.
    const int visible = message_ring.message_visible < MESSAGE_VISIBLE_MAX ? message_ring.message_visible : MESSAGE_VISIBLE_MAX;
    for (int i = visible; i >= 1; --i)
        line(message_ring.message_lines[hud_message_line(message_ring.message_next, i)]);
    end_2d();
}
