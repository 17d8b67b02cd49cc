/*
 * Draws the shared billboard list as blended, upright quads that turn to the viewer, farthest
 * first. A prepare step collects the drawable sprites in front of the eye as list indices,
 * radix-sorts them by an integer depth key, finds the horizontal axis the quads spread along and
 * pulls equal textures together to save binds. The keys are stored in the billboards and the
 * indices in billboard_order, so collecting must precede sorting, and batching relies on the
 * sorted order. The billboards themselves are never moved.
 */
#include "frontend/billboard_pass.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/gl.h"
#include "frontend/scene.h"
#include "game/settings.h"
#include "terrain/track_objects.h"

int billboard_pass_key(double depth)
{
    // Each unit of depth spans 1024 keys, so depth -2.5 gives -2560 + 16777216 = 16774656. A NaN
    // also fails the next test and becomes INT_MAX, which collection can never accept as in front
    // of the eye.
    const double k = std::floor(1024.0 * depth + 16777216.0);
    // Beyond an int's range (a wild position) the key saturates instead of wrapping.
    if (!(k < (double)INT_MAX))
        return INT_MAX;
    if (k < (double)INT_MIN)
        return INT_MIN;
    return (int)k;
}

namespace {
// Depth along the view's z axis, which points back at the viewer: what lies ahead has a smaller
// depth than the eye, so ascending keys run from far to near.
double depth_of(const float z[3], float x, float y, float w)
{
    return (double)z[0] * x + (double)z[1] * y + (double)z[2] * w;
}

// The horizontal span of a billboard seen from the eye: its two ends relative to the eye
// in the x-z plane.
struct Span {
    float left_x, left_z, right_x, right_z;
};

Span span_of(const Billboard& b, const float eye[3], const float r[3])
{
    const float h = b.size * b.aspect * 0.5f;
    const float x = b.x - eye[0], z = b.z - eye[2];
    return { x - r[0] * h, z - r[2] * h, x + r[0] * h, z + r[2] * h };
}

float cross(float ax, float az, float bx, float bz)
{
    return ax * bz - az * bx;
}

// Compares directions from the eye, ignoring height, so sprites one above the other still count as
// overlapping. With right = (1, 0), v from (-1, -10) to (1, -10) and j from (0, -5) to (2, -5)
// give -25 and -5: overlap. Spans that only touch give 0 and do not.
bool spans_overlap(const Span& v, const Span& j)
{
    return cross(j.right_x, j.right_z, v.left_x, v.left_z) < 0.0f &&
           cross(v.right_x, v.right_z, j.left_x, j.left_z) < 0.0f;
}
} // namespace

int billboard_pass_collect(Billboard* list, int count, int roost_count, const float eye[3],
                           const float view[9], int* order)
{
    const float z[3] = { view[2], view[5], view[8] };
    const int eye_key = billboard_pass_key(depth_of(z, eye[0], eye[1], eye[2]));
    int n = 0;
    for (int i = 0; i < count; ++i) {
        Billboard& b = list[i];
        if (!b.texture || !b.tint[3])
            continue;
        double depth = depth_of(z, b.x, b.y, b.z);
        // The first roost_count sprites are keyed one full width nearer, so they draw after others
        // at the same depth; one within that width of the eye is dropped.
        if (i < roost_count)
            depth += (double)b.size * b.aspect;
        b.sort_key = billboard_pass_key(depth);
        if (b.sort_key < eye_key)
            order[n++] = i;
    }
    return n;
}

void billboard_pass_sort(const Billboard* list, int* order, int n, int* scratch)
{
    // Four stable 8-bit passes over the key with its sign bit flipped, so that negative
    // keys (far from the origin on a large track) come before positive ones.
    int* from = order;
    int* to = scratch;
    for (int shift = 0; shift < 32; shift += 8) {
        int counts[257] = {};
        // Counting one slot up makes the running sum leave each digit's first output position in
        // counts[digit]; filling in input order keeps equal digits stable.
        for (int i = 0; i < n; ++i)
            counts[((((uint32_t)list[from[i]].sort_key) ^ 0x80000000u) >> shift & 0xFFu) + 1]++;
        for (int d = 0; d < 256; ++d)
            counts[d + 1] += counts[d];
        for (int i = 0; i < n; ++i)
            to[counts[(((uint32_t)list[from[i]].sort_key) ^ 0x80000000u) >> shift & 0xFFu]++] = from[i];
        int* t = from;
        from = to;
        to = t;
    }
    // An even number of passes: the result is back in order.
}

