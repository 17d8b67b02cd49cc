/*
 * Turns image files and pixel blocks into OpenGL textures with full mipmap chains, and plays frame
 * sequences by overwriting a texture's levels. texture_load looks in the cache first, then reads
 * the file by its leading token, falls back to the PNG reader, and uploads through
 * texture_create_scaled and texture_create_packed. Sequences go into a second list, tied to the
 * cache by texture id. Cached entries carry a generation stamp: loading a name again renews it,
 * and texture_purge deletes what still has an old one. These calls need a current GL context
 * wherever they create, update or delete a texture.
 */
#include "engine/texture.h"

#include "engine/data_name.h"
#include "engine/font.h"
#include "engine/image.h"
#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/png_io.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/vfs.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Holds pointers to separately allocated Texture records; the list owns each record and its name
// copy, and texture_purge frees them.
GrowArray texture_cache;
GrowArray texture_anims;
// Compared with each entry's own stamp: an entry with a different stamp goes at the next purge,
// while a stamp of 0 exempts it.
int texture_generation = 0;
unsigned long texture_memory_bytes = 0;

namespace {
#ifndef GL_CLAMP_TO_EDGE
const GLint GL_CLAMP_TO_EDGE = 0x812F;
#endif

// Sides halve separately and stop at 1, so an 8x2 image continues as 4x1, 2x1 and 1x1.
int next_side(int side) { return side > 1 ? side / 2 : 1; }
int is_power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }
// 5 gives 8, and 8 stays 8; anything below 2 gives 1. v must not exceed 2^30, the largest power of
// two an int holds.
int power_of_two_at_least(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

Texture* cached(int i) { return *talc_array_at<Texture*>(&texture_cache, i); }
TextureAnim* anim(int i) { return *talc_array_at<TextureAnim*>(&texture_anims, i); }

// A null data pointer marks a list that has not been set up, so repeated calls cost nothing.
void ensure_lists()
{
    if (!texture_cache.data)
        talc_array_init(&texture_cache, sizeof(Texture*));
    if (!texture_anims.data)
        talc_array_init(&texture_anims, sizeof(TextureAnim*));
}

// Most frequent colour among the outermost pixels, in 8 levels per channel.
void border_colour(const uint8_t* pixels, int width, int height, float out[4])
{
    // Static, so calls share the table and must not overlap; it is cleared each time.
    static int bins[512];
    memset(bins, 0, sizeof bins);
    auto count = [&](int x, int y) {
        const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
        // The division rounds down, so only 255 reaches level 7 and 254 gives 6. The bin number is
        // red * 64 + green * 8 + blue, taken apart again below.
        bins[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
    };
    for (int x = 0; x < width; x++) {
        count(x, 0);
        count(x, height - 1);
    }
    for (int y = 0; y < height; y++) {
        count(0, y);
        count(width - 1, y);
    }
    int best = 0;
    // A strict comparison lets the lowest bin win a tie.
    for (int i = 1; i < 512; i++)
        if (bins[i] > bins[best])
            best = i;
    out[0] = (best / 64) / 7.0f;
    out[1] = (best / 8 % 8) / 7.0f;
    out[2] = (best % 8) / 7.0f;
    out[3] = 0.0f;
}

// GL may hold several error flags and returns one per call. The limit ends the loop even if
// glGetError keeps reporting an error.
void drain_gl_errors()
{
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; i++) {
    }
}

// Nearest-neighbour copy of level 0 to the next powers of two, with its levels built.
// Source rows from filled_rows on are zero; so are the copies of them, left as allocated.
uint8_t* resample_to_power_of_two(const uint8_t* pixels, int w, int h, int channels, int filled_rows,
                                  int* out_w, int* out_h)
{
    const int W = power_of_two_at_least(w), H = power_of_two_at_least(h);
    uint8_t* block = image_alloc_mips(W, H, channels);
    if (!block)
        return nullptr;
    int y = 0;
    for (; y < H; y++) {
        // Scaling 3 rows to 4 takes source rows 0, 0, 1, 2. The product is formed in 64 bits
        // because y * h can pass the int range.
        const int sy = static_cast<int>(static_cast<long long>(y) * h / H);
        // sy never falls as y grows, so the first empty source row ends the copy. y is then the
        // number of filled rows in the new block, which the level builder is told below.
        if (sy >= filled_rows)
            break;
        for (int x = 0; x < W; x++) {
            const int sx = static_cast<int>(static_cast<long long>(x) * w / W);
            memcpy(block + (static_cast<size_t>(y) * W + x) * channels,
                   pixels + (static_cast<size_t>(sy) * w + sx) * channels, channels);
        }
    }
    image_build_mips_filled(block, W, H, channels, 0, y);
    *out_w = W;
    *out_h = H;
    return block;
}

// A block from image_read_level0 made into a chain of power-of-two sides: its levels built
// in place, or level 0 resampled into a new chain (the block is then freed). Either way the
// levels are built once. Null when the memory cannot be had.
uint8_t* chain_from_level0(uint8_t* block, int w, int h, int channels, int filled_rows,
                           int* chain_w, int* chain_h)
{
    if (is_power_of_two(w) && is_power_of_two(h)) {
        image_build_mips_filled(block, w, h, channels, 0, filled_rows);
        *chain_w = w;
        *chain_h = h;
        return block;
    }
    uint8_t* chain = resample_to_power_of_two(block, w, h, channels, filled_rows, chain_w, chain_h);
    // The source block is given up even when resampling failed, so the caller has just the
    // returned pointer to free.
    free(block);
    return chain;
}

void upload_levels(const uint8_t* pixels, int w, int h, int channels, int sub_image)
{
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    // Rows are packed without padding. At GL's default alignment of 4, a row of two RGB pixels
    // would be read as 8 bytes instead of 6, so alignment is set to 1 and the former value put
    // back afterwards.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int level = 0;; level++) {
        // Overwriting needs storage of the same size and format from an earlier full upload; it
        // takes no new memory, so only the other branch counts bytes.
        if (sub_image)
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
        else {
            glTexImage2D(GL_TEXTURE_2D, level, channels, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
            texture_memory_bytes += static_cast<unsigned long>(channels) * w * h;
        }
        if (w == 1 && h == 1)
            break;
        // The levels lie back to back, down to 1x1: a 4x2 RGB chain is 24 + 6 + 3 = 33 bytes. A
        // shorter block would be read past its end.
        pixels += static_cast<size_t>(w) * h * channels;
        w = next_side(w);
        h = next_side(h);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

// Returns bit 0 for horizontal and bit 1 for vertical repeat. The dot in each pattern ties the
// mark to the end of a name part, as in "wall-hrepeat.png".
int repeat_flags_of(const char* name)
{
    int h = 0, v = 0;
    if (strstr(name, "-hrepeat."))
        h = TEXTURE_REPEAT;
    if (strstr(name, "-vrepeat."))
        v = TEXTURE_REPEAT;
    if (strstr(name, "-repeat."))
        h = v = TEXTURE_REPEAT;
    return (h ? 1 : 0) | (v ? 2 : 0);
}

void free_frames(TextureFrame* frames, int count)
{
    for (int i = 0; i < count; i++)
        free(frames[i].pixels);
    free(frames);
}

// The body of an "ANIM1" file after its magic. On success the first frame is uploaded.
unsigned read_animation(Stream* s, int repeat, int* width, int* height)
{
    int length = 0, frame_count = 0, duration = 0, loop = 0;
    if (stream_scanf(s, "%d %d %d %d", &length, &frame_count, &duration, &loop) != 4 ||
        length <= 0 || frame_count <= 0)
        return 0;
    // A zero duration would divide by zero at every frame, and huge counts would size
    // allocations from a few bytes of text.
    if (duration < 1 || length > TEXTURE_SEQ_MAX_LENGTH || frame_count > TEXTURE_SEQ_MAX_FRAMES) {
        talc_log_printf("Bad .seq header: %d steps, %d frames, duration %d\n", length, frame_count, duration);
        return 0;
    }
    int* sequence = static_cast<int*>(mem_alloc_or_die(sizeof(int) * length));
    for (int i = 0; i < length; i++)
        if (stream_scanf(s, "%d ", &sequence[i]) != 1) {
            free(sequence);
            return 0;
        }
    TextureFrame* frames = static_cast<TextureFrame*>(mem_alloc_or_die(sizeof(TextureFrame) * frame_count));
    // Zeroed so that a failure part way can free every frame: those not reached have null pixels,
    // which free ignores.
    memset(frames, 0, sizeof(TextureFrame) * frame_count);
    int read = 0, ok = 1;
    for (; read < frame_count && ok; read++) {
        TextureFrame* f = &frames[read];
        char token[16];
        if (stream_scanf(s, "%15s", token) != 1) {
            msg_postf("Error reading .seq frame %d", read);
            ok = 0;
        } else if (strcmp(token, "H7") == 0) {
            f->channels = 4;
            if (!image_read_predictive(token, s, &f->pixels, &f->width, &f->height, 4)) {
                msg_postf("Error reading .seq frame %d", read);
                ok = 0;
            }
        } else if (strcmp(token, "PNG") == 0) {
            char line[1024];
            // The rest of the line after "PNG" is the file name, so it may contain spaces; blanks
            // and line ends around it are trimmed below.
            if (!stream_gets(s, line, sizeof line)) {
                msg_post("EOF while reading .seq");
                ok = 0;
                // Goes to the loop test, where ok = 0 ends the reading.
                continue;
            }
            char* name = line;
            while (*name == ' ' || *name == '\t')
                name++;
            size_t n = strlen(name);
            while (n > 0 && (name[n - 1] == '\n' || name[n - 1] == '\r' || name[n - 1] == ' ' || name[n - 1] == '\t'))
                name[--n] = 0;
            // The name comes from the file: one that could leave the data folders fails
            // the animation.
            if (!data_name_checked(name)) {
                ok = 0;
            } else if (!png_io_read_mips(name, &f->pixels, &f->width, &f->height, &f->channels)) {
                msg_postf("Can't read %.900s", name);
                ok = 0;
            }
        } else {
            msg_postf("Error reading .seq frame %d", read);
            ok = 0;
        }
    }
    // All frames share one texture and later ones are written over its existing levels, so size
    // and channel count must agree with frame 0.
    for (int i = 1; ok && i < frame_count; i++) {
        if (frames[i].width != frames[0].width || frames[i].height != frames[0].height) {
            msg_post("Width/height mismatch reading .seq");
            ok = 0;
        } else if (frames[i].channels != frames[0].channels) {
            msg_post("Depth mismatch reading .seq");
            ok = 0;
        }
    }
    // Checked once here because texture_update_animations indexes frames by these numbers without
    // looking again.
    for (int i = 0; ok && i < length; i++)
        if (sequence[i] < 0 || sequence[i] >= frame_count) {
            talc_log_printf("Bad .seq frame index %d of %d frames\n", sequence[i], frame_count);
            ok = 0;
        }
    if (!ok) {
        free_frames(frames, frame_count);
        free(sequence);
        return 0;
    }
    // The picture shown first is the one the sequence starts with, which need not be frame 0.
    const TextureFrame& first = frames[sequence[0]];
    unsigned tid = texture_create_packed(first.pixels, first.width | ((repeat & 1) ? TEXTURE_REPEAT : 0),
                                         first.height | ((repeat & 2) ? TEXTURE_REPEAT : 0), first.channels);
    TextureAnim* a = static_cast<TextureAnim*>(mem_alloc_or_die(sizeof(TextureAnim)));
    a->tid = tid;
    a->length = length;
    a->current = sequence[0];
    a->duration = duration;
    a->loop = loop;
    // Unless texture_anim_start is called, the steps count from tick 0.
    a->start_tick = 0;
    a->paused = 0;
    a->frame_count = frame_count;
    a->frames = frames;
    a->sequence = sequence;
    if (!talc_array_append(&texture_anims, &a)) {
        free_frames(frames, frame_count);
        free(sequence);
        free(a);
    }
    *width = first.width;
    *height = first.height;
    return tid;
}
} // namespace

unsigned texture_create_packed(const uint8_t* pixels, int width, int height, int channels)
{
    // Each side carries its wrap mode in the TEXTURE_REPEAT bit, which must be masked off before
    // the value is used as a size. pixels must hold the complete level chain for that size.
    const int repeat_s = width & TEXTURE_REPEAT, repeat_t = height & TEXTURE_REPEAT;
    const int w = width & ~TEXTURE_REPEAT, h = height & ~TEXTURE_REPEAT;
    GLuint tid = 0;
    glGenTextures(1, &tid);
    glBindTexture(GL_TEXTURE_2D, tid);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s ? GL_REPEAT : GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t ? GL_REPEAT : GL_CLAMP);
    int no_edge_clamp = 0;
    // Older errors are cleared first, so the checks below see only whether this driver accepts
    // GL_CLAMP_TO_EDGE. If it refuses, the GL_CLAMP set above stays in force.
    drain_gl_errors();
    if (!repeat_s) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        no_edge_clamp |= glGetError() != GL_NO_ERROR;
    }
    if (!repeat_t) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        no_edge_clamp |= glGetError() != GL_NO_ERROR;
    }
    // Under plain GL_CLAMP, linear filtering can mix the border colour into the edge; nearest
    // sampling avoids that when the texture is drawn smaller.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    no_edge_clamp ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    float border[4] = { 0, 0, 0, 0 };
    // An RGB image gets a border close to its own edge colour, while four channels keep
    // transparent black.
    if (channels == 3)
        border_colour(pixels, w, h, border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    upload_levels(pixels, w, h, channels, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return tid;
}

unsigned texture_create_scaled(const uint8_t* pixels, int width, int height, int channels, int detail)
{
    const int flags_w = width & TEXTURE_REPEAT, flags_h = height & TEXTURE_REPEAT;
    int w = width & ~TEXTURE_REPEAT, h = height & ~TEXTURE_REPEAT;
    uint8_t* resampled = nullptr;
    // For other sizes only level 0 of pixels is read and the chain is made here; power-of-two
    // input must already bring its lower levels.
    if (!is_power_of_two(w) || !is_power_of_two(h)) {
        resampled = resample_to_power_of_two(pixels, w, h, channels, h, &w, &h);
        if (!resampled)
            return 0;
        pixels = resampled;
    }
    // Each detail step drops the largest level by starting at the next one in the chain: 256x128
    // becomes 128x64. It stops once either side is down to the minimum.
    for (; detail > 0 && w > TEXTURE_DETAIL_MIN_SIDE && h > TEXTURE_DETAIL_MIN_SIDE; detail--) {
        pixels += static_cast<size_t>(w) * h * channels;
        w /= 2;
        h /= 2;
    }
    unsigned tid = texture_create_packed(pixels, w | flags_w, h | flags_h, channels);
    // Freed only after the upload, as pixels may point into this block. The caller's own pixels
    // are left alone.
    free(resampled);
    return tid;
}

unsigned texture_create_number(const char* text, int width, int height)
{
    uint8_t* block = image_alloc_mips(width, height, 4);
    if (!block)
        return 0;
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; i++) {
        // White under zero alpha: when filtering mixes a glyph edge with the background, the
        // colour stays white and only the opacity falls.
        block[i * 4] = block[i * 4 + 1] = block[i * 4 + 2] = 255;
        block[i * 4 + 3] = 0;
    }
    text_render_number(block, width, height, 1.0f, 1.0f, 1.0f, 1.0f, text);
    image_build_mips_rgba(block, width, height);
    // Clear the outermost pixels of every level so that the plate never bleeds at its edge.
    uint8_t* level = block;
    // In levels with a side of 1 or 2 every pixel is an edge pixel, so those become fully
    // transparent.
    for (int w = width, h = height;;) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                    uint8_t* p = level + (static_cast<size_t>(y) * w + x) * 4;
                    p[0] = p[1] = p[2] = 255;
                    p[3] = 0;
                }
        if (w == 1 && h == 1)
            break;
        level += static_cast<size_t>(w) * h * 4;
        w = next_side(w);
        h = next_side(h);
    }
    unsigned tid = texture_create_packed(block, width, height, 4);
    free(block);
    return tid;
}

