// The object and paint tools: gates, billboards, statues, tiles and decals under the
// pointer. Selections are indexes into the track's lists; one that points past the end of
// its list is no selection.
#include "editor/editor_objects.h"

#include <cmath>
#include <cstdlib>

#include "editor/editor.h"
#include "engine/model.h"
#include "engine/rand15.h"
#include "engine/shape.h"
#include "engine/talc_base.h"
#include "engine/texture.h"
#include "sim/statue_grid.h"
#include "terrain/decals.h"
#include "terrain/sim_orient.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

const float GATE_PICK_FT = 5.0f;     // a gate's point or handle answers a click this close
const float STATUE_PICK_FT = 0.5f;   // the same for statues and decals
const float BILLBOARD_PICK_PX = 5.0f;
const float HANDLE_AHEAD_FT = 4.0f;  // a statue's or decal's handle lies this far ahead
const float TURN_EPSILON = 0.001f;   // smaller moves and turns of a decal are not worth a recompose
const int TILE_THROTTLE = 32;        // the tile brush acts on every 32nd step, as the height brushes
// An upright statue keeps its angle below -2 pi: turned, it gets the new yaw minus 4 pi.
const float UPRIGHT_LIMIT = -6.2831855f;
const float UPRIGHT_SHIFT = 12.566370614359172f;

struct Point {
    float x, z;
};

Point pointer()
{
    Point p;
    editor_pointer_point(&p.x, &p.z);
    return p;
}

float distance2(float ax, float az, float bx, float bz)
{
    const float dx = ax - bx, dz = az - bz;
    return dx * dx + dz * dz;
}

Terrain* edited() { return editor_state.terrain; }

int locked() { return edited()->locked; }

void mark_modified() { edited()->modified = 1; }

int valid_index(int i, int count) { return i >= 0 && i < count; }

// The selection after element removed left its list: it follows its object, and one that
// pointed at the removed element becomes none (not the element that moved into its place).
int index_after_removal(int selected, int removed)
{
    if (selected == removed)
        return -1;
    return selected > removed ? selected - 1 : selected;
}

// ---- timing gates ----------------------------------------------------------------------------

void gate_handle(const TimingGate& g, float* x, float* z)
{
    float dx = g.direction[0], dz = g.direction[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f) {
        dx /= length;
        dz /= length;
    }
    *x = g.point[0] + dx * g.radius;
    *z = g.point[2] + dz * g.radius;
}

void gate_press(Point p)
{
    EditorState& e = editor_state;
    const float reach2 = GATE_PICK_FT * GATE_PICK_FT;
    for (int i = 0; i < timing_gate_count; ++i) {
        const TimingGate& g = timing_gates[i];
        float hx, hz;
        gate_handle(g, &hx, &hz);
        if (distance2(g.point[0], g.point[2], p.x, p.z) < reach2) {
            e.selected_gate = i;
            e.drag_state = 1;
            return;
        }
        if (distance2(hx, hz, p.x, p.z) < reach2) {
            e.selected_gate = i;
            e.drag_state = 2;
            return;
        }
    }
    e.selected_gate = -1;
    e.drag_state = 0;
}

void gate_hold(Point p)
{
    EditorState& e = editor_state;
    if (locked() || !timing_gates || !valid_index(e.selected_gate, timing_gate_count))
        return;
    TimingGate& g = timing_gates[e.selected_gate];
    if (e.drag_state == 1) {
        g.point[0] = p.x;
        g.point[1] = 0.0f;
        g.point[2] = p.z;
    } else if (e.drag_state == 2) {
        g.direction[0] = p.x - g.point[0];
        g.direction[1] = 0.0f;
        g.direction[2] = p.z - g.point[2];
        g.radius = std::sqrt(g.direction[0] * g.direction[0] + g.direction[2] * g.direction[2]);
    } else
        return;
    mark_modified();
}

// ---- billboards ------------------------------------------------------------------------------

// The first billboard closer than reach feet to p, searched cyclically from the one after
// the selected one; -1 for none.
int billboard_near(Point p, float reach)
{
    const int count = billboards.count;
    if (count <= 0)
        return -1;
    int from = editor_state.selected_billboard;
    from = from < 0 ? 0 : (from >= count ? count - 1 : from);
    const float reach2 = reach * reach;
    for (int k = 1; k <= count; ++k) {
        const int i = (from + k) % count;
        const Billboard* b = billboard_at(i);
        if (distance2(b->x, b->z, p.x, p.z) < reach2)
            return i;
    }
    return -1;
}

