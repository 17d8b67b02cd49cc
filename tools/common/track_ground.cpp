/*
 * Generates the millbrook circuit from a few control points and turns it into terrain files.
 * centreline samples the closed curve about every foot, LineIndex finds the sample nearest a
 * ground point, and track_height and land give the heights that track_ground_millbrook blends into
 * a grid. From the same index come the tile map, the line measured from the start and the decals;
 * track_ground_bake_light then adds shadows and shading. track_ground_files and
 * track_ground_lighting only turn a finished TrackGround into text and bytes, so the bake has to
 * come before them.
 */
#include "tools/common/track_ground.h"
#include "tools/common/text_format.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

float smoothstep(float t)
{
    // The clamp lets callers pass values outside 0..1 and get exactly 0 or 1, which the blends
    // below rely on. The slope is zero at both ends, so joined ramps meet without a kink.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// ---- millbrook's layout ---------------------------------------------------------------------
// The centreline through these points (feet, a closed Catmull-Rom curve): the first leg is
// the start straight, the lap mostly turns one way and the bulge into the middle turns the
// other.
const float CONTROL[][2] = {
    { 150, 150 }, { 450, 150 }, { 750, 150 }, { 880, 260 }, { 885, 470 }, { 800, 610 },
    { 870, 760 }, { 820, 885 }, { 650, 895 }, { 505, 800 }, { 430, 650 }, { 310, 770 },
    { 175, 850 }, { 105, 700 }, { 115, 420 }, { 100, 250 },
};
const int CONTROLS = sizeof CONTROL / sizeof CONTROL[0];
const float HALF_WIDTH = 12.0f; // ft of dirt either side of the centreline
const float SHOULDER = 18.0f;   // ft over which the track blends into the land
const float START_OFFSET = 20.0f; // the start line lies this far along the first leg

// The samples form a closed ring about one foot apart, so neighbours are taken modulo the count
// and an index difference stands for feet.
struct CentreSample {
    float x, z;       // feet
    float tx, tz;     // unit tangent
    float s;          // arc length, ft
    float curvature;  // 1/ft, positive turning toward +z: to the rider's right
    float base;       // smoothed land height under the line
};

// Gives CONTROL[seg] at t = 0 and the next control point at 1. Adding CONTROLS before the modulo
// keeps the previous point's index from going negative when seg is 0.
void catmull(int seg, float t, float out[2])
{
    const float* p0 = CONTROL[(seg + CONTROLS - 1) % CONTROLS];
    const float* p1 = CONTROL[seg];
    const float* p2 = CONTROL[(seg + 1) % CONTROLS];
    const float* p3 = CONTROL[(seg + 2) % CONTROLS];
    const float t2 = t * t, t3 = t2 * t;
    for (int i = 0; i < 2; ++i)
        out[i] = 0.5f * (2 * p1[i] + (-p0[i] + p2[i]) * t + (2 * p0[i] - 5 * p1[i] + 4 * p2[i] - p3[i]) * t2 +
                         (-p0[i] + 3 * p1[i] - 3 * p2[i] + p3[i]) * t3);
}

float land(float x, float z)
{
    float h = 6.0f * std::sin(x / 110.0f + 0.3f) * std::cos(z / 140.0f) +
              3.0f * std::sin((x + z) / 70.0f) + 2.5f * std::cos((x - 2 * z) / 95.0f);
    // A rim of higher ground around the field frames the circuit.
    const float edge = std::min(std::min(x, z), std::min(1024.0f - x, 1024.0f - z));
    // Adds 14 ft at the field's border, 7 ft at 35 ft inside it and nothing from 70 ft inwards.
    // The 1024 above is the grid's side, 512 steps of 2 ft, so the two have to change together.
    h += 14.0f * (1.0f - smoothstep(edge / 70.0f));
    return h;
}

// Works in two stages: a fine polyline of 400 points per leg measures the arc length, then an even
// resampling gives the ring. control_s receives the arc length at which each leg begins, to within
// one fine step.
std::vector<CentreSample> centreline(float* length, std::vector<float>* control_s)
{
    std::vector<CentreSample> raw;
    control_s->clear();
    float s = 0;
    float prev[2];
    catmull(0, 0.0f, prev);
    for (int seg = 0; seg < CONTROLS; ++seg) {
        control_s->push_back(s);
        for (int k = 0; k < 400; ++k) {
            float p[2];
            catmull(seg, (float)k / 400.0f, p);
            s += std::hypot(p[0] - prev[0], p[1] - prev[1]);
            raw.push_back({ p[0], p[1], 0, 0, s, 0, 0 });
            prev[0] = p[0];
            prev[1] = p[1];
        }
    }
    *length = s + std::hypot(raw[0].x - prev[0], raw[0].z - prev[1]);
    // Resample every foot, then tangents, curvature and the land smoothed along the line.
    std::vector<CentreSample> out;
    // Dropping the fraction makes the step slightly more than a foot but equal all the way round:
    // a length of 3000.6 gives 3000 samples 1.0002 ft apart, with the last one step short of the
    // first.
    const int n = (int)*length;
    size_t j = 0;
    for (int i = 0; i < n; ++i) {
        const float want = (float)i * *length / (float)n;
        while (j + 1 < raw.size() && raw[j + 1].s < want)
            ++j;
        const CentreSample& a = raw[j];
        const CentreSample& b = raw[(j + 1) % raw.size()];
        // The last raw point pairs with raw[0], whose s is 0, so the total length stands in as the
        // end of that piece.
        const float span = (j + 1 < raw.size() ? b.s : *length) - a.s;
        const float f = span > 0 ? std::clamp((want - a.s) / span, 0.0f, 1.0f) : 0.0f;
        out.push_back({ a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f, 0, 0, want, 0, 0 });
    }
    for (int i = 0; i < n; ++i) {
        const CentreSample& a = out[(i + n - 1) % n];
        const CentreSample& b = out[(i + 1) % n];
        const float dx = b.x - a.x, dz = b.z - a.z, len = std::hypot(dx, dz);
        out[i].tx = dx / len;
        out[i].tz = dz / len;
    }
    // Curvature is the angle between the tangents four samples either side, over the 8 ft between
    // them: a cross product of 0.08 gives about 0.01, a radius of 100 ft. Separate arrays keep the
    // smoothing below from reading values already smoothed.
    std::vector<float> kappa(n), base(n);
    for (int i = 0; i < n; ++i) {
        const CentreSample& a = out[(i + n - 4) % n];
        const CentreSample& b = out[(i + 4) % n];
        const float cross = a.tx * b.tz - a.tz * b.tx;
        kappa[i] = std::asin(std::clamp(cross, -1.0f, 1.0f)) / 8.0f;
        base[i] = land(out[i].x, out[i].z);
    }
    for (int i = 0; i < n; ++i) {
        // Both averages wrap round the lap. The single + n keeps the indices from going negative
        // only while the lap has at least 150 samples.
        float k = 0, h = 0;
        for (int d = -30; d <= 30; ++d)
            k += kappa[(i + d + n) % n];
        // The track is built up from levelled ground: its base follows the land only slowly.
        for (int d = -150; d <= 150; ++d)
            h += base[(i + d + n) % n];
        out[i].curvature = k / 61.0f;
        out[i].base = h / 301.0f;
    }
    return out;
}

// Height of the track's features along the line: a double, a tabletop and whoops.
float ramp(float s, float from, float to, float h0, float h1)
{
    // Works downwards as well when h1 is below h0, and holds the end heights outside the range;
    // halfway up the take-off, ramp(14, 0, 28, 0, 5.5) is 2.75.
    return h0 + (h1 - h0) * smoothstep((s - from) / (to - from));
}

// Arc lengths at which the features begin, counted from the first control point like
// CentreSample::s and not from the start line.
struct Features {
    float double_at, table_at, whoops_at;
};

// The pieces of each feature meet at equal heights, so changing one end means changing its
// neighbour. s isn't wrapped here, so a feature has to end before the lap does.
float feature_height(const Features& f, float s)
{
    const float d = s - f.double_at;
    if (d >= 0 && d < 120) {
        if (d < 28) return ramp(d, 0, 28, 0, 5.5f);   // take-off face
        if (d < 34) return ramp(d, 28, 34, 5.5f, 0);  // its back
        if (d < 70) return 0;                         // the gap
        if (d < 78) return ramp(d, 70, 78, 0, 5.5f);  // landing's front
        return ramp(d, 78, 120, 5.5f, 0);            // landing
    }
    const float t = s - f.table_at;
    if (t >= 0 && t < 110) {
        if (t < 25) return ramp(t, 0, 25, 0, 4.5f);
        if (t < 75) return 4.5f;
        return ramp(t, 75, 110, 4.5f, 0);
    }
    const float w = s - f.whoops_at;
    if (w >= 0 && w < 8 * 14.0f) {
        // Squaring the sine gives eight equal humps that touch zero every 14 ft and peak at 1.4 ft
        // in between.
        const float k = std::sin(3.14159265f * w / 14.0f);
        return 1.4f * k * k;
    }
    return 0;
}

// The nearest centreline sample of a point, through buckets of 32 ft.
struct LineIndex {
    std::vector<CentreSample> line;
    std::vector<std::vector<int>> buckets;
    static const int CELLS = 40; // 40 x 32 ft covers the field and its margins

    explicit LineIndex(std::vector<CentreSample> l) : line(std::move(l)), buckets(CELLS * CELLS)
    {
        for (int i = 0; i < (int)line.size(); ++i)
            buckets[cell(line[i].x) + CELLS * cell(line[i].z)].push_back(i);
    }
    // The shift by 4 leaves room for points down to -128 ft: 100 falls in cell 7, -10 in cell 3.
    // Points beyond the grid are clamped into the border cells.
    static int cell(float v) { return std::clamp((int)std::floor(v / 32.0f) + 4, 0, CELLS - 1); }
    // -1 when no sample lies within reach.
    int nearest(float x, float z, float reach, float* dist) const
    {
        int best = -1;
        // Starting from the squared reach makes it an exclusive limit, and dist is reach itself
        // when nothing is found. Two cells either side cover at least 64 ft, so a larger reach
        // could miss samples; the largest used here is 30.
        float best_d = reach * reach;
        const int cx = cell(x), cz = cell(z);
        for (int bz = std::max(cz - 2, 0); bz <= std::min(cz + 2, CELLS - 1); ++bz)
            for (int bx = std::max(cx - 2, 0); bx <= std::min(cx + 2, CELLS - 1); ++bx)
                for (int i : buckets[bx + CELLS * bz]) {
                    const float dx = x - line[i].x, dz = z - line[i].z;
                    const float d = dx * dx + dz * dz;
                    if (d < best_d) {
                        best_d = d;
                        best = i;
                    }
                }
        *dist = std::sqrt(best_d);
        return best;
    }
};

// The track's height at signed lateral offset d (positive to the rider's right) from sample c.
float track_height(const CentreSample& c, const Features& f, float d)
{
    // Beyond the dirt the edge's height carries on, so the shoulder blends from there and the bank
    // doesn't keep climbing.
    d = std::clamp(d, -HALF_WIDTH, HALF_WIDTH);
    // Berms: the outside of every turn rises with its tightness.
    const float slope = std::min(0.55f, std::fabs(c.curvature) * 90.0f);
    // In a right turn the outside is the left, where d is negative. The bank adds nothing at the
    // inner edge and 12 times slope at the outer: a 200 ft radius gives slope 0.45 and 5.4 ft, and
    // the cap of 0.55 stops it at 6.6 ft.
    const float outside = c.curvature > 0 ? -d : d;
    return c.base + feature_height(f, c.s) + slope * (outside + HALF_WIDTH) * 0.5f;
}

// The order of the addtile blocks has to match the numbers in the tile map: grass 0, dirt 1, then
// mask + 1 for the mixed corners, so mask 5 is tile 6 with grass-dirt-0101.png.
std::string millbrook_tileinfo()
{
    std::string text =
        "texture @grass.png\n"
        "friction 0.85 1\n"
        "friction 0.7 6\n"
        "friction 0.55 20\n"
        "roll_resist 7 22 1\n"
        "roll_resist 9 30 25\n"
        "roost count=3 dig=0.2 size=0.15 r=110 g=150 b=70 fade_a=-384\n"
        "addtile\n"
        "texture @dirt.png\n"
        "friction 1.1 1\n"
        "friction 0.95 5\n"
        "friction 0.75 15\n"
        "friction 0.6 40\n"
        "roll_resist 5 15 1\n"
        "roll_resist 6 20 30\n"
        "roost count=12 dig=1 r=150 g=112 b=72 fade_a=-256\n"
        "roost count=4 dig=0.5 size=0.4 grow=6 r=120 g=92 b=60 fade_a=-128 slip_threshold=8\n"
        "addtile\n";
    // Corner transitions: bit 3 is the corner toward -x -z, bit 0 toward +x +z.
    for (int mask = 1; mask < 15; ++mask) {
        text += text_format("texture @grass-dirt-%d%d%d%d.png\n", mask >> 3 & 1, mask >> 2 & 1,
                       mask >> 1 & 1, mask & 1);
        text += "friction 1.0 1\nfriction 0.8 8\nfriction 0.6 30\nroll_resist 6 18 1\n";
        text += "roost count=8 dig=0.6 r=140 g=120 b=72 fade_a=-256\naddtile\n";
    }
    return text;
}

void append_bytes(std::string* out, const void* data, size_t n)
{
    out->append((const char*)data, n);
}

void png_append(png_structp png, png_bytep data, size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append((const char*)data, length);
}

// libpng falls back on its own stdio flush when it is given none, which would treat the string as
// a FILE.
void png_no_flush(png_structp) {}

} // namespace