unsigned texture_load(const char* name)
{
    ensure_lists();
    int detail = texture_detail;
    // "!" asks for full detail. It is removed before the cache search, so "!a.png" and "a.png"
    // share one entry and whichever loads first settles the detail.
    if (name[0] == '!') {
        name++;
        detail = 0;
    }
    for (int i = 0; i < texture_cache.count; i++) {
        Texture* t = cached(i);
        if (string_compare_nocase(t->name, name) != 0)
            continue;
        if (strcmp(t->name, name) != 0)
            msg_postf("Warning: case mismatch on '%.900s'", name);
        // An entry from an earlier generation is in use again: the new stamp keeps it from the
        // next purge, and its bytes are added to the total once per generation.
        if (t->generation != 0 && t->generation != texture_generation) {
            texture_memory_bytes += t->bytes;
            t->generation = texture_generation;
        }
        return t->tid;
    }

    Stream* s = stream_open(name, "rb");
    if (!s) {
        if (debug_level)
            msg_postf("Can't open texture \"%.900s\"", name);
        return 0;
    }
    char token[16];
    if (stream_scanf(s, "%15s", token) != 1) {
        stream_close(s);
        return 0;
    }
    // Remembered so that the difference after the upload is what this one texture takes.
    const unsigned long bytes_before = texture_memory_bytes;
    const int repeat = repeat_flags_of(name);
    const int flag_w = (repeat & 1) ? TEXTURE_REPEAT : 0, flag_h = (repeat & 2) ? TEXTURE_REPEAT : 0;
    unsigned tid = 0;
    int width = 0, height = 0;         // as the file gives them
    int chain_w = 0, chain_h = 0;      // of the chain uploaded
    uint8_t* pixels = nullptr;
    int channels = 0;
    if (strcmp(token, "H7") == 0 || strcmp(token, "H6") == 0 || strcmp(token, "P3") == 0 ||
        strcmp(token, "P6") == 0) {
        channels = strcmp(token, "H7") == 0 ? 4 : 3;
        int filled = 0;
        if (image_read_level0(token, s, channels, &pixels, &width, &height, &filled))
            pixels = chain_from_level0(pixels, width, height, channels, filled, &chain_w, &chain_h);
        else
            pixels = nullptr;
    } else if (strcmp(token, "ANIM1") == 0) {
        tid = read_animation(s, repeat, &width, &height);
    }
    // The image keeps what was read before the damage, but it must not pass unnoticed.
    if (stream_error(s))
        talc_log_printf("Texture '%.900s': damaged data, kept what was read\n", name);
    stream_close(s);
    // An unknown token or a failed read ends up here, and the PNG reader opens the file anew by
    // name. An animation has its tid already and skips both this and the upload below.
    if (!tid && !pixels) {
        if (!png_io_read_mips(name, &pixels, &width, &height, &channels))
            return 0;
        chain_w = width;
        chain_h = height;
    }
    if (pixels) {
        tid = texture_create_scaled(pixels, chain_w | flag_w, chain_h | flag_h, channels, detail);
        free(pixels);
        if (!tid)
            return 0;
    }
    if (!is_power_of_two(width) || !is_power_of_two(height))
        msg_postf("Warning: Non power of 2 texture '%.950s'", name);

    Texture* t = static_cast<Texture*>(mem_alloc_or_die(sizeof(Texture)));
    t->tid = tid;
    t->generation = texture_generation;
    t->bytes = texture_memory_bytes - bytes_before;
    t->name = mem_strdup_or_die(name);
    if (!talc_array_append(&texture_cache, &t)) {
        free(t->name);
        free(t);
    }
    return tid;
}

