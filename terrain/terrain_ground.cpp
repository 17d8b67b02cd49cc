// Ground textures: the clip windows and their slots, the binding cache, the per-frame update
// and the composition of one texture.
#include "terrain/terrain_ground.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/gl.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "terrain/decals.h"
#include "terrain/terrain_mesh.h"

namespace {

// This cache knows just the binds made by terrain_bind_ground_texture. Composition binds other
// textures without touching it, so terrain_reset_ground_binding has to run before the ground is
// drawn again, or a needed bind would be skipped.
unsigned bound_ground_texture = 0;
int bound_ground_level = -1;
int quad_workaround = -1; // -1 until the first update

// Camera cells stay within this, and above TERRAIN_NO_CAMERA_CELL on the low side: a camera
// far off the ground must never read as "no camera", which would drop every clip slot.
const int CELL_LIMIT = 1 << 20;
const int CELL_LOW = TERRAIN_NO_CAMERA_CELL + 1;

inline int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

int skip_level()
{
    // A negative setting counts as 0. From TERRAIN_CLIP_LEVELS up, terrain_clip_pick has no level
    // left to fill.
    return ground_texture_skip > 0 ? ground_texture_skip : 0;
}

int block_side(const Terrain* t) { return t->level >= TERRAIN_BLOCK_LEVEL ? 1 << (t->level - TERRAIN_BLOCK_LEVEL) : 0; }

void decide_quad_workaround()
{
    if (quad_workaround >= 0)
        return;
    quad_workaround = gl_renderer_text && strstr(gl_renderer_text, "ATI Radeon X1270") ? 1 : 0;
    if (quad_workaround)
        talc_log_printf("Working around ATI Radeon X1270 bug\n");
}

// Draws the decals of one composition; k converts feet to half the square's clip extent.
void compose_decals(const Terrain* t, const GrowArray* list, float x0, float z0, float k)
{
    const Decal* decals = (const Decal*)t->decals.data;
    const int* index = (const int*)list->data;
    unsigned bound = 0;
    int open = 0;
    for (int i = 0; i < list->count; ++i) {
        if (index[i] < 0 || index[i] >= t->decals.count)
            continue;
        const Decal& d = decals[index[i]];
        // A texture can't be bound between glBegin and glEnd, so a run of decals sharing one goes
        // out as one batch. Sorting by texture would change how overlapping decals cover each
        // other.
        if (!open || d.texture != bound) {
            if (open)
                glEnd();
            glBindTexture(GL_TEXTURE_2D, d.texture);
            bound = d.texture;
            glBegin(GL_QUADS);
            open = 1;
        }
        // Maps the square to -1..1: with a side of 128 feet k is 1/128, so a decal 32 feet in lies
        // at 2 * 32 / 128 - 1 = -0.5.
        const float cx = 2.0f * k * (d.x - x0) - 1.0f, cz = 2.0f * k * (d.z - z0) - 1.0f;
        // (ex, ez) and (gx, gz) are half the length and half the width, turned by the angle. Half
        // a length times 2k is the length times k: width 8 and aspect 2 on a 128-foot square give
        // 16 / 128 = 0.125.
        const float ex = d.cos_angle * d.aspect * d.width * k, ez = -d.sin_angle * d.aspect * d.width * k;
        const float gx = d.sin_angle * d.width * k, gz = d.cos_angle * d.width * k;
        const int h = quad_workaround == 1 ? terrain_decal_subdivisions(d.width) : 1;
        // Corners of sub-quad cells by the bilinear map of the whole quad: (u, v) in 0..1
        // along the length and across.
        auto corner = [&](int u, int v) {
            const float fu = (float)u / (float)h, fv = (float)v / (float)h;
            const float su = 2.0f * fu - 1.0f, sv = 2.0f * fv - 1.0f;
            glTexCoord2f(fu, fv);
            glVertex3f(cx + su * ex + sv * gx, cz + su * ez + sv * gz, -1.0f);
        };
        for (int v = 0; v < h; ++v)
            for (int u = 0; u < h; ++u) {
                corner(u, v);
                corner(u + 1, v);
                corner(u + 1, v + 1);
                corner(u, v + 1);
            }
    }
    if (open)
        glEnd();
}

// Multiplies the composed square by twice the shading, from the low-detail textures.
void compose_shading(const Terrain* t, int tx, int tz, int count)
{
    const int lo_x = 2 * tx, hi_x = 2 * (tx + count), lo_z = 2 * tz, hi_z = 2 * (tz + count);
    const int w = t->lowdetail_side;
    const float scale = 2.0f / (float)count;
    // Works in pieces of 32 tiles, or 64 grid cells, clipped to the square. The bound is
    // inclusive, so an aligned square ends with an empty piece: tz = 32 and count = 32 visit r = 1
    // with u = 64, v = 128, then r = 2 with u = v = 128, which is skipped.
    for (int r = tz / 32; r <= (tz + count) / 32; ++r) {
        const int u = clamp_int(64 * r, lo_z, hi_z), v = clamp_int(u + 64, lo_z, hi_z);
        if (u >= v)
            continue;
        const int row = u / TERRAIN_LOWDETAIL_CELLS;
        const float tv = row == w - 1 ? t->lowdetail_texel : 1.0f / (float)TERRAIN_LOWDETAIL_MAX_SIDE;
        const int base_z = TERRAIN_LOWDETAIL_CELLS * row;
        for (int c = tx / 32; c <= (tx + count) / 32; ++c) {
            const int e = clamp_int(64 * c, lo_x, hi_x), f = clamp_int(e + 64, lo_x, hi_x);
            if (e >= f)
                continue;
            const int column = e / TERRAIN_LOWDETAIL_CELLS;
            const float tu = column == w - 1 ? t->lowdetail_texel : 1.0f / (float)TERRAIN_LOWDETAIL_MAX_SIDE;
            const int base_x = TERRAIN_LOWDETAIL_CELLS * column;
            glBindTexture(GL_TEXTURE_2D, t->lowdetail_textures[row * w + column]);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
            const float x0 = -1.0f + ((float)e * 0.5f - (float)tx) * scale;
            const float x1 = -1.0f + ((float)f * 0.5f - (float)tx) * scale;
            const float y0 = -1.0f + ((float)u * 0.5f - (float)tz) * scale;
            const float y1 = -1.0f + ((float)v * 0.5f - (float)tz) * scale;
            const float s0 = ((float)(e - base_x) + 32.5f) * tu, s1 = ((float)(f - base_x) + 32.5f) * tu;
            const float t0 = ((float)(u - base_z) + 32.5f) * tv, t1 = ((float)(v - base_z) + 32.5f) * tv;
            glBegin(GL_QUADS);
            glTexCoord2f(s0, t0);
            glVertex3f(x0, y0, -1.0f);
            glTexCoord2f(s1, t0);
            glVertex3f(x1, y0, -1.0f);
            glTexCoord2f(s1, t1);
            glVertex3f(x1, y1, -1.0f);
            glTexCoord2f(s0, t1);
            glVertex3f(x0, y1, -1.0f);
            glEnd();
        }
    }
}

} // namespace

