// The ground files of a track folder: reading them into the Terrain record and writing
// them back for the editor.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/png_io.h"
#include "engine/ripemd160.h"
#include "engine/runtime.h"
#include "engine/save_file.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/texture.h"
#include "engine/vfs.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_internal.h"
#include "terrain/terrain_mesh.h"
#include "terrain/tileinfo.h"
#include "terrain/track_file.h"
#include "terrain/track_objects_internal.h"

namespace {

const char* const MSG_BAD_PARAMETERS = "Bad height field parameters";
const char* const MSG_BAD_HEIGHTS = "Error reading heights";

// Sum of 4^k for depths 0 to level, the node count of a full quadtree with one leaf per tile:
// level 6 gives p = 64 and (4 * 4096 - 1) / 3 = 5461, level 12 gives 22369621.
int quadtree_nodes(int level)
{
    const long long p = 1LL << level;
    return (int)((4 * p * p - 1) / 3);
}

// Heights from a sample source, fed into the height hash as they are stored.
template <class Sample>
void store_heights(Terrain* t, Sample sample)
{
    Ripemd160State hash;
    ripemd160_init(&hash);
    const float range = t->max_height - t->min_height;
    const int n = t->samples;
    std::vector<uint8_t> row((size_t)n * 2);
    for (int iz = 0; iz < n; ++iz) {
        for (int ix = 0; ix < n; ++ix) {
            const unsigned v = sample(ix, iz);
            // Low byte first, the order read_inline_heights decodes and hashes, so the same
            // samples give the same height_hash from either source.
            row[2 * ix] = (uint8_t)(v & 255);
            row[2 * ix + 1] = (uint8_t)(v >> 8);
            t->heights[ix + n * iz] = t->min_height + (float)v * range / 65535.0f;
        }
        ripemd160_update(&hash, row.data(), row.size());
    }
    ripemd160_final(&hash);
    memcpy(t->height_hash, hash.digest, sizeof t->height_hash);
}

// The stream must stand just past the ':' of terrain.hf. A short read returns 0 with heights part
// filled and height_hash not set; terrain_load then frees the record.
int read_inline_heights(Terrain* t, Stream* s)
{
    // Row by row, so that even the largest ground needs no second copy of its samples.
    const int n = t->samples;
    const float range = t->max_height - t->min_height;
    std::vector<uint8_t> row((size_t)n * 2);
    Ripemd160State hash;
    ripemd160_init(&hash);
    for (int iz = 0; iz < n; ++iz) {
        if (stream_read(s, row.data(), n * 2) != n * 2 || stream_error(s))
            return 0;
        ripemd160_update(&hash, row.data(), row.size());
        float* out = t->heights + (size_t)n * iz;
        for (int ix = 0; ix < n; ++ix)
            out[ix] = t->min_height + (float)(row[2 * ix] | row[2 * ix + 1] << 8) * range / 65535.0f;
    }
    ripemd160_final(&hash);
    memcpy(t->height_hash, hash.digest, sizeof t->height_hash);
    return 1;
}

// An image of another size is cropped, or its last row and column repeat.
int read_png_heights(Terrain* t, const char* folder)
{
    const std::string path = std::string(folder) + "/terrain.png";
    uint16_t* samples = nullptr;
    int w = 0, h = 0;
    if (!png_io_read_gray16(path.c_str(), &samples, &w, &h) || w < 1 || h < 1) {
        free(samples);
        return 0;
    }
    // For 129 samples a side, an image 100 pixels wide repeats column 99 for ix 100 to 128, while
    // one 200 wide loses columns 129 and up.
    store_heights(t, [&](int ix, int iz) {
        const int x = ix < w ? ix : w - 1;
        const int z = iz < h ? iz : h - 1;
        return samples[(size_t)x + (size_t)w * (size_t)z];
    });
    free(samples);
    return 1;
}

// shadingx2.ppm is stored as it is; shading.ppm holds full-brightness bytes, halved here.
int read_shading(Terrain* t, const char* folder)
{
    // shadingx2.ppm wins when present, since it keeps values above 127 that the halved shading.ppm
    // can't give. The last argument of track_open_file is 1 for the files whose absence fails the
    // load.
    int halve = 0;
    Stream* s = track_open_file(folder, "shadingx2.ppm", "rb", 0);
    if (!s) {
        s = track_open_file(folder, "shading.ppm", "rb", 1);
        if (!s)
            return 0;
        halve = 1;
    }
    uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    const int ok = image_read_rgb(s, &pixels, &w, &h);
    const int damaged = stream_error(s);
    stream_close(s);
    if (!ok || damaged) {
        free(pixels);
        msg_post("Error reading shading");
        return 0;
    }
    // Unlike terrain.png, an image of another size is refused, because shading is indexed by grid
    // point: a level 6 ground needs exactly 129x129.
    if (w != t->samples || h != t->samples) {
        free(pixels);
        msg_postf("Bad shading dimensions (%dx%d)", w, h);
        return 0;
    }
    const size_t bytes = (size_t)t->samples * (size_t)t->samples * 3;
    t->shading = (uint8_t*)mem_alloc_or_die(bytes);
    // Halving maps full brightness 255 to 127, a factor of 127 / 127.5, or about 1; the x2 file
    // can go up to a factor of 2.
    for (size_t i = 0; i < bytes; ++i)
        t->shading[i] = halve ? (uint8_t)(pixels[i] >> 1) : pixels[i];
    free(pixels);
    return 1;
}

int read_tiles(Terrain* t, const char* folder)
{
    Stream* s = track_open_file(folder, "tileinfo", "rb", 0);
    if (s) {
        tileinfo_parse(t, s);
    } else {
        s = track_open_file(folder, "texturelist", "rb", 1);
        if (!s)
            return 0;
        tileinfo_parse_texturelist(t, s);
    }
    stream_close(s);
    // read_tile_map clamps to tile_count - 1, so an empty list would leave no valid index to clamp
    // to.
    if (t->tile_count == 0) {
        msg_postf("No ground tiles defined in '%.900s'", folder);
        return 0;
    }
    tileinfo_compute_transitions(t);
    return 1;
}

int read_tile_map(Terrain* t, const char* folder)
{
    Stream* s = track_open_file(folder, "tilemap", "rb", 1);
    if (!s)
        return 0;
    const int p = 1 << t->level;
    t->tile_map = (uint8_t*)mem_alloc_or_die((size_t)p * (size_t)p);
    const int got = stream_read(s, t->tile_map, p * p);
    const int damaged = stream_error(s);
    stream_close(s);
    if (got != p * p || damaged) {
        msg_postf("Error reading tilemap (%d of %d bytes)", got, p * p);
        return 0;
    }
    // Indices past the last tile become the last one, so that lookups into tiles stay within the
    // defined entries: with 5 tiles, byte 9 turns into 4.
    const int top = t->tile_count - 1;
    for (int i = 0; i < p * p; ++i)
        if (t->tile_map[i] > top)
            t->tile_map[i] = (uint8_t)top;
    return 1;
}

int read_shadows(Terrain* t, const char* folder)
{
    const size_t points = (size_t)t->samples * (size_t)t->samples;
    t->shadows = (uint8_t*)mem_alloc_or_die(points);
    Stream* s = track_open_file(folder, "shadows.pgm", "rb", 0);
    if (!s) {
        memset(t->shadows, 0, points);
        return 1;
    }
    uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    const int ok = pgm_read(s, &pixels, &w, &h);
    const int damaged = stream_error(s);
    stream_close(s);
    if (!ok || damaged) {
        free(pixels);
        msg_post("Error reading shadows");
        return 0;
    }
    if (w != t->samples || h != t->samples) {
        free(pixels);
        talc_log_printf("Bad shadow dimensions (%dx%d)\n", w, h);
        return 0;
    }
    // The image is bright where the ground is lit and the record the other way round: white 255
    // becomes 0, black 0 becomes 255.
    for (size_t i = 0; i < points; ++i)
        t->shadows[i] = (uint8_t)(255 - pixels[i]);
    free(pixels);
    return 1;
}

void read_decals(Terrain* t, Stream* s, const char* folder)
{
    float x, z, angle, width, aspect;
    char name[1024];
    // Reading stops at the first entry without all six fields, without a message, so entries after
    // it are not loaded. The 1023 limit leaves room for the terminator in name. The increment runs
    // on continue too, which keeps entry equal to the position in the file.
    for (int entry = 1; stream_scanf(s, "[ %f %f ] %f %f %f %1023s ", &x, &z, &angle, &width, &aspect,
                                     name) == 6; ++entry) {
        // A number beyond float range reads as infinity: the entry is refused and the rest
        // load (kept, it would be saved as text that ends the next reading there).
        const float v[5] = { x, z, angle, width, aspect };
        if (!track_all_finite(v, 5)) {
            talc_log_printf("%.900s/decals: decal %d has a number out of range, skipped\n", folder, entry);
            continue;
        }
        const unsigned texture = texture_load_checked(name);
        if (!texture) {
            // Kept as text so that the editor's next save does not drop it.
            if (!t->lost_decals.data && !talc_array_init(&t->lost_decals, sizeof(DecalText)))
                continue;
            // name is overwritten by the next entry, so the kept text needs the interned string.
            // The list is set up on first use, which keeps data null as the sign that no decal was
            // lost.
            const DecalText lost = { x, z, angle, width, aspect, string_intern(name) };
            talc_array_append(&t->lost_decals, &lost);
            continue;
        }
        const Decal d = { texture, x, z, angle, width, aspect, std::sin(angle), std::cos(angle) };
        talc_array_append(&t->decals, &d);
    }
}

// Decals are optional, so both returns give 1. Without the file the lists stay zeroed, and a null
// decals.data tells composition to skip decals and save_all to write no file unless lost_decals
// has data.
int read_decal_file(Terrain* t, const char* folder)
{
    Stream* s = track_open_file(folder, "decals", "rb", 0);
    if (!s)
        return 1;
    // After the first failed init the && chain leaves the remaining lists zeroed, as terrain_reset
    // left them, so the frees below can run over the whole set.
    int ok = talc_array_init(&t->decals, sizeof(Decal)) &&
             talc_array_init(&t->decal_merge[0], sizeof(int)) &&
             talc_array_init(&t->decal_merge[1], sizeof(int));
    for (GrowArray& cell : t->decal_grid)
        ok = ok && talc_array_init(&cell, sizeof(int));
    if (ok) {
        read_decals(t, s, folder);
        for (int i = 0; i < t->decals.count; ++i)
            decals_grid_add(t, i);
    } else {
        // Out of memory for the lists: the ground loads without decals.
        talc_array_free(&t->decals);
        talc_array_free(&t->decal_merge[0]);
        talc_array_free(&t->decal_merge[1]);
        for (GrowArray& cell : t->decal_grid)
            talc_array_free(&cell);
    }
    stream_close(s);
    return 1;
}

// For failures after terrain_load has begun to fill the record: frees whatever was allocated so
// far and gives the 0 to return.
int fail(Terrain* t)
{
    terrain_free(t);
    return 0;
}

} // namespace