// A copy of billboard source standing at p: same size, height above the ground, texture and
// tint. Its index, or -1 when the list cannot grow.
int billboard_copy(int source, Point p)
{
    const Billboard b = *billboard_at(source); // the add may move the list
    const char* cached = b.texture ? texture_name(b.texture) : nullptr;
    const int i = billboards_add(p.x, b.y_offset, p.z, b.size, b.aspect, cached ? cached : b.texture_name);
    if (i >= 0)
        for (int c = 0; c < 3; ++c)
            billboard_at(i)->tint[c] = b.tint[c];
    return i;
}

void billboard_press(Point p)
{
    EditorState& e = editor_state;
    const int near = billboard_near(p, editor_pixels_to_feet(BILLBOARD_PICK_PX));
    if (near >= 0) {
        e.selected_billboard = near;
        e.last_billboard = -1;
        return;
    }
    if (valid_index(e.selected_billboard, billboards.count))
        e.last_billboard = billboard_copy(e.selected_billboard, p);
}

// While dragging, a copy at the pointer once it is a billboard's width (times the spacing)
// away from the last one laid and from every other billboard.
void billboard_hold(Point p)
{
    EditorState& e = editor_state;
    if (!valid_index(e.selected_billboard, billboards.count) || !valid_index(e.last_billboard, billboards.count))
        return;
    const Billboard* last = billboard_at(e.last_billboard);
    const float d = last->aspect * last->size * e.billboard_spacing;
    if (distance2(last->x, last->z, p.x, p.z) < d * d || billboard_near(p, d) >= 0)
        return;
    e.last_billboard = billboard_copy(e.selected_billboard, p);
}

// ---- statues ---------------------------------------------------------------------------------

void statue_handle(const Statue& s, float* x, float* z)
{
    *x = s.x - HANDLE_AHEAD_FT * std::sin(s.angle);
    *z = s.z - HANDLE_AHEAD_FT * std::cos(s.angle);
}

void statue_hold(Point p)
{
    EditorState& e = editor_state;
    if (locked() || !valid_index(e.selected_statue, statues.count))
        return;
    Statue* s = statue_at(e.selected_statue);
    if (e.drag_state == 1) {
        s->x = p.x;
        s->y = 0.0f;
        s->z = p.z;
        statues_place_on_terrain(e.selected_statue);
        statue_grid_rebuild();
    } else if (e.drag_state == 2) {
        if (s->angle >= STATUE_FACE_EYE_ANGLE) // faces the eye: it has no yaw to turn
            return;
        float angle = std::atan2(-(p.x - s->x), -(p.z - s->z));
        if (s->angle <= UPRIGHT_LIMIT)
            angle -= UPRIGHT_SHIFT;
        s->angle = angle;
        statues_place_on_terrain(e.selected_statue);
    } else
        return;
    mark_modified();
}

// ---- tile map --------------------------------------------------------------------------------

void tile_corners(int transition, int corner[4])
{
    const int a = (transition >> 16) & 0xff, b = (transition >> 8) & 0xff, mask = transition & 0xff;
    for (int k = 0; k < 4; ++k)
        corner[k] = (mask >> k) & 1 ? b : a;
}

// floor or ceil of v as a grid index, clamped to 0..last (NaN to 0).
int grid_index(float v, int last)
{
    if (!(v > 0.0f))
        return 0;
    return v >= (float)last ? last : (int)v;
}

// The tile painted for tile type m: one of the tiles sharing its transition code (its
// variants), chosen at random, or m itself when it has none.
int tile_variant(const Terrain* t, int m)
{
    const int code = t->tiles[m].transition;
    int count = 0;
    for (int j = 0; j < t->tile_count; ++j)
        count += t->tiles[j].transition == code;
    if (count < 2)
        return m;
    int pick = rand15_next() % count;
    for (int j = 0; j < t->tile_count; ++j)
        if (t->tiles[j].transition == code && pick-- == 0)
            return j;
    return m;
}

void tile_hold(Point p)
{
    EditorState& e = editor_state;
    if (e.step_counter++ % TILE_THROTTLE != 0)
        return;
    editor_paint_tiles(p.x, p.z, editor_pixels_to_feet(e.radius));
}

// ---- decals ----------------------------------------------------------------------------------

int has_decals() { return edited()->decals.data != nullptr; }

Decal* decal_at(int i) { return talc_array_at<Decal>(&edited()->decals, i); }