// ---- camera and clip windows ----------------------------------------------------------------

int terrain_camera_cell(const Terrain* t, float v)
{
    // Flooring puts a point half a cell below zero into cell -1, not 0. The limits are checked
    // while the value is still a float, because converting NaN or an out-of-range float to int is
    // undefined.
    const float f = std::floor(v * (1.0f / t->spacing));
    if (!(f > (float)CELL_LOW)) // NaN too
        return CELL_LOW;
    if (f > (float)CELL_LIMIT)
        return CELL_LIMIT;
    return (int)f;
}

int terrain_clip_level_usable(const Terrain* t, int L)
{
    // A window is 4 squares wide and a square is 2^L tiles, so the ground must hold at least 4
    // squares a side: a level 6 ground uses L 0 to 4, as L = 5 leaves just 2.
    return L >= 0 && L < TERRAIN_CLIP_LEVELS && t->level - L >= 2;
}

int terrain_clip_window_origin(const Terrain* t, int L, int cell)
{
    if (cell <= TERRAIN_NO_CAMERA_CELL)
        return TERRAIN_NO_CAMERA_CELL;
    // A square spans 2^(L+1) cells. Taking off half a square before the shift moves the window
    // when the camera passes a square's middle, which leaves 1.5 to 2.5 squares on either side:
    // for L = 0, cell 10 gives 3 (cells 6 to 14) and cell 11 gives 4 (cells 8 to 16). The clamp
    // keeps the window on the ground and needs a usable level, or its upper bound is negative.
    const int w = ((cell - (1 << L)) >> (L + 1)) - 1;
    return clamp_int(w, 0, (1 << (t->level - L)) - 4);
}

