/*
 * Paints in float pixels and turns them into bytes only at the end, so overlapping layers don't
 * gather rounding errors. Shapes and text both end in Canvas::blend, shapes with coverage counted
 * from sample points and text with coverage from FreeType. The noise is a pure function of its
 * position and seed. Opened fonts are kept in unlocked statics for the life of the process, so
 * text must be drawn from one thread.
 */
#include "tools/mkdata/mkdata_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tools/common/image_write.h"

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <map>

Canvas::Canvas(int w, int h, Rgba fill) : width(w), height(h), px(static_cast<size_t>(w) * h, fill) {}

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The edges must differ, or this divides by zero. With e0 above e1 the ramp falls: edges 1 and 0
// at x = 0.25 give t = 0.75 and about 0.84.
float smoothstep(float e0, float e1, float x)
{
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

Rgba mix(Rgba a, Rgba b, float t)
{
    return Rgba{ a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t };
}

// Source-over for colours not premultiplied, hence the division by the resulting alpha. White at
// half coverage over opaque black gives 0.5 grey, alpha 1; over a clear pixel it stays pure white
// with alpha 0.5, so no dark fringe appears.
void Canvas::blend(int x, int y, Rgba colour, float coverage)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    Rgba& d = at(x, y);
    const float sa = clamp01(colour.a * coverage);
    const float oa = sa + d.a * (1.0f - sa);
    // Nothing visible on either side: dividing by oa would give NaN.
    if (oa <= 0.0f) {
        d = Rgba{ colour.r, colour.g, colour.b, 0.0f };
        return;
    }
    d.r = (colour.r * sa + d.r * d.a * (1.0f - sa)) / oa;
    d.g = (colour.g * sa + d.g * d.a * (1.0f - sa)) / oa;
    d.b = (colour.b * sa + d.b * d.a * (1.0f - sa)) / oa;
    d.a = oa;
}

// The box only limits the search and is widened to whole pixels: x from 2.3 to 4.1 visits columns
// 2 to 4. The shape's outline must come from inside, which is also asked about points slightly
// beyond the box.
void Canvas::paint(float x0, float y0, float x1, float y1, Rgba colour,
                   const std::function<bool(float, float)>& inside)
{
    const int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
    const int ix1 = static_cast<int>(std::ceil(x1)), iy1 = static_cast<int>(std::ceil(y1));
    for (int y = iy0 < 0 ? 0 : iy0; y < iy1 && y < height; y++)
        for (int x = ix0 < 0 ? 0 : ix0; x < ix1 && x < width; x++) {
            // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel each way, so coverage moves in
            // steps of 1/16.
            int hits = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    hits += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f);
            if (hits)
                blend(x, y, colour, hits / 16.0f);
        }
}

namespace {
// Channels 0..channels-1 of every pixel as bytes, rounded to nearest.
std::vector<uint8_t> canvas_bytes(const std::vector<Rgba>& px, int channels)
{
    std::vector<uint8_t> out(px.size() * channels);
    for (size_t i = 0; i < px.size(); i++) {
        const float v[4] = { px[i].r, px[i].g, px[i].b, px[i].a };
        for (int c = 0; c < channels; c++)
            out[i * channels + c] = static_cast<uint8_t>(std::lround(clamp01(v[c]) * 255.0f));
    }
    return out;
}
} // namespace

std::vector<uint8_t> Canvas::rgba8() const { return canvas_bytes(px, 4); }
// Alpha is dropped, not composited: a half-clear pixel keeps its full colour.
std::vector<uint8_t> Canvas::rgb8() const { return canvas_bytes(px, 3); }

