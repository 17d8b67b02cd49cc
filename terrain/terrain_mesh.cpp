// The level-of-detail mesh: thresholds and the fan draw.
#include "terrain/terrain_mesh.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "engine/runtime.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_internal.h"

namespace {

// Fan buffers of the vertex-array path, and the sink that replaces OpenGL when set.
float fan_positions[TERRAIN_FAN_MAX * 3];
float fan_texcoords[TERRAIN_FAN_MAX * 2];
unsigned char fan_colors[TERRAIN_FAN_MAX * 4];
TerrainMeshSink mesh_sink;
int mesh_sink_set = 0;
unsigned sink_bound_texture;
int sink_bound_level = -1;

// Directions 0..7 around a fan's centre, in units of the node's half side.
const int FAN_DX[8] = { 0, -1, -1, -1, 0, 1, 1, 1 };
const int FAN_DZ[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };

// Children of a node by camera quadrant, nearest first, and the fan rotation that puts the
// nearest child's quarter at directions 0..2.
const int CHILD_ORDER[4][4] = { { 0, 1, 2, 3 }, { 1, 3, 0, 2 }, { 2, 0, 3, 1 }, { 3, 2, 1, 0 } };
const int FAN_ROTATION[4] = { 0, 6, 2, 4 };

// The one fan piece of the masks drawn by the general rule: (first direction, vertices).
const int PIECE_FIRST[16] = { 0, 2, 0, 2, 0, 4, 0, 4, 6, 0, 0, 2, 6, 6, 0, 0 };
const int PIECE_COUNT[16] = { 0, 7, 0, 5, 0, 5, 0, 3, 7, 0, 5, 3, 5, 3, 3, 0 };

inline int depth_offset(int d) { return ((1 << (2 * d)) - 1) / 3; }

inline void set_bit(uint8_t* bits, int i) { bits[i >> 3] = (uint8_t)(bits[i >> 3] | (1u << (i & 7))); }
inline int get_bit(const uint8_t* bits, int i) { return (bits[i >> 3] >> (i & 7)) & 1; }

inline float height(const Terrain* t, int gx, int gz) { return t->heights[gx + t->samples * gz]; }

// One line of a node's triangle scan: samples at (x0 + u, z) for u = u0..u1 against the
// plane base + du * u (u counted from the node's low x). Returns the largest difference.
float scan_line(const Terrain* t, int x0, int z, int u0, int u1, float base, float du, float err)
{
    const float* row = t->heights + (size_t)t->samples * (size_t)z + x0;
    for (int u = u0; u <= u1; ++u) {
        const float e = std::fabs(row[u] - (base + du * (float)u));
        err = e > err ? e : err;
    }
    return err;
}

// Scans the node under way from its saved triangle phase and line. 0 when the budget ran
// out (the position is saved), 1 when both triangles are done (the error is in lod_error).
int scan_node(Terrain* t)
{
    const int n = t->level, d = t->lod_depth, a = t->lod_column, b = t->lod_row;
    const int half = 1 << (n - d), side = 2 * half;
    const int x0 = 2 * a * half, z0 = 2 * b * half;
    const float inv = 1.0f / (float)side;
    const float h00 = height(t, x0, z0), hs0 = height(t, x0 + side, z0);
    const float h0s = height(t, x0, z0 + side), hss = height(t, x0 + side, z0 + side);
    const int falling = ((a + b) & 1) == 0; // diagonal from (high x, low z) to (low x, high z)
    float err = t->lod_error;
    for (; t->lod_phase < 2; ++t->lod_phase, t->lod_line = 0) {
        t->lod_budget -= 10; // starting or resuming a triangle
        for (int m = t->lod_line; m <= side; ++m) {
            // Every line is a row of the node; the plane is written along it as base + du*u.
            int v, u0, u1;
            float base, du;
            if (falling && t->lod_phase == 0) { // (0,0) (S,0) (0,S): rows v = m, u = 0..S-m
                v = m, u0 = 0, u1 = side - m;
                du = (hs0 - h00) * inv;
                base = h00 + (h0s - h00) * inv * (float)v;
            } else if (falling) { // (S,0) (S,S) (0,S): rows v = S-m, u = m..S
                v = side - m, u0 = m, u1 = side;
                du = (hss - h0s) * inv;
                base = h0s - (hss - hs0) * inv * (float)(side - v);
            } else if (t->lod_phase == 0) { // (0,0) (S,0) (S,S): rows v = m, u = m..S
                v = m, u0 = m, u1 = side;
                du = (hs0 - h00) * inv;
                base = h00 + (hss - hs0) * inv * (float)v;
            } else { // (0,0) (0,S) (S,S): rows v = S-m, u = 0..S-m
                v = side - m, u0 = 0, u1 = side - m;
                du = (hss - h0s) * inv;
                base = h00 + (h0s - h00) * inv * (float)v;
            }
            err = scan_line(t, x0, z0 + v, u0, u1, base, du, err);
            t->lod_budget -= (u1 - u0 + 1) - 2;
            if (t->lod_budget < 0) {
                t->lod_line = m + 1;
                t->lod_error = err;
                return 0;
            }
        }
    }
    t->lod_error = err;
    return 1;
}

float node_threshold(const Terrain* t, const float* next, float err)
{
    const int n = t->level, d = t->lod_depth, a = t->lod_column, b = t->lod_row;
    const float factor = t->lod_factor > TERRAIN_LOD_FACTOR_MIN ? t->lod_factor : TERRAIN_LOD_FACTOR_MIN;
    const double radius = (double)t->size * std::ldexp(1.0, -d) * 0.7071067811865476;
    const double own = (double)err / (double)factor + radius;
    double threshold = own * own;
    if (d == n)
        return (float)threshold;
    const int cd = d + 1, cside = 1 << cd, coff = depth_offset(cd);
    const int ca = 2 * a, cb = 2 * b;
    for (int k = 0; k < 4; ++k) {
        const double c = next[coff + ca + (k & 1) + (cb + (k >> 1)) * cside];
        threshold = c > threshold ? c : threshold;
    }
    static const int RING[8][2] = { { 0, -1 }, { 1, -1 }, { 2, 0 }, { 2, 1 },
                                    { 1, 2 },  { 0, 2 },  { -1, 1 }, { -1, 0 } };
    double ring = 0;
    for (const auto& o : RING) {
        const int x = ca + o[0], z = cb + o[1];
        if (x < 0 || z < 0 || x >= cside || z >= cside)
            continue;
        const double c = next[coff + x + z * cside];
        ring = c > ring ? c : ring;
    }
    const double reach = std::sqrt(ring) +
                         (double)t->size * std::ldexp(1.0, -cd) * 3.1622776985168457 * 0.50048828125;
    threshold = reach * reach > threshold ? reach * reach : threshold;
    return (float)threshold;
}

void emit_fan(Terrain* t, int d, int a, int b, int first, int count, int level, int immediate)
{
    const int n = t->level, half = 1 << (n - d), side = 1 << d;
    const int cx = (2 * a + 1) * half, cz = (2 * b + 1) * half;
    const int m = level >= TERRAIN_BLOCK_LEVEL ? 2 * TERRAIN_BLOCK_TILES : 2 << level;
    const int ox = cx & ~(m - 1), oz = cz & ~(m - 1);
    const float inv_m = 1.0f / (float)m, s = t->spacing;
    int vertices = 0;
    auto put = [&](int gx, int gz) {
        fan_positions[3 * vertices + 0] = (float)gx * s;
        fan_positions[3 * vertices + 1] = height(t, gx, gz);
        fan_positions[3 * vertices + 2] = (float)gz * s;
        fan_texcoords[2 * vertices + 0] = (float)(gx - ox) * inv_m;
        fan_texcoords[2 * vertices + 1] = (float)(gz - oz) * inv_m;
        ++vertices;
    };
    put(cx, cz);
    for (int i = 0; i < count; ++i) {
        const int k = (first + i) & 7;
        if ((k & 1) == 0) {
            // An edge midpoint is a vertex only where the neighbour across that edge is
            // drawn at this node's resolution or finer (or there is none).
            const int na = a + FAN_DX[k], nb = b + FAN_DZ[k];
            if (na >= 0 && nb >= 0 && na < side && nb < side &&
                !get_bit(t->split_bits, depth_offset(d) + na + nb * side))
                continue;
        }
        put(cx + FAN_DX[k] * half, cz + FAN_DZ[k] * half);
    }
    t->ground_polygon_count += vertices - 1;
    if (mesh_sink_set) {
        mesh_sink.fan(mesh_sink.user, fan_positions, fan_texcoords, vertices);
        return;
    }
    if (immediate) {
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_TRIANGLE_FAN);
        for (int v = 0; v < vertices; ++v) {
            glTexCoord2fv(fan_texcoords + 2 * v);
            glVertex3fv(fan_positions + 3 * v);
        }
        glEnd();
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor3f(1.0f, 1.0f, 1.0f);
        glDrawArrays(GL_TRIANGLE_FAN, 0, vertices);
    }
}