void terrain_clip_move(Terrain* t, int old_cx, int old_cz, int new_cx, int new_cz)
{
    for (int L = TERRAIN_CLIP_LEVELS - 1; L >= 0; --L) {
        if (!terrain_clip_level_usable(t, L))
            continue;
        const int dx = terrain_clip_window_origin(t, L, new_cx) - terrain_clip_window_origin(t, L, old_cx);
        const int dz = terrain_clip_window_origin(t, L, new_cz) - terrain_clip_window_origin(t, L, old_cz);
        if (dx == 0 && dz == 0)
            continue;
        unsigned ids[16];
        uint8_t valid[16];
        int stamp[16];
        const int base = TERRAIN_CLIP_TEXTURES * L;
        memcpy(ids, t->clip_textures[L], sizeof ids);
        memcpy(valid, t->clip_valid + base, sizeof valid);
        memcpy(stamp, t->clip_stamp + base, sizeof stamp);
        // Slot (r, c) now covers what slot (r + dz, c + dx) covered. Kept squares carry their
        // texture, validity and stamp along and need no new composition; an entering square gets,
        // through the wrap with & 3, the texture of one that left, and is marked invalid. For dx =
        // 1, column 0 takes old column 1, and column 3 reuses the textures of old column 0. Coming
        // from no camera, the shift is so large that all sixteen turn invalid.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const int or_ = r + dz, oc = c + dx;
                t->clip_textures[L][4 * r + c] = ids[4 * (or_ & 3) + (oc & 3)];
                const int kept = or_ >= 0 && or_ < 4 && oc >= 0 && oc < 4;
                t->clip_valid[base + 4 * r + c] = kept ? valid[4 * or_ + oc] : 0;
                t->clip_stamp[base + 4 * r + c] = kept ? stamp[4 * or_ + oc] : 0;
            }
    }
}

// Picks at most one slot a call, which spreads composition over frames. Empty slots come first,
// from the coarsest level down, since a coarse texture covers the most ground. The slot is marked
// valid and fresh here, so the caller must compose it at once.
int terrain_clip_pick(Terrain* t)
{
    const int skip = skip_level();
    for (int L = TERRAIN_CLIP_LEVELS - 1; L >= skip; --L) {
        if (!terrain_clip_level_usable(t, L))
            continue;
        for (int i = 0; i < TERRAIN_CLIP_TEXTURES; ++i) {
            const int slot = TERRAIN_CLIP_TEXTURES * L + i;
            if (!t->clip_valid[slot]) {
                t->clip_valid[slot] = 1;
                t->clip_stamp[slot] = 0;
                return slot;
            }
        }
    }
    int best = -1;
    for (int L = skip; L < TERRAIN_CLIP_LEVELS; ++L) {
        if (!terrain_clip_level_usable(t, L))
            continue;
        for (int i = 0; i < TERRAIN_CLIP_TEXTURES; ++i) {
            const int slot = TERRAIN_CLIP_TEXTURES * L + i;
            // Stamp 0 means not stale; among the others the lowest change counter has waited
            // longest. The strict comparison leaves ties with the finer level.
            if (t->clip_stamp[slot] > 0 && (best < 0 || t->clip_stamp[slot] < t->clip_stamp[best]))
                best = slot;
        }
    }
    if (best >= 0)
        t->clip_stamp[best] = 0;
    return best;
}