int terrain_load(Terrain* t, const char* folder)
{
    // The old ground goes first, so a failed load leaves an empty record, not the previous track.
    // Failures before the first field is set can therefore return 0 directly.
    terrain_free(t);
    Stream* hf = track_open_file(folder, "terrain.hf", "rb", 1);
    if (!hf)
        return 0;
    int level = 0;
    float spacing = 0, min_height = 0, max_height = 0;
    // The trailing space in the format skips the newline, so the stream_getc further down sees ':'
    // or whatever else follows the four numbers.
    if (stream_scanf(hf, "%d %f %f %f ", &level, &spacing, &min_height, &max_height) < 4) {
        msg_post(MSG_BAD_PARAMETERS);
        msg_post(MSG_BAD_HEIGHTS);
        stream_close(hf);
        return 0;
    }
    // A height is the minimum plus the sample times the range over 65535: a range that
    // overflows once multiplied by a sample would make every height infinite.
    if (level < TERRAIN_LEVEL_MIN || level > TERRAIN_LEVEL_MAX || !std::isfinite(spacing) ||
        !(spacing > 0.0f) || !std::isfinite(min_height) || !std::isfinite(max_height) ||
        !std::isfinite((max_height - min_height) * 65535.0f)) {
        msg_post(MSG_BAD_PARAMETERS);
        stream_close(hf);
        return 0;
    }
    // A tile spans two grid intervals: level 6 with a spacing of 1 foot gives 64 tiles of 2 feet,
    // 129 samples and a side of 128 feet.
    const int p = 1 << level;
    t->spacing = spacing;
    t->level = level;
    t->samples = 2 * p + 1;
    t->size = (float)(2 * p) * spacing;
    t->tile_size = 2.0f * spacing;
    t->lod_factor = ground_lod_factor;
    t->max_height = max_height;
    t->min_height = min_height;
    t->lod_generation_wanted = 1;
    t->lod_generation_done = 0;
    t->lod_depth = level;
    const int nodes = quadtree_nodes(level);
    // One bit per node, rounded up to whole bytes: 5461 nodes take 683.
    t->split_bits = (uint8_t*)mem_alloc_or_die((size_t)(nodes + 7) / 8);
    memset(t->split_bits, 0, (size_t)(nodes + 7) / 8);
    const size_t points = (size_t)t->samples * (size_t)t->samples;
    t->heights = (float*)mem_alloc_or_die(points * sizeof(float));

    // After ':' the raw samples follow in the same file; other content, or the end of the file,
    // sends the loader to terrain.png, which is the form save_all writes.
    const int inline_heights = stream_getc(hf) == ':';
    const int heights_ok = inline_heights ? read_inline_heights(t, hf) : read_png_heights(t, folder);
    if (!heights_ok) {
        // Never a made-up ground: the editor's next save would write it over the real one.
        msg_post(MSG_BAD_HEIGHTS);
        stream_close(hf);
        return fail(t);
    }
    if (debug_level == 2) {
        char hex[41];
        terrain_height_hash_hex(t, hex);
        talc_log_printf("%s\n", hex);
    }
    t->lod_thresholds = (float*)mem_alloc_or_die((size_t)nodes * sizeof(float));
    t->lod_thresholds_next = (float*)mem_alloc_or_die((size_t)nodes * sizeof(float));
    memset(t->lod_thresholds, 0, (size_t)nodes * sizeof(float));
    memset(t->lod_thresholds_next, 0, (size_t)nodes * sizeof(float));
    terrain_compute_lod_thresholds(t, TERRAIN_LOD_UNLIMITED);
    stream_close(hf);

    if (!read_shading(t, folder))
        return fail(t);
    if (debug_level)
        talc_log_printf("%lu bytes texture memory used before ground tiles loaded\n",
                        texture_memory_bytes);
    if (!read_tiles(t, folder))
        return fail(t);
    if (debug_level)
        talc_log_printf("%lu bytes texture memory used after ground tiles loaded\n",
                        texture_memory_bytes);
    // Comes after read_tiles, because its clamp needs tile_count.
    if (!read_tile_map(t, folder))
        return fail(t);
    t->scratch = (uint8_t*)mem_alloc_or_die(TERRAIN_SCRATCH_BYTES);
    terrain_ground_build_lowdetail(t);
    if (!read_shadows(t, folder))
        return fail(t);
    terrain_ground_create_framebuffer(t);
    terrain_ground_create_caches(t);
    return read_decal_file(t, folder);
}

