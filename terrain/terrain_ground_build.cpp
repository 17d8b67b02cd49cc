// Ground textures at load and free: the low-detail copies of the shading, the framebuffer
// object, the placeholder cache textures; and the round-robin rebuild of low-detail textures.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "engine/gl.h"
#include "engine/image.h"
#include "engine/mem.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "terrain/terrain_ground.h"

namespace {

// Values of 1 or less give 1, and the bound at 2^30 stops the shift before it can overflow an int.
int power_of_two_at_least(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Texels a side of low-detail texture column (or row) j.
int lowdetail_extent(const Terrain* t, int j)
{
    const int cells = 2 << t->level;
    const int side = power_of_two_at_least(cells - TERRAIN_LOWDETAIL_CELLS * j + 2 * TERRAIN_LOWDETAIL_MARGIN);
    return side < TERRAIN_LOWDETAIL_MAX_SIDE ? side : TERRAIN_LOWDETAIL_MAX_SIDE;
}

// The image of low-detail texture (row i, column j) with its mip chain, into the scratch.
void build_lowdetail_image(const Terrain* t, int i, int j, int* width, int* height)
{
    const int w = lowdetail_extent(t, j), h = lowdetail_extent(t, i), last = 2 << t->level;
    uint8_t* out = t->scratch;
    for (int r = 0; r < h; ++r) {
        int gz = TERRAIN_LOWDETAIL_CELLS * i - TERRAIN_LOWDETAIL_MARGIN + r;
        // Outside the ground the edge sample is repeated, which fills the outer margins and the
        // texels added by rounding up to a power of two.
        gz = gz < 0 ? 0 : (gz > last ? last : gz);
        for (int c = 0; c < w; ++c) {
            int gx = TERRAIN_LOWDETAIL_CELLS * j - TERRAIN_LOWDETAIL_MARGIN + c;
            gx = gx < 0 ? 0 : (gx > last ? last : gx);
            memcpy(out, t->shading + 3 * ((size_t)gx + (size_t)t->samples * (size_t)gz), 3);
            out += 3;
        }
    }
    image_build_mips_rgb(t->scratch, w, h);
    *width = w;
    *height = h;
}

inline int test_bit(const uint8_t* bits, int i) { return (bits[i >> 3] >> (i & 7)) & 1; }
inline void clear_bit(uint8_t* bits, int i) { bits[i >> 3] = (uint8_t)(bits[i >> 3] & ~(1u << (i & 7))); }

// Zeroing the id makes a second call harmless and lets slots that never got a texture pass
// through.
void delete_texture(unsigned* id)
{
    if (*id) {
        const GLuint name = *id;
        glDeleteTextures(1, &name);
        *id = 0;
    }
}

} // namespace

void terrain_ground_build_lowdetail(Terrain* t)
{
    const int cells = 2 << t->level;
    // Cells / 448 rounded up, worked in units of 64 cells: 512 cells are 8 units, and (8 + 6) / 7
    // = 2 textures a side.
    const int w = (cells / 64 + 6) / 7;
    t->lowdetail_side = w;
    // Taken from the last column, whose texture may be smaller than 512: 1/128 at level 8.
    t->lowdetail_texel = 1.0f / (float)lowdetail_extent(t, w - 1);
    t->lowdetail_textures = (unsigned*)mem_alloc_or_die((size_t)w * (size_t)w * sizeof(unsigned));
    t->lowdetail_dirty = (uint8_t*)mem_alloc_or_die((size_t)(w * w + 7) / 8);
    // The images are built from the current shading just below, so nothing starts out dirty.
    memset(t->lowdetail_dirty, 0, (size_t)(w * w + 7) / 8);
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < w; ++j) {
            int width = 0, height = 0;
            build_lowdetail_image(t, i, j, &width, &height);
            t->lowdetail_textures[i * w + j] = texture_create_packed(t->scratch, width, height, 3);
        }
    t->lowdetail_cursor = 0;
    if (debug_level) {
        talc_log_printf("%dx%d low detail textures needed for %dx%d field\n", w, w, t->samples, t->samples);
        talc_log_printf("%lu bytes texture memory used after low detail ground textures\n", texture_memory_bytes);
    }
}