int terrain_choose_clip_level(const Terrain* t, int d, int a, int b, int L0)
{
    // The node's low corner in tiles: level 8, d = 5, a = 3 gives 24. Just this corner is tested
    // against the window, so L0 must not be finer than the node: a square of 2^L0 tiles has to
    // hold the node's 2^(level - d).
    const int tx = a << (t->level - d), tz = b << (t->level - d);
    for (int L = L0 < 0 ? 0 : L0; L < TERRAIN_CLIP_LEVELS; ++L) {
        if (!terrain_clip_level_usable(t, L) || t->camera_cell_x <= TERRAIN_NO_CAMERA_CELL)
            continue;
        const int wx = terrain_clip_window_origin(t, L, t->camera_cell_x);
        const int wz = terrain_clip_window_origin(t, L, t->camera_cell_z);
        if ((tx >> L) < wx || (tx >> L) >= wx + 4 || (tz >> L) < wz || (tz >> L) >= wz + 4)
            continue;
        // A stale slot still counts as valid: its old picture is used until terrain_clip_pick
        // comes round to it.
        if (t->clip_valid[TERRAIN_CLIP_TEXTURES * L + 4 * ((tz >> L) - wz) + ((tx >> L) - wx)])
            return L;
    }
    return TERRAIN_BLOCK_LEVEL;
}

unsigned terrain_ground_texture_of(const Terrain* t, int d, int a, int b, int L)
{
    const int tx = a << (t->level - d), tz = b << (t->level - d);
    if (L < TERRAIN_BLOCK_LEVEL) {
        const int wx = terrain_clip_window_origin(t, L, t->camera_cell_x);
        const int wz = terrain_clip_window_origin(t, L, t->camera_cell_z);
        return t->clip_textures[L][4 * (((tz >> L) - wz) & 3) + (((tx >> L) - wx) & 3)];
    }
    const int blocks = block_side(t);
    if (!t->block_textures || blocks == 0)
        return 0;
    return t->block_textures[(tz >> 6) * blocks + (tx >> 6)];
}

int terrain_decal_subdivisions(float width)
{
    if (!(width > (float)TERRAIN_DECAL_MAX_QUAD))
        return 1;
    int h = 2;
    // Doubles until a piece is narrow enough: three times the limit is still too wide at 2 (1.5
    // times) and stops at 4. The stop at 64 bounds the cost, as compose_decals draws h * h quads,
    // 4096 at most.
    while (h < 64 && width / (float)h > (float)TERRAIN_DECAL_MAX_QUAD)
        h *= 2;
    return h;
}

void terrain_clip_mark_stale(Terrain* t, int x0, int z0, int x1, int z1)
{
    if (t->camera_cell_x <= TERRAIN_NO_CAMERA_CELL)
        return;
    for (int L = skip_level(); L < TERRAIN_CLIP_LEVELS; ++L) {
        if (!terrain_clip_level_usable(t, L))
            continue;
        const int wx = terrain_clip_window_origin(t, L, t->camera_cell_x);
        const int wz = terrain_clip_window_origin(t, L, t->camera_cell_z);
        const int cells = 2 << L;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const int sx0 = (wx + c) * cells, sz0 = (wz + r) * cells;
                // Borders count as touching, because a grid point on an edge belongs to both
                // squares: for L = 0, square 3 spans 6 to 8, so a change at x = 8 marks it and
                // square 4.
                if (sx0 > x1 || sx0 + cells < x0 || sz0 > z1 || sz0 + cells < z0)
                    continue;
                int& stamp = t->clip_stamp[TERRAIN_CLIP_TEXTURES * L + 4 * r + c];
                // An earlier mark stays, so repeated changes don't push the square back in the
                // queue. change_counter must be above 0 here, or the slot would still read as
                // fresh.
                if (stamp == 0)
                    stamp = t->change_counter;
            }
    }
}