void track_ground_millbrook_start(float point[2], float heading[2])
{
    const float dx = CONTROL[1][0] - CONTROL[0][0], dz = CONTROL[1][1] - CONTROL[0][1];
    const float len = std::hypot(dx, dz);
    heading[0] = dx / len;
    heading[1] = dz / len;
    point[0] = CONTROL[0][0] + heading[0] * START_OFFSET;
    point[1] = CONTROL[0][1] + heading[1] * START_OFFSET;
}

void track_ground_millbrook_sun(float sun[3])
{
    const float toward[3] = { -0.55f, 0.5f, 0.65f }; // late in the day: long shadows
    const float len = std::sqrt(toward[0] * toward[0] + toward[1] * toward[1] + toward[2] * toward[2]);
    for (int i = 0; i < 3; ++i)
        sun[i] = toward[i] / len;
}

TrackGround track_ground_millbrook()
{
    TrackGround g;
    g.level = 8;
    g.spacing = 2.0f;
    g.samples = (2 << g.level) + 1;
    float length = 0;
    std::vector<float> control_s;
    LineIndex index(centreline(&length, &control_s));
    Features f;
    f.double_at = control_s[1] + 40.0f;  // after 340 ft of start straight
    f.table_at = control_s[3] + 50.0f;   // up the right-hand side
    f.whoops_at = control_s[13] + 60.0f; // down the left-hand side

    const int n = g.samples;
    g.heights.resize((size_t)n * n);
    const float reach = HALF_WIDTH + SHOULDER;
    for (int iz = 0; iz < n; ++iz)
        for (int ix = 0; ix < n; ++ix) {
            const float x = (float)ix * g.spacing, z = (float)iz * g.spacing;
            float dist;
            const int i = index.nearest(x, z, reach, &dist);
            float h = land(x, z);
            if (i >= 0) {
                const CentreSample& c = index.line[i];
                const float d = -(x - c.x) * c.tz + (z - c.z) * c.tx; // toward the rider's right
                const float on_track = track_height(c, f, d);
                // Zero on the dirt, 0.5 at 21 ft from the line and 1 at 30 ft. The search reach is
                // that same 30 ft, so the ground has already returned to the land where samples
                // stop being found and no step appears.
                const float t = smoothstep((std::fabs(d) - HALF_WIDTH) / SHOULDER);
                h = on_track + (h - on_track) * t;
            }
            g.heights[(size_t)ix + (size_t)n * iz] = h;
        }

    // Tiles from the material at their corners: dirt on the track, grass elsewhere.
    const int p = 1 << g.level;
    // Tile corners lie on every second height sample, and neighbouring tiles share them, so their
    // mixed textures agree at the seam.
    std::vector<unsigned char> corner((size_t)(p + 1) * (p + 1));
    for (int cz = 0; cz <= p; ++cz)
        for (int cx = 0; cx <= p; ++cx) {
            float dist;
            const int i = index.nearest((float)cx * 2 * g.spacing, (float)cz * 2 * g.spacing,
                                        HALF_WIDTH + 1.0f, &dist);
            corner[(size_t)cx + (size_t)(p + 1) * cz] = i >= 0 ? 1 : 0;
        }
    g.tile_map.resize((size_t)p * p);
    for (int tz = 0; tz < p; ++tz)
        for (int tx = 0; tx < p; ++tx) {
            auto at = [&](int x, int z) { return corner[(size_t)x + (size_t)(p + 1) * z]; };
            const int mask = at(tx + 1, tz + 1) | at(tx, tz + 1) << 1 | at(tx + 1, tz) << 2 | at(tx, tz) << 3;
            const int tile = mask == 0 ? 0 : mask == 15 ? 1 : 1 + mask;
            g.tile_map[(size_t)tx + (size_t)p * tz] = (unsigned char)tile;
        }
    g.tileinfo = millbrook_tileinfo();

    // The line from the start line on, and the features along it.
    g.half_width = HALF_WIDTH;
    float start_point[2], start_heading[2];
    track_ground_millbrook_start(start_point, start_heading);
    float start_d;
    // The start point lies beside the curve, so the nearest sample within 10 ft stands for it.
    // Control points may only move while that holds, since first is used as an index straight
    // away.
    const int first = index.nearest(start_point[0], start_point[1], 10.0f, &start_d);
    const int count = (int)index.line.size();
    const float start_s = index.line[first].s;
    for (int k = 0; k < count; ++k) {
        const CentreSample& c = index.line[(first + k) % count];
        float s = c.s - start_s;
        // Samples before the start belong to the end of the lap: with start_s 20 and a lap of
        // 3000, a sample at 5 gets 2985.
        if (s < 0)
            s += length;
        g.line.push_back({ c.x, c.z, c.tx, c.tz, s, c.curvature });
    }
    auto from_start = [&](float s) { return s - start_s < 0 ? s - start_s + length : s - start_s; };
    g.features.push_back({ "double", from_start(f.double_at), 120.0f });
    g.features.push_back({ "tabletop", from_start(f.table_at), 110.0f });
    g.features.push_back({ "whoops", from_start(f.whoops_at), 8 * 14.0f });
    // Berms: every stretch where the bank is steep, named by the way the track turns.
    for (int k = 0; k < count;) {
        const TrackLinePoint& p0 = g.line[k];
        // The limit of 0.3 corresponds to a radius of 300 ft; wider bends give no entry. A run
        // also ends where the turn changes side, and its sample count serves as its length in
        // feet.
        if (std::fabs(p0.curvature) * 90.0f < 0.3f) {
            ++k;
            continue;
        }
        int e = k;
        while (e < count && std::fabs(g.line[e].curvature) * 90.0f >= 0.3f &&
               (g.line[e].curvature > 0) == (p0.curvature > 0))
            ++e;
        g.features.push_back({ p0.curvature > 0 ? "right berm" : "left berm", p0.s, (float)(e - k) });
        k = e;
    }

    // Decals: the start line across the track and braking marks into the first turn.
    float start[2], heading[2];
    track_ground_millbrook_start(start, heading);
    const float angle = std::atan2(-heading[1], heading[0]);
    g.decals = text_format("[%f %f] %f %f %f %s\n", start[0], start[1], angle, 26.0f, 1.5f / 26.0f,
                      "@millbrook/start_line.png");
    for (int k = 0; k < 3; ++k) {
        // An arc length is used as an index here, which works because samples are about a foot
        // apart. The marks lie 40, 28 and 16 ft before the third control point and move from 3 ft
        // right of the line to 2 ft left.
        const CentreSample& c = index.line[(size_t)(control_s[2] - 40.0f + 12.0f * k)];
        const float a = std::atan2(-c.tz, c.tx);
        g.decals += text_format("[%f %f] %f %f %f %s\n", c.x - c.tz * (3.0f - 2.5f * k),
                           c.z + c.tx * (3.0f - 2.5f * k), a, 0.8f, 18.0f, "@millbrook/skid.png");
    }

    track_ground_millbrook_sun(g.sun);
    const float color[3] = { 0.95f, 0.9f, 0.8f }, ambient[3] = { 0.45f, 0.47f, 0.55f };
    memcpy(g.sun_color, color, sizeof color);
    memcpy(g.ambient, ambient, sizeof ambient);
    track_ground_bake_light(&g);
    return g;
}

