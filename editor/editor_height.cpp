// The height tools of the track editor: brushes, Snap, the gradients and their profile.
// Every brush works against the snapshot of the heights, so holding the button never piles
// changes up: within one stroke a point only moves further from its snapshot value.
#include "editor/editor_height.h"

#include <algorithm>
#include <cmath>

#include "editor/editor.h"
#include "terrain/terrain.h"

namespace {

// The tools act on the first step after a press and then every 32nd (Snap every 16th),
// four or eight times a second: that bounds the cost of large brushes.
constexpr int BRUSH_THROTTLE = 32;
constexpr int SNAP_THROTTLE = 16;
constexpr float HANDLE_REACH = 5.0f;      // feet round A and B that pick up a gradient handle
constexpr float SIMPLIFY_TOLERANCE = 0.125f;
constexpr float SMUDGE_TRAIL = 1.0f;      // feet the trail point keeps behind the pointer

EditorState& es()
{
    return editor_state;
}

inline int clamp_int(int i, int lo, int hi)
{
    return i < lo ? lo : (i > hi ? hi : i);
}

// floor of a grid coordinate brought into -1..samples first, so that a far-off or
// non-finite pointer cannot overflow the conversion.
inline int floor_grid(const Terrain* t, float g)
{
    g = g > -1.0f ? g : -1.0f;
    g = g < (float)t->samples ? g : (float)t->samples;
    return (int)std::floor(g);
}

inline int ceil_grid(const Terrain* t, float g)
{
    g = g > -1.0f ? g : -1.0f;
    g = g < (float)t->samples ? g : (float)t->samples;
    return (int)std::ceil(g);
}

inline float snapshot_sample(const Terrain* t, int ix, int iz)
{
    const int last = t->samples - 1;
    return es().snapshot[clamp_int(ix, 0, last) + t->samples * clamp_int(iz, 0, last)];
}

// Writes one brushed height unless the terrain is locked; keeps the height range.
void store_height(Terrain* t, int ix, int iz, float h)
{
    if (t->locked || ix < 0 || iz < 0 || ix >= t->samples || iz >= t->samples)
        return;
    t->heights[ix + t->samples * iz] = h;
    t->modified = 1;
    if (h > t->max_height)
        t->max_height = h;
    if (h < t->min_height)
        t->min_height = h;
}

void finish_change(Terrain* t, int x0, int z0, int x1, int z1)
{
    es().dirty = 1;
    editor_set_status("Update needed!");
    terrain_refresh_region(t, x0, z0, x1, z1);
    t->lod_generation_wanted += 1;
}

// ---- the profile ------------------------------------------------------------------------

float segment_slope(int k)
{
    const EditorProfilePoint* p = es().profile;
    return (p[k + 1].height - p[k].height) / (p[k + 1].distance - p[k].distance);
}

float hermite(int k, float s)
{
    const EditorProfilePoint* p = es().profile;
    const float length = p[k + 1].distance - p[k].distance;
    const float t = (s - p[k].distance) / length;
    const float m0 = editor_profile_slope_at(k) * length;
    const float m1 = editor_profile_slope_at(k + 1) * length;
    const float h0 = p[k].height, h1 = p[k + 1].height;
    return h0 + m0 * t + (3.0f * (h1 - h0) - 2.0f * m0 - m1) * t * t +
           (2.0f * (h0 - h1) + m0 + m1) * t * t * t;
}

void remove_profile_points(int first, int n)
{
    EditorState& s = es();
    const int tail = s.profile_count - first - n;
    std::copy_n(s.profile + first + n, tail, s.profile + first);
    std::copy_n(s.profile_types + first + n, tail, s.profile_types + first);
    s.profile_count -= n;
}

// Drops the points that lie within the tolerance of the line joining their neighbours that
// stay, walking from the first point forward.
void simplify_profile()
{
    EditorState& s = es();
    for (int i = 0; i < s.profile_count; ++i) {
        const int m = s.profile_count - i;
        int j = 3;
        if (m > 3) {
            do {
                if (editor_profile_max_deviation(s.profile + i, j) > SIMPLIFY_TOLERANCE)
                    break;
                ++j;
            } while (j < m);
        }
        if (j > 3)
            remove_profile_points(i + 1, j - 3);
    }
}

void append_profile_point(float distance, float height)
{
    EditorState& s = es();
    s.profile[s.profile_count].distance = distance;
    s.profile[s.profile_count].height = height;
    s.profile_types[s.profile_count] = EDITOR_SEGMENT_LINE;
    s.profile_count += 1;
}

// The profile as the snapshot ground shows it along A to B.
void rebuild_profile_from_ground(Terrain* t)
{
    EditorState& s = es();
    const float ax = s.a_x, az = s.a_z;
    const float dx = s.b_x - ax, dz = s.b_z - az;
    const float length = std::sqrt(dx * dx + dz * dz);
    s.profile_count = 0;
    for (int i = 0;; ++i) {
        const float d = (float)i * t->spacing;
        if (!(d < length))
            break;
        const float f = d / length;
        append_profile_point(d, editor_lod_height_at(t, t->level, ax + dx * f, az + dz * f));
        if (s.profile_count >= EDITOR_PROFILE_POINTS - 1) {
            simplify_profile();
            if (s.profile_count > EDITOR_PROFILE_POINTS - 2)
                s.profile_count = EDITOR_PROFILE_POINTS - 1;
        }
    }
    append_profile_point(length, editor_lod_height_at(t, t->level, s.b_x,
                                                      s.b_z));
    simplify_profile();
    for (int i = 0; i < s.profile_count; ++i)
        s.profile_types[i] = EDITOR_SEGMENT_LINE;
}

// ---- brushes ----------------------------------------------------------------------------

// Every kernel row's half width for a smoothing radius of k grid cells.
struct SmoothKernel {
    int k;
    int half[1024];
    int count;
};

void smooth_kernel_make(SmoothKernel* kernel, float strength)
{
    float r = std::round(strength);
    r = r > 1.0f ? r : 1.0f; // also NaN
    kernel->k = r < 1024.0f ? (int)r : 1024;
    const int k = kernel->k;
    kernel->count = 0;
    for (int j = 0; j < k; ++j) {
        kernel->half[j] = (int)std::lround(std::sqrt((double)k * k - (double)j * j));
        kernel->count += (2 * kernel->half[j] + 1) * (j == 0 ? 1 : 2);
    }
}

double smooth_full_sum(const Terrain* t, const SmoothKernel& kernel, int x, int z)
{
    double sum = 0.0;
    for (int j = -(kernel.k - 1); j < kernel.k; ++j) {
        const int w = kernel.half[j < 0 ? -j : j];
        for (int c = x - w; c <= x + w; ++c)
            sum += snapshot_sample(t, c, z + j);
    }
    return sum;
}

// The window moves from x - 1 to x: each kernel row loses the column just left of the new
// window and gains its new rightmost column.
double smooth_slide(const Terrain* t, const SmoothKernel& kernel, double sum, int x, int z)
{
    for (int j = -(kernel.k - 1); j < kernel.k; ++j) {
        const int w = kernel.half[j < 0 ? -j : j];
        sum -= snapshot_sample(t, x - 1 - w, z + j);
        sum += snapshot_sample(t, x + w, z + j);
    }
    return sum;
}

// The mean of the snapshot surface behind the brush, sampled every half grid cell along u;
// false when there is no sample.
bool smudge_mean(const Terrain* t, float x, float z, const float u[2], float* mean)
{
    const float reach = es().strength * t->spacing;
    const float step = t->spacing * 0.5f;
    double sum = 0.0;
    int n = 0;
    for (int i = 0;; ++i) {
        const float d = (float)i * step;
        if (!(d < reach))
            break;
        sum += editor_lod_height_at(t, t->level, x + u[0] * d, z + u[1] * d);
        ++n;
    }
    if (n == 0)
        return false;
    *mean = (float)(sum / n);
    return true;
}

// The distance of P along the line from A towards B, measured from A.
float linear_distance(float x, float z)
{
    const EditorState& s = es();
    const float bx = s.b_x - s.a_x, bz = s.b_z - s.a_z;
    const float length = std::sqrt(bx * bx + bz * bz);
    if (!(length > 0.0f))
        return 0.0f; // A on B: no direction, every point at the profile's start
    return ((x - s.a_x) * bx + (z - s.a_z) * bz) / length;
}

float radial_distance(float x, float z)
{
    const EditorState& s = es();
    const float vx = x - s.a_x, vz = z - s.a_z;
    const float bx = s.b_x - s.a_x, bz = s.b_z - s.a_z;
    if (vx * bx + vz * bz >= 0.0f)
        return std::sqrt(vx * vx + vz * vz);
    // Behind A: the distance across the line through A and B (B - A is not zero here).
    return std::fabs(vx * bz - vz * bx) / std::sqrt(bx * bx + bz * bz);
}

void brush_action(Terrain* t, int mode)
{
    EditorState& s = es();
    float cx, cz;
    editor_pointer_point(&cx, &cz);
    const float outer = editor_pixels_to_feet(s.radius);
    const float inner = outer * s.focus;
    const float strength = s.strength;

    float back[2] = { 0.0f, 0.0f };
    if (mode == EDITOR_MODE_SMUDGE) {
        const float dx = s.trail_x - cx, dz = s.trail_z - cz;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (!(d >= SMUDGE_TRAIL))
            return;
        back[0] = dx / d;
        back[1] = dz / d;
        s.trail_x = cx + back[0] * SMUDGE_TRAIL;
        s.trail_z = cz + back[1] * SMUDGE_TRAIL;
    }

    const int last = t->samples - 1;
    const int x0 = clamp_int(floor_grid(t, (cx - outer) / t->spacing), 0, last);
    const int x1 = clamp_int(ceil_grid(t, (cx + outer) / t->spacing), 0, last);
    const int z0 = clamp_int(floor_grid(t, (cz - outer) / t->spacing), 0, last);
    const int z1 = clamp_int(ceil_grid(t, (cz + outer) / t->spacing), 0, last);

    SmoothKernel kernel{};
    if (mode == EDITOR_MODE_SMOOTH)
        smooth_kernel_make(&kernel, strength);
    const bool gradient = mode >= EDITOR_MODE_GRADIENT_LINEAR_PAINT &&
                          mode <= EDITOR_MODE_GRADIENT_RADIAL_ADD;
    const float rate = std::clamp(strength, 0.0f, 1.0f);

    for (int iz = z0; iz <= z1; ++iz) {
        double smooth_sum = 0.0;
        for (int ix = x0; ix <= x1; ++ix) {
            // The kernel sum follows every column so that it can slide incrementally,
            // also past points the brush does not reach.
            if (mode == EDITOR_MODE_SMOOTH)
                smooth_sum = ix == x0 ? smooth_full_sum(t, kernel, ix, iz)
                                      : smooth_slide(t, kernel, smooth_sum, ix, iz);
            const float px = (float)ix * t->spacing, pz = (float)iz * t->spacing;
            const float dx = px - cx, dz = pz - cz;
            const float d = std::sqrt(dx * dx + dz * dz);
            if (!(d < outer))
                continue;
            float w = 1.0f;
            if (!(d < inner)) {
                const float f = (d - inner) / (outer - inner);
                w = 2.0f * f * f * f - 3.0f * f * f + 1.0f;
            }
            const float base = s.snapshot[ix + t->samples * iz];
            float target = base;
            switch (mode) {
            case EDITOR_MODE_RAISE: target = base + strength; break;
            case EDITOR_MODE_LOWER: target = base - strength; break;
            case EDITOR_MODE_SMOOTH: target = (float)(smooth_sum / kernel.count); break;
            case EDITOR_MODE_SMUDGE:
                if (!smudge_mean(t, px, pz, back, &target))
                    continue;
                break;
            case EDITOR_MODE_GRADIENT_LINEAR_PAINT:
                target = editor_profile_height(linear_distance(px, pz));
                break;
            case EDITOR_MODE_GRADIENT_LINEAR_ADD:
                target = base + editor_profile_height(linear_distance(px, pz));
                break;
            case EDITOR_MODE_GRADIENT_RADIAL_PAINT: target = editor_gradient_height(px, pz); break;
            case EDITOR_MODE_GRADIENT_RADIAL_ADD:
                target = base + editor_gradient_height(px, pz);
                break;
            default: break;
            }
            float c = base + (target - base) * w;
            const float current = t->heights[ix + t->samples * iz];
            if (!(std::fabs(current - base) < std::fabs(c - base)))
                continue;
            if (gradient) {
                const float step = rate * (c - base);
                c = step >= 0.0f ? std::min(c, current + step) : std::max(c, current + step);
            }
            if (s.submode == EDITOR_SUBMODE_RAISE_ONLY)
                c = std::max(c, base);
            else if (s.submode == EDITOR_SUBMODE_LOWER_ONLY)
                c = std::min(c, base);
            store_height(t, ix, iz, c);
        }
    }
    finish_change(t, x0, z0, x1, z1);
}

// The snapshot surface of the coarse cell under the pointer, 2^k grid cells a side, with
// 2^k spacing the first at least Strength.
void snap_action(Terrain* t)
{
    EditorState& s = es();
    float cx, cz;
    editor_pointer_point(&cx, &cz);
    // A coarse cell never needs to be larger than the whole grid, 2^(n+1) cells.
    int k = 0;
    while (k <= t->level && (float)(1 << k) * t->spacing < s.strength)
        ++k;
    const int step = 1 << k;
    const int last = t->samples - 1;
    const int gx = floor_grid(t, cx / t->spacing), gz = floor_grid(t, cz / t->spacing);
    const int cell_x = gx >= 0 ? gx / step * step : -((-gx + step - 1) / step) * step;
    const int cell_z = gz >= 0 ? gz / step * step : -((-gz + step - 1) / step) * step;
    const int x0 = clamp_int(cell_x, 0, last), x1 = clamp_int(cell_x + step, 0, last);
    const int z0 = clamp_int(cell_z, 0, last), z1 = clamp_int(cell_z + step, 0, last);
    for (int iz = z0; iz <= z1; ++iz)
        for (int ix = x0; ix <= x1; ++ix)
            store_height(t, ix, iz, editor_lod_height_at_point(t, t->level - k, ix, iz));
    finish_change(t, x0 - 1, z0 - 1, x1 + 1, z1 + 1);
}

// ---- gradient placement and profile editing -------------------------------------------

float distance_between(float ax, float az, float x, float z)
{
    const float dx = x - ax, dz = z - az;
    return std::sqrt(dx * dx + dz * dz);
}

void placement_press()
{
    EditorState& s = es();
    float x, z;
    editor_pointer_point(&x, &z);
    if (distance_between(s.a_x, s.a_z, x, z) <= HANDLE_REACH) {
        s.drag_state = 1;
        s.selected_point = EDITOR_PROFILE_FOLLOWS_GROUND;
    } else {
        s.drag_state = distance_between(s.b_x, s.b_z, x, z) <= HANDLE_REACH ? 2 : 0;
    }
}

void placement_hold()
{
    EditorState& s = es();
    float x, z;
    editor_pointer_point(&x, &z);
    if (s.drag_state == 1) {
        s.a_x = x;
        s.a_z = z;
    } else if (s.drag_state == 2) {
        if (s.selected_point == EDITOR_PROFILE_FOLLOWS_GROUND || s.profile_count < 1) {
            s.b_x = x;
            s.b_z = z;
            return;
        }
        // An edited profile keeps its length: B only turns round A.
        const float d = distance_between(s.a_x, s.a_z, x, z);
        if (!(d > 0.0f))
            return; // the pointer on A gives no direction: B stays
        const float length = s.profile[s.profile_count - 1].distance;
        s.b_x = s.a_x + (x - s.a_x) / d * length;
        s.b_z = s.a_z + (z - s.a_z) / d * length;
    }
}

void placement_release(Terrain* t)
{
    EditorState& s = es();
    if (s.drag_state != 0 && s.selected_point == EDITOR_PROFILE_FOLLOWS_GROUND)
        rebuild_profile_from_ground(t);
}

void profile_edit_press(Terrain* t)
{
    EditorState& s = es();
    float x, z;
    editor_pointer_point(&x, &z);
    const float ax = s.a_x, az = s.a_z;
    for (int i = 0; i < s.profile_count; ++i) {
        if (distance_between(ax + s.profile[i].distance, az - s.profile[i].height, x, z) <=
            t->spacing * 0.5f) {
            s.selected_point = i;
            s.drag_state = 1;
            return;
        }
    }
    if (s.profile_count < EDITOR_PROFILE_POINTS) {
        for (int i = 1; i < s.profile_count; ++i) {
            if (x > ax + s.profile[i - 1].distance && x < ax + s.profile[i].distance) {
                std::copy_backward(s.profile + i, s.profile + s.profile_count,
                                   s.profile + s.profile_count + 1);
                std::copy_backward(s.profile_types + i, s.profile_types + s.profile_count,
                                   s.profile_types + s.profile_count + 1);
                s.profile[i].distance = x - ax;
                s.profile[i].height = az - z;
                s.profile_types[i] = s.profile_types[i - 1];
                s.profile_count += 1;
                s.selected_point = i;
                s.drag_state = 1;
                return;
            }
        }
    }
    s.drag_state = 0;
}

void profile_edit_hold()
{
    EditorState& s = es();
    const int k = s.selected_point;
    // The 'f' key may reset the profile while a point is held: then nothing is held.
    if (s.drag_state != 1 || k < 0 || k >= s.profile_count)
        return;
    float x, z;
    editor_pointer_point(&x, &z);
    const float d = x - s.a_x, h = s.a_z - z;
    if (k == 0 || k == s.profile_count - 1) {
        s.profile[k].height = h;
        return;
    }
    if (d <= s.profile[k - 1].distance || d >= s.profile[k + 1].distance) {
        remove_profile_points(k, 1);
        s.selected_point = -1;
        s.drag_state = 0;
        return;
    }
    s.profile[k].distance = d;
    s.profile[k].height = h;
}

} // namespace