void terrain_block_mark_dirty(Terrain* t, int c0, int r0, int c1, int r1)
{
    const int blocks = block_side(t);
    if (!t->block_dirty || blocks == 0)
        return;
    c0 = clamp_int(c0, 0, blocks - 1), c1 = clamp_int(c1, 0, blocks - 1);
    r0 = clamp_int(r0, 0, blocks - 1), r1 = clamp_int(r1, 0, blocks - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int i = r * blocks + c;
            t->block_dirty[i >> 3] = (uint8_t)(t->block_dirty[i >> 3] | (1u << (i & 7)));
        }
}

// ---- per frame ------------------------------------------------------------------------------

void terrain_ground_set_quad_workaround(int on) { quad_workaround = on < 0 ? -1 : (on ? 1 : 0); }

void terrain_reset_ground_binding()
{
    bound_ground_texture = 0;
    bound_ground_level = -1;
}

// Returns 1 when it has bound the texture and 0 when the same texture and level were already set.
// It changes GL state, so it must not be called between glBegin and glEnd.
int terrain_bind_ground_texture(Terrain* t, int d, int a, int b, int L)
{
    const unsigned texture = terrain_ground_texture_of(t, d, a, b, L);
    if (texture == bound_ground_texture && L == bound_ground_level)
        return 0;
    bound_ground_texture = texture;
    bound_ground_level = L;
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    return 1;
}

// Draws tiles, then decals, then shading over both, and turns the result into the texture. The
// depth mask is restored, but depth test, viewport, matrices and blending are left changed, so the
// caller has to set its own. Without a framebuffer object the drawing lands in the lower left of
// the current buffer, so it must come before the picture drawn there.
void terrain_compose_ground_texture(Terrain* t, unsigned texture, int tx, int tz, int count)
{
    const int p = 1 << t->level, size = t->compose_size;
    assert(count > 0 && tx >= 0 && tz >= 0 && tx + count <= p && tz + count <= p);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, size, size);
    // The framebuffer bound before (the window's, 0, in the game) comes back afterwards.
    GLint previous = 0;
    const GlEntryPoints& gl = gl_entry_points;
    if (t->framebuffer) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t->framebuffer);
        gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
        const GLenum status = gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
            msg_postf("Framebuffer error %x", status);
            gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)previous);
            glDepthMask(GL_TRUE);
            return;
        }
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A near plane at 0.5 with half-width 0.5 shows -1..1 at distance 1, so vertices at z = -1 can
    // use clip coordinates directly.
    glFrustum(-0.5, 0.5, -0.5, 0.5, 0.5, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Tiles: the inner seven eighths of each tile texture, so that their edges never show.
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    const float scale = 2.0f / (float)count;
    int open = 0;
    unsigned bound = 0;
    for (int j = 0; j < count; ++j)
        for (int i = 0; i < count; ++i) {
            const int tile = t->tile_map[(tz + j) * p + tx + i];
            const unsigned tile_texture = t->tiles[tile].texture;
            if (!open || tile_texture != bound) {
                if (open)
                    glEnd();
                glBindTexture(GL_TEXTURE_2D, tile_texture);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
                bound = tile_texture;
                glBegin(GL_QUADS);
                open = 1;
            }
            const float x0 = -1.0f + (float)i * scale, x1 = -1.0f + (float)(i + 1) * scale;
            const float y0 = -1.0f + (float)j * scale, y1 = -1.0f + (float)(j + 1) * scale;
            glTexCoord2f(0.0625f, 0.0625f);
            glVertex3f(x0, y0, -1.0f);
            glTexCoord2f(0.9375f, 0.0625f);
            glVertex3f(x1, y0, -1.0f);
            glTexCoord2f(0.9375f, 0.9375f);
            glVertex3f(x1, y1, -1.0f);
            glTexCoord2f(0.0625f, 0.9375f);
            glVertex3f(x0, y1, -1.0f);
        }
    if (open)
        glEnd();
    t->compose_quad_count += count * count;

    if (t->decals.data) {
        const float s = t->spacing;
        const float x0 = (float)(2 * tx) * s, z0 = (float)(2 * tz) * s;
        const float x1 = (float)(2 * (tx + count)) * s, z1 = (float)(2 * (tz + count)) * s;
        const GrowArray* list = decals_grid_query(t, x0, z0, x1, z1);
        if (list->count > 0) {
            t->compose_quad_count += list->count;
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_TEXTURE_2D);
            // GL_DECAL would hand the colour's alpha of 1 to the blend and paint the whole quad
            // opaque; GL_MODULATE with white passes on the texture's own alpha.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glColor3f(1.0f, 1.0f, 1.0f);
            compose_decals(t, list, x0, z0, 1.0f / (x1 - x0));
        }
    }

    // Shading: (dst * src) + (src * dst), twice the stored value times the colour.
    if (t->lowdetail_textures) {
        glEnable(GL_BLEND);
        // A stored 64 gives 2 * 64 / 255, about half brightness, and 127 leaves the colour nearly
        // unchanged. Coming last, it shades the decals along with the ground.
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        glEnable(GL_TEXTURE_2D);
        glColor3f(1.0f, 1.0f, 1.0f);
        compose_shading(t, tx, tz, count);
    }

    if (t->framebuffer) {
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)previous);
        glBindTexture(GL_TEXTURE_2D, texture);
        gl.glGenerateMipmapEXT(GL_TEXTURE_2D);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture);
        // This copies into existing storage, so the texture must already be at least compose_size
        // a side.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size, size);
    }
    glDepthMask(GL_TRUE);
}