int decal_selected()
{
    return has_decals() && valid_index(editor_state.selected_decal, edited()->decals.count);
}

void decal_set_angle(Decal* d, float angle)
{
    d->angle = angle;
    d->sin_angle = std::sin(angle);
    d->cos_angle = std::cos(angle);
}

// The end of a decal behind its centre, half a trail step back along its heading.
void decal_far_end(const Decal& d, float* x, float* z)
{
    const float half = editor_state.decal_spacing * d.width * 0.5f;
    *x = d.x - d.sin_angle * half;
    *z = d.z - d.cos_angle * half;
}

// Evenly in [-pi, pi] from the 15-bit generator.
float random_angle()
{
    return (float)rand15_next() * 3.0518509e-05f * 6.2831855f - 3.1415927f;
}

} // namespace

// ---- dispatch --------------------------------------------------------------------------------

void editor_objects_press()
{
    const Point p = pointer();
    switch (editor_state.mode) {
    case EDITOR_MODE_TIMING_GATE: gate_press(p); break;
    case EDITOR_MODE_BILLBOARDS: billboard_press(p); break;
    case EDITOR_MODE_STATUES: editor_pick_statue(); break;
    case EDITOR_MODE_DECALS: editor_pick_decal(); break;
    default: break; // the tile brush acts on the first held step
    }
}

void editor_objects_release() {} // drags end by the button alone; the drag state stays

void editor_objects_hold()
{
    const Point p = pointer();
    switch (editor_state.mode) {
    case EDITOR_MODE_TIMING_GATE: gate_hold(p); break;
    case EDITOR_MODE_BILLBOARDS: billboard_hold(p); break;
    case EDITOR_MODE_STATUES: statue_hold(p); break;
    case EDITOR_MODE_TILEMAP_EDIT: tile_hold(p); break;
    case EDITOR_MODE_DECALS: editor_drag_decal(); break;
    default: break;
    }
}

void editor_delete_billboard_at_pointer()
{
    EditorState& e = editor_state;
    const int i = billboard_near(pointer(), editor_pixels_to_feet(BILLBOARD_PICK_PX));
    if (i < first_file_billboard) // none, or a flagger's board or a roost sprite
        return;
    talc_array_remove(&billboards, i);
    if (billboard_order.count >= 2) // two sort entries per billboard, all of them scratch
        billboard_order.count -= 2;
    e.selected_billboard = index_after_removal(e.selected_billboard, i);
    e.last_billboard = index_after_removal(e.last_billboard, i);
}

void editor_delete_statue_at_pointer() { editor_delete_statue(); }
void editor_duplicate_statue_at_pointer() { editor_duplicate_statue(); }
void editor_erase_decals_at_pointer(float radius_ft) { editor_erase_decals(radius_ft); }
void editor_place_decal_step() { editor_place_decal(1); }

// ---- statues ---------------------------------------------------------------------------------

void editor_pick_statue()
{
    EditorState& e = editor_state;
    const Point p = pointer();
    const float reach2 = STATUE_PICK_FT * STATUE_PICK_FT;
    for (int i = 0; i < statues.count; ++i)
        if (distance2(statue_at(i)->x, statue_at(i)->z, p.x, p.z) < reach2) {
            e.selected_statue = i;
            e.drag_state = 1;
            return;
        }
    for (int i = 0; i < statues.count; ++i) {
        float hx, hz;
        statue_handle(*statue_at(i), &hx, &hz);
        if (distance2(hx, hz, p.x, p.z) < reach2) {
            e.selected_statue = i;
            e.drag_state = 2;
            return;
        }
    }
    e.selected_statue = -1;
    e.drag_state = 0;
}

void editor_delete_statue()
{
    EditorState& e = editor_state;
    if (locked())
        return;
    const Point p = pointer();
    for (int i = first_file_statue; i < statues.count; ++i) {
        Statue* s = statue_at(i);
        if (distance2(s->x, s->z, p.x, p.z) >= STATUE_PICK_FT * STATUE_PICK_FT)
            continue;
        free(s->shape);
        talc_array_remove(&statues, i);
        statue_grid_rebuild();
        mark_modified();
        e.selected_statue = index_after_removal(e.selected_statue, i);
        return;
    }
}