// ---- press, hold, release ----------------------------------------------------------------

void editor_height_press()
{
    EditorState& s = es();
    Terrain* t = s.terrain;
    switch (s.mode) {
    case EDITOR_MODE_RAISE:
    case EDITOR_MODE_LOWER:
    case EDITOR_MODE_SMOOTH:
    case EDITOR_MODE_SNAP:
        editor_set_status("OK");
        editor_snapshot();
        break;
    case EDITOR_MODE_SMUDGE:
        editor_set_status("OK");
        editor_pointer_point(&s.trail_x, &s.trail_z);
        editor_snapshot();
        break;
    case EDITOR_MODE_GRADIENT_PLACEMENT: placement_press(); break;
    case EDITOR_MODE_GRADIENT_EDIT: profile_edit_press(t); break;
    default: break;
    }
}

void editor_height_release()
{
    EditorState& s = es();
    if (s.mode >= EDITOR_MODE_RAISE && s.mode <= EDITOR_MODE_SNAP) {
        editor_set_status("OK");
        editor_snapshot();
    } else if (s.mode == EDITOR_MODE_GRADIENT_PLACEMENT) {
        placement_release(s.terrain);
    }
}

void editor_height_hold()
{
    EditorState& s = es();
    Terrain* t = s.terrain;
    switch (s.mode) {
    case EDITOR_MODE_SNAP:
        if (s.step_counter++ % SNAP_THROTTLE == 0)
            snap_action(t);
        break;
    case EDITOR_MODE_GRADIENT_PLACEMENT: placement_hold(); break;
    case EDITOR_MODE_GRADIENT_EDIT: profile_edit_hold(); break;
    default:
        if (s.mode >= EDITOR_MODE_RAISE && s.mode <= EDITOR_MODE_GRADIENT_RADIAL_ADD &&
            s.step_counter++ % BRUSH_THROTTLE == 0)
            brush_action(t, s.mode);
        break;
    }
}

