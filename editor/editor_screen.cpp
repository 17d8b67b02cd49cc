// The editor screen: the plan view of the ground (flattened, looking straight down), the
// statues' outlines and the track objects, the current mode's marks, and the left-hand
// menu with its text rows.
#include <cmath>
#include <cstdio>

#include "editor/editor.h"
#include "editor/editor_height.h"
#include "engine/font.h"
#include "engine/gl.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/shader.h"
#include "frontend/camera.h"
#include "frontend/scene_objects.h"
#include "terrain/decals.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_mesh.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int CIRCLE_SEGMENTS = 64;
constexpr int COARSE_GROUND_SKIP = 6; // the plan view needs no fine ground textures
constexpr float MENU_WIDTH = 12.0f;   // menu units (1/32 of the screen height)
constexpr float MARKER_RADIUS = 5.0f; // ft, the handles of gates and gradients
constexpr float CURVE_SAMPLE_FT = 0.25f;
// Caps the work of one profile segment: 16384 samples of 0.25 ft reach 4096 ft, and a longer curve
// gets wider steps instead of more of them.
constexpr int PROFILE_STEPS_MAX = 1 << 14;

// Every mark lies on the flattened ground: world (x, z) at height 0.
void vertex(float x, float z)
{
    glVertex3f(x, 0.0f, z);
}

void circle(float x, float z, float radius)
{
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < CIRCLE_SEGMENTS; ++i) {
        // 64 points, 5.625 degrees apart; GL_LINE_LOOP joins the last to the first, so the angle 2
        // pi needs no vertex of its own.
        const float a = (float)i * 2.0f * PI / CIRCLE_SEGMENTS;
        vertex(x + radius * std::cos(a), z + radius * std::sin(a));
    }
    glEnd();
}

void line(float x0, float z0, float x1, float z1)
{
    glBegin(GL_LINES);
    vertex(x0, z0);
    vertex(x1, z1);
    glEnd();
}

// White for the selection, black for the rest.
void selection_colour(int selected)
{
    const float v = selected ? 1.0f : 0.0f;
    glColor4f(v, v, v, 1.0f);
}

// The marker of a statue or decal: centre, handle 4 ft ahead and an arrow towards it, in
// the object's frame turned by its angle.
void object_marker(float x, float z, float angle, int selected)
{
    selection_colour(selected);
    glPushMatrix();
    glTranslatef(x, 0.0f, z);
    // The angle is in radians and OpenGL wants degrees. A turn about +y puts the handle at (x - 4
    // sin angle, z - 4 cos angle): angle 0 points to -z, up the screen, and a quarter turn to -x.
    // The 4 ft and 0.5 ft here must stay equal to the reach the picking uses, or the marks no
    // longer show where to click.
    glRotatef(angle * 180.0f / PI, 0.0f, 1.0f, 0.0f);
    circle(0, 0, 0.5f);
    circle(0, -4, 0.5f);
    glBegin(GL_LINES);
    vertex(0, -0.5f);
    vertex(0, -3.5f);
    vertex(0, -3.5f);
    vertex(1, -2.5f);
    vertex(0, -3.5f);
    vertex(-1, -2.5f);
    glEnd();
    glPopMatrix();
}

void gradient_handles(const EditorState& e)
{
    // Full strength while the handles are being placed, a faint reminder in the other gradient
    // modes.
    glColor4f(1, 1, 1, e.mode == EDITOR_MODE_GRADIENT_PLACEMENT ? 1.0f : 0.25f);
    line(e.a_x, e.a_z, e.b_x, e.b_z);
    line(e.a_x - 10, e.a_z, e.a_x + 10, e.a_z);
    line(e.a_x, e.a_z - 10, e.a_x, e.a_z + 10);
    circle(e.a_x, e.a_z, MARKER_RADIUS);
    circle(e.b_x, e.b_z, MARKER_RADIUS);
    glColor4f(1, 1, 1, 0.25f);
    // The faint circle round A passes through B by default. In gradient edit it passes through the
    // selected profile point's distance instead, so a point at 30 ft shows as a 30 ft circle on
    // the ground.
    float radius = std::hypot(e.b_x - e.a_x, e.b_z - e.a_z);
    if (e.mode == EDITOR_MODE_GRADIENT_EDIT && e.selected_point >= 0 && e.selected_point < e.profile_count)
        radius = e.profile[e.selected_point].distance;
    circle(e.a_x, e.a_z, radius);
}