unsigned texture_load_checked(const char* name)
{
    name = data_name_checked(name);
    return name ? texture_load(name) : 0;
}

// The string belongs to the cache entry and lasts until that is purged. Null means no entry has
// the id, which texture_purge uses to find orphaned animations.
const char* texture_name(unsigned tid)
{
    for (int i = 0; i < texture_cache.count; i++)
        if (cached(i)->tid == tid)
            return cached(i)->name;
    return nullptr;
}

void texture_update_animations(int tick)
{
    if (tick < 0)
        return;
    for (int i = 0; i < texture_anims.count; i++) {
        TextureAnim* a = anim(i);
        if (a->paused)
            continue;
        // With start 100, duration 50 and 3 steps, tick 260 gives 160 / 50 = 3: a loop wraps to
        // step 0, while a single run stays on step 2. Ticks before the start show step 0.
        int step = (tick > a->start_tick ? tick - a->start_tick : 0) / a->duration;
        step = a->loop ? step % a->length : (step < a->length - 1 ? step : a->length - 1);
        const int frame = a->sequence[step];
        // Most calls fall within the same step, or repeat its frame, and need no upload.
        if (frame == a->current)
            continue;
        const TextureFrame& f = a->frames[frame];
        glBindTexture(GL_TEXTURE_2D, a->tid);
        upload_levels(f.pixels, f.width, f.height, f.channels, 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        a->current = frame;
    }
}

void texture_anim_start(unsigned tid, int tick)
{
    for (int i = 0; i < texture_anims.count; i++)
        if (anim(i)->tid == tid) {
            // Only the timing changes here; the picture follows at the next
            // texture_update_animations.
            anim(i)->start_tick = tick;
            anim(i)->paused = 0;
        }
}

void texture_anim_stop(unsigned tid)
{
    for (int i = 0; i < texture_anims.count; i++)
        if (anim(i)->tid == tid)
            anim(i)->paused = 1;
}

void texture_purge()
{
    ensure_lists();
    // Backwards, because talc_array_remove moves later entries down: going up would skip the one
    // that slides into place i.
    for (int i = texture_cache.count - 1; i >= 0; i--) {
        Texture* t = cached(i);
        if (t->generation == 0 || t->generation == texture_generation)
            continue;
        if (debug_level)
            msg_postf("deleting tid %d (%.900s)", static_cast<int>(t->tid), t->name);
        GLuint tid = t->tid;
        glDeleteTextures(1, &tid);
        free(t->name);
        free(t);
        talc_array_remove(&texture_cache, i);
    }
    // Must follow the loop above: an animation is dropped when its texture has no cache entry
    // left.
    for (int i = texture_anims.count - 1; i >= 0; i--) {
        TextureAnim* a = anim(i);
        if (texture_name(a->tid))
            continue;
        if (debug_level)
            msg_postf("deleting anim %d for tid %d", i, static_cast<int>(a->tid));
        free_frames(a->frames, a->frame_count);
        free(a->sequence);
        free(a);
        talc_array_remove(&texture_anims, i);
    }
}

void texture_list_variants(GrowArray* paths, GrowArray* names, const char* prefix)
{
    if (!paths->data)
        talc_array_init(paths, sizeof(const char*));
    if (!names->data)
        talc_array_init(names, sizeof(const char*));
    // Emptied without freeing anything, since the strings are interned or literals and never
    // belong to these arrays.
    paths->count = 0;
    names->count = 0;
    const char* no_path = nullptr;
    const char* default_name = "default";
    // Entry 0 is the choice without a file, a null path named "default"; it remains the only one
    // when no file list is available.
    talc_array_append(paths, &no_path);
    talc_array_append(names, &default_name);
    const char* const* files = vfs_list_files();
    if (!files)
        return;
    const size_t prefix_length = strlen(prefix);
    for (; *files; files++) {
        const char* file = *files;
        if (!string_ends_with(file, ".png") || string_ends_with(file, "_norm.png") ||
            string_ends_with(file, "_spec.png"))
            continue;
        const char* slash = strrchr(file, '/');
        // Only the last path part is matched against prefix, so files from any folder can qualify.
        const char* base = slash ? slash + 1 : file;
        if (strncmp(base, prefix, prefix_length) != 0)
            continue;
        std::string path = std::string("@") + file;
        // With prefix "hull_", "ships/hull_red.png" gives the variant "red"; the 4 is the length
        // of ".png".
        std::string variant(base + prefix_length, strlen(base + prefix_length) - 4);
        // The arrays keep bare pointers, so the text must outlive the two local strings.
        const char* interned_path = string_intern(path.c_str());
        const char* interned_name = string_intern(variant.c_str());
        // Both arrays stay parallel: an entry goes in only when both can take it.
        if (!talc_array_append(paths, &interned_path))
            return;
        if (!talc_array_append(names, &interned_name)) {
            paths->count--;
            return;
        }
    }
}