void editor_duplicate_statue()
{
    EditorState& e = editor_state;
    if (locked() || !valid_index(e.selected_statue, statues.count))
        return;
    const Point p = pointer();
    const Statue s = *statue_at(e.selected_statue); // the add may move the list
    // The names as a save would write them: the loaded object's own, else the name as given.
    const char* model = s.model ? model_name(s.model) : s.model_name;
    const char* texture = s.texture ? texture_name(s.texture) : nullptr;
    const char* shape = s.shape ? shape_get_name(s.shape) : nullptr;
    if (statues_add(p.x, s.y_offset, p.z, s.angle, model, texture ? texture : s.texture_name, shape) < 0)
        return;
    statue_grid_rebuild();
    mark_modified();
}

// ---- tile map --------------------------------------------------------------------------------

void editor_paint_tiles(float x, float z, float radius)
{
    Terrain* t = edited();
    // Up to the last grid point, not the last tile centre: the centres are taken below the
    // upper bound, and the last row and column of tiles must be reachable too.
    const int last = t->samples - 1;
    const float s = t->spacing;
    const int x0 = grid_index(std::floor((x - radius) / s), last);
    const int x1 = grid_index(std::ceil((x + radius) / s), last);
    const int z0 = grid_index(std::floor((z - radius) / s), last);
    const int z1 = grid_index(std::ceil((z + radius) / s), last);
    terrain_refresh_region(t, x0, z0, x1, z1);
    const int m = editor_state.selected_tile;
    if (!valid_index(m, t->tile_count))
        return;
    // The corners of each neighbour that touch the painted tile: (dx, dz, mask).
    static const int neighbours[8][3] = {
        { -1, -1, 1 }, { 0, -1, 3 }, { 1, -1, 2 }, { -1, 0, 5 },
        { 1, 0, 10 },  { -1, 1, 4 }, { 0, 1, 12 }, { 1, 1, 8 },
    };
    const int p = 1 << t->level;
    for (int gz = z0 | 1; gz < z1; gz += 2)
        for (int gx = x0 | 1; gx < x1; gx += 2) {
            if (distance2((float)gx * s, (float)gz * s, x, z) > radius * radius)
                continue;
            const int tile = tile_variant(t, m);
            const int tx = gx / 2, tz = gz / 2;
            if (tx < p && tz < p && !t->locked) {
                t->tile_map[tz * p + tx] = (uint8_t)tile;
                t->modified = 1;
            }
            for (const int* n : neighbours)
                editor_set_tile_corners(tx + n[0], tz + n[1], m, n[2]);
        }
}

void editor_set_tile_corners(int tx, int tz, int m, int mask)
{
    Terrain* t = edited();
    const int p = 1 << t->level;
    const int cx = tx < 0 ? 0 : (tx >= p ? p - 1 : tx);
    const int cz = tz < 0 ? 0 : (tz >= p ? p - 1 : tz);
    int own[4];
    tile_corners(t->tiles[t->tile_map[cz * p + cx]].transition, own);
    int wanted[4];
    bool done = true;
    for (int k = 0; k < 4; ++k) {
        const bool named = (mask >> k) & 1;
        done = done && (!named || own[k] == m);
        wanted[k] = named ? m : own[k];
    }
    if (done)
        return;
    for (int j = 0; j < t->tile_count; ++j) {
        int corner[4];
        tile_corners(t->tiles[j].transition, corner);
        if (corner[0] != wanted[0] || corner[1] != wanted[1] || corner[2] != wanted[2] || corner[3] != wanted[3])
            continue;
        if (cx == tx && cz == tz && !t->locked) {
            t->tile_map[tz * p + tx] = (uint8_t)j;
            t->modified = 1;
        }
        return;
    }
}

// ---- decals ----------------------------------------------------------------------------------

void editor_pick_decal()
{
    EditorState& e = editor_state;
    if (!has_decals())
        return;
    const Point p = pointer();
    const int count = edited()->decals.count;
    const float reach2 = STATUE_PICK_FT * STATUE_PICK_FT;
    for (int i = 0; i < count; ++i)
        if (distance2(decal_at(i)->x, decal_at(i)->z, p.x, p.z) < reach2) {
            e.selected_decal = i;
            e.drag_state = 1;
            return;
        }
    for (int i = 0; i < count; ++i) {
        const Decal* d = decal_at(i);
        if (distance2(d->x - HANDLE_AHEAD_FT * d->sin_angle, d->z - HANDLE_AHEAD_FT * d->cos_angle, p.x, p.z) <
            reach2) {
            e.selected_decal = i;
            e.drag_state = 2;
            return;
        }
    }
    e.drag_state = 0;
    editor_place_decal(0);
}

