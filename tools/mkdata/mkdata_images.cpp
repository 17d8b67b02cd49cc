// The pictures of the sample data: the heads-up overlays (tachometer dial, gear atlas,
// pit board), the title picture, the sky box with its environment map, and the ground
// tiles (grass, dirt and the fourteen corner transitions between them). The title stays a
// plain file; the rest ships in images.saf, the sky faces gzip-compressed inside it.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mkdata_raster.h"

#include "tools/common/image_write.h"
#include "tools/common/saf_writer.h"
#include "tools/common/track_ground.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
const float PI = 3.14159265358979f;
const char* BOLD = "DejaVuSans-Bold.ttf";
const char* SANS = "DejaVuSans.ttf";

// ---- small shapes ------------------------------------------------------------------
auto circle(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// A ring sector around (cx, cy); angles from straight up, clockwise, in radians.
auto ring_sector(float cx, float cy, float r0, float r1, float a0, float a1)
{
    return [=](float x, float y) {
        float dx = x - cx, dy = cy - y, d2 = dx * dx + dy * dy;
        if (d2 < r0 * r0 || d2 > r1 * r1)
            return false;
        float a = std::atan2(dx, dy);
        return a >= a0 && a <= a1;
    };
}

// A thick segment with round ends.
auto capsule(float x0, float y0, float x1, float y1, float r)
{
    return [=](float x, float y) {
        float vx = x1 - x0, vy = y1 - y0, wx = x - x0, wy = y - y0;
        float t = clamp01((wx * vx + wy * vy) / (vx * vx + vy * vy));
        float dx = wx - t * vx, dy = wy - t * vy;
        return dx * dx + dy * dy <= r * r;
    };
}

auto rounded_rect(float x0, float y0, float x1, float y1, float r)
{
    return [=](float x, float y) {
        float cx = x < x0 + r ? x0 + r : x > x1 - r ? x1 - r : x;
        float cy = y < y0 + r ? y0 + r : y > y1 - r ? y1 - r : y;
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

void fill_circle(Canvas& c, float cx, float cy, float r, Rgba colour)
{
    c.paint(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, colour, circle(cx, cy, r));
}

void fill_capsule(Canvas& c, float x0, float y0, float x1, float y1, float r, Rgba colour)
{
    c.paint(std::fmin(x0, x1) - r - 1, std::fmin(y0, y1) - r - 1, std::fmax(x0, x1) + r + 1,
            std::fmax(y0, y1) + r + 1, colour, capsule(x0, y0, x1, y1, r));
}

void fill_rounded(Canvas& c, float x0, float y0, float x1, float y1, float r, Rgba colour)
{
    c.paint(x0 - 1, y0 - 1, x1 + 1, y1 + 1, colour, rounded_rect(x0, y0, x1, y1, r));
}

void fill_ring(Canvas& c, float cx, float cy, float r0, float r1, float a0, float a1, Rgba colour)
{
    c.paint(cx - r1 - 1, cy - r1 - 1, cx + r1 + 1, cy + r1 + 1, colour, ring_sector(cx, cy, r0, r1, a0, a1));
}

void outlined_text(Canvas& c, const char* font, float px, const std::string& text, float x, float y,
                   Rgba fill, Rgba outline, int width)
{
    for (int dy = -width; dy <= width; dy++)
        for (int dx = -width; dx <= width; dx++)
            if ((dx || dy) && dx * dx + dy * dy <= width * width + 1)
                raster_text(c, font, px, text, x + dx, y + dy, outline, true);
    raster_text(c, font, px, text, x, y, fill, true);
}

std::string gzip(const std::string& bytes)
{
    z_stream z = {};
    // Window bits 16 + 15 ask zlib for a gzip header; its time stamp stays 0.
    if (deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// ---- heads-up overlays -----------------------------------------------------------------
// Angle of an engine speed on the dial: 8,000 rpm straight up, 0 and 16,000 at 135 degrees.
float dial_angle(float rpm) { return (rpm / 16000.0f - 0.5f) * 1.5f * PI; }

std::string tachometer()
{
    const int S = 256;
    const float C = 128.0f;
    Canvas c(S, S, Rgba{ 1, 1, 1, 0 });
    // Bezel: brushed metal, lighter at the top.
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float dx = x + 0.5f - C, dy = y + 0.5f - C, d = std::sqrt(dx * dx + dy * dy);
            if (d > 127.5f)
                continue;
            float cover = clamp01(127.5f - d);
            Rgba colour;
            if (d > 116.0f) {
                float shade = 0.45f + 0.35f * (-dy / 127.0f) + 0.06f * std::sin(std::atan2(dx, dy) * 24.0f);
                colour = Rgba{ shade, shade, shade * 1.04f, 1 };
            } else {
                float t = d / 116.0f;
                float shade = 0.16f - 0.10f * t * t;
                colour = Rgba{ shade, shade, shade * 1.1f, 1 };
                cover = 1.0f;
            }
            c.blend(x, y, colour, cover);
        }
    fill_ring(c, C, C, 114.0f, 117.0f, -PI, PI, Rgba{ 0.03f, 0.03f, 0.04f, 1 });
    // Red line from 13,000 rpm.
    fill_ring(c, C, C, 98.0f, 112.0f, dial_angle(13000), dial_angle(16000), Rgba{ 0.85f, 0.08f, 0.05f, 1 });
    for (int rpm = 0; rpm <= 16000; rpm += 250) {
        const float a = dial_angle(static_cast<float>(rpm));
        const bool major = rpm % 1000 == 0, half = rpm % 500 == 0;
        const float r0 = major ? 92.0f : half ? 100.0f : 105.0f, r1 = 112.0f;
        const float w = major ? 2.2f : half ? 1.4f : 0.8f;
        const float sx = std::sin(a), sy = -std::cos(a);
        fill_capsule(c, C + sx * r0, C + sy * r0, C + sx * r1, C + sy * r1, w, Rgba{ 0.95f, 0.95f, 0.92f, 1 });
    }
    for (int k = 0; k <= 16; k += 2) {
        const float a = dial_angle(k * 1000.0f);
        const float x = C + std::sin(a) * 74.0f, y = C - std::cos(a) * 74.0f + 8.0f;
        Rgba colour = k >= 14 ? Rgba{ 1.0f, 0.25f, 0.2f, 1 } : Rgba{ 0.95f, 0.95f, 0.92f, 1 };
        raster_text(c, BOLD, 22.0f, std::to_string(k), x, y, colour, true);
    }
    raster_text(c, SANS, 13.0f, "x1000 r/min", C, C + 66.0f, Rgba{ 0.65f, 0.65f, 0.68f, 1 }, true);
    // The pivot of the needle.
    fill_circle(c, C, C, 9.0f, Rgba{ 0.35f, 0.35f, 0.37f, 1 });
    fill_circle(c, C, C, 4.0f, Rgba{ 0.1f, 0.1f, 0.1f, 1 });
    std::vector<uint8_t> p = c.rgba8();
    return image_png_bytes(p.data(), S, S, 4);
}

// Nine gear numbers in a 3 x 3 atlas: gear index g in column g mod 3, row g / 3.
std::string shifter()
{
    const int S = 256;
    Canvas c(S, S, Rgba{ 1, 1, 1, 0 });
    for (int g = 0; g < 9; g++) {
        const float cx = (g % 3 + 0.5f) * S / 3.0f, cy = (g / 3 + 0.5f) * S / 3.0f;
        outlined_text(c, BOLD, 64.0f, std::to_string(g + 1), cx, cy + 23.0f, Rgba{ 1.0f, 0.78f, 0.1f, 1 },
                      Rgba{ 0.05f, 0.05f, 0.05f, 1 }, 3);
    }
    std::vector<uint8_t> p = c.rgba8();
    return image_png_bytes(p.data(), S, S, 4);
}

// A crew member's pit board: a light board on a pole. The heads-up text goes on the board
// in black from about a third of the way in; rows 48 to 224 are shown.
std::string pitboard()
{
    const int S = 256;
    Canvas c(S, S, Rgba{ 1, 1, 1, 0 });
    fill_rounded(c, 34, 120, 50, 226, 3, Rgba{ 0.30f, 0.30f, 0.32f, 1 });
    fill_capsule(c, 42, 136, 70, 136, 4, Rgba{ 0.38f, 0.38f, 0.40f, 1 });
    fill_capsule(c, 42, 190, 70, 190, 4, Rgba{ 0.38f, 0.38f, 0.40f, 1 });
    fill_rounded(c, 60, 50, 253, 218, 9, Rgba{ 0.08f, 0.08f, 0.08f, 1 });
    for (int y = 55; y < 214; y++)
        for (int x = 65; x < 249; x++) {
            float n = noise_fbm(x / 24.0f, y / 24.0f, 3, 0, 77u);
            float shade = 0.90f + 0.08f * n - 0.05f * (y - 55) / 160.0f;
            c.blend(x, y, Rgba{ shade, shade * 0.98f, shade * 0.9f, 1 }, 1.0f);
        }
    fill_rounded(c, 65, 55, 248, 68, 3, Rgba{ 0.95f, 0.45f, 0.05f, 1 });
    raster_text(c, BOLD, 10.0f, "RUTMOOR RACING", 156, 66, Rgba{ 1, 1, 1, 1 }, true);
    std::vector<uint8_t> p = c.rgba8();
    return image_png_bytes(p.data(), S, S, 4);
}

// ---- the sky: one colour for every direction, so the faces meet without seams ----------
Rgba sky_colour(float dx, float dy, float dz)
{
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx /= len;
    dy /= len;
    dz /= len;
    const Rgba zenith{ 0.20f, 0.40f, 0.78f, 1 }, horizon{ 0.70f, 0.80f, 0.90f, 1 };
    const Rgba haze{ 0.62f, 0.68f, 0.70f, 1 }, ground{ 0.30f, 0.34f, 0.24f, 1 };
    // Distant wooded hills along the horizon, from noise around the circle of azimuths.
    const float az = std::atan2(dx, -dz);
    const float hill = 0.015f + 0.07f * noise_fbm(3.0f + 2.2f * std::cos(az), 3.0f + 2.2f * std::sin(az), 4, 0, 901u);
    if (dy < 0.0f)
        return mix(haze, ground, smoothstep(0.0f, 0.25f, -dy));
    if (dy < hill) {
        float depth = dy / hill;
        return mix(Rgba{ 0.34f, 0.42f, 0.36f, 1 }, Rgba{ 0.46f, 0.54f, 0.52f, 1 }, depth);
    }
    Rgba sky = mix(horizon, zenith, std::pow(clamp01(dy), 0.6f));
    // Clouds on a plane above: the same noise whichever face looks at them.
    const float px = dx / dy * 0.9f, pz = dz / dy * 0.9f;
    const float n = noise_fbm(px + 17.0f, pz + 5.0f, 5, 0, 433u);
    const float shape = noise_fbm(px * 0.35f + 40.0f, pz * 0.35f, 2, 0, 97u);
    float density = smoothstep(0.52f, 0.72f, n * 0.7f + shape * 0.45f - 0.1f);
    density *= smoothstep(0.03f, 0.22f, dy);
    const float under = noise_fbm(px * 2.0f + 3.0f, pz * 2.0f, 3, 0, 55u);
    const Rgba cloud = mix(Rgba{ 0.98f, 0.98f, 0.97f, 1 }, Rgba{ 0.72f, 0.74f, 0.78f, 1 }, clamp01(under * 1.2f - 0.2f));
    sky = mix(sky, cloud, density * 0.95f);
    // The sun that lights the ground, a white disc of about 2 degrees in a warm halo, bright
    // enough for its lens flare to shine through.
    float sun[3];
    track_ground_millbrook_sun(sun);
    const float along = dx * sun[0] + dy * sun[1] + dz * sun[2];
    const float angle = std::acos(along < 1.0f ? along : 1.0f) * 180.0f / (float)M_PI;
    const Rgba disc{ 1.0f, 0.99f, 0.95f, 1 };
    if (angle < 2.0f)
        return disc;
    return mix(sky, disc, 0.85f * std::exp(-(angle - 2.0f) * 0.6f));
}

std::string sky_face(int face)
{
    const int S = 256;
    Canvas c(S, S, Rgba{ 0, 0, 0, 1 });
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            // Texture (0, 0) is the face's top-left corner seen from inside the box.
            const float u = (x + 0.5f) / S * 2.0f - 1.0f, v = (y + 0.5f) / S * 2.0f - 1.0f;
            float d[3];
            switch (face) {
            case 0: d[0] = u;  d[1] = -v; d[2] = -1; break; // north, z = -1
            case 1: d[0] = 1;  d[1] = -v; d[2] = u;  break; // east, x = +1
            case 2: d[0] = -u; d[1] = -v; d[2] = 1;  break; // south, z = +1
            case 3: d[0] = -1; d[1] = -v; d[2] = -u; break; // west, x = -1
            default: d[0] = u; d[1] = 1;  d[2] = v;  break; // up, north at the top
            }
            c.at(x, y) = sky_colour(d[0], d[1], d[2]);
        }
    std::vector<uint8_t> p = c.rgb8();
    return image_ppm_bytes(p.data(), S, S);
}

// A sphere map of the same sky for the bikes' shine.
std::string sky_environment()
{
    const int S = 128;
    Canvas c(S, S, Rgba{ 0, 0, 0, 1 });
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            float u = (x + 0.5f) / S * 2.0f - 1.0f, v = 1.0f - (y + 0.5f) / S * 2.0f;
            float r2 = u * u + v * v;
            if (r2 > 1.0f) {
                float k = 1.0f / std::sqrt(r2);
                u *= k;
                v *= k;
                r2 = 1.0f;
            }
            const float nz = std::sqrt(1.0f - r2);
            c.at(x, y) = sky_colour(2.0f * nz * u, 2.0f * nz * v, 2.0f * nz * nz - 1.0f);
        }
    std::vector<uint8_t> p = c.rgb8();
    return image_ppm_bytes(p.data(), S, S);
}

// ---- ground tiles ---------------------------------------------------------------------
// The ground composer shows each tile from 1/16 to 15/16 of its side, so the pattern
// repeats over that window: tile coordinate q runs 0..1 across it.
const int TILE = 256;
float tile_q(int i) { return (i + 0.5f - TILE / 16.0f) / (TILE * 7.0f / 8.0f); }

Rgba grass_at(int x, int y)
{
    const float q = tile_q(x), r = tile_q(y);
    const float patches = noise_fbm(q * 4.0f, r * 4.0f, 4, 4, 11u);
    const float dry = smoothstep(0.6f, 0.8f, noise_fbm(q * 3.0f, r * 3.0f, 3, 3, 12u));
    const float tufts = noise_fbm(q * 32.0f, r * 32.0f, 2, 32, 13u);
    const float blade = (noise_hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 14u) >> 24) / 255.0f;
    Rgba base = mix(Rgba{ 0.20f, 0.34f, 0.11f, 1 }, Rgba{ 0.34f, 0.49f, 0.17f, 1 }, patches);
    base = mix(base, Rgba{ 0.50f, 0.50f, 0.24f, 1 }, dry * 0.4f);
    const float light = 0.82f + 0.22f * tufts + 0.12f * (blade - 0.5f);
    return Rgba{ base.r * light, base.g * light, base.b * light, 1 };
}

Rgba dirt_at(int x, int y)
{
    const float q = tile_q(x), r = tile_q(y);
    const float clods = noise_fbm(q * 8.0f, r * 8.0f, 4, 8, 21u);
    const float damp = noise_fbm(q * 4.0f, r * 4.0f, 3, 4, 22u);
    const float grain = (noise_hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 23u) >> 24) / 255.0f;
    Rgba base = mix(Rgba{ 0.40f, 0.29f, 0.19f, 1 }, Rgba{ 0.60f, 0.46f, 0.31f, 1 }, clods);
    base = mix(base, Rgba{ 0.30f, 0.22f, 0.15f, 1 }, smoothstep(0.6f, 0.85f, damp) * 0.5f);
    // Pebbles: at most one per cell of a 16 x 16 grid over the tile window.
    const float gq = q * 16.0f, gr = r * 16.0f;
    const int cq = static_cast<int>(std::floor(gq)), cr = static_cast<int>(std::floor(gr));
    for (int oy = -1; oy <= 1; oy++)
        for (int ox = -1; ox <= 1; ox++) {
            const int kq = cq + ox, kr = cr + oy;
            const uint32_t h = noise_hash(static_cast<uint32_t>((kq % 16 + 16) % 16), static_cast<uint32_t>((kr % 16 + 16) % 16), 24u);
            if ((h & 3) != 0)
                continue;
            const float px = kq + ((h >> 8) & 255) / 255.0f, py = kr + ((h >> 16) & 255) / 255.0f;
            const float size = 0.12f + ((h >> 24) & 63) / 63.0f * 0.16f;
            const float d = std::sqrt((gq - px) * (gq - px) + (gr - py) * (gr - py));
            if (d < size) {
                const float stone = 0.34f + 0.28f * ((h >> 4) & 15) / 15.0f;
                const float rim = smoothstep(size, size * 0.6f, d);
                // Lit from the top left: a light upper half and a shadowed lower one.
                const float lit = (gr - py) < 0.0f ? 1.1f : 0.8f;
                base = mix(base, Rgba{ stone * lit, stone * 0.92f * lit, stone * 0.80f * lit, 1 }, rim * 0.85f);
            }
        }
    const float light = 0.9f + 0.16f * (grain - 0.5f);
    return Rgba{ base.r * light, base.g * light, base.b * light, 1 };
}