void bind_texture(Terrain* t, int d, int a, int b, int level)
{
    if (!mesh_sink_set) {
        terrain_bind_ground_texture(t, d, a, b, level);
        return;
    }
    // The sink sees the binds the cache would let through.
    const unsigned texture = terrain_ground_texture_of(t, d, a, b, level);
    if (texture == sink_bound_texture && level == sink_bound_level)
        return;
    sink_bound_texture = texture;
    sink_bound_level = level;
    if (mesh_sink.bind)
        mesh_sink.bind(mesh_sink.user, texture, level);
}

void draw_fan(Terrain* t, int d, int a, int b, int first, int count, int level)
{
    if (no_vertex_arrays || mesh_sink_set)
        terrain_draw_fan_immediate(t, d, a, b, first, count, level);
    else
        terrain_draw_fan_arrays(t, d, a, b, first, count, level);
}

} // namespace

int terrain_lod_node_count(int level) { return depth_offset(level + 1); }

int terrain_lod_node_index(int d, int a, int b) { return depth_offset(d) + a + b * (1 << d); }

int terrain_split_bit(const Terrain* t, int node) { return get_bit(t->split_bits, node); }

int terrain_compute_lod_thresholds(Terrain* t, int budget)
{
    if (!t->heights || !t->lod_thresholds || !t->lod_thresholds_next)
        return 1;
    if (t->lod_generation_done >= 0) {
        if (t->lod_generation_done == t->lod_generation_wanted)
            return 1;
        t->lod_generation_done = -t->lod_generation_wanted;
        t->lod_depth = t->level;
        t->lod_column = t->lod_row = t->lod_phase = t->lod_line = 0;
        t->lod_error = 0.0f;
    }
    t->lod_budget = budget;
    float* next = t->lod_thresholds_next;
    for (; t->lod_depth >= 0; --t->lod_depth) {
        const int side = 1 << t->lod_depth, offset = depth_offset(t->lod_depth);
        for (; t->lod_row < side; ++t->lod_row) {
            for (; t->lod_column < side; ++t->lod_column) {
                if (!scan_node(t))
                    return 0;
                next[offset + t->lod_column + t->lod_row * side] = node_threshold(t, next, t->lod_error);
                t->lod_error = 0.0f;
                t->lod_phase = t->lod_line = 0;
            }
            t->lod_column = 0;
        }
        t->lod_row = 0;
    }
    t->lod_thresholds_next = t->lod_thresholds;
    t->lod_thresholds = next;
    t->lod_generation_done = -t->lod_generation_done;
    t->lod_depth = t->level;
    t->lod_column = t->lod_row = t->lod_phase = t->lod_line = 0;
    t->lod_error = 0.0f;
    return 1;
}

