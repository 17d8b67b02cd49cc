// millbrook's objects: start gate and checkpoints, hay bales, the timing tower, trees and
// banners, flaggers, the light with its skies, fog and a sun flare, and the map; plus the
// start-gate assets and the collision shapes of the bike table. The track's files join the
// ground's in millbrook.saf; the shapes ship in shapes.saf with two plain copies.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/hv_mesh.h"
#include "tools/common/image_write.h"
#include "tools/common/saf_reader.h"
#include "tools/common/sample_shapes.h"
#include "tools/common/saf_writer.h"
#include "tools/common/text_format.h"
#include "tools/common/track_ground.h"
#include "tools/mkdata/mkdata.h"

namespace {

const float PI = 3.14159265f;

// ---- collision shapes ------------------------------------------------------------------------
// The flap: three spheres along its plate, which reaches 2.2 ft from the hinge toward +z.
// They sit low, so that a fallen flap is a bump of about an inch that riders cross
// at racing speed lap after lap, while a raised one still stands in front of the wheels.
std::string startgate_shape()
{
    std::vector<SampleSphere> s;
    for (float x : { -1.1f, 0.0f, 1.1f })
        s.push_back({ x, -0.35f, 1.2f, 0.45f, 0.5f, 5000, 200 });
    return sample_shape_text(s);
}

// ---- images ---------------------------------------------------------------------------------
struct Canvas {
    int w, h;
    std::vector<uint8_t> px; // RGBA
    Canvas(int width, int height) : w(width), h(height), px((size_t)width * height * 4, 0) {}
    void set(int x, int y, int r, int g, int b, int a = 255)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        uint8_t* p = &px[4 * ((size_t)y * w + x)];
        p[0] = (uint8_t)r, p[1] = (uint8_t)g, p[2] = (uint8_t)b, p[3] = (uint8_t)a;
    }
    void rect(int x0, int y0, int x1, int y1, int r, int g, int b, int a = 255)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, r, g, b, a);
    }
    std::string png() const { return image_png_bytes(px.data(), w, h, 4); }
};

int noise(int x, int y, int seed)
{
    uint32_t h = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u ^ (uint32_t)seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (int)(h % 21) - 10;
}

// A conifer: layered green tiers over a brown trunk, grey-green so a tint can colour it.
std::string tree_png()
{
    Canvas c(64, 128);
    for (int y = 104; y < 128; ++y)
        for (int x = 28; x < 36; ++x)
            c.set(x, y, 90 + noise(x, y, 1), 62, 40);
    for (int tier = 0; tier < 4; ++tier) {
        const int top = 4 + tier * 24, bottom = top + 44;
        for (int y = top; y < bottom && y < 110; ++y) {
            const float half = 6.0f + (float)(y - top) / (float)(bottom - top) * (22.0f + 2.0f * tier);
            for (int x = 0; x < 64; ++x)
                if (std::fabs((float)x - 31.5f) < half) {
                    const int n = noise(x, y, 2);
                    c.set(x, y, 150 + n, 190 + n, 150 + n);
                }
        }
    }
    return c.png();
}

// A start-straight banner: red with white chevrons and a dark border.
std::string banner_png()
{
    Canvas c(128, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool border = y < 2 || y > 29 || x < 2 || x > 125;
            const bool chevron = ((x + std::abs(y - 16)) / 8) % 3 == 0;
            if (border)
                c.set(x, y, 30, 30, 30);
            else if (chevron)
                c.set(x, y, 240, 240, 235);
            else
                c.set(x, y, 200 + noise(x, y, 3) / 2, 30, 35);
        }
    return c.png();
}

std::string straw_png()
{
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int n = noise(x / 2, y, 4) + ((x + y / 3) % 5 == 0 ? -18 : 0);
            c.set(x, y, 214 + n, 184 + n, 110 + n / 2);
        }
    return c.png();
}

std::string planks_png()
{
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int n = noise(x, y / 8, 5) + (y % 8 == 0 ? -40 : 0);
            c.set(x, y, 130 + n, 92 + n, 58 + n / 2);
        }
    return c.png();
}

// The flap's steel: light grey with a yellow band along the hinge edge.
std::string startgate_ppm()
{
    std::vector<uint8_t> rgb(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int n = noise(x, y, 6) / 2;
            uint8_t* p = &rgb[3 * ((size_t)y * 64 + x)];
            const bool band = y > 52;
            p[0] = (uint8_t)((band ? 235 : 170) + n);
            p[1] = (uint8_t)((band ? 200 : 172) + n);
            p[2] = (uint8_t)((band ? 40 : 176) + n);
        }
    return image_ppm_bytes(rgb.data(), 64, 64);
}

