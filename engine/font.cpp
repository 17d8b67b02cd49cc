/*
 * Cuts glyph cells out of sheet images whose corner pixel names a marker colour, then measures and
 * draws text with them. font_from_image fills a font's cells and advances, and font_load_all runs
 * it for the three global fonts. The main font becomes a texture drawn as immediate-mode quads,
 * with text_begin_quads, text_emit_quads and glEnd called in that order. The digit fonts keep
 * their pixels, which text_render_number blends into an image in memory. Until a font is loaded,
 * drawing and number rendering do nothing.
 */
#include "engine/font.h"

#include "engine/image.h"
#include "engine/texture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

Font font_main;
Font font_numbers;
Font font_numbers_condensed;

namespace {
const int TAB_SPACES = 8;

// Frees the pixels, so the pointer must be null or own its block; globals start zeroed. Listed or
// not, each byte then has an all-zero cell and the missing advance until the cutting loop sets it.
void font_clear(Font* font)
{
    free(font->pixels);
    memset(font, 0, sizeof *font);
    for (float& advance : font->advances)
        advance = FONT_MISSING_ADVANCE;
}

struct Sheet {
    const uint8_t* pixels;
    int width, height;
    uint32_t mark;
    uint32_t at(int x, int y) const
    {
        uint32_t v;
        // All four channels are compared as one value, so a pixel with the marker's colour but
        // another alpha is no mark. memcpy avoids an unaligned read.
        memcpy(&v, pixels + (static_cast<size_t>(y) * width + x) * 4, 4);
        return v;
    }
    // First column at or after x in row y carrying the mark, or the width.
    int column_mark(int x, int y) const
    {
        for (; x < width; x++)
            if (at(x, y) == mark)
                return x;
        return width;
    }
    // First row at or after y whose first pixel carries the mark, or the height.
    int row_mark(int y) const
    {
        for (; y < height; y++)
            if (at(0, y) == mark)
                return y;
        return height;
    }
};

float tab_stop(float x, float space)
{
    const float tab = TAB_SPACES * space;
    // Before a load the space advance is 0, and dividing by it would spoil the pen position. With
    // a space of 0.5 a stop comes every 4 units: x 3 goes to 4, x 4 to 8.
    if (!(tab > 0.0f))
        return x;
    return (std::floor(x / tab) + 1.0f) * tab;
}

// Turns a sheet fraction times the sheet side back into the whole pixel it came from; truncating
// could lose a pixel to float error.
int rounded(float v) { return static_cast<int>(std::lround(v)); }

// Pixel width and height of the text in the font's cells.
void measure_cells(const Font* font, const char* text, int* width, int* height)
{
    // Widths add up and the tallest cell gives the height. A byte outside the font's list has a
    // zero cell and adds nothing here, unlike in text_width.
    int w = 0, h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        const FontGlyph& g = font->glyphs[*p];
        w += rounded(g.s1 * font->width) - rounded(g.s0 * font->width);
        int ch = rounded(g.t1 * font->height) - rounded(g.t0 * font->height);
        if (ch > h)
            h = ch;
    }
    *width = w;
    *height = h;
}

uint8_t blend_byte(float v)
{
    // Clamped because a colour above 1 would otherwise wrap around in the byte.
    long r = std::lround(v * 255.0f);
    return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}
} // namespace