void terrain_update_ground_textures(Terrain* t)
{
    if (!t->heights || !t->block_textures || !t->tile_map)
        return;
    decide_quad_workaround();
    const int old_cx = t->camera_cell_x <= TERRAIN_NO_CAMERA_CELL ? TERRAIN_NO_CAMERA_CELL : t->camera_cell_x;
    const int old_cz = t->camera_cell_x <= TERRAIN_NO_CAMERA_CELL ? TERRAIN_NO_CAMERA_CELL : t->camera_cell_z;
    const int blocks = block_side(t);
    for (int r = 0; r < blocks; ++r)
        for (int c = 0; c < blocks; ++c) {
            const int i = r * blocks + c;
            if (!(t->block_dirty[i >> 3] & (1u << (i & 7))))
                continue;
            terrain_compose_ground_texture(t, t->block_textures[i], TERRAIN_BLOCK_TILES * c,
                                           TERRAIN_BLOCK_TILES * r, TERRAIN_BLOCK_TILES);
            t->block_dirty[i >> 3] = (uint8_t)(t->block_dirty[i >> 3] & ~(1u << (i & 7)));
        }
    // Cleared after the block loop, so that blocks composed above are left out of the count.
    t->compose_quad_count = 0;
    t->camera_cell_x = terrain_camera_cell(t, t->camera_position[0]);
    t->camera_cell_z = terrain_camera_cell(t, t->camera_position[2]);
    // Shifting comes before picking, so that the slot picked refers to the new windows computed
    // below.
    terrain_clip_move(t, old_cx, old_cz, t->camera_cell_x, t->camera_cell_z);
    const int slot = terrain_clip_pick(t);
    if (slot < 0)
        return;
    // Undoes 16 * L + 4 * r + c: slot 39 is L = 2, r = 1, c = 3.
    const int L = slot / TERRAIN_CLIP_TEXTURES, r = (slot >> 2) & 3, c = slot & 3;
    const int wx = terrain_clip_window_origin(t, L, t->camera_cell_x);
    const int wz = terrain_clip_window_origin(t, L, t->camera_cell_z);
    terrain_compose_ground_texture(t, t->clip_textures[L][4 * r + c], (wx + c) << L, (wz + r) << L, 1 << L);
}
