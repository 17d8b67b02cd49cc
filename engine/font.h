// font.h: the bitmap fonts cut out of marked glyph sheets, and text measured, drawn and
// rendered with them. Text is laid out in line heights: a glyph is one unit high and as
// wide as its cell's width over its height; callers scale with the current matrix.
// Main thread only.
#pragma once
#include <cstdint>

// A byte that is not in the font's character list advances by this and draws nothing.
const float FONT_MISSING_ADVANCE = 0.6666667f;

struct FontGlyph {
    float s0, t0, s1, t1; // fractions of the sheet; t0 is the cell's first row
};

struct Font {
    unsigned tid;      // the sheet's texture (main font only); 0 = none
    uint8_t* pixels;   // RGBA chain of the sheet (kept by the digit fonts), or null
    int width, height; // of the sheet, pixels
    FontGlyph glyphs[256]; // indexed by unsigned byte value
    float advances[256];
};

extern Font font_main;              // '!' to '~', every menu, overlay and console line
extern Font font_numbers;           // "0123456789", for number plates
extern Font font_numbers_condensed; // the same, narrower, for plates with many digits

// ---- load -------------------------------------------------------------------------
// Cuts the sheet image name (any image_read_rgba reads) for the characters in order and
// keeps its pixels; 0 leaves the font empty (every advance 2/3, no pixels).
int font_from_image(Font* font, const char* name, const char* characters);
// "@font.png" (uploaded, pixels freed), "@numbers.png", "@numbers-condensed.png".
void font_load_all();

// ---- measure and draw -------------------------------------------------------------
// Width of the text's last line with the main font; a tab goes to the next multiple of 8
// spaces (strictly beyond), a line feed or carriage return restarts at 0.
float text_width(const char* text);
// Draws with the main font, the first line from y 0 to 1, x to the right; each line feed
// moves one unit down. Leaves blending and 2D texturing on. Nothing without the texture.
void text_draw(float r, float g, float b, float a, const char* text);
void text_draw_white(const char* text);
// The glyph quads of text with the main font, for callers that batch many texts in one
// quad list: inside glBegin(GL_QUADS) with font_main.tid bound, the first line's bottom-left
// at (x, y) and every line scale units high; the colour is the caller's.
void text_emit_quads(float x, float y, float scale, const char* text);
// Blending and the main font's texture on, then glBegin(GL_QUADS) for text_emit_quads; the
// caller ends the list. 0, and nothing begun, without a loaded font.
int text_begin_quads();
// A black shadow of alpha a/2 shifted by (+1/16, -1/16), then the text.
void text_draw_shadowed(float r, float g, float b, float a, const char* text);
void text_draw_white_shadowed(const char* text);
// Renders the digits centred into level 0 of an RGBA image of width x height pixels,
// switching to the condensed digits when the text is wider than 9/8 of the image.
void text_render_number(uint8_t* pixels, int width, int height, float r, float g, float b,
                        float a, const char* text);