int font_from_image(Font* font, const char* name, const char* characters)
{
    // Cleared before the read, so a failed load still leaves an empty font with usable advances.
    font_clear(font);
    uint8_t* pixels = nullptr;
    int W = 0, H = 0;
    if (!image_read_rgba(name, &pixels, &W, &H))
        return 0;
    Sheet sheet{ pixels, W, H, 0 };
    sheet.mark = sheet.at(0, 0);

    // A cell runs from one mark up to, not including, the next. With row 0 marked at columns 0, 10
    // and 25 and the next marked row at 20, the first two characters get columns 0-9 and 10-24 and
    // advances 0.5 and 0.75.
    int x0 = 0, y0 = 0;
    int x1 = sheet.column_mark(1, 0);
    int y1 = sheet.row_mark(1);
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(characters); *c; c++) {
        // No mark is left to close a cell in this row, so what follows its last mark is unused and
        // the character takes the next marked row. After the last row the cutting starts again at
        // the top.
        if (x1 == W) {
            y0 = y1 == H ? 0 : y1;
            x0 = 0;
            x1 = sheet.column_mark(1, y0);
            y1 = sheet.row_mark(y0 + 1);
        }
        font->glyphs[*c] = FontGlyph{ static_cast<float>(x0) / W, static_cast<float>(y0) / H,
                                      static_cast<float>(x1) / W, static_cast<float>(y1) / H };
        // The divisor is at least 1, because y1 is searched from y0 + 1 and y0 lies inside the
        // sheet.
        font->advances[*c] = static_cast<float>(x1 - x0) / static_cast<float>(y1 - y0);
        x0 = x1;
        x1 = x1 < W ? sheet.column_mark(x1 + 1, y0) : W;
    }
    // The space has no cell of its own. In a font without '-' this copies the missing advance.
    font->advances[static_cast<unsigned char>(' ')] = font->advances[static_cast<unsigned char>('-')];

    // The marks must never show: every marked pixel of the line rows becomes transparent
    // white, their first pixels after them and pixel (0, 0), which names the mark, last.
    std::vector<int> line_rows{ 0 };
    for (int y = sheet.row_mark(1); y < H; y = sheet.row_mark(y + 1))
        line_rows.push_back(y);
    const uint8_t clear[4] = { 255, 255, 255, 0 };
    for (int y : line_rows)
        for (int x = 1; x < W; x++)
            if (sheet.at(x, y) == sheet.mark)
                memcpy(pixels + (static_cast<size_t>(y) * W + x) * 4, clear, 4);
    for (size_t i = line_rows.size(); i-- > 0;)
        memcpy(pixels + static_cast<size_t>(line_rows[i]) * W * 4, clear, 4);
    // The levels that came with the image were averaged with the marks still in it, so they are
    // built again from the cleaned level 0.
    image_build_mips_rgba(pixels, W, H);
    font->pixels = pixels;
    font->width = W;
    font->height = H;
    return 1;
}

void font_load_all()
{
    // '!' to '~' is 94 characters, plus the terminator.
    char main_characters[95];
    for (int c = '!'; c <= '~'; c++)
        main_characters[c - '!'] = static_cast<char>(c);
    main_characters[94] = 0;
    if (font_from_image(&font_main, "@font.png", main_characters)) {
        font_main.tid = texture_create_packed(font_main.pixels, font_main.width, font_main.height, 4);
        free(font_main.pixels);
        // Must be null after the free, since font_clear frees this pointer on the next load.
        font_main.pixels = nullptr;
    }
    font_from_image(&font_numbers, "@numbers.png", "0123456789");
    font_from_image(&font_numbers_condensed, "@numbers-condensed.png", "0123456789");
}

// Moves the pen by the same rules as text_emit_quads; change both together or measured and drawn
// text will disagree.
float text_width(const char* text)
{
    const float space = font_main.advances[static_cast<unsigned char>(' ')];
    float x = 0.0f;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p == '\t')
            x = tab_stop(x, space);
        else if (*p == '\n' || *p == '\r')
            x = 0.0f;
        else
            x += font_main.advances[*p];
    }
    return x;
}

void text_emit_quads(float x0, float y0, float scale, const char* text)
{
    const float space = font_main.advances[static_cast<unsigned char>(' ')];
    float x = 0.0f, y = 0.0f;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p == '\t') {
            x = tab_stop(x, space);
        } else if (*p == '\n') {
            // y grows upwards, so a new line lies one unit lower.
            y -= 1.0f;
            x = 0.0f;
        } else if (*p == '\r') {
            x = 0.0f;
        } else if (*p == ' ') {
            x += space;
        } else {
            // An unlisted byte still emits a quad, but all its texture coordinates are 0, the
            // corner whose pixel was made transparent.
            const FontGlyph& gl = font_main.glyphs[*p];
            const float advance = font_main.advances[*p];
            const float left = x0 + x * scale, right = x0 + (x + advance) * scale;
            const float bottom = y0 + y * scale, top = y0 + (y + 1.0f) * scale;
            // t0 is the cell's first image row, hence paired with the top edge; swapping t0 and t1
            // would turn the glyphs upside down.
            glTexCoord2f(gl.s0, gl.t0);
            glVertex2f(left, top);
            glTexCoord2f(gl.s0, gl.t1);
            glVertex2f(left, bottom);
            glTexCoord2f(gl.s1, gl.t1);
            glVertex2f(right, bottom);
            glTexCoord2f(gl.s1, gl.t0);
            glVertex2f(right, top);
            x += advance;
        }
    }
}