// The two materials and the ragged edge between them, the same for every tile.
struct GroundLayers {
    std::vector<Rgba> grass, dirt;
    std::vector<float> edge;
    GroundLayers() : grass(TILE * TILE), dirt(TILE * TILE), edge(TILE * TILE)
    {
        for (int y = 0; y < TILE; y++)
            for (int x = 0; x < TILE; x++) {
                grass[y * TILE + x] = grass_at(x, y);
                dirt[y * TILE + x] = dirt_at(x, y);
                edge[y * TILE + x] = noise_fbm(tile_q(x) * 6.0f, tile_q(y) * 6.0f, 4, 6, 31u) - 0.5f;
            }
    }
};

const GroundLayers& ground_layers()
{
    static const GroundLayers layers;
    return layers;
}

// mask bits: 0 the corner towards +x +z (bottom right), 1 -x +z (bottom left),
// 2 +x -z (top right), 3 -x -z (top left); a set bit is dirt.
std::string ground_tile(int mask)
{
    const GroundLayers& g = ground_layers();
    Canvas c(TILE, TILE, Rgba{ 0, 0, 0, 1 });
    const float tl = (mask >> 3) & 1, tr = (mask >> 2) & 1, bl = (mask >> 1) & 1, br = mask & 1;
    for (int y = 0; y < TILE; y++)
        for (int x = 0; x < TILE; x++) {
            const float q = clamp01(tile_q(x)), r = clamp01(tile_q(y));
            const float w = (tl * (1 - q) + tr * q) * (1 - r) + (bl * (1 - q) + br * q) * r;
            const float t = smoothstep(0.40f, 0.60f, w + g.edge[y * TILE + x] * 0.34f);
            Rgba colour = mix(g.grass[y * TILE + x], g.dirt[y * TILE + x], t);
            // Trampled, darker grass along the dirt's edge.
            const float border = 1.0f - std::fabs(t - 0.5f) * 2.0f;
            const float k = 1.0f - 0.18f * border;
            c.at(x, y) = Rgba{ colour.r * k, colour.g * k, colour.b * k, 1 };
        }
    std::vector<uint8_t> p = c.rgb8();
    return image_png_bytes(p.data(), TILE, TILE, 3);
}