// A marshal in dark clothes; board is the colour of what he shows, flag 0 none, 1 held up,
// 2 waved (tilted cloth), checks a chequered cloth.
std::string flagger_png(int r, int g, int b, int flag, bool checks = false)
{
    Canvas c(32, 64);
    c.rect(12, 4, 20, 12, 220, 180, 150);  // head
    c.rect(10, 12, 22, 40, 40, 60, 90);    // body
    c.rect(11, 40, 15, 64, 35, 35, 40);    // legs
    c.rect(17, 40, 21, 64, 35, 35, 40);
    if (flag == 0) {
        c.rect(2, 22, 12, 34, r, g, b); // a board held in front, to the side
        return c.png();
    }
    c.rect(22, 0, 24, 30, 90, 70, 40); // the pole
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 8; ++x) {
            const int yy = flag == 2 ? y + x / 2 : y;
            const bool dark = checks && ((x / 2 + y / 2) % 2 == 1);
            c.set(24 + x, yy, dark ? 20 : r, dark ? 20 : g, dark ? 20 : b);
        }
    return c.png();
}

std::string flare_png(bool ring)
{
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot((float)x - 31.5f, (float)y - 31.5f) / 32.0f;
            float a = ring ? std::exp(-std::pow((d - 0.8f) * 10.0f, 2.0f)) : std::exp(-d * d * 6.0f);
            if (d > 1.0f)
                a = 0.0f;
            c.set(x, y, 255, 250, 225, (int)(a * 255.0f));
        }
    return c.png();
}

// The plan of the lap on a clear background, as the heads-up map shows it: +x to the right and
// +z down the picture from its first row, so that the riders' marks fall on the lap.
std::string map_png(const TrackGround& g)
{
    const int side = 128;
    Canvas c(side, side);
    const float extent = (float)(g.samples - 1) * g.spacing;
    for (const TrackLinePoint& p : g.line) {
        const int cx = (int)(p.x / extent * side), cy = (int)(p.z / extent * side);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                c.set(cx + dx, cy + dy, 245, 235, 210, 230);
    }
    const TrackLinePoint& s = g.line[0];
    const int sx = (int)(s.x / extent * side), sz = (int)(s.z / extent * side);
    c.rect(sx - 2, sz - 2, sx + 3, sz + 3, 230, 40, 30);
    return c.png();
}

// ---- models ---------------------------------------------------------------------------------
HvModel bale_model()
{
    HvPart straw = hv_part(4, 1, 0.1f, 0.1f, 0.08f);
    hv_blob(straw, { 0, 0.7f, 0 }, { 2.0f, 0, 0 }, { 0, 0.7f, 0 }, { 0, 0, 0.9f }, 0.25f, 16, 8,
            { 0, 0, 1, 1 });
    HvModel m;
    m.parts = { straw };
    return m;
}

// The timing tower: four legs, a cabin with a roof, a ladder rail.
HvModel tower_model()
{
    HvPart wood = hv_part(8, 1, 0.15f, 0.12f, 0.1f);
    const HvUvRect all = { 0, 0, 1, 1 };
    for (float x : { -4.0f, 4.0f })
        for (float z : { -4.0f, 4.0f })
            hv_beam(wood, { x, 0, z }, { x * 0.9f, 12.0f, z * 0.9f }, { 0, 0, 1 }, 0.4f, 0.4f, 0.35f, 0.35f, all);
    hv_box(wood, { 0, 12.3f, 0 }, { 5.0f, 0, 0 }, { 0, 0.3f, 0 }, { 0, 0, 5.0f }, all);
    hv_box(wood, { 0, 14.0f, 4.6f }, { 5.0f, 0, 0 }, { 0, 1.4f, 0 }, { 0, 0, 0.2f }, all);
    hv_box(wood, { -4.8f, 14.0f, 0 }, { 0.2f, 0, 0 }, { 0, 1.4f, 0 }, { 0, 0, 4.6f }, all);
    hv_box(wood, { 4.8f, 14.0f, 0 }, { 0.2f, 0, 0 }, { 0, 1.4f, 0 }, { 0, 0, 4.6f }, all);
    hv_box(wood, { 0, 18.0f, 0 }, { 5.6f, 0, 0 }, { 0, 0.3f, 0 }, { 0, 0, 5.6f }, all);
    for (float x : { -4.6f, 4.6f })
        hv_beam(wood, { x, 12.6f, -4.6f }, { x, 17.7f, -4.6f }, { 0, 0, 1 }, 0.25f, 0.25f, 0.25f, 0.25f, all);
    HvModel m;
    m.parts = { wood };
    return m;
}