void terrain_lod_step(Terrain* t)
{
    terrain_compute_lod_thresholds(t, TERRAIN_LOD_STEP_BUDGET);
    terrain_refresh_lowdetail_textures(t, 1);
}

void terrain_lod_finish(Terrain* t)
{
    terrain_compute_lod_thresholds(t, TERRAIN_LOD_UNLIMITED);
    terrain_refresh_lowdetail_textures(t, 1);
    t->camera_cell_x = TERRAIN_NO_CAMERA_CELL;
}

void terrain_mesh_set_sink(const TerrainMeshSink* sink)
{
    mesh_sink_set = sink != nullptr;
    if (sink)
        mesh_sink = *sink;
}

void terrain_mark_forced_splits(Terrain* t)
{
    const int n = t->level;
    memset(t->split_bits, 0, (size_t)(terrain_lod_node_count(n) + 7) / 8);
    // Every node of depth n - 6 or less, and node 0 of depth n - 5: nothing coarser than a
    // block is ever drawn whole.
    const int forced = n >= 5 ? depth_offset(n - 5) + 1 : 1;
    for (int i = 0; i < forced; ++i)
        set_bit(t->split_bits, i);
    // A 4 x 4 window of nodes around the camera at every depth, each window surrounding the
    // finer one so that the drawn neighbours of a window never differ by two depths.
    int fine_x0 = 0, fine_x1 = 0, fine_z0 = 0, fine_z1 = 0;
    for (int i = n; i >= 1; --i) {
        const int step = 1 << (n - i), shift = n - i + 1, side = 1 << i;
        int x0 = ((t->camera_cell_x - step) >> shift) - 1;
        int z0 = ((t->camera_cell_z - step) >> shift) - 1;
        // Upper bound first: on the shallowest depths it is negative and 0 must win, so that
        // no bit outside this depth is ever written.
        x0 = x0 > side - 4 ? side - 4 : x0;
        z0 = z0 > side - 4 ? side - 4 : z0;
        x0 = x0 < 0 ? 0 : x0;
        z0 = z0 < 0 ? 0 : z0;
        int x1 = x0 + 4, z1 = z0 + 4;
        if (i < n) {
            if (2 * x0 == fine_x0) --x0;
            if (2 * z0 == fine_z0) --z0;
            if (2 * x1 == fine_x1) ++x1;
            if (2 * z1 == fine_z1) ++z1;
        }
        x0 = x0 < 0 ? 0 : x0;
        z0 = z0 < 0 ? 0 : z0;
        x1 = x1 > side ? side : x1;
        z1 = z1 > side ? side : z1;
        const int offset = depth_offset(i);
        for (int b = z0; b < z1; ++b)
            for (int a = x0; a < x1; ++a)
                set_bit(t->split_bits, offset + a + b * side);
        fine_x0 = x0, fine_x1 = x1, fine_z0 = z0, fine_z1 = z1;
    }
}