// ---- saving ---------------------------------------------------------------------------

namespace {

// Every ground file of a save goes into one set: none replaces its old file unless all
// were written whole.
struct GroundSave {
    SaveSet set;
    std::string folder; // plain path of the track folder in the user's data folder
};

SaveFile* open_for_save(GroundSave* save, const char* name)
{
    SaveFile* f = save_set_open(&save->set, (save->folder + name).c_str());
    if (!f)
        msg_postf("Can't open '%s'", name);
    return f;
}

// Closes the file and reports whether every byte reached it.
int finish(SaveFile* f, int ok, const char* name)
{
    // The result of the writes is passed in first, so that save_file_close answers for them as
    // well as for the closing itself. The file is closed whether ok is set or not.
    save_file_check(f, ok);
    if (!save_file_close(f)) {
        msg_postf("Error writing '%s'", name);
        return 0;
    }
    return 1;
}

int save_ppm(GroundSave* save, const Terrain* t, const char* name, int doubled)
{
    SaveFile* f = open_for_save(save, name);
    if (!f)
        return 0;
    Stream* s = f->stream;
    const int n = t->samples;
    int ok = stream_printf(s, "P6\n%d %d\n255\n", n, n) > 0;
    std::vector<uint8_t> row((size_t)n * 3);
    for (int iz = 0; iz < n && ok; ++iz) {
        const uint8_t* src = t->shading + (size_t)3 * n * iz;
        // The reverse of the halving in read_shading: 100 becomes 200, and 128 or more is capped
        // at 255, so the brighter values survive a save through shadingx2.ppm alone.
        for (int i = 0; i < 3 * n; ++i)
            row[i] = doubled ? (uint8_t)(src[i] >= 128 ? 255 : src[i] * 2) : src[i];
        ok = stream_write(s, row.data(), 3 * n) == 3 * n;
    }
    return finish(f, ok, name);
}

// Stops at the first failure and leaves discarding the set to terrain_save. Heights, shading, tile
// map and decals are written; shadows and tile materials are not.
int save_all(GroundSave* save, Terrain* t)
{
    const int n = t->samples;
    const size_t points = (size_t)n * (size_t)n;
    // The range is measured afresh, because digging can carry heights past the loaded one and the
    // 16-bit samples are spread over exactly this span.
    float lo = t->heights[0], hi = t->heights[0];
    for (size_t i = 1; i < points; ++i) {
        lo = std::fmin(lo, t->heights[i]);
        hi = std::fmax(hi, t->heights[i]);
    }
    t->min_height = lo;
    t->max_height = hi;

    SaveFile* f = open_for_save(save, "terrain.hf");
    if (!f)
        return 0;
    // No ':' follows the numbers, so the next load takes the heights from terrain.png.
    int ok = stream_printf(f->stream, "%d %f %f %f\n", t->level, t->spacing, lo, hi) > 0;
    if (!finish(f, ok, "terrain.hf"))
        return 0;

    std::vector<uint16_t> samples(points, 0);
    // Flat ground keeps zero samples: hi - lo would be a zero divisor, and with a zero range the
    // loader gives lo for any sample.
    if (hi > lo)
        for (size_t i = 0; i < points; ++i) {
            // Adding 0.5 rounds to the nearest step: between 0 and 100 feet, 25 gives 16384.25 and
            // is stored as 16384. The top height gives 65535.5 and is clamped; NaN fails both
            // comparisons and becomes 0.
            const float v = (t->heights[i] - lo) / (hi - lo) * 65535.0f + 0.5f;
            samples[i] = (uint16_t)(v >= 65535.0f ? 65535 : (v >= 0.0f ? (int)v : 0));
        }
    // The PNG writer takes a path instead of a stream, so the set hands out the temporary name and
    // save_file_check is told how the write went.
    f = save_set_prepare(&save->set, (save->folder + "terrain.png").c_str());
    if (!save_file_check(f, png_io_write_gray16(f->temp.c_str(), samples.data(), n, n))) {
        msg_post("Error writing 'terrain.png'");
        return 0;
    }
    if (!save_ppm(save, t, "shading.ppm", 1) || !save_ppm(save, t, "shadingx2.ppm", 0))
        return 0;

    f = open_for_save(save, "tilemap");
    if (!f)
        return 0;
    const int tiles = (1 << t->level) * (1 << t->level);
    if (!finish(f, stream_write(f->stream, t->tile_map, tiles) == tiles, "tilemap"))
        return 0;

    // data, not count, decides: a track whose decals were all removed still gets an empty file in
    // place of the old one, while one loaded without a decals file gets none.
    if (t->decals.data || t->lost_decals.data) {
        f = open_for_save(save, "decals");
        if (!f)
            return 0;
        Stream* s = f->stream;
        ok = 1;
        for (int i = 0; i < t->decals.count && ok; ++i) {
            const Decal& d = *talc_array_at<Decal>(&t->decals, i);
            const char* name = texture_name(d.texture);
            if (name)
                ok = stream_printf(s, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.width,
                                   d.aspect, name) > 0;
        }
        // Kept entries follow the live ones, wherever they stood in the file that was read.
        for (int i = 0; i < t->lost_decals.count && ok; ++i) {
            const DecalText& d = *talc_array_at<DecalText>(&t->lost_decals, i);
            ok = stream_printf(s, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.width,
                               d.aspect, d.texture_name) > 0;
        }
        if (!finish(f, ok, "decals"))
            return 0;
    }
    return 1;
}

} // namespace

int terrain_save(Terrain* t)
{
    const char* user = vfs_data_folder(0);
    if (!t->heights || !current_track || !user) {
        msg_post("Can't save the track: no track loaded");
        return 0;
    }
    GroundSave save;
    save.folder = std::string(user) + current_track + "/";
    // A failure part way drops the whole set, so that the old files stay as they were.
    if (!save_all(&save, t)) {
        save_set_discard(&save.set);
        return 0;
    }
    if (!save_set_commit(&save.set)) {
        msg_postf("Error writing '%s'", save.set.failed->target.c_str());
        return 0;
    }
    return 1;
}