// ---- queries -----------------------------------------------------------------------------

float editor_lod_height_at_point(const Terrain* t, int level, int x, int z)
{
    return editor_lod_height_at(t, level, (float)x * t->spacing, (float)z * t->spacing);
}

float editor_lod_height_at(const Terrain* t, int level, float x, float z)
{
    // A coarse cell is d = 2^(n - level) grid cells a side, never finer than one cell.
    const int shift = std::clamp(t->level - level, 0, 30);
    const float d = (float)(1 << shift);
    const float gx = std::fmin(std::fmax(x / t->spacing, -1.0f), (float)t->samples);
    const float gz = std::fmin(std::fmax(z / t->spacing, -1.0f), (float)t->samples);
    const float fx = gx / d, fz = gz / d;
    const int cx = (int)std::floor(fx), cz = (int)std::floor(fz);
    float u = fx - (float)cx, v = fz - (float)cz;
    const int step = 1 << shift;
    const int x0 = cx * step, x1 = x0 + step, z0 = cz * step, z1 = z0 + step;
    // Corners A, B, C and weights u toward B, v toward C, as a grid cell is cut: even
    // cells along (x0, z0)-(x1, z1), odd ones along (x1, z0)-(x0, z1); on the diagonal
    // the first triangle.
    int ax, az, bx, bz, qx, qz;
    if ((cx + cz) & 1) {
        ax = x0; az = z0; bx = x1; bz = z0; qx = x0; qz = z1;
    } else {
        ax = x1; az = z0; bx = x0; bz = z0; qx = x1; qz = z1;
        u = 1.0f - u;
    }
    if (u + v > 1.0f) {
        const int nax = bx, naz = qz, nbx = ax, nbz = qz, nqx = bx, nqz = az;
        ax = nax; az = naz; bx = nbx; bz = nbz; qx = nqx; qz = nqz;
        u = 1.0f - u;
        v = 1.0f - v;
    }
    // Barycentric weights keep every corner exact: a snapped point on a corner keeps its
    // snapshot height.
    return snapshot_sample(t, ax, az) * (1.0f - u - v) + snapshot_sample(t, bx, bz) * u +
           snapshot_sample(t, qx, qz) * v;
}