std::string tower_shape()
{
    std::vector<SampleSphere> s;
    for (float x : { -4.0f, 4.0f })
        for (float z : { -4.0f, 4.0f })
            for (float y : { 1.0f, 3.5f })
                s.push_back({ x, y, z, 1.2f, 0.5f, 20000, 1000 });
    return sample_shape_text(s);
}

std::string bale_shape()
{
    return sample_shape_text({ { -1.1f, 0.7f, 0, 0.85f, 0.8f, 4000, 400 }, { 1.1f, 0.7f, 0, 0.85f, 0.8f, 4000, 400 } });
}

// ---- placement ------------------------------------------------------------------------------
struct Placer {
    const TrackGround& g;
    float height(float x, float z) const
    {
        const int n = g.samples;
        const int ix = std::max(0, std::min(n - 1, (int)std::lround(x / g.spacing)));
        const int iz = std::max(0, std::min(n - 1, (int)std::lround(z / g.spacing)));
        return g.heights[(size_t)ix + (size_t)n * iz];
    }
    const TrackLinePoint& at(float s) const
    {
        const size_t i = (size_t)std::max(0.0f, s) % g.line.size();
        return g.line[i];
    }
    // Distance of a point from the nearest centreline point (brute force: mkdata only).
    float clearance(float x, float z) const
    {
        float best = 1e30f;
        for (size_t i = 0; i < g.line.size(); i += 4)
            best = std::min(best, std::hypot(x - g.line[i].x, z - g.line[i].z));
        return best;
    }
};

// Yaw of a model whose x axis should lie along the heading (tx, tz).
float yaw_along(float tx, float tz)
{
    return std::atan2(-tz, tx);
}

std::string timing_gates_text(const Placer& p, int* checkpoints)
{
    const TrackLinePoint& start = p.g.line[0];
    // The riders face along the start straight; each flap stands 3 ft ahead of its place.
    const float angle = std::atan2(-start.tx, -start.tz);
    std::string text = "startinggate:\n";
    const int places = 20;
    const float spacing = 2.8f;
    for (int k = 0; k < places; ++k) {
        const float across = ((float)k - (places - 1) * 0.5f) * spacing;
        // Back from the line by 3 ft, so the flaps stand on it.
        const float x = start.x - start.tz * across - start.tx * 3.0f;
        const float z = start.z + start.tx * across - start.tz * 3.0f;
        text += text_format("[%f %f %f] %f\n", x, 0.0f, z, angle);
    }
    text += "checkpoints:\n";
    const float lap = (float)p.g.line.size();
    const int gates = (int)(lap / 150.0f);
    const float radius = p.g.half_width + 4.0f;
    for (int k = 1; k <= gates; ++k) {
        // The last gate is the finish line itself.
        const TrackLinePoint& c = k == gates ? p.g.line[0] : p.at(lap * (float)k / (float)gates);
        text += text_format("%f [%f %f %f] [%f %f %f]\n", radius, c.x, p.height(c.x, c.z), c.z, c.tx, 0.0f, c.tz);
    }
    *checkpoints = gates;
    // The third gate sits in the whoops' run-in: it must be passed but ends no segment.
    std::string first = "firstlap:\n", later = "normallap:\n";
    for (int k = 0; k < gates; ++k) {
        const int entry = k == 2 ? 100000 + k : k;
        first += text_format("%d ", entry);
        later += text_format("%d ", entry);
    }
    return text + first + "\n" + later + "\n";
}

std::string statues_text(const Placer& p)
{
    std::string text;
    // Hay bales round the outside of every berm, one every 10 ft.
    for (const TrackFeature& f : p.g.features) {
        if (f.kind.find("berm") == std::string::npos)
            continue;
        for (float s = f.s + 4.0f; s < f.s + f.length - 4.0f; s += 10.0f) {
            const TrackLinePoint& c = p.at(s);
            const float ox = c.curvature > 0 ? c.tz : -c.tz, oz = c.curvature > 0 ? -c.tx : c.tx;
            const float off = p.g.half_width + 3.0f;
            text += text_format("[%f %f %f] %f @millbrook/bale.hv @millbrook/bale.png @millbrook/bale.shp\n",
                           c.x + ox * off, 0.0f, c.z + oz * off, yaw_along(c.tx, c.tz));
        }
    }
    // The timing tower beside the start straight, upright whatever the slope.
    const TrackLinePoint& t = p.at(120.0f);
    text += text_format("[%f %f %f] %f @millbrook/tower.hv @millbrook/tower.png @millbrook/tower.shp\n",
                   t.x + t.tz * 45.0f, 0.0f, t.z - t.tx * 45.0f, yaw_along(t.tx, t.tz) - 4.0f * PI);
    return text;
}

