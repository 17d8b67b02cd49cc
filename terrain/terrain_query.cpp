// Height and normal queries on the grid's triangles, the ground's light, and digging.
#include <cmath>

#include "engine/vec3.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_internal.h"

const int TERRAIN_RUT_TINT[3] = { -32, -64, -64 };

namespace {

TerrainHooks hooks = {};

int current_tick()
{
    return hooks.tick ? *hooks.tick : 0;
}

// The triangle under a grid coordinate: corners A, B, C (grid indices) and the barycentric
// weights u (toward B) and v (toward C). Even cells are mirrored in x so that both parities
// share one formula; a point on the diagonal belongs to the first triangle.
struct CellTriangle {
    int ax, az, bx, bz, cx, cz;
    float u, v;
};

inline CellTriangle cell_triangle(const Terrain* t, float x, float z)
{
    const float inv = 1.0f / t->spacing;
    const float fx = terrain_clamp_grid_coordinate(t, x * inv);
    const float fz = terrain_clamp_grid_coordinate(t, z * inv);
    const int ix = terrain_floor_int(fx);
    const int iz = terrain_floor_int(fz);
    CellTriangle c;
    c.u = fx - (float)ix;
    c.v = fz - (float)iz;
    if ((ix + iz) & 1) {
        c.ax = ix;     c.az = iz;
        c.bx = ix + 1; c.bz = iz;
        c.cx = ix;     c.cz = iz + 1;
    } else {
        c.ax = ix + 1; c.az = iz;
        c.bx = ix;     c.bz = iz;
        c.cx = ix + 1; c.cz = iz + 1;
        c.u = 1.0f - c.u;
    }
    if (c.u + c.v > 1.0f) {
        const int ax = c.bx, az = c.cz, bx = c.ax, bz = c.cz, cx = c.bx, cz = c.az;
        c.ax = ax; c.az = az; c.bx = bx; c.bz = bz; c.cx = cx; c.cz = cz;
        c.u = 1.0f - c.u;
        c.v = 1.0f - c.v;
    }
    return c;
}

inline int clamp_index(int i, int last)
{
    i = i > last ? last : i;
    return i & ~(i >> 31); // negative to 0 without a branch
}

// The stored shading minus the computed light of a point, per channel.
void point_mark(const Terrain* t, int ix, int iz, int mark[3])
{
    uint8_t light[3];
    terrain_shading_sample(t, ix, iz, light);
    const uint8_t* s = t->shading + 3 * (ix + t->samples * iz);
    for (int c = 0; c < 3; ++c)
        mark[c] = (int)s[c] - (int)light[c];
}

// A grid coordinate of a dig brought within three cells of the grid, its fraction kept.
// NaN goes to the low side.
float dig_coordinate(const Terrain* t, float f)
{
    const float high = (float)(t->samples + 2);
    if (f >= -3.0f && f <= high)
        return f;
    if (!(f > -3.0f))
        return std::isfinite(f) ? -4.0f + (f - std::floor(f)) : -3.0f;
    return std::isfinite(f) ? high + (f - std::floor(f)) : high;
}

} // namespace

void terrain_set_hooks(const TerrainHooks* set)
{
    hooks = set ? *set : TerrainHooks{};
}

int terrain_tile_at(const Terrain* t, float x, float z)
{
    const int p = 1 << t->level;
    const float limit = (float)p;
    const float fx = std::fmin(std::fmax(x / t->tile_size, 0.0f), limit);
    const float fz = std::fmin(std::fmax(z / t->tile_size, 0.0f), limit);
    const int column = clamp_index(terrain_floor_int(fx), p - 1);
    const int row = clamp_index(terrain_floor_int(fz), p - 1);
    return column + p * row;
}