void terrain_mark_splits(Terrain* t, int d, int a, int b)
{
    const int node = terrain_lod_node_index(d, a, b);
    const int half = 1 << (t->level - d);
    const float dx = (float)((2 * a + 1) * half) * t->spacing - t->camera_position[0];
    const float dz = (float)((2 * b + 1) * half) * t->spacing - t->camera_position[2];
    if (!(t->lod_thresholds[node] > dx * dx + dz * dz))
        return;
    set_bit(t->split_bits, node);
    if (d == t->level)
        return;
    for (int k = 0; k < 4; ++k)
        terrain_mark_splits(t, d + 1, 2 * a + (k & 1), 2 * b + (k >> 1));
}

void terrain_draw_node(Terrain* t, int d, int a, int b)
{
    const int n = t->level, half = 1 << (n - d), oct = t->camera_octant;
    const float s = t->spacing;
    // The corner farthest along the view: when even it is behind the eye, so is the node.
    const float fx = (float)((2 * a + ((oct & 1) ? 2 : 0)) * half) * s - t->camera_position[0];
    const float fy = ((oct & 2) ? t->max_height : t->min_height) - t->camera_position[1];
    const float fz = (float)((2 * b + ((oct & 4) ? 2 : 0)) * half) * s - t->camera_position[2];
    if (fx * t->camera_forward[0] + fy * t->camera_forward[1] + fz * t->camera_forward[2] < 0.0f)
        return;
    const int skip = ground_texture_skip > 0 ? ground_texture_skip : 0;
    if (d == n) {
        const int level = terrain_choose_clip_level(t, d, a, b, skip);
        bind_texture(t, d, a, b, level);
        draw_fan(t, d, a, b, 1, 9, level);
        return;
    }
    const int q = ((2 * a + 1) * half <= t->camera_cell_x ? 1 : 0) |
                  ((2 * b + 1) * half <= t->camera_cell_z ? 2 : 0);
    const int* order = CHILD_ORDER[q];
    const int rot = FAN_ROTATION[q];
    int ca[4], cb[4], mask = 0;
    const int cside = 1 << (d + 1), coff = depth_offset(d + 1);
    for (int k = 0; k < 4; ++k) {
        ca[k] = 2 * a + (order[k] & 1);
        cb[k] = 2 * b + (order[k] >> 1);
        mask |= get_bit(t->split_bits, coff + ca[k] + cb[k] * cside) << k;
    }
    const int own = n - d > skip ? n - d : skip;
    const int level = mask == 15 ? 0 : terrain_choose_clip_level(t, d, a, b, own);
    auto fan = [&](int first, int count) {
        bind_texture(t, d, a, b, level);
        draw_fan(t, d, a, b, (rot + first) & 7, count, level);
    };
    auto child = [&](int k) { terrain_draw_node(t, d + 1, ca[k], cb[k]); };
    auto child_if = [&](int k) {
        if (mask & (1 << k))
            child(k);
    };
    switch (mask) {
    case 0:
        bind_texture(t, d, a, b, level);
        draw_fan(t, d, a, b, 1, 9, level);
        break;
    case 15:
        child(3), child(2), child(1), child(0);
        break;
    case 2:
        fan(3, 4), child(1), fan(0, 4);
        break;
    case 4:
        fan(4, 4), child(2), fan(7, 4);
        break;
    case 6:
        fan(4, 3), child(1), child(2), fan(0, 3);
        break;
    case 9:
        child(3), fan(6, 3), fan(2, 3), child(0);
        break;
    default:
        if (mask & 8) {
            child(3), child_if(2), child_if(1);
            fan(PIECE_FIRST[mask], PIECE_COUNT[mask]);
        } else {
            fan(PIECE_FIRST[mask], PIECE_COUNT[mask]);
            child_if(2), child_if(1);
        }
        child_if(0);
        break;
    }
}