uint32_t noise_hash(uint32_t a, uint32_t b, uint32_t c)
{
    // The offsets keep b and c of 0 from contributing nothing. Unsigned overflow wraps by
    // definition, so the result is the same everywhere.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float noise_value(float x, float y, int period, uint32_t seed)
{
    // Floor, not a bare cast, keeps negative positions right: -0.25 lies in cell -1 at 0.75 of its
    // width.
    const float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    auto corner = [&](int cx, int cy) {
        if (period > 0) {
            // The remainder of a negative number is negative in C++, so the period is added: with
            // period 8, -1 gives 7.
            cx = ((cx % period) + period) % period;
            cy = ((cy % period) + period) % period;
        }
        // The top 24 bits fit a float exactly, so the result stays below 1.
        return (noise_hash(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), seed) >> 8) / 16777216.0f;
    };
    // These weights are flat at both ends of a cell, which hides creases along the grid lines.
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const float a = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    const float b = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

// Needs at least one octave, or the final division is 0 / 0. The period grows with the scale: for
// period 4 the second octave wraps after 8 of its finer cells, which is again 4 in x.
float noise_fbm(float x, float y, int octaves, int period, uint32_t seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f, scale = 1.0f;
    for (int o = 0; o < octaves; o++) {
        sum += noise_value(x * scale, y * scale, period > 0 ? period * static_cast<int>(scale) : 0, seed + o * 101u) * weight;
        total += weight;
        weight *= 0.5f;
        scale *= 2.0f;
    }
    // Three octaves weigh 0.875 together; dividing by that restores the 0..1 range.
    return sum / total;
}

namespace {
FT_Library library()
{
    static FT_Library lib = nullptr;
    if (!lib && FT_Init_FreeType(&lib) != 0) {
        fprintf(stderr, "mkdata: FreeType does not start\n");
        lib = nullptr;
    }
    return lib;
}

// A failed open is remembered as null too, so a missing font is reported once and not for each
// letter.
FT_Face face_of(const char* file)
{
    static std::map<std::string, FT_Face> faces;
    auto it = faces.find(file);
    if (it != faces.end())
        return it->second;
    FT_Face face = nullptr;
    FT_Library lib = library();
    if (!lib || FT_New_Face(lib, raster_font_path(file), 0, &face) != 0) {
        fprintf(stderr, "mkdata: cannot open font %s\n", raster_font_path(file));
        face = nullptr;
    }
    faces[file] = face;
    return face;
}
} // namespace

// The pointer is into one shared string that the next call overwrites, so use or copy it before
// then.
const char* raster_font_path(const char* file)
{
    static std::string path;
    path = std::string("/usr/share/fonts/truetype/dejavu/") + file;
    return path.c_str();
}

bool raster_glyph(const char* font_file, float px, float x_scale, unsigned code, Glyph* out)
{
    FT_Face face = face_of(font_file);
    if (!face)
        return false;
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 12.5 px is 800. The
    // size is set on each call because all sizes share the face.
    const FT_F26Dot6 h = static_cast<FT_F26Dot6>(std::lround(px * 64.0f));
    const FT_F26Dot6 w = static_cast<FT_F26Dot6>(std::lround(px * x_scale * 64.0f));
    if (FT_Set_Char_Size(face, w, h, 72, 72) != 0 || FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
        return false;
    const FT_GlyphSlot g = face->glyph;
    out->width = static_cast<int>(g->bitmap.width);
    out->rows = static_cast<int>(g->bitmap.rows);
    out->left = g->bitmap_left;
    out->top = g->bitmap_top;
    out->advance = g->advance.x / 64.0f;
    out->coverage.assign(static_cast<size_t>(out->width) * out->rows, 0);
    // Rows are copied one by one because the bitmap's pitch may be wider than the glyph.
    for (int y = 0; y < out->rows; y++)
        for (int x = 0; x < out->width; x++)
            out->coverage[static_cast<size_t>(y) * out->width + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
    return true;
}

float raster_text_width(const char* font_file, float px, const std::string& text)
{
    float w = 0.0f;
    Glyph g;
    // Each byte is one character code, so text is limited to Latin-1. A glyph that fails adds no
    // width, matching raster_text, which keeps centring true.
    for (unsigned char c : text)
        if (raster_glyph(font_file, px, 1.0f, c, &g))
            w += g.advance;
    return w;
}

void raster_text(Canvas& c, const char* font_file, float px, const std::string& text, float x,
                 float y, Rgba colour, bool centre)
{
    float pen = centre ? x - raster_text_width(font_file, px, text) / 2.0f : x;
    Glyph g;
    for (unsigned char ch : text) {
        if (!raster_glyph(font_file, px, 1.0f, ch, &g))
            continue;
        // Only the drawing position is rounded; pen keeps its fraction, so errors don't add up
        // along the line.
        const int ox = static_cast<int>(std::lround(pen)) + g.left;
        const int oy = static_cast<int>(std::lround(y)) - g.top;
        for (int j = 0; j < g.rows; j++)
            for (int i = 0; i < g.width; i++) {
                uint8_t cov = g.coverage[static_cast<size_t>(j) * g.width + i];
                if (cov)
                    c.blend(ox + i, oy + j, colour, cov / 255.0f);
            }
        pen += g.advance;
    }
}

int raster_write_file(const std::string& out, const std::string& name, const std::string& bytes)
{
    if (bytes.empty()) {
        fprintf(stderr, "mkdata: nothing to write for %s\n", name.c_str());
        return 0;
    }
    // The name may hold folders of its own, so the parent is taken from the joined path.
    const std::filesystem::path path = std::filesystem::path(out) / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return image_write_file(path.string(), bytes);
}