float terrain_height_at(const Terrain* t, float x, float z)
{
    // The corners of cell_triangle, chosen with selects instead of branches: which
    // triangle a point falls in is a coin toss for the branch predictor.
    const float inv = 1.0f / t->spacing;
    const float fx = terrain_clamp_grid_coordinate(t, x * inv);
    const float fz = terrain_clamp_grid_coordinate(t, z * inv);
    const int ix = terrain_floor_int(fx);
    const int iz = terrain_floor_int(fz);
    float u = fx - (float)ix;
    float v = fz - (float)iz;
    // Selecting by multiplying with 0 and 1 is exact and keeps the compiler from branching.
    const int odd = (ix + iz) & 1;
    const float keep = (float)odd;
    u = keep * u + (1.0f - keep) * (1.0f - u);
    const int flip = u + v > 1.0f;
    const float f = (float)flip;
    u = f * (1.0f - u) + (1.0f - f) * u;
    v = f * (1.0f - v) + (1.0f - f) * v;
    // Offsets from the cell's low corner to its other column and row: 1 and samples inside
    // the grid; beyond an edge the clamped indices collapse them to 0.
    const int n = t->samples, last = n - 1;
    int base, dx, dz;
    if ((unsigned)ix < (unsigned)last && (unsigned)iz < (unsigned)last) {
        base = ix + n * iz;
        dx = 1;
        dz = n;
    } else {
        const int c0 = clamp_index(ix, last), r0 = clamp_index(iz, last) * n;
        base = c0 + r0;
        dx = clamp_index(ix + 1, last) - c0;
        dz = clamp_index(iz + 1, last) * n - r0;
    }
    // A sits in the low column exactly when the cell is odd and unflipped or even and
    // flipped; B is in the other column, C in A's column; flipped, A and B take the high row.
    const int a_low = odd ^ flip;
    const int a_x = dx & (a_low - 1), b_x = dx - a_x;
    const int ab_z = dz & -flip, c_z = dz - ab_z;
    const float* h = t->heights + base;
    const float ha = h[a_x + ab_z];
    const float hb = h[b_x + ab_z];
    const float hc = h[a_x + c_z];
    return ha + u * (hb - ha) + v * (hc - ha);
}

void terrain_normal_at(const Terrain* t, float x, float z, float normal[3])
{
    const CellTriangle c = cell_triangle(t, x, z);
    const float s = t->spacing;
    const float ha = terrain_sample(t, c.ax, c.az);
    const float e1[3] = { (float)c.bx * s - (float)c.ax * s, terrain_sample(t, c.bx, c.bz) - ha,
                          (float)c.bz * s - (float)c.az * s };
    const float e2[3] = { (float)c.cx * s - (float)c.ax * s, terrain_sample(t, c.cx, c.cz) - ha,
                          (float)c.cz * s - (float)c.az * s };
    normal[0] = e1[1] * e2[2] - e1[2] * e2[1];
    normal[1] = e1[2] * e2[0] - e1[0] * e2[2];
    normal[2] = e1[0] * e2[1] - e1[1] * e2[0];
    if (normal[1] < 0.0f) {
        normal[0] = -normal[0];
        normal[1] = -normal[1];
        normal[2] = -normal[2];
    }
}

void terrain_shading_sample(const Terrain* t, int ix, int iz, uint8_t rgb[3])
{
    static const int ring[8][2] = { { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 },
                                    { 1, 1 },   { 0, 1 },  { -1, 1 }, { -1, 0 } };
    const int last = t->samples - 1;
    ix = clamp_index(ix, last);
    iz = clamp_index(iz, last);
    const float s = t->spacing;
    const float p0[3] = { (float)ix * s, terrain_sample(t, ix, iz), (float)iz * s };
    float d[8][3];
    for (int k = 0; k < 8; ++k) {
        const int nx = ix + ring[k][0], nz = iz + ring[k][1];
        d[k][0] = (float)nx * s - p0[0];
        d[k][1] = terrain_sample(t, nx, nz) - p0[1];
        d[k][2] = (float)nz * s - p0[2];
    }
    float n[3] = { 0.0f, 0.0f, 0.0f };
    for (int k = 0; k < 8; ++k) {
        const float* a = d[(k + 1) & 7];
        const float* b = d[k];
        float nk[3] = { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0] };
        vec3_normalize(nk);
        n[0] += nk[0];
        n[1] += nk[1];
        n[2] += nk[2];
    }
    vec3_normalize(n);
    const float* sun = scene_lighting.sun_vector;
    float lit = sun[0] * n[0] + sun[1] * n[1] + sun[2] * n[2];
    lit = lit < 0.0f ? 0.0f : (lit > 1.0f ? 1.0f : lit);
    const int shadow = t->shadows ? t->shadows[ix + t->samples * iz] : 0;
    lit *= 1.0f - (float)shadow / 255.0f;
    for (int c = 0; c < 3; ++c) {
        const float value = scene_lighting.sun_color[c] * lit + scene_lighting.ambient[c];
        const float scaled = value * 0.5f * 255.0f;
        // Compare before converting so that a huge light cannot overflow the int.
        rgb[c] = scaled <= 0.0f ? 0 : (scaled >= 255.0f ? 255 : (uint8_t)(int)scaled);
    }
}