std::string billboards_text(const Placer& p)
{
    std::string text;
    // Banners along both sides of the start straight.
    for (float s = 30.0f; s < 300.0f; s += 30.0f) {
        const TrackLinePoint& c = p.at(s);
        for (float side : { -1.0f, 1.0f }) {
            const float off = side * (p.g.half_width + 6.0f);
            text += text_format("[%f %f %f] %f %f @millbrook/banner.png\n", c.x - c.tz * off, 0.5f,
                           c.z + c.tx * off, 2.5f, 4.0f);
        }
    }
    // Trees scattered over the field, clear of the track; every other one tinted.
    const char* tints[] = { "", "#b0d890#", "", "#e0c080#", "", "#90b0a0#" };
    uint32_t h = 19800;
    int placed = 0;
    const float extent = (float)(p.g.samples - 1) * p.g.spacing;
    for (int tries = 0; tries < 4000 && placed < 90; ++tries) {
        h = h * 1664525u + 1013904223u;
        const float x = 30.0f + (float)(h >> 8 & 0xffff) / 65535.0f * (extent - 60.0f);
        h = h * 1664525u + 1013904223u;
        const float z = 30.0f + (float)(h >> 8 & 0xffff) / 65535.0f * (extent - 60.0f);
        if (p.clearance(x, z) < p.g.half_width + 30.0f)
            continue;
        const float size = 16.0f + (float)(h % 12);
        text += text_format("[%f %f %f] %f %f %s@millbrook/tree.png\n", x, -0.5f, z, size, 0.5f,
                       tints[placed % 6]);
        ++placed;
    }
    return text;
}

std::string flaggers_text(const Placer& p, int checkpoints)
{
    const TrackLinePoint& s = p.g.line[0];
    const float off = p.g.half_width + 8.0f;
    // The start flagger walks across in front of the gate, off the track on the left.
    std::string text = text_format("[%f %f %f] [%f %f %f] 6 0.5 1.5", s.x + s.tz * off + s.tx * 12.0f, 0.0f,
                              s.z - s.tx * off + s.tz * 12.0f, s.x + s.tz * (off - 4.0f) + s.tx * 12.0f,
                              0.0f, s.z - s.tx * (off - 4.0f) + s.tz * 12.0f);
    for (int k = 0; k < 5; ++k)
        text += text_format(" @millbrook/flag_start%d.png", k);
    text += "\n";
    text += text_format("[%f %f %f] 6 0.5", s.x - s.tz * off, 0.0f, s.z + s.tx * off);
    for (int k = 0; k < 4; ++k)
        text += text_format(" @millbrook/flag_lap%d.png", k);
    text += "\n";
    // Track flaggers at the jumps, each watching the gates around it.
    const float lap = (float)p.g.line.size();
    for (const TrackFeature& f : p.g.features) {
        if (f.kind != "double" && f.kind != "tabletop" && f.kind != "whoops")
            continue;
        const TrackLinePoint& c = p.at(f.s + f.length * 0.5f);
        const int gate = (int)(f.s / lap * (float)checkpoints);
        text += text_format("[%f %f %f] 6 0.5 %d %d -1 -1 @millbrook/flag_track.png @millbrook/flag_warn.png\n",
                       c.x + c.tz * off, 0.0f, c.z - c.tx * off, gate % checkpoints, (gate + 1) % checkpoints);
    }
    return text;
}

// The sun flare stands where the light comes from: along the ground's sun vector.
std::string sun_flare_line(const std::string& sun_lines)
{
    float v[3] = { -0.45f, 0.7f, 0.55f };
    const size_t at = sun_lines.find("sun_vector");
    if (at != std::string::npos)
        sscanf(sun_lines.c_str() + at, "sun_vector [ %f %f %f ]", &v[0], &v[1], &v[2]);
    return text_format("flare_vector [ %f %f %f ]\n", v[0], v[1], v[2]);
}

