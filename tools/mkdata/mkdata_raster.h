// mkdata_raster.h: the small painter behind mkdata's pictures: a float RGBA canvas with
// anti-aliased shapes (by supersampling), value noise that can tile, and text rasterised
// from the DejaVu fonts with FreeType. Everything is deterministic.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgba {
    float r, g, b, a;
};

struct Canvas {
    int width, height;
    std::vector<Rgba> px; // rows top-down, not premultiplied
    Canvas(int w, int h, Rgba fill);
    Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
    // Composites colour with the given coverage (0..1) over pixel (x, y).
    void blend(int x, int y, Rgba colour, float coverage);
    // Paints colour where inside(x, y) holds, sampled 4 x 4 per pixel within the box.
    void paint(float x0, float y0, float x1, float y1, Rgba colour,
               const std::function<bool(float, float)>& inside);
    std::vector<uint8_t> rgba8() const;
    std::vector<uint8_t> rgb8() const;
};

Rgba mix(Rgba a, Rgba b, float t);
float clamp01(float v);
float smoothstep(float e0, float e1, float x);

// Value noise in 0..1 with a grid of cell units; period (in cells) makes it tile, 0 = none.
float noise_value(float x, float y, int period, uint32_t seed);
// Sum of octaves, each twice as fine and half as strong; tiles over period cells of the first.
float noise_fbm(float x, float y, int octaves, int period, uint32_t seed);
uint32_t noise_hash(uint32_t a, uint32_t b, uint32_t c);

// Writes bytes to out/name (creating folders); 1, or 0 after a line on stderr.
int raster_write_file(const std::string& out, const std::string& name, const std::string& bytes);

// ---- text through FreeType --------------------------------------------------------
const char* raster_font_path(const char* file); // the DejaVu file in the system's font folder
struct Glyph {
    int width, rows, left, top; // bitmap size and offset from the pen (top above the baseline)
    float advance;              // pixels
    std::vector<uint8_t> coverage;
};
// A rendered glyph at pixel size px, squeezed horizontally by x_scale; false when the font
// or the glyph is missing.
bool raster_glyph(const char* font_file, float px, float x_scale, unsigned code, Glyph* out);
// Width in pixels of text at that size.
float raster_text_width(const char* font_file, float px, const std::string& text);
// Draws text with its baseline at y, starting at x (or centred on x when centre is set).
void raster_text(Canvas& c, const char* font_file, float px, const std::string& text, float x,
                 float y, Rgba colour, bool centre);