float editor_profile_height(float s)
{
    const EditorState& e = es();
    const int n = e.profile_count;
    if (n <= 0)
        return 0.0f;
    if (s < e.profile[0].distance)
        return e.profile[0].height;
    // Distances increase along the profile, so the segment holding s is found by halving:
    // a brush asks this at every grid point it covers.
    const EditorProfilePoint* end = e.profile + n;
    const EditorProfilePoint* next = std::upper_bound(
        e.profile, end, s, [](float v, const EditorProfilePoint& p) { return v < p.distance; });
    if (next != end) {
        const int k = (int)(next - e.profile) - 1;
        if (e.profile_types[k] == EDITOR_SEGMENT_CURVE)
            return hermite(k, s);
        const float f = (s - e.profile[k].distance) /
                        (e.profile[k + 1].distance - e.profile[k].distance);
        return e.profile[k].height + (e.profile[k + 1].height - e.profile[k].height) * f;
    }
    return e.profile[n - 1].height;
}

float editor_gradient_height(float x, float z)
{
    return editor_profile_height(radial_distance(x, z));
}

float editor_profile_slope_at(int k)
{
    const EditorState& s = es();
    const int n = s.profile_count;
    if (n < 2)
        return 0.0f; // no segment, no slope
    if (k <= 0)
        return segment_slope(0);
    if (k >= n - 1)
        return segment_slope(n - 2);
    if (s.profile_types[k - 1] == EDITOR_SEGMENT_CURVE) {
        if (s.profile_types[k] == EDITOR_SEGMENT_CURVE)
            return 0.5f * (segment_slope(k - 1) + segment_slope(k));
        return segment_slope(k);
    }
    return segment_slope(k - 1);
}

float editor_profile_max_deviation(const EditorProfilePoint* points, int n)
{
    if (n < 3)
        return 0.0f;
    const float dx = points[n - 1].distance - points[0].distance;
    const float dh = points[n - 1].height - points[0].height;
    const float chord = std::sqrt(dx * dx + dh * dh);
    float worst = 0.0f;
    for (int i = 1; i < n - 1; ++i) {
        const float px = points[i].distance - points[0].distance;
        const float ph = points[i].height - points[0].height;
        const float e = chord > 0.0f ? std::fabs(px * dh - ph * dx) / chord
                                     : std::sqrt(px * px + ph * ph);
        worst = std::max(worst, e);
    }
    return worst;
}

float editor_profile_curve_height(int k, float distance)
{
    if (k < 0 || k + 1 >= es().profile_count)
        return editor_profile_height(distance);
    return hermite(k, distance);
}