std::string lighting_text(const std::string& sun_lines)
{
    return sun_lines +
           "sky_n @sky-n.ppm\nsky_e @sky-e.ppm\nsky_s @sky-s.ppm\nsky_w @sky-w.ppm\nsky_u @sky-u.ppm\n"
           "sky_env @sky-env.ppm\n"
           "fog [ 0.72 0.78 0.86 ] 0.0009\n"
           // Each element at b times the sun's place on the screen (a turns it aside): the
           // glow on the sun, then rings and spots along the line through the centre. Sizes
           // are half sides in units of the view at unit distance (about 1.4 to the edge).
           "flare_element [ 0 1 ] [ 1 0.95 0.8 ] 0.5 @millbrook/flare.png\n"
           "flare_element [ 0 0.6 ] [ 0.3 0.35 0.5 ] 0.12 @millbrook/flare_ring.png\n"
           "flare_element [ 0 0.3 ] [ 0.5 0.4 0.25 ] 0.05 @millbrook/flare.png\n"
           "flare_element [ 0 -0.35 ] [ 0.25 0.5 0.3 ] 0.2 @millbrook/flare_ring.png\n" +
           sun_flare_line(sun_lines);
}

// The sun lines the ground's piece wrote: everything before any sky line.
std::string sun_lines_of(const std::vector<SafMember>& members)
{
    for (const SafMember& m : members)
        if (m.name == "millbrook/lighting")
            return m.bytes.substr(0, m.bytes.find("sky_"));
    return std::string();
}

} // namespace

int mkdata_track_objects(const std::string& out)
{
    const TrackGround g = track_ground_millbrook();
    if (g.line.empty()) {
        fprintf(stderr, "mkdata: millbrook has no centreline\n");
        return 0;
    }
    const Placer p{ g };
    std::vector<SafMember> members;
    if (!saf_read(out + "/millbrook.saf", &members))
        return 0;
    int checkpoints = 0;
    const std::string gates = timing_gates_text(p, &checkpoints);
    const std::vector<SafMember> files = {
        { "timing_gates", gates },
        { "statues", statues_text(p) },
        { "billboards", billboards_text(p) },
        { "flaggers", flaggers_text(p, checkpoints) },
        { "lighting", lighting_text(sun_lines_of(members)) },
        { "map.png", map_png(g) },
        { "bale.hv", hv_text(bale_model()) },
        { "bale.png", straw_png() },
        { "bale.shp", bale_shape() },
        { "tower.hv", hv_text(tower_model()) },
        { "tower.png", planks_png() },
        { "tower.shp", tower_shape() },
        { "tree.png", tree_png() },
        { "banner.png", banner_png() },
        { "flare.png", flare_png(false) },
        { "flare_ring.png", flare_png(true) },
        { "flag_start0.png", flagger_png(200, 200, 200, 0) },
        { "flag_start1.png", flagger_png(220, 40, 30, 0) },
        { "flag_start2.png", flagger_png(240, 210, 40, 0) },
        { "flag_start3.png", flagger_png(40, 180, 60, 1) },
        { "flag_start4.png", flagger_png(40, 180, 60, 2) },
        { "flag_lap0.png", flagger_png(200, 200, 200, 0) },
        { "flag_lap1.png", flagger_png(245, 245, 245, 1) },
        { "flag_lap2.png", flagger_png(245, 245, 245, 2, true) },
        { "flag_lap3.png", flagger_png(245, 245, 245, 2) },
        { "flag_track.png", flagger_png(240, 210, 40, 1) },
        { "flag_warn.png", flagger_png(240, 210, 40, 2) },
    };
    for (const SafMember& f : files) {
        if (f.bytes.empty()) {
            fprintf(stderr, "mkdata: could not make millbrook/%s\n", f.name.c_str());
            return 0;
        }
        saf_put(&members, "millbrook/" + f.name, f.bytes);
    }
    if (!saf_write(out + "/millbrook.saf", members))
        return 0;

    // Shapes and the flap's texture: the release archive, and two plain copies.
    std::vector<SafMember> shapes = sample_shapes_bike();
    shapes.push_back({ "startgate.shp", startgate_shape() });
    shapes.push_back({ "startgate.ppm", startgate_ppm() });
    if (!saf_write(out + "/shapes.saf", shapes))
        return 0;
    for (const SafMember& m : shapes)
        if (m.name == "startgate.shp" || m.name == "generic_rider.shp")
            if (!image_write_file(out + "/" + m.name, m.bytes))
                return 0;
    return 1;
}