// Steps of step along length, at least 1 and at most PROFILE_STEPS_MAX: a profile dragged
// out to a far-off B must neither stall the frame nor stop advancing in float steps.
int bounded_count(float length, float step)
{
    const float steps = std::ceil(length / step);
    // Written as a negated test so that NaN also gives 1, along with zero and negative lengths.
    // The upper limit is compared as a float before the cast, because converting a float beyond
    // int's range is undefined. A 10 ft curve at 0.25 ft gives 40; 5000 ft would give 20000 and is
    // cut to 16384.
    if (!(steps >= 1.0f))
        return 1;
    return steps < (float)PROFILE_STEPS_MAX ? (int)steps : PROFILE_STEPS_MAX;
}

// The profile graph with its origin at A: distance along +x, height along -z.
void profile_graph(const EditorState& e)
{
    const float ax = e.a_x, az = e.a_z;
    const int n = e.profile_count;
    // Needs at least one profile point, which mode_marks checks before the call; an empty profile
    // would index entry -1 here.
    const float first = e.profile[0].distance, last = e.profile[n - 1].distance;
    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINE_LOOP);
    // The outline starts on the base line under the first point, follows the profile and comes
    // back down under the last one; the line loop then closes it along the base.
    vertex(ax + first, az);
    for (int k = 0; k < n; ++k) {
        const EditorProfilePoint& p = e.profile[k];
        vertex(ax + p.distance, az - p.height);
        // Type k belongs to the segment from point k to point k + 1, so the last point has no
        // segment to sample. A straight segment needs no extra vertices, since the loop joins its
        // two ends.
        if (k + 1 < n && e.profile_types[k] == EDITOR_SEGMENT_CURVE) {
            const float span = e.profile[k + 1].distance - p.distance;
            const int samples = bounded_count(span, CURVE_SAMPLE_FT);
            // Below the cap the step stays 0.25 ft, so samples keep their place while the far end
            // is dragged. At the cap the span is divided evenly: 5000 ft over 16384 samples is
            // about 0.305 ft each.
            const float step = samples < PROFILE_STEPS_MAX ? CURVE_SAMPLE_FT : span / (float)samples;
            for (int i = 1; i <= samples; ++i) {
                const float d = p.distance + step * (float)i;
                // The count is rounded up, so the last sample can reach or pass the next point,
                // whose own vertex comes from the next turn of the outer loop. For a 1.1 ft span
                // the count is 5: samples at 0.25 to 1.0 are drawn and 1.25 stops the loop.
                if (!(d < e.profile[k + 1].distance))
                    break;
                vertex(ax + d, az - editor_profile_curve_height(k, d));
            }
        }
    }
    vertex(ax + last, az);
    glEnd();
    // Coarse lines every 10 ft, fine ones every 2.5 ft, of distance and of height.
    const struct { float step, alpha; int height_lines; } grids[2] = { { 10.0f, 0.25f, 11 }, { 2.5f, 0.0625f, 41 } };
    for (const auto& g : grids) {
        glColor4f(0, 0, 0, g.alpha);
        const float top = g.step * (float)(g.height_lines - 1);
        glBegin(GL_LINES);
        for (int i = 0; i < g.height_lines; ++i) {
            vertex(ax + first, az - g.step * (float)i);
            vertex(ax + last, az - g.step * (float)i);
        }
        const int lines = bounded_count(last - first, g.step);
        for (int i = 0; i <= lines; ++i) {
            const float d = first + g.step * (float)i;
            if (d > last)
                break;
            vertex(ax + d, az);
            vertex(ax + d, az - top);
        }
        glEnd();
    }
    for (int k = 0; k < n; ++k) {
        selection_colour(k == e.selected_point);
        circle(ax + e.profile[k].distance, az - e.profile[k].height, e.terrain->spacing * 0.5f);
    }
}