int billboard_pass_right(const float view[9], float right[3])
{
    const float zx = view[2], zz = view[8];
    const float len = std::sqrt(zx * zx + zz * zz);
    // Looking straight up or down leaves no horizontal direction to build the axis from.
    if (!(len > 0.0f))
        return 0;
    right[0] = zz / len;
    right[1] = 0.0f;
    right[2] = -zx / len;
    return 1;
}

void billboard_pass_batch(const Billboard* list, int* order, int n, const float eye[3],
                          const float right[3], int lookahead)
{
    if (lookahead <= 1)
        return;
    for (int l = 0; l + 1 < n; ++l) {
        const unsigned texture = list[order[l]].texture;
        const int window = lookahead < n - l ? lookahead : n - l;
        int m = 1;
        while (m < window && list[order[l + m]].texture != texture)
            ++m;
        // Either no match lies in the window, or the match is already next. For textures A B C A
        // and a lookahead of 4, m is 3 and the order becomes A A B C.
        if (m >= window || m < 2)
            continue;
        const Span v = span_of(list[order[l + m]], eye, right);
        bool clear = true;
        // The moved sprite will be drawn before the farther ones it passes, which changes the
        // blended picture wherever they overlap.
        for (int j = l + 1; j < l + m && clear; ++j)
            clear = !spans_overlap(v, span_of(list[order[j]], eye, right));
        if (!clear)
            continue;
        const int moved = order[l + m];
        memmove(order + l + 2, order + l + 1, sizeof(int) * (size_t)(m - 1));
        order[l + 1] = moved;
    }
}

int billboard_pass_prepare(const float eye[3], const float view[9], float right[3])
{
    const int count = billboards.count;
    // The order array holds two halves of count entries: the result, then the sort's scratch
    // space.
    if (count <= 0 || billboard_order.count < 2 * count)
        return 0;
    Billboard* list = billboard_at(0);
    int* order = static_cast<int*>(billboard_order.data);
    const int n = billboard_pass_collect(list, count, ROOST_SPRITES, eye, view, order);
    billboard_pass_sort(list, order, n, order + count);
    // The end mark fits only when some sprite was dropped; otherwise n alone bounds the list.
    if (n < count)
        order[n] = -1;
    if (!billboard_pass_right(view, right))
        return 0;
    billboard_pass_batch(list, order, n, eye, right, settings.billboard_optimize_lookahead);
    return n;
}

void billboard_pass_draw(const float eye[3], const float view[9])
{
    float r[3];
    const int n = billboard_pass_prepare(eye, view, r);
    if (n <= 0)
        return;
    const Billboard* list = billboard_at(0);
    const int* order = static_cast<const int*>(billboard_order.data);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Translucent quads must not write depth, or they could hide what is drawn behind them later.
    glDepthMask(GL_FALSE);
    unsigned bound = 0;
    bool open = false;
    for (int i = 0; i < n; ++i) {
        const Billboard& b = list[order[i]];
        if (b.texture != bound || !open) {
            // A texture cannot be bound between glBegin and glEnd, so each change of texture ends
            // the running quad list.
            if (open)
                glEnd();
            if (b.texture != bound) {
                glBindTexture(GL_TEXTURE_2D, b.texture);
                bound = b.texture;
                texture_change_count++;
            }
            glBegin(GL_QUADS);
            open = true;
        }
        const float h = b.size * b.aspect * 0.5f;
        const float ex = r[0] * h, ez = r[2] * h;
        glColor4ub(b.tint[0], b.tint[1], b.tint[2], b.tint[3]);
        glTexCoord2f(0, 1);
        glVertex3f(b.x - ex, b.y, b.z - ez);
        glTexCoord2f(1, 1);
        glVertex3f(b.x + ex, b.y, b.z + ez);
        glTexCoord2f(1, 0);
        glVertex3f(b.x + ex, b.y + b.size, b.z + ez);
        glTexCoord2f(0, 0);
        glVertex3f(b.x - ex, b.y + b.size, b.z - ez);
    }
    if (open)
        glEnd();
    billboard_draw_count = n;
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
}