void terrain_lowdetail_span(const Terrain* t, int lo, int hi, int* first, int* last)
{
    const int top = 2 << t->level, w = t->lowdetail_side;
    // Clamping to the grid also keeps the divisions below on non-negative numbers, where
    // truncation equals floor.
    lo = lo < 0 ? 0 : (lo > top ? top : lo);
    hi = hi < 0 ? 0 : (hi > top ? top : hi);
    // Column j holds the samples 448j - 32 .. 448j + 479.
    const int reach = TERRAIN_LOWDETAIL_MAX_SIDE - TERRAIN_LOWDETAIL_MARGIN - 1;
    // First column whose last sample, 448j + 479, is not below lo: 479 still gives 0, 480 gives 1.
    int f = lo <= reach ? 0 : (lo - reach + TERRAIN_LOWDETAIL_CELLS - 1) / TERRAIN_LOWDETAIL_CELLS;
    // Last column whose first sample, 448j - 32, is not above hi: 415 gives 0, 416 gives 1.
    // Samples 416 to 479 therefore belong to both columns 0 and 1.
    int l = (hi + TERRAIN_LOWDETAIL_MARGIN) / TERRAIN_LOWDETAIL_CELLS;
    *first = f > w - 1 ? w - 1 : f;
    *last = l > w - 1 ? w - 1 : l;
}

// Only sets bits; the images change when terrain_refresh_lowdetail_textures reaches them. Before
// the low-detail textures are built there is nothing to mark and the call returns.
void terrain_mark_lowdetail_dirty(Terrain* t, int x0, int z0, int x1, int z1)
{
    if (!t->lowdetail_dirty || t->lowdetail_side <= 0)
        return;
    int c0, c1, r0, r1;
    terrain_lowdetail_span(t, x0, x1, &c0, &c1);
    terrain_lowdetail_span(t, z0, z1, &r0, &r1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int i = r * t->lowdetail_side + c;
            t->lowdetail_dirty[i >> 3] = (uint8_t)(t->lowdetail_dirty[i >> 3] | (1u << (i & 7)));
        }
}

void terrain_refresh_lowdetail_textures(Terrain* t, int k)
{
    if (!t->lowdetail_textures || !t->lowdetail_dirty || !t->scratch)
        return;
    const int w = t->lowdetail_side, total = w * w;
    if (k <= 0)
        k = total;
    int rebuilt = 0;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed RGB, so a level 1 texel wide has 3-byte rows; with an alignment of 4 OpenGL
    // would step 4 bytes and read the wrong texels. The caller's value is put back at the end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // At most one lap over the bits, ending early after k rebuilds. The cursor survives between
    // calls, so with k = 1 a texture that is dirtied again and again cannot keep the others from
    // their turn.
    for (int examined = 0; examined < total && rebuilt < k; ++examined) {
        const int q = t->lowdetail_cursor;
        t->lowdetail_cursor = q + 1 >= total ? 0 : q + 1;
        if (!test_bit(t->lowdetail_dirty, q))
            continue;
        clear_bit(t->lowdetail_dirty, q);
        const int i = q / w, j = q % w, lo_x = TERRAIN_LOWDETAIL_CELLS * j, lo_z = TERRAIN_LOWDETAIL_CELLS * i;
        const int hi_x = lo_x + TERRAIN_LOWDETAIL_CELLS, hi_z = lo_z + TERRAIN_LOWDETAIL_CELLS;
        // A block texture covers 64 tiles, or 128 cells, hence the shift by 7. Column 1 spans
        // cells 448 to 896 and marks blocks 3 to 7; terrain_block_mark_dirty clamps what lies past
        // the grid.
        terrain_block_mark_dirty(t, lo_x >> 7, lo_z >> 7, hi_x >> 7, hi_z >> 7);
        terrain_clip_mark_stale(t, lo_x, lo_z, hi_x, hi_z);
        int width = 0, height = 0;
        build_lowdetail_image(t, i, j, &width, &height);
        glBindTexture(GL_TEXTURE_2D, t->lowdetail_textures[q]);
        // Every level down to 1 x 1, as uploaded at load, so that no level keeps old shading.
        const uint8_t* level = t->scratch;
        for (int l = 0;; ++l) {
            glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, level);
            if (width == 1 && height == 1)
                break;
            level += (size_t)width * (size_t)height * 3;
            // Each side stops at 1 while the other goes on halving: 512 x 128 passes through 4 x 1
            // and 2 x 1 before 1 x 1.
            width = width > 1 ? width / 2 : 1;
            height = height > 1 ? height / 2 : 1;
        }
        ++rebuilt;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Needs compose_size and framebuffer already set, so terrain_ground_create_framebuffer must run
// first. checker divides the texel coordinates and must not be 0.
unsigned terrain_make_placeholder_texture(Terrain* t, int checker, int brightness)
{
    const int size = t->compose_size;
    uint8_t* image = image_alloc_mips(size, size, 3);
    if (!image)
        return 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int white = (x / checker + y / checker) & 1;
            const uint8_t v = (uint8_t)(white ? 255 * brightness / 255 : 0);
            memset(image + 3 * ((size_t)y * (size_t)size + (size_t)x), v, 3);
        }
    image_build_mips_rgb(image, size, size);
    const unsigned tid = texture_create_packed(image, size, size, 3);
    free(image);
    if (!tid)
        return 0;
    glBindTexture(GL_TEXTURE_2D, tid);
    // Reads level 0 only, so it stays in force where no mipmap generation is available to renew
    // the smaller levels after a recomposition.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (t->framebuffer) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        // Rebuilds the smaller levels once, from level 0 as it is now; a later change to level 0
        // needs another call.
        gl_entry_points.glGenerateMipmapEXT(GL_TEXTURE_2D);
    } else if (gl_has_generate_mipmap) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        // From here on OpenGL rebuilds the smaller levels itself whenever level 0 is written.
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return tid;
}