void timing_gate_marks(const EditorState& e)
{
    for (int i = 0; i < timing_gate_count; ++i) {
        const TimingGate& g = timing_gates[i];
        const float x = g.point[0], z = g.point[2];
        // The angle is measured from +x towards +z, matching the cos for x and sin for z used for
        // the arc below.
        const float facing = std::atan2(g.direction[2], g.direction[0]);
        selection_colour(i == e.selected_gate);
        glBegin(GL_LINE_LOOP);
        vertex(x, z);
        for (int k = 0; k <= 32; ++k) {
            // 33 points sweep from 90 degrees before the facing to 90 degrees after it, and the
            // loop closes through the centre, giving a half disc on the side the gate faces. For
            // direction (1, 0, 0) the arc runs from -z through +x to +z.
            const float a = facing - PI / 2 + (float)k * PI / 32;
            vertex(x + g.radius * std::cos(a), z + g.radius * std::sin(a));
        }
        glEnd();
        circle(x, z, MARKER_RADIUS);
        const float len = std::hypot(g.direction[0], g.direction[2]);
        // The direction need not have unit length. A zero one leaves the second handle on the
        // centre instead of dividing by zero.
        const float hx = len > 0 ? g.direction[0] / len : 0.0f, hz = len > 0 ? g.direction[2] / len : 0.0f;
        circle(x + hx * g.radius, z + hz * g.radius, MARKER_RADIUS);
        char number[16];
        snprintf(number, sizeof number, "%d", i);
        glPushMatrix();
        glTranslatef(x, 0.0f, z);
        // Lays the upright text flat on the ground with its top towards -z, which is up in the
        // plan view.
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        glScalef(25.0f, 25.0f, 25.0f);
        if (i == e.selected_gate)
            text_draw(1, 1, 1, 1, number);
        else
            text_draw(0, 0, 0, 1, number);
        glPopMatrix();
        // The next gate's outline is plain colour, so texturing must be off whatever the text
        // drawing left.
        glDisable(GL_TEXTURE_2D);
    }
}

void billboard_marks(const EditorState& e)
{
    // Converted from pixels, so the centre mark keeps its size on screen at any zoom, while the
    // outer circle is in true feet.
    const float five_pixels = editor_pixels_to_feet(5.0f);
    for (int i = first_file_billboard; i < billboards.count; ++i) {
        const Billboard* b = billboard_at(i);
        selection_colour(i == e.selected_billboard);
        // Half the board's width: the reach its drag copies are spaced by.
        circle(b->x, b->z, b->size * b->aspect * 0.5f);
        circle(b->x, b->z, five_pixels);
    }
}

void decal_marks(const EditorState& e, float px, float pz)
{
    Terrain* t = e.terrain;
    if (!t->decals.data)
        return;
    // The query covers a 200 ft square round the pointer and the distance test below trims it to a
    // circle. A decal 80 ft away in both x and z is inside the square but about 113 ft off, so it
    // gets no marker.
    const GrowArray* near = decals_grid_query(t, px - 100, pz - 100, px + 100, pz + 100);
    const int* list = static_cast<const int*>(near->data);
    for (int k = 0; k < near->count; ++k) {
        const int i = list[k];
        if (i < 0 || i >= t->decals.count)
            continue;
        const Decal* d = talc_array_at<Decal>(&t->decals, i);
        if (std::hypot(d->x - px, d->z - pz) < 100.0f)
            object_marker(d->x, d->z, d->angle, i == e.selected_decal);
    }
}

void brush_circles(const EditorState& e, float px, float pz)
{
    // The brush radius is kept in pixels and the focus is a fraction of it: at focus 0.5 a 40 ft
    // brush has its inner circle at 20 ft.
    const float radius = editor_pixels_to_feet(e.radius);
    glColor4f(1, 1, 1, 1);
    if (e.focus > 0)
        circle(px, pz, e.focus * radius);
    circle(px, pz, radius);
}