int text_begin_quads()
{
    // Nothing has been begun on this path, so a caller that gets 0 must not call glEnd.
    if (!font_main.tid)
        return 0;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, font_main.tid);
    glBegin(GL_QUADS);
    return 1;
}

void text_draw(float r, float g, float b, float a, const char* text)
{
    if (!text_begin_quads())
        return;
    glColor4f(r, g, b, a);
    text_emit_quads(0.0f, 0.0f, 1.0f, text);
    glEnd();
}

void text_draw_white(const char* text)
{
    text_draw(1.0f, 1.0f, 1.0f, 1.0f, text);
}

void text_draw_shadowed(float r, float g, float b, float a, const char* text)
{
    // The shadow goes first so that the text covers it. The shift is in line heights and therefore
    // scales with the text.
    glPushMatrix();
    glTranslatef(1.0f / 16.0f, -1.0f / 16.0f, 0.0f);
    text_draw(0.0f, 0.0f, 0.0f, a / 2.0f, text);
    glPopMatrix();
    text_draw(r, g, b, a, text);
}

void text_draw_white_shadowed(const char* text)
{
    text_draw_shadowed(1.0f, 1.0f, 1.0f, 1.0f, text);
}

void text_render_number(uint8_t* pixels, int width, int height, float r, float g, float b,
                        float a, const char* text)
{
    const Font* font = &font_numbers;
    if (!font->pixels)
        return;
    int text_w = 0, text_h = 0;
    measure_cells(font, text, &text_w, &text_h);
    // At width 64 the limit is 72: a text of 72 pixels keeps the wide digits, one of 73 switches.
    // Without the condensed sheet the wide digits stay and are clipped.
    if (text_w > width * 9 / 8 && font_numbers_condensed.pixels) {
        font = &font_numbers_condensed;
        measure_cells(font, text, &text_w, &text_h);
    }
    // Negative when the text is wider than the image: 72 in 64 gives -4, and the clipping below
    // drops the overhang on both sides.
    const int left = width / 2 - text_w / 2;
    const int top = height / 2 - text_h / 2;
    const float colour[3] = { r, g, b };
    int pen = left;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        const FontGlyph& gl = font->glyphs[*p];
        const int sx0 = rounded(gl.s0 * font->width), sx1 = rounded(gl.s1 * font->width);
        const int sy0 = rounded(gl.t0 * font->height), sy1 = rounded(gl.t1 * font->height);
        for (int j = 0; j < sy1 - sy0; j++) {
            const int dy = top + j, sy = sy0 + j;
            if (dy < 0 || dy >= height || sy < 0 || sy >= font->height)
                continue;
            for (int i = 0; i < sx1 - sx0; i++) {
                const int dx = pen + i, sx = sx0 + i;
                if (dx < 0 || dx >= width || sx < 0 || sx >= font->width)
                    continue;
                const uint8_t* src = font->pixels + (static_cast<size_t>(sy) * font->width + sx) * 4;
                uint8_t* dst = pixels + (static_cast<size_t>(dy) * width + dx) * 4;
                // Coverage is the glyph's alpha times the caller's; at 0 the destination pixel
                // keeps its value.
                const float f = src[3] / 255.0f * a;
                for (int c = 0; c < 3; c++)
                    dst[c] = blend_byte(dst[c] / 255.0f * (1.0f - f) + src[c] / 255.0f * colour[c] * f);
                // Alpha is blended by the colour formula too, so the coverage is multiplied by
                // itself: f 0.5 over alpha 255 gives 191.
                dst[3] = blend_byte(f * f + dst[3] / 255.0f * (1.0f - f));
            }
        }
        pen += sx1 - sx0;
    }
}