void terrain_ground_create_framebuffer(Terrain* t)
{
    // Zero stands for the copy path, and the placeholder textures choose their filtering by it.
    t->framebuffer = 0;
    if (gl_has_fbo && gl_entry_points.glGenFramebuffersEXT) {
        GLuint fb = 0;
        gl_entry_points.glGenFramebuffersEXT(1, &fb);
        t->framebuffer = fb;
    }
    if (t->framebuffer) {
        t->compose_size = ground_texture_size;
        msg_post("Using frame buffer objects");
    } else {
        // Copied from the back buffer, which bounds them by the smallest window.
        t->compose_size = ground_texture_size < 256 ? ground_texture_size : 256;
    }
}

void terrain_ground_create_caches(Terrain* t)
{
    for (int L = 0; L < TERRAIN_CLIP_LEVELS; ++L)
        for (int i = 0; i < TERRAIN_CLIP_TEXTURES; ++i)
            t->clip_textures[L][i] = terrain_make_placeholder_texture(t, 64 >> L, (1530 - 255 * L) / 6);
    // The level must be at least 6, or the shift count is negative. Level 8 gives 4 x 4 blocks.
    const int blocks = 1 << (t->level - 6), count = blocks * blocks;
    t->block_textures = (unsigned*)mem_alloc_or_die((size_t)count * sizeof(unsigned));
    for (int i = 0; i < count; ++i)
        t->block_textures[i] = terrain_make_placeholder_texture(t, 16, 0);
    t->block_dirty = (uint8_t*)mem_alloc_or_die((size_t)(count + 7) / 8);
    memset(t->block_dirty, 0, (size_t)(count + 7) / 8);
    // All blocks start dirty because they hold only black placeholders;
    // terrain_update_ground_textures composes the dirty ones.
    for (int i = 0; i < count; ++i)
        t->block_dirty[i >> 3] = (uint8_t)(t->block_dirty[i >> 3] | (1u << (i & 7)));
}

// Deletes the OpenGL objects, so the context must be current. The id arrays are not released here,
// and level and lowdetail_side must still hold their load-time values because they give the array
// lengths.
void terrain_ground_free(Terrain* t)
{
    if (t->framebuffer && gl_entry_points.glDeleteFramebuffersEXT) {
        const GLuint fb = t->framebuffer;
        gl_entry_points.glDeleteFramebuffersEXT(1, &fb);
    }
    t->framebuffer = 0;
    for (auto& level : t->clip_textures)
        for (unsigned& id : level)
            delete_texture(&id);
    // The level test keeps the shift below defined.
    if (t->block_textures && t->level >= 6) {
        const int blocks = 1 << (t->level - 6);
        for (int i = 0; i < blocks * blocks; ++i)
            delete_texture(&t->block_textures[i]);
    }
    if (t->lowdetail_textures)
        for (int i = 0; i < t->lowdetail_side * t->lowdetail_side; ++i)
            delete_texture(&t->lowdetail_textures[i]);
}