void snap_cell(const EditorState& e, float px, float pz)
{
    float g = e.terrain->spacing;
    // Doubles the terrain spacing until it is at least the strength: spacing 1 and strength 5 go
    // 1, 2, 4, 8. The test on g ends the loop for a zero spacing, which doubling would not change.
    while (g < e.strength && g > 0)
        g *= 2;
    // Rounding down, not towards zero, keeps the cells even across the origin: with g = 8, a
    // pointer at -3 lies in the cell from -8 to 0.
    const float x0 = std::floor(px / g) * g, z0 = std::floor(pz / g) * g;
    glColor4f(1, 1, 1, 1);
    glBegin(GL_LINE_LOOP);
    vertex(x0, z0);
    vertex(x0 + g, z0);
    vertex(x0 + g, z0 + g);
    vertex(x0, z0 + g);
    glEnd();
}

void mode_marks(const EditorState& e, float px, float pz)
{
    switch (e.mode) {
    case EDITOR_MODE_GRADIENT_LINEAR_PAINT:
    case EDITOR_MODE_GRADIENT_LINEAR_ADD:
    case EDITOR_MODE_GRADIENT_RADIAL_PAINT:
    case EDITOR_MODE_GRADIENT_RADIAL_ADD:
        gradient_handles(e);
        brush_circles(e, px, pz);
        break;
    case EDITOR_MODE_RAISE:
    case EDITOR_MODE_LOWER:
    case EDITOR_MODE_SMOOTH:
    case EDITOR_MODE_SMUDGE:
    case EDITOR_MODE_TILEMAP_EDIT:
        brush_circles(e, px, pz);
        break;
    case EDITOR_MODE_SNAP:
        snap_cell(e, px, pz);
        break;
    case EDITOR_MODE_GRADIENT_PLACEMENT:
        gradient_handles(e);
        break;
    case EDITOR_MODE_GRADIENT_EDIT:
        if (e.profile_count >= 1) {
            gradient_handles(e);
            profile_graph(e);
        }
        break;
    case EDITOR_MODE_TIMING_GATE:
        timing_gate_marks(e);
        break;
    case EDITOR_MODE_BILLBOARDS:
        billboard_marks(e);
        break;
    case EDITOR_MODE_STATUES:
        for (int i = 0; i < statues.count; ++i) {
            const Statue* s = statue_at(i);
            object_marker(s->x, s->z, s->angle, i == e.selected_statue);
        }
        break;
    case EDITOR_MODE_DECALS:
        decal_marks(e, px, pz);
        break;
    default:
        break;
    }
}

// Every statue's model as black lines at its pose.
void statue_outlines()
{
    glColor4f(0, 0, 0, 1);
    for (int i = 0; i < statues.count; ++i) {
        const Statue* s = statue_at(i);
        // A statue without a model has no outline here, though mode_marks still gives it a marker
        // in statue mode.
        if (!s->model)
            continue;
        GLfloat m[16];
        scene_statue_matrix(s, m);
        glPushMatrix();
        glMultMatrixf(m);
        // A model is a linked list of parts, all drawn under the statue's one matrix.
        for (const Model* part = s->model; part; part = part->next)
            model_draw_wireframe(part);
        glPopMatrix();
    }
}

void light_for_objects()
{
    const float* sun = scene_lighting.sun_vector;
    const GLfloat direction[4] = { sun[0], sun[1], sun[2], 0 };
    const GLfloat white[4] = { 1, 1, 1, 1 };
    const GLfloat black[4] = { 0, 0, 0, 1 };
    // The zero w makes this a direction, not a place. OpenGL transforms it by the modelview matrix
    // current at the call, so the plan view must be loaded first. All the light's colour is
    // ambient, so its own contribution does not vary with the surface normals.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_AMBIENT, white);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
}

// The plain state the flat marks and the menu are drawn in.
void flat_state()
{
    // editor_draw calls this before each flat pass, because the track objects and the text may
    // leave other state behind.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (gl_shaders_enabled)
        shader_use(SHADER_FIXED);
}