void terrain_refresh_region(Terrain* t, int x0, int z0, int x1, int z1)
{
    const int last = t->samples - 1;
    x0 = clamp_index(x0, last);
    z0 = clamp_index(z0, last);
    x1 = clamp_index(x1, last);
    z1 = clamp_index(z1, last);
    for (int iz = z0; iz <= z1; ++iz)
        for (int ix = x0; ix <= x1; ++ix)
            terrain_shading_sample(t, ix, iz, t->shading + 3 * (ix + t->samples * iz));
    terrain_mark_lowdetail_dirty(t, x0, z0, x1, z1);
}

void terrain_shading_nudge(Terrain* t, int ix, int iz, float fraction, const int target[3])
{
    const int last = t->samples - 1;
    ix = clamp_index(ix, last);
    iz = clamp_index(iz, last);
    int mark[3];
    point_mark(t, ix, iz, mark);
    const uint32_t seed = (uint32_t)ix + (uint32_t)iz + (uint32_t)current_tick();
    const uint32_t dither = (seed * 1103515245u + 12345u) >> 16 & 4095u;
    const float threshold = (float)dither / 4095.0f;
    uint8_t* s = t->shading + 3 * (ix + t->samples * iz);
    for (int c = 0; c < 3; ++c) {
        const float o = (float)(target[c] - mark[c]) * fraction;
        if (!(std::fabs(o) <= 1024.0f)) // also NaN: no step beyond a full swing of a byte
            continue;
        const float r = std::floor(o);
        int step = (int)r;
        if (o - r > threshold)
            ++step;
        const int value = (int)s[c] + step;
        s[c] = (uint8_t)(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
}

void terrain_dig(Terrain* t, float x, float z, float amount)
{
    if (amount == 0.0f || !std::isfinite(amount))
        return;
    // Three cells beyond the edge no height changes any more, and the tint falls on the
    // clamped edge points with weights that depend only on the position within its cell:
    // farther positions are brought there, keeping that, before the conversion to int.
    const float fx = dig_coordinate(t, x / t->spacing);
    const float fz = dig_coordinate(t, z / t->spacing);
    const int ix = terrain_floor_int(fx);
    const int iz = terrain_floor_int(fz);
    float w[4][4];
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float dx = (float)(ix - 1 + i) - fx;
            const float dz = (float)(iz - 1 + j) - fz;
            const float d = std::sqrt(dx * dx + dz * dz);
            const float h = d / 2.0f;
            w[j][i] = d <= 2.0f ? 1.0f - 3.0f * h * h + 2.0f * h * h * h : 0.0f;
            sum += w[j][i];
        }
    const int last = t->samples - 1;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float wn = w[j][i] / sum;
            const float delta = amount * wn;
            const int px = ix - 1 + i, pz = iz - 1 + j;
            // The marks of the neighbourhood, so that the light can follow the new slope
            // while ruts and paint stay.
            int marks[3][3][3];
            int nx[3][3], nz[3][3];
            for (int b = 0; b < 3; ++b)
                for (int a = 0; a < 3; ++a) {
                    nx[b][a] = clamp_index(px - 1 + a, last);
                    nz[b][a] = clamp_index(pz - 1 + b, last);
                    point_mark(t, nx[b][a], nz[b][a], marks[b][a]);
                }
            if (px >= 0 && pz >= 0 && px < t->samples && pz < t->samples && !t->locked) {
                float& h = t->heights[px + t->samples * pz];
                h += delta;
                t->modified = 1;
                if (h > t->max_height)
                    t->max_height = h;
                if (h < t->min_height)
                    t->min_height = h;
            }
            for (int b = 0; b < 3; ++b)
                for (int a = 0; a < 3; ++a)
                    terrain_shading_nudge(t, nx[b][a], nz[b][a], 1.0f, marks[b][a]);
            terrain_shading_nudge(t, px, pz, 0.0625f * wn, TERRAIN_RUT_TINT);
        }
}