std::string plain_tile(bool dirt)
{
    Canvas c(TILE, TILE, Rgba{ 0, 0, 0, 1 });
    for (int y = 0; y < TILE; y++)
        for (int x = 0; x < TILE; x++)
            c.at(x, y) = dirt ? ground_layers().dirt[y * TILE + x] : ground_layers().grass[y * TILE + x];
    std::vector<uint8_t> p = c.rgb8();
    return image_png_bytes(p.data(), TILE, TILE, 3);
}

// ---- the title picture ----------------------------------------------------------------
std::string title_picture()
{
    const int S = 512;
    Canvas c(S, S, Rgba{ 0, 0, 0, 1 });
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            // The upper part looks at the sky a little above the horizon, then the hills.
            const float u = (x + 0.5f) / S - 0.5f, v = 0.62f - (y + 0.5f) / S;
            c.at(x, y) = sky_colour(u * 1.6f, v * 1.2f, -1.0f);
        }
    // A warm sun low on the left.
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            const float d = std::sqrt((x - 120.0f) * (x - 120.0f) + (y - 230.0f) * (y - 230.0f));
            c.blend(x, y, Rgba{ 1.0f, 0.93f, 0.7f, 1 }, 0.85f * std::exp(-d / 60.0f));
        }
    // Rolling track: a dirt jump in front of grass banks.
    auto bank = [](float x) { return 330.0f + 14.0f * std::sin(x / 70.0f) + 8.0f * std::sin(x / 23.0f + 1.0f); };
    auto jump = [](float x) {
        const float d = (x - 300.0f) / 150.0f;
        return 470.0f - (d > -1.0f && d < 1.0f ? 95.0f * (1.0f - d * d) * (d < 0.35f ? 1.0f : 1.0f - (d - 0.35f) * 1.2f) : 0.0f);
    };
    for (int y = 0; y < S; y++)
        for (int x = 0; x < S; x++) {
            if (y >= bank(static_cast<float>(x))) {
                Rgba g = grass_at(x % TILE, y % TILE);
                const float fade = smoothstep(320.0f, 512.0f, static_cast<float>(y));
                c.at(x, y) = mix(mix(g, Rgba{ 0.45f, 0.55f, 0.45f, 1 }, 0.35f), g, fade);
            }
            if (y >= jump(static_cast<float>(x))) {
                Rgba d = dirt_at(x % TILE, y % TILE);
                const float lit = 1.0f - 0.25f * smoothstep(0.0f, 60.0f, static_cast<float>(y) - jump(static_cast<float>(x)));
                c.at(x, y) = Rgba{ d.r * lit, d.g * lit, d.b * lit, 1 };
            }
        }
    // A rider in the air over the jump's lip, in silhouette against the sky.
    const Rgba dark{ 0.07f, 0.07f, 0.08f, 1 }, orange{ 0.95f, 0.42f, 0.06f, 1 };
    const float bx = 330.0f, by = 250.0f, tilt = -0.18f;
    auto at = [&](float fx, float fy) {
        return std::pair<float, float>{ bx + fx * std::cos(tilt) - fy * std::sin(tilt), by + fx * std::sin(tilt) + fy * std::cos(tilt) };
    };
    auto limb = [&](float ax, float ay, float cx2, float cy2, float r, Rgba col) {
        auto a = at(ax, ay), b = at(cx2, cy2);
        fill_capsule(c, a.first, a.second, b.first, b.second, r, col);
    };
    for (float wx : { -46.0f, 46.0f }) {
        auto w = at(wx, 22.0f);
        fill_circle(c, w.first, w.second, 23.0f, dark);
        fill_circle(c, w.first, w.second, 14.0f, Rgba{ 0.55f, 0.55f, 0.58f, 1 });
        fill_circle(c, w.first, w.second, 11.0f, dark);
    }
    limb(-46, 22, 0, 6, 4.0f, dark);       // swingarm
    limb(46, 22, 30, -30, 4.0f, dark);     // fork
    limb(-20, -2, 34, -22, 8.0f, orange);  // tank and seat
    limb(30, -30, 24, -40, 3.0f, dark);    // bars
    limb(-10, -10, -8, -44, 8.0f, Rgba{ 0.9f, 0.9f, 0.92f, 1 });  // rider's body
    limb(-8, -44, 22, -38, 4.5f, Rgba{ 0.9f, 0.9f, 0.92f, 1 });   // arm
    limb(-10, -10, 10, 2, 5.0f, Rgba{ 0.15f, 0.15f, 0.4f, 1 });   // leg
    auto head = at(-4, -56);
    fill_circle(c, head.first, head.second, 10.0f, orange);
    // The name, with a soft shadow.
    for (int k = 6; k >= 1; k--)
        raster_text(c, BOLD, 86.0f, "RUTMOOR", 256.0f + k, 118.0f + k, Rgba{ 0, 0, 0, 0.12f }, true);
    raster_text(c, BOLD, 86.0f, "RUTMOOR", 256.0f, 118.0f, Rgba{ 1.0f, 0.97f, 0.9f, 1 }, true);
    raster_text(c, BOLD, 26.0f, "M O T O C R O S S", 256.0f, 158.0f, orange, true);
    std::vector<uint8_t> p = c.rgb8();
    return image_ppm_bytes(p.data(), S, S);
}
} // namespace