// The menu in its own units: 1/32 of the screen height, origin at the bottom left.
void menu(const EditorMenuLine* lines, int count)
{
    // The menu lies at distance 1, where the frustum of editor_draw is exactly view_half_width by
    // view_half_height to each side, so its origin falls in the screen corner. With a half height
    // of 1, one unit is 0.0625.
    const float unit = 2.0f * view_half_height / 32.0f;
    glLoadIdentity();
    glTranslatef(-view_half_width, -view_half_height, -1.0f);
    glScalef(unit, unit, 1.0f);
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(0, 0);
    glVertex2f(MENU_WIDTH, 0);
    glVertex2f(MENU_WIDTH, 32);
    glVertex2f(0, 32);
    // A second quad, a quarter unit wide, fades the panel's right edge from half black to clear.
    glVertex2f(MENU_WIDTH, 0);
    glColor4f(0, 0, 0, 0);
    glVertex2f(MENU_WIDTH + 0.25f, 0);
    glVertex2f(MENU_WIDTH + 0.25f, 32);
    glColor4f(0, 0, 0, 0.5f);
    glVertex2f(MENU_WIDTH, 32);
    glEnd();
    for (int i = 0; i < count; ++i) {
        // Row 0 is at the top and row 31 touches the bottom edge; later rows would fall below the
        // screen.
        const float y = 31.0f - (float)i;
        // A row with a texture is a one-unit swatch and its text is not drawn. White with
        // GL_MODULATE leaves the texture's colours unchanged.
        if (lines[i].texture) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, lines[i].texture);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glColor4f(1, 1, 1, 1);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0);
            glVertex2f(0.5f, y);
            glTexCoord2f(1, 0);
            glVertex2f(1.5f, y);
            glTexCoord2f(1, 1);
            glVertex2f(1.5f, y + 1);
            glTexCoord2f(0, 1);
            glVertex2f(0.5f, y + 1);
            glEnd();
            glDisable(GL_TEXTURE_2D);
            continue;
        }
        glPushMatrix();
        glTranslatef(0.0f, y, 0.0f);
        if (lines[i].alpha >= 1.0f)
            text_draw_white_shadowed(lines[i].text);
        else
            text_draw_shadowed(1, 1, 1, lines[i].alpha, lines[i].text);
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
}

} // namespace

// Fills the rows in screen order and returns their count: the modes first, so that row m is mode
// m, then the common settings, the current mode's own rows, the pointer point and the status.
int editor_menu_lines(EditorMenuLine lines[EDITOR_MENU_LINES])
{
    const EditorState& e = editor_state;
    int n = 0;
    auto add = [&](float alpha, const char* format, auto... values) {
        // Rows beyond the array are dropped silently, so the status, added last, is the first to
        // go. Text too long for a row is cut by snprintf.
        if (n >= EDITOR_MENU_LINES)
            return;
        EditorMenuLine& l = lines[n++];
        snprintf(l.text, sizeof l.text, format, values...);
        l.alpha = alpha;
        l.texture = 0;
    };
    for (int m = 0; m < EDITOR_MODE_COUNT; ++m)
        add(m == e.mode ? 1.0f : 0.5f, "%s", editor_mode_names[m]);
    add(1, "SubMode - %s", editor_submode_names[e.submode]);
    add(1, "%s", "Save");
    add(1, "Zoom - %.2f", (double)e.zoom);
    add(1, "Strength - %.2f", (double)e.strength);
    add(1, "Focus - %.2f", (double)e.focus);
    add(1, "Radius - %.2f", (double)editor_pixels_to_feet(e.radius));
    // A selection outside the profile becomes -1, which shows the type as Line and leaves out the
    // slope and height rows.
    const int point = e.selected_point >= 0 && e.selected_point < e.profile_count ? e.selected_point : -1;
    switch (e.mode) {
    case EDITOR_MODE_GRADIENT_EDIT: {
        const int curve = point >= 0 && e.profile_types[point] == EDITOR_SEGMENT_CURVE;
        add(1, "Segment type: %s", curve ? "Curve" : "Line");
        if (point >= 0) {
            add(1, "Slope: %.3f", (double)editor_profile_slope_at(curve ? point : point + 1));
            add(1, "Height: %.2f", (double)e.profile[point].height);
        }
        break;
    }
    case EDITOR_MODE_BILLBOARDS:
        add(1, "Spacing - %5.2f", (double)e.billboard_spacing);
        if (e.selected_billboard >= 0 && e.selected_billboard < billboards.count) {
            const Billboard* b = talc_array_at<Billboard>(&billboards, e.selected_billboard);
            add(1, "Height - %5.2f", (double)b->y_offset);
            add(1, "%s", b->texture_name ? b->texture_name : "[none]");
        } else {
            add(1, "%s", "[none]");
        }
        break;
    case EDITOR_MODE_TILEMAP_EDIT:
        // This row carries a texture, which add cannot set, so it repeats the bounds check itself.
        // A tile index out of range gives texture 0, and menu then draws an empty text row.
        if (n < EDITOR_MENU_LINES) {
            const Terrain* t = e.terrain;
            const int tile = e.selected_tile;
            lines[n] = EditorMenuLine{};
            lines[n].alpha = 1;
            lines[n].texture = tile >= 0 && tile < t->tile_count ? t->tiles[tile].texture : 0;
            ++n;
        }
        break;
    case EDITOR_MODE_DECALS:
        add(1, "Spacing: %3.3f", (double)e.decal_spacing);
        add(1, "Orientation: %s", decal_orientation_names[e.decal_orientation]);
        break;
    default:
        break;
    }
    float x, z;
    editor_pointer_point(&x, &z);
    add(1, "%.2f %.2f %.2f", (double)x, (double)terrain_height_at(e.terrain, x, z), (double)z);
    add(1, "%s", e.status ? e.status : "");
    return n;
}