void track_ground_bake_light(TrackGround* g)
{
    const int n = g->samples;
    // Zeroed so that terrain_fixture_build, which frees the record first, finds nothing to free.
    Terrain t{};
    terrain_fixture_build(&t, n, g->spacing, [&](int ix, int iz) { return g->heights[(size_t)ix + (size_t)n * iz]; });
    // Shadows: march from every point toward the sun; ground above the ray shades it, a
    // foot and a half of cover fully.
    const float horizontal = std::hypot(g->sun[0], g->sun[2]);
    g->shadows.assign((size_t)n * n, 0);
    // A sun straight overhead has no direction to march in and would divide by zero; the shadows
    // then stay 0.
    if (horizontal > 1e-3f) {
        const float step = g->spacing;
        const float dx = g->sun[0] / horizontal * step, dz = g->sun[2] / horizontal * step;
        // Each step goes one sample spacing along the ground and climbs with the sun: for
        // millbrook 2 ft across and about 1.17 ft up.
        const float dy = g->sun[1] / horizontal * step;
        for (int iz = 0; iz < n; ++iz)
            for (int ix = 0; ix < n; ++ix) {
                float x = (float)ix * g->spacing, z = (float)iz * g->spacing;
                // The small lift keeps a point from being shaded by the surface it lies on.
                float y = g->heights[(size_t)ix + (size_t)n * iz] + 0.05f;
                float cover = 0;
                for (int k = 0; k < 150 && cover < 1.0f; ++k) {
                    x += dx;
                    z += dz;
                    y += dy;
                    // Above the highest ground nothing can shade the ray any more, so the march
                    // stops early.
                    if (y > t.max_height)
                        break;
                    cover = std::max(cover, (terrain_height_at(&t, x, z) - y) / 1.5f);
                }
                g->shadows[(size_t)ix + (size_t)n * iz] = (unsigned char)(std::clamp(cover, 0.0f, 1.0f) * 255.0f);
            }
    }
    memcpy(t.shadows, g->shadows.data(), (size_t)n * n);
    // The shading pass takes its light from the shared scene_lighting, so this ground's sun is put
    // there and the previous values come back afterwards; nothing else may use the lighting
    // meanwhile.
    const SceneLighting saved = scene_lighting;
    memcpy(scene_lighting.sun_vector, g->sun, sizeof g->sun);
    memcpy(scene_lighting.sun_color, g->sun_color, sizeof g->sun_color);
    memcpy(scene_lighting.ambient, g->ambient, sizeof g->ambient);
    g->shading.resize((size_t)n * n * 3);
    for (int iz = 0; iz < n; ++iz)
        for (int ix = 0; ix < n; ++ix)
            terrain_shading_sample(&t, ix, iz, &g->shading[3 * ((size_t)ix + (size_t)n * iz)]);
    scene_lighting = saved;
    terrain_free(&t);
}