void terrain_draw_fan_immediate(Terrain* t, int d, int a, int b, int first, int count, int level)
{
    emit_fan(t, d, a, b, first, count, level, 1);
}

void terrain_draw_fan_arrays(Terrain* t, int d, int a, int b, int first, int count, int level)
{
    emit_fan(t, d, a, b, first, count, level, 0);
}

void terrain_draw(Terrain* t)
{
    if (!t->heights || !t->split_bits || !t->lod_thresholds)
        return;
    t->ground_polygon_count = 0;
    const int arrays = !no_vertex_arrays && !mesh_sink_set;
    if (!mesh_sink_set)
        terrain_reset_ground_binding();
    sink_bound_texture = 0;
    sink_bound_level = -1;
    if (arrays) {
        for (int i = 0; i < TERRAIN_FAN_MAX * 4; ++i)
            fan_colors[i] = 255;
        glVertexPointer(3, GL_FLOAT, 0, fan_positions);
        glTexCoordPointer(2, GL_FLOAT, 0, fan_texcoords);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, fan_colors);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    t->camera_cell_x = terrain_camera_cell(t, t->camera_position[0]);
    t->camera_cell_z = terrain_camera_cell(t, t->camera_position[2]);
    t->camera_octant = (t->camera_forward[0] >= 0.0f ? 1 : 0) | (t->camera_forward[1] >= 0.0f ? 2 : 0) |
                       (t->camera_forward[2] >= 0.0f ? 4 : 0);
    terrain_mark_forced_splits(t);
    terrain_mark_splits(t, 0, 0, 0);
    terrain_draw_node(t, 0, 0, 0);
    if (arrays) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    t->change_counter = t->change_counter >= 2147483647 ? 1 : t->change_counter + 1;
}