void editor_draw()
{
    EditorState& e = editor_state;
    Terrain* t = e.terrain;
    if (!t || !t->heights)
        return;
    float px, pz;
    editor_pointer_point(&px, &pz);
    // The terrain's camera goes to the pointer, not to the view centre, and must be set before the
    // ground texture updates that follow.
    t->camera_position[0] = px;
    t->camera_position[1] = 0;
    t->camera_position[2] = pz;
    for (float& f : t->camera_forward)
        f = 0;
    // Decal mode also keeps the normal ground_texture_skip below, and gets four update calls a
    // frame where other modes get one.
    const int updates = e.mode == EDITOR_MODE_DECALS ? 4 : 1;
    for (int i = 0; i < updates; ++i)
        terrain_update_ground_textures(t);

    glViewport(0, 0, screen_width, screen_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The sides are scaled by the near distance 0.25, so at distance 1 the view spans exactly the
    // half width and half height; the map scale and the menu both rely on this.
    glFrustum(-0.25 * view_half_width, 0.25 * view_half_width, -0.25 * view_half_height, 0.25 * view_half_height,
              0.25, 5000.0);
    glMatrixMode(GL_MODELVIEW);
    if (gl_shaders_enabled) {
        const float identity[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
        shader_set_env_matrix(identity);
    }
    glClear(GL_COLOR_BUFFER_BIT);

    // Looking straight down from one unit away, with every height flattened: only the
    // drawing order layers the picture, so depth testing stays off.
    const float scale = 2.0f * view_half_height * e.zoom / t->size;
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -1.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    // These calls act on a point in reverse order: centre first, then scale with the height
    // squashed to 0, then the turn that puts -z up the screen, then the move away from the eye.
    glScalef(scale, 0.0f, scale);
    glTranslatef(-e.centre_x, 0.0f, -e.centre_z);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);

    // The skip is a global, so it is changed just for this terrain_draw and put back at once.
    const int skip = ground_texture_skip;
    if (e.mode != EDITOR_MODE_DECALS)
        ground_texture_skip = COARSE_GROUND_SKIP;
    terrain_draw(t);
    ground_texture_skip = skip;

    light_for_objects();
    flat_state();
    statue_outlines();
    const float eye[3] = { px, 0.0f, pz };
    scene_draw_track_objects(eye);

    flat_state();
    mode_marks(e, px, pz);

    EditorMenuLine lines[EDITOR_MENU_LINES];
    const int count = editor_menu_lines(lines);
    flat_state();
    // Comes last: it replaces the plan view's modelview matrix, and with depth testing off it must
    // be drawn over everything else.
    menu(lines, count);
    glDisable(GL_BLEND);
}