std::string track_ground_png16(const unsigned short* samples, int width, int height)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return std::string();
    }
    // Big-endian rows, as PNG stores 16-bit samples.
    std::vector<unsigned char> rows((size_t)width * height * 2);
    for (size_t i = 0; i < (size_t)width * height; ++i) {
        rows[2 * i] = (unsigned char)(samples[i] >> 8);
        rows[2 * i + 1] = (unsigned char)(samples[i] & 255);
    }
    std::vector<png_bytep> pointers(height);
    for (int y = 0; y < height; ++y)
        pointers[y] = rows.data() + (size_t)y * width * 2;
    // A libpng error jumps back here. The rows and pointers are built before this line so that the
    // jump can't skip their construction or destruction, which would be undefined; code added
    // below must keep to that.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, png_append, png_no_flush);
    png_set_IHDR(png, info, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<TrackFile> track_ground_files(const TrackGround& g, int heights_inline)
{
    const int n = g.samples;
    const size_t points = (size_t)n * n;
    float lo = g.heights[0], hi = g.heights[0];
    for (float h : g.heights) {
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    // The header's numbers as the reader will see them, so the samples decode exactly.
    std::string header = text_format("%d %f %f %f\n", g.level, g.spacing, lo, hi);
    sscanf(header.c_str(), "%*d %*f %f %f", &lo, &hi);
    std::vector<unsigned short> samples(points, 0);
    // Flat ground leaves all samples 0 and avoids dividing by zero. Otherwise lo maps to 0 and hi
    // to 65535: between 0 and 10 ft, 2.5 ft becomes 16384. The clamp catches heights just outside
    // the rounded limits.
    if (hi > lo)
        for (size_t i = 0; i < points; ++i)
            samples[i] = (unsigned short)std::clamp((int)((g.heights[i] - lo) / (hi - lo) * 65535.0f + 0.5f), 0, 65535);

    std::vector<TrackFile> files;
    if (heights_inline) {
        std::string hf = header + ":";
        for (unsigned short s : samples) {
            // Low byte first here, the opposite of the PNG rows.
            const unsigned char b[2] = { (unsigned char)(s & 255), (unsigned char)(s >> 8) };
            append_bytes(&hf, b, 2);
        }
        files.push_back({ "terrain.hf", hf });
    } else {
        files.push_back({ "terrain.hf", header });
        files.push_back({ "terrain.png", track_ground_png16(samples.data(), n, n) });
    }
    std::string shading = text_format("P6\n%d %d\n255\n", n, n);
    append_bytes(&shading, g.shading.data(), g.shading.size());
    files.push_back({ "shadingx2.ppm", shading });
    std::string shadows = text_format("P5\n%d %d\n255\n", n, n);
    // Shadow values are inverted on the way out: 255, full shade, is written as 0, black in a PGM.
    for (unsigned char s : g.shadows)
        shadows += (char)(255 - s);
    files.push_back({ "shadows.pgm", shadows });
    files.push_back({ "tilemap", std::string(g.tile_map.begin(), g.tile_map.end()) });
    files.push_back({ "tileinfo", g.tileinfo });
    if (!g.decals.empty())
        files.push_back({ "decals", g.decals });
    return files;
}

std::string track_ground_lighting(const TrackGround& g)
{
    // The same sun and colours went into the baked shading, so both have to come from one
    // TrackGround.
    return text_format("sun_vector [ %f %f %f ]\nsun_color [ %f %f %f ]\nambient [ %f %f %f ]\n"
                  "global_ambient [ 0.2 0.2 0.2 ]\n",
                  g.sun[0], g.sun[1], g.sun[2], g.sun_color[0], g.sun_color[1], g.sun_color[2],
                  g.ambient[0], g.ambient[1], g.ambient[2]);
}