int mkdata_images(const std::string& out)
{
    std::vector<SafMember> members;
    auto add = [&](const std::string& name, const std::string& bytes) {
        if (bytes.empty()) {
            fprintf(stderr, "mkdata: cannot make %s\n", name.c_str());
            return false;
        }
        members.push_back({ name, bytes });
        return true;
    };
    if (!add("tach.png", tachometer()) || !add("shifter.png", shifter()) || !add("pitboard.png", pitboard()))
        return 0;
    const char* faces[] = { "sky-n.ppm.gz", "sky-e.ppm.gz", "sky-s.ppm.gz", "sky-w.ppm.gz", "sky-u.ppm.gz" };
    for (int f = 0; f < 5; f++)
        if (!add(faces[f], gzip(sky_face(f))))
            return 0;
    if (!add("sky-env.ppm.gz", gzip(sky_environment())))
        return 0;
    if (!add("grass.png", plain_tile(false)) || !add("dirt.png", plain_tile(true)))
        return 0;
    for (int mask = 1; mask <= 14; mask++) {
        char name[32];
        snprintf(name, sizeof name, "grass-dirt-%d%d%d%d.png", (mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
        if (!add(name, ground_tile(mask)))
            return 0;
    }
    if (!saf_write(out + "/images.saf", members))
        return 0;
    return raster_write_file(out, "title.ppm", title_picture());
}
