// The bike, rider and start-gate models and the textures painted for their band layout
// (sample_models.h): all in models.saf as a release ships them, but for a few plain files
// (one of them a detail variant of an archived model) so that both ways of finding a
// model, and of finding its variants, are used.
#include "tools/common/hv_mesh.h"
#include "tools/common/image_write.h"
#include "tools/common/saf_writer.h"
#include "tools/common/sample_models.h"
#include "tools/mkdata/mkdata.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
const char* const plain_files[] = { "startgate.hv", "rider_head.hv", "rear_wheel_lod5.hv" };

bool is_plain(const std::string& name)
{
    for (const char* p : plain_files)
        if (name == p)
            return true;
    return false;
}

struct Rgb {
    int r, g, b;
};

// A little deterministic grain so that no band is a flat colour.
int grain(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return int(h % 17) - 8;
}

// Eight bands from the top; pattern(band, x, y within the band) may darken or lighten.
std::string banded_texture(const Rgb (&colours)[8], int seed, int (*pattern)(int band, int x, int y))
{
    const int size = 256, band_height = size / 8;
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int band = y / band_height;
            int shade = grain(x, y, seed) + pattern(band, x, y % band_height);
            const int c[3] = { colours[band].r, colours[band].g, colours[band].b };
            for (int k = 0; k < 3; k++) {
                int v = c[k] + shade;
                rgb[(size_t(y) * size + size_t(x)) * 3 + size_t(k)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return image_png_bytes(rgb.data(), size, size, 3);
}

int bike_pattern(int band, int x, int y)
{
    if (band == 1) // graphics: diagonal stripes across the shrouds
        return ((x + 2 * y) / 12) % 3 == 0 ? -70 : 0;
    if (band == 4) // seat: gripper ribs
        return (y % 6) < 2 ? -12 : 0;
    if (band == 3) // engine: cast fins
        return (x % 10) < 2 ? 25 : 0;
    return 0;
}

int wheel_pattern(int band, int x, int y)
{
    if (band == 0) // tyre sidewall lettering band
        return (y > 12 && y < 18 && (x / 6) % 4 != 3) ? 30 : 0;
    if (band == 5) // disc holes
        return ((x % 16) < 4 && (y % 16) < 4) ? -60 : 0;
    return 0;
}

int gear_pattern(int band, int x, int y)
{
    if (band == 0) // jersey: a chest panel and side stripes
        return (x > 96 && x < 160) ? 30 : ((x / 24) % 4 == 0 ? -40 : 0);
    if (band == 2) // pants: padded seams
        return (y % 10) == 0 || (x % 32) == 0 ? -30 : 0;
    if (band == 4) // boots: buckles
        return (x % 40) < 6 && (y % 10) < 5 ? 70 : 0;
    return 0;
}

int helmet_pattern(int band, int x, int y)
{
    if (band == 0) // shell: a wide centre stripe
        return (x > 100 && x < 156) ? 80 : 0;
    if (band == 3) // lens: a soft reflection
        return y < 10 ? 40 : 0;
    return 0;
}

int write_file(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
        return 0;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    ok &= fclose(f) == 0;
    if (!ok)
        fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
    return ok;
}
} // namespace

int mkdata_models(const std::string& out)
{
    std::vector<SampleModelFile> files = sample_models_shared();
    for (const char* bike : sample_model_bikes)
        for (SampleModelFile& f : sample_models_bike(bike))
            files.push_back(std::move(f));
    std::vector<SafMember> members;
    // The bikes' own colours; the 125s share their letter's colour with the 250s.
    struct Make { const char* name; Rgb main, accent; } makes[] = {
        { "ra250f", { 200, 28, 30 }, { 240, 240, 240 } }, { "rb250f", { 20, 60, 190 }, { 240, 240, 240 } },
        { "rc250f", { 235, 200, 20 }, { 30, 30, 30 } },   { "rd250f", { 40, 160, 50 }, { 20, 20, 20 } },
        { "ra125", { 200, 28, 30 }, { 30, 30, 30 } },     { "rb125", { 20, 60, 190 }, { 235, 200, 20 } },
        { "rc125", { 235, 200, 20 }, { 20, 60, 190 } },   { "rd125", { 40, 160, 50 }, { 240, 240, 240 } },
        { "re125", { 240, 120, 20 }, { 30, 30, 30 } },    { "rd250f_se", { 25, 25, 28 }, { 40, 160, 50 } },
    };
    int seed = 1;
    for (const Make& m : makes) {
        const Rgb bands[8] = { m.main, m.accent, { 150, 150, 160 }, { 70, 70, 74 }, { 22, 22, 24 },
                               { 185, 185, 190 }, { 30, 30, 30 }, { 45, 45, 48 } };
        members.push_back({ std::string(m.name) + ".png", banded_texture(bands, seed++, bike_pattern) });
    }
    const Rgb wheels[8] = { { 28, 28, 28 }, { 38, 38, 38 }, { 170, 170, 178 }, { 200, 200, 205 },
                            { 120, 120, 125 }, { 160, 160, 165 }, { 40, 40, 40 }, { 40, 40, 40 } };
    const Rgb gear[8] = { { 30, 70, 180 }, { 240, 240, 240 }, { 60, 60, 70 }, { 30, 30, 30 },
                          { 220, 220, 225 }, { 200, 30, 30 }, { 210, 160, 130 }, { 40, 40, 40 } };
    const Rgb helmet[8] = { { 230, 230, 235 }, { 30, 70, 180 }, { 30, 70, 180 }, { 60, 70, 90 },
                            { 25, 25, 25 }, { 90, 90, 95 }, { 40, 40, 40 }, { 40, 40, 40 } };
    members.push_back({ "wheels.png", banded_texture(wheels, seed++, wheel_pattern) });
    members.push_back({ "rider_body.png", banded_texture(gear, seed++, gear_pattern) });
    members.push_back({ "rider_head.png", banded_texture(helmet, seed++, helmet_pattern) });
    for (const SafMember& t : members)
        if (t.bytes.empty()) {
            fprintf(stderr, "mkdata: cannot encode %s\n", t.name.c_str());
            return 0;
        }
    for (const SampleModelFile& f : files) {
        std::string text = hv_text(f.model, f.model.bones ? "rider" : "bones");
        if (is_plain(f.name)) {
            if (!write_file(out + "/" + f.name, text))
                return 0;
        } else {
            members.push_back({ f.name, std::move(text) });
        }
    }
    return saf_write(out + "/models.saf", members);
}