void editor_drag_decal()
{
    EditorState& e = editor_state;
    if (!decal_selected())
        return;
    Terrain* t = edited();
    const Point p = pointer();
    const int i = e.selected_decal;
    Decal* d = decal_at(i);
    if (e.drag_state == 1) {
        if (std::fabs(d->x - p.x) < TURN_EPSILON && std::fabs(d->z - p.z) < TURN_EPSILON)
            return;
        decals_grid_remove(t, i);
        d->x = p.x;
        d->z = p.z;
        decals_grid_add(t, i);
    } else if (e.drag_state == 2) {
        const float angle = std::atan2(d->x - p.x, d->z - p.z);
        if (std::fabs(angle - d->angle) < TURN_EPSILON)
            return;
        decals_grid_remove(t, i);
        decal_set_angle(d, angle);
        decals_grid_add(t, i);
    } else {
        const float step = e.decal_spacing * d->width;
        float reach = std::sqrt(distance2(d->x, d->z, p.x, p.z));
        if (e.decal_orientation == DECAL_ORIENTATION_FLOW2) {
            float fx, fz;
            decal_far_end(*d, &fx, &fz);
            reach = std::fmin(reach, std::sqrt(distance2(fx, fz, p.x, p.z)));
        }
        if (reach > step)
            editor_place_decal(0);
    }
}

int editor_place_decal(int trail)
{
    EditorState& e = editor_state;
    if (!decal_selected())
        return -1;
    Terrain* t = edited();
    const Point p = pointer();
    const Decal from = *decal_at(e.selected_decal);
    Decal d = from;
    const float step = e.decal_spacing * from.width;
    if (trail) {
        float dx = p.x - from.x, dz = p.z - from.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        if (length > 0.0f) { // at the centre itself there is no direction to step in
            dx /= length;
            dz /= length;
        }
        d.x = from.x + dx * step;
        d.z = from.z + dz * step;
    } else {
        d.x = p.x;
        d.z = p.z;
    }
    switch (e.decal_orientation) {
    case DECAL_ORIENTATION_RANDOM:
        decal_set_angle(&d, random_angle());
        break;
    case DECAL_ORIENTATION_FLOW:
        decal_set_angle(&d, std::atan2(-(p.x - from.x), -(p.z - from.z)));
        break;
    case DECAL_ORIENTATION_FLOW2: {
        float fx, fz;
        decal_far_end(from, &fx, &fz);
        decal_set_angle(&d, std::atan2(-(p.x - fx), -(p.z - fz)));
        const float r = d.sin_angle * step * 0.5f, s = d.cos_angle * step * 0.5f;
        if (trail) { // continue from the old decal's far end
            d.x = fx - r;
            d.z = fz - s;
        } else {
            d.x = p.x + r;
            d.z = p.z + s;
        }
        break;
    }
    case DECAL_ORIENTATION_UPHILL: {
        float n[3];
        terrain_normal_at(t, d.x, d.z, n);
        const bool sloped = n[0] * n[0] + n[1] * n[1] + n[2] * n[2] >= 1.0f / 1024.0f;
        // + 0 turns a negative zero into a positive one: flat ground must give 0, not -pi.
        decal_set_angle(&d, sloped ? std::atan2(n[0] + 0.0f, n[2] + 0.0f) : random_angle());
        break;
    }
    default: // Copy: the copied angle, sine and cosine
        break;
    }
    if (!talc_array_append(&t->decals, &d)) { // dropped; the selection moves to the last decal
        e.selected_decal = t->decals.count - 1;
        return -1;
    }
    const int index = t->decals.count - 1;
    e.selected_decal = index;
    decals_grid_add(t, index);
    return index;
}

void editor_erase_decals(float radius)
{
    EditorState& e = editor_state;
    if (!has_decals())
        return;
    Terrain* t = edited();
    const Point p = pointer();
    const float r = radius > 0.0f ? radius : 0.5f;
    // From the end, so that the grid still lists every decal not yet looked at under its
    // own index when it is taken out.
    int removed = 0;
    for (int i = t->decals.count - 1; i >= 0; --i) {
        const Decal* d = decal_at(i);
        if (distance2(d->x, d->z, p.x, p.z) >= r * r)
            continue;
        decals_grid_remove(t, i);
        talc_array_remove(&t->decals, i);
        e.selected_decal = index_after_removal(e.selected_decal, i);
        ++removed;
    }
    if (removed) // the later decals moved down: every cell's indexes are stale
        decals_grid_rebuild(t);
}
