// The three glyph sheets: font.png (the 94 characters '!' to '~') and the two digit sheets
// of the number plates. Each line of cells starts at a row whose first pixel has the mark
// colour of pixel (0, 0); its first row marks where each cell starts, and one mark after
// the last cell closes the line (the rest of the row is no cell).
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/mkdata_raster.h"

#include "tools/common/image_write.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
const uint8_t MARK[4] = { 255, 0, 255, 255 };

struct SheetSpec {
    const char* file;       // written under out
    const char* font;       // DejaVu file
    float pixel_size;
    float x_scale;          // horizontal squeeze of the condensed digits
    int cell_height;
    int baseline;           // from the top of a cell
    int width;              // sheet width, a power of two
    const char* characters;
};

int write_sheet(const std::string& out, const SheetSpec& spec)
{
    struct Cell { Glyph glyph; int width; };
    std::vector<Cell> cells;
    for (const char* c = spec.characters; *c; c++) {
        Cell cell;
        if (!raster_glyph(spec.font, spec.pixel_size, spec.x_scale, static_cast<unsigned char>(*c), &cell.glyph)) {
            fprintf(stderr, "mkdata: no glyph '%c' in %s\n", *c, spec.font);
            return 0;
        }
        // One column of air on the right keeps neighbours apart when the sheet is filtered.
        cell.width = static_cast<int>(std::ceil(cell.glyph.advance)) + 1;
        cells.push_back(cell);
    }
    // Lay the cells out in lines, each closed by a mark with room after it.
    struct Placed { int x, y; };
    std::vector<Placed> placed;
    std::vector<int> line_ends;
    int x = 0, y = 0;
    for (const Cell& cell : cells) {
        if (x + cell.width >= spec.width) {
            line_ends.push_back(x);
            x = 0;
            y += spec.cell_height;
        }
        placed.push_back({ x, y });
        x += cell.width;
    }
    line_ends.push_back(x);
    const int lines = static_cast<int>(line_ends.size());
    int height = 1;
    while (height < lines * spec.cell_height)
        height <<= 1;

    std::vector<uint8_t> p(static_cast<size_t>(spec.width) * height * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = p[i + 1] = p[i + 2] = 255;
        p[i + 3] = 0;
    }
    auto pixel = [&](int px, int py) { return &p[(static_cast<size_t>(py) * spec.width + px) * 4]; };
    for (size_t i = 0; i < cells.size(); i++) {
        const Glyph& g = cells[i].glyph;
        const int ox = placed[i].x + 1 + g.left, oy = placed[i].y + spec.baseline - g.top;
        for (int j = 0; j < g.rows; j++)
            for (int k = 0; k < g.width; k++) {
                const int gx = ox + k, gy = oy + j;
                // Row 0 of a line holds the marks; glyphs stay inside their own cell.
                if (gx < placed[i].x || gx >= placed[i].x + cells[i].width || gy <= placed[i].y ||
                    gy >= placed[i].y + spec.cell_height)
                    continue;
                pixel(gx, gy)[3] = g.coverage[static_cast<size_t>(j) * g.width + k];
            }
    }
    for (size_t i = 0; i < cells.size(); i++)
        memcpy(pixel(placed[i].x, placed[i].y), MARK, 4);
    for (int l = 0; l < lines; l++)
        memcpy(pixel(line_ends[l], l * spec.cell_height), MARK, 4);
    // A last line start below the cells ends the last line's rows.
    if (lines * spec.cell_height < height)
        memcpy(pixel(0, lines * spec.cell_height), MARK, 4);
    return raster_write_file(out, spec.file, image_png_bytes(p.data(), spec.width, height, 4));
}
} // namespace

int mkdata_fonts(const std::string& out)
{
    char printable[95];
    for (int c = '!'; c <= '~'; c++)
        printable[c - '!'] = static_cast<char>(c);
    printable[94] = 0;
    const SheetSpec sheets[] = {
        { "font.png", "DejaVuSans-Bold.ttf", 46.0f, 1.0f, 64, 50, 1024, printable },
        // Plates are 128 texels: two normal digits fit, three switch to the condensed ones.
        { "numbers.png", "DejaVuSans-Bold.ttf", 84.0f, 1.0f, 76, 70, 1024, "0123456789" },
        { "numbers-condensed.png", "DejaVuSansCondensed-Bold.ttf", 84.0f, 0.74f, 76, 70, 512, "0123456789" },
    };
    for (const SheetSpec& s : sheets)
        if (!write_sheet(out, s))
            return 0;
    return 1;
}
