// The CPU side of models: reading .hv text into parts, tangents, skinning, the detail
// choice, environment coordinates and the POV-Ray export. Nothing here touches OpenGL.
#include "engine/model.h"

#include "engine/listener.h"
#include "engine/mem.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "engine/stream_internal.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// A cursor over the file's bytes. The conversions below follow the stream layer's
// formatted reader (%d, %f, %s) so a model reads the same from memory as through it.
struct Text {
    const char* p;
    const char* end;
};

inline bool is_space(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline void skip_space(Text& t)
{
    while (t.p < t.end && is_space(*t.p))
        ++t.p;
}

// %d: an optional sign and decimal digits; overflow wraps as the stream reader's does.
int read_int(Text& t, int* out)
{
    skip_space(t);
    bool negative = false;
    if (t.p < t.end && (*t.p == '+' || *t.p == '-')) {
        negative = *t.p == '-';
        ++t.p;
    }
    uint64_t v = 0;
    const char* start = t.p;
    while (t.p < t.end && *t.p >= '0' && *t.p <= '9')
        v = v * 10 + uint64_t(*t.p++ - '0');
    if (t.p == start)
        return 0;
    *out = int(uint32_t(negative ? uint64_t(0) - v : v));
    return 1;
}

// %f, read exactly as the stream reader reads it.
int read_float(Text& t, float* out)
{
    skip_space(t);
    long double v = 0;
    if (!stream_read_decimal([&t] { return t.p < t.end ? int(static_cast<unsigned char>(*t.p)) : -1; },
                             [&t] { ++t.p; }, &v))
        return 0;
    *out = float(v);
    return 1;
}

// %1023s: skips white space, then takes up to 1023 other bytes.
int skip_word(Text& t)
{
    skip_space(t);
    const char* start = t.p;
    while (t.p < t.end && !is_space(*t.p) && t.p - start < 1023)
        ++t.p;
    return t.p > start;
}

size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

// One block holds the record and all of its arrays.
Model* allocate_part(int vertices, int triangles, int weights)
{
    size_t entries = size_t(vertices) * (weights > 0 ? 2 : 1);
    size_t floats = entries * 9 + size_t(vertices) * (2 + size_t(weights));
    size_t bytes = align4(sizeof(Model)) + floats * sizeof(float) + size_t(triangles) * 3 * sizeof(int)
        + (weights > 0 ? size_t(vertices) * sizeof(unsigned) : 0);
    char* block = static_cast<char*>(mem_alloc_or_die(bytes));
    Model* m = reinterpret_cast<Model*>(block);
    memset(m, 0, sizeof(Model));
    float* f = reinterpret_cast<float*>(block + align4(sizeof(Model)));
    m->positions = f;
    f += entries * 3;
    m->normals = f;
    f += entries * 3;
    m->tangents = f;
    f += entries * 3;
    m->texcoords = f;
    f += size_t(vertices) * 2;
    m->weights = weights > 0 ? f : nullptr;
    f += size_t(vertices) * size_t(weights);
    m->triangles = reinterpret_cast<int*>(f);
    m->skin_bones = weights > 0 ? reinterpret_cast<unsigned*>(m->triangles + size_t(triangles) * 3) : nullptr;
    m->vertex_count = vertices;
    m->triangle_count = triangles;
    m->weight_count = weights;
    return m;
}

struct PartHeader {
    float shininess, env_intensity, specular[3];
    int vertices, triangles;
};

// Reads the vertices and triangles of one part after its header; null when the part
// cannot be read (the chain then ends before it).
Model* read_part(Text& t, const PartHeader& h, int weights, const char* name, int index)
{
    if (h.vertices < 0 || h.triangles < 0 || h.vertices > MODEL_MAX_VERTICES
        || h.triangles > MODEL_MAX_TRIANGLES) {
        talc_log_printf("model %.900s: part %d has bad counts (%d vertices, %d triangles)\n",
                        name, index, h.vertices, h.triangles);
        return nullptr;
    }
    if (!std::isfinite(h.shininess) || !std::isfinite(h.env_intensity) || !std::isfinite(h.specular[0])
        || !std::isfinite(h.specular[1]) || !std::isfinite(h.specular[2])) {
        talc_log_printf("model %.900s: part %d has a material value that is not finite\n", name, index);
        return nullptr;
    }
    // Every number takes at least one byte and one separator: a count that the rest of
    // the file cannot hold is corrupt, whatever the allocation would have cost.
    int64_t numbers = int64_t(h.vertices) * (8 + weights) + int64_t(h.triangles) * 3;
    if (numbers > 0 && 2 * numbers - 1 > int64_t(t.end - t.p)) {
        talc_log_printf("model %.900s: part %d claims %d vertices and %d triangles, "
                        "more than the file holds\n", name, index, h.vertices, h.triangles);
        return nullptr;
    }
    const int V = h.vertices;
    Model* m = allocate_part(V, h.triangles, weights);
    // Weighted parts read into the rest half; the drawn half starts as a copy of it.
    const size_t rest = weights > 0 ? size_t(V) : 0;
    float* pos = m->positions + rest * 3;
    float* nor = m->normals + rest * 3;
    for (int i = 0; i < V; i++) {
        float v[8];
        for (float& x : v)
            if (!read_float(t, &x)) {
                free(m);
                return nullptr;
            }
        for (float x : v)
            if (!std::isfinite(x)) {
                talc_log_printf("model %.900s: part %d vertex %d is not finite\n", name, index, i);
                free(m);
                return nullptr;
            }
        memcpy(pos + size_t(i) * 3, v, 3 * sizeof(float));
        memcpy(nor + size_t(i) * 3, v + 3, 3 * sizeof(float));
        m->texcoords[size_t(i) * 2] = v[6];
        m->texcoords[size_t(i) * 2 + 1] = 1.0f - v[7];
        if (weights > 0) {
            float* w = m->weights + size_t(i) * size_t(weights);
            float sum = 0;
            for (int k = 0; k < weights; k++) {
                if (!read_float(t, &w[k])) {
                    free(m);
                    return nullptr;
                }
                if (!std::isfinite(w[k])) {
                    talc_log_printf("model %.900s: part %d weight of vertex %d is not finite\n",
                                    name, index, i);
                    free(m);
                    return nullptr;
                }
                sum += w[k];
            }
            for (int k = 0; k < weights; k++)
                w[k] = sum != 0 ? w[k] / sum : 1.0f / float(weights);
            unsigned mask = 0;
            for (int k = weights - 1; k >= 0; k--)
                if (w[k] > 0)
                    mask |= 1u << k;
            const int first = mask ? std::countr_zero(mask) : 0;
            m->skin_bones[i] = mask && w[first] == 1.0f ? unsigned(first) : MODEL_BLENDED_VERTEX | mask;
        }
    }
    for (int i = 0; i < h.triangles; i++)
        for (int k = 0; k < 3; k++) {
            int v = 0;
            if (!read_int(t, &v)) {
                free(m);
                return nullptr;
            }
            if (v < 0 || v >= V) {
                talc_log_printf("model %.900s: part %d triangle %d uses vertex %d of %d\n",
                                name, index, i, v, V);
                free(m);
                return nullptr;
            }
            m->triangles[size_t(i) * 3 + size_t(k)] = v;
        }
    if (weights > 0) {
        memcpy(m->positions, pos, size_t(V) * 3 * sizeof(float));
        memcpy(m->normals, nor, size_t(V) * 3 * sizeof(float));
    }
    m->shininess = h.shininess;
    m->env_intensity = h.shininess == -1.0f ? h.env_intensity : 1.0f;
    memcpy(m->specular, h.specular, sizeof m->specular);
    model_compute_tangents(m);
    return m;
}

inline void normalise(float* v)
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0) {
        float inverse = 1.0f / len;
        v[0] *= inverse;
        v[1] *= inverse;
        v[2] *= inverse;
    }
}

} // namespace

Model* model_parse(const char* name, const char* text, size_t size)
{
    Text t { text, text + size };
    int weights = 0;
    Model* first = nullptr;
    Model** tail = &first;
    const char* interned = string_intern(name);
    if (size >= 2 && text[0] == 'H' && text[1] == 'V') {
        t.p += 2;
        int number = 0;
        if (!read_int(t, &number) || (number != 1 && number != 2)) {
            talc_log_printf("model %.900s: not an HV1 or HV2 file\n", name);
            return nullptr;
        }
        if (number == 2) {
            if (!read_int(t, &weights))
                return nullptr;
            if (weights < 1 || weights > MODEL_MAX_WEIGHTS) {
                talc_log_printf("model %.900s: %d bone weights per vertex (1 to %d allowed)\n",
                                name, weights, MODEL_MAX_WEIGHTS);
                return nullptr;
            }
            skip_word(t);
        }
        for (int index = 0;; index++) {
            PartHeader h;
            if (!read_float(t, &h.shininess) || !read_float(t, &h.env_intensity)
                || !read_float(t, &h.specular[0]) || !read_float(t, &h.specular[1])
                || !read_float(t, &h.specular[2]) || !read_int(t, &h.vertices)
                || !read_int(t, &h.triangles))
                break;
            Model* part = read_part(t, h, weights, interned, index);
            if (!part)
                break;
            *tail = part;
            tail = &part->next;
        }
    } else {
        PartHeader h = { 32.0f, 1.0f, { 1.0f, 1.0f, 1.0f }, 0, 0 };
        if (read_int(t, &h.vertices) && read_int(t, &h.triangles))
            first = read_part(t, h, 0, interned, 0);
    }
    if (!first)
        return nullptr;
    first->name = interned;
    float radius_squared = 0;
    for (Model* m = first; m; m = m->next) {
        m->name = interned;
        if (m->shininess == -1.0f)
            first->has_env_part = 1;
        const float* rest = m->positions + (m->weight_count > 0 ? size_t(m->vertex_count) * 3 : 0);
        for (int i = 0; i < m->vertex_count; i++) {
            const float* v = rest + size_t(i) * 3;
            radius_squared = std::max(radius_squared, v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        }
    }
    first->radius = std::sqrt(radius_squared);
    first->generation = model_generation;
    return first;
}

void model_compute_tangents(Model* part)
{
    const float tiny = 9.5367431640625e-7f; // 2^-20
    const int V = part->vertex_count;
    float* tangent = part->tangents;
    memset(tangent, 0, size_t(V) * 3 * sizeof(float));
    const float* p = part->positions;
    const float* uv = part->texcoords;
    for (int i = 0; i < part->triangle_count; i++) {
        const int* tri = part->triangles + size_t(i) * 3;
        const float* p0 = p + size_t(tri[0]) * 3;
        const float* p1 = p + size_t(tri[1]) * 3;
        const float* p2 = p + size_t(tri[2]) * 3;
        float e1[3] = { p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2] };
        float e2[3] = { p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2] };
        float ds1 = uv[tri[1] * 2] - uv[tri[0] * 2], dt1 = uv[tri[1] * 2 + 1] - uv[tri[0] * 2 + 1];
        float ds2 = uv[tri[2] * 2] - uv[tri[0] * 2], dt2 = uv[tri[2] * 2 + 1] - uv[tri[0] * 2 + 1];
        float det = ds1 * dt2 - ds2 * dt1;
        float g[3];
        if (std::fabs(det) >= tiny) {
            float b[3];
            for (int k = 0; k < 3; k++) {
                g[k] = (e1[k] * dt2 - e2[k] * dt1) / det;
                b[k] = (e2[k] * ds1 - e1[k] * ds2) / det;
            }
            float gb[3] = { g[1] * b[2] - g[2] * b[1], g[2] * b[0] - g[0] * b[2], g[0] * b[1] - g[1] * b[0] };
            float n[3] = { e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0] };
            if (gb[0] * n[0] + gb[1] * n[1] + gb[2] * n[2] <= 0)
                for (float& x : g)
                    x = -x;
        } else {
            // No usable texture gradient: a tiny tangent along an edge, so that any
            // neighbouring triangle with a real one decides the direction.
            float l1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
            float l2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
            const float* e = l1 > l2 ? e1 : e2;
            float l = l1 > l2 ? l1 : l2;
            if (l > 0) {
                float s = tiny / std::sqrt(l);
                for (int k = 0; k < 3; k++)
                    g[k] = e[k] * s;
            } else {
                g[0] = tiny;
                g[1] = g[2] = 0;
            }
        }
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 3; k++)
                tangent[size_t(tri[c]) * 3 + size_t(k)] += g[k];
    }
    for (int i = 0; i < V; i++)
        normalise(tangent + size_t(i) * 3);
    if (part->weight_count > 0)
        memcpy(tangent + size_t(V) * 3, tangent, size_t(V) * 3 * sizeof(float));
}

namespace {
// Four floats in one register (GCC and Clang vectors); the fourth lane is unused. The
// operations are the same single-precision ones in the same order as scalar code.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 load3(const float* p) { return Float4 { p[0], p[1], p[2], 0 }; }

inline void store3(float* p, Float4 v)
{
    p[0] = v[0];
    p[1] = v[1];
    p[2] = v[2];
}

// Writes the fourth lane too, into the next entry's first float: only for an entry that
// is followed by one written after it.
inline void store3_over(float* p, Float4 v) { memcpy(p, &v, sizeof v); }

// Scales a and b to unit length, each length summed x, y, z as scalar code would; a
// vector whose length is not positive stays as it is.
inline void unit3_pair(Float4& a, Float4& b)
{
    const Float4 aa = a * a, bb = b * b;
    const Float4 low = __builtin_shufflevector(aa, bb, 0, 4, 1, 5);  // ax ay, bx by
    const Float4 high = __builtin_shufflevector(aa, bb, 2, 6, 2, 6); // az, bz
    const Float4 sums = low + __builtin_shufflevector(low, low, 2, 3, 2, 3) + high;
    const float la = std::sqrt(sums[0]), lb = std::sqrt(sums[1]);
    const Float4 inverse = Float4 { 1, 1, 1, 1 } / Float4 { la, lb, 1, 1 };
    if (la > 0)
        a *= inverse[0];
    if (lb > 0)
        b *= inverse[1];
}
} // namespace

void model_skin_part(Model* part, const float* bone_rest, const float* bone_positions,
                     const float* bone_rotations, int bone_count)
{
    const int W = part->weight_count;
    if (bone_count != W || W == 0)
        return;
    // Each bone as one affine map: p -> M p + (t - M q), held as M's three columns and the
    // offset. A vertex's maps blend into one (sum of w M, sum of w (t - M q)), which is then
    // applied once to its position, normal and tangent; a vertex on a single bone uses that
    // bone's map as it is.
    Float4 maps[MODEL_MAX_WEIGHTS][4];
    for (int b = 0; b < W; b++) {
        const float* m = bone_rotations + b * 9;
        const float* q = bone_rest + b * 3;
        const float* t = bone_positions + b * 3;
        maps[b][0] = load3(m);
        maps[b][1] = load3(m + 3);
        maps[b][2] = load3(m + 6);
        Float4 offset = { 0, 0, 0, 0 };
        for (int k = 0; k < 3; k++)
            offset[k] = t[k] - (m[k] * q[0] + m[3 + k] * q[1] + m[6 + k] * q[2]);
        maps[b][3] = offset;
    }
    const size_t V = size_t(part->vertex_count);
    // The drawn half and the rest half never overlap.
    float* __restrict out_p = part->positions;
    float* __restrict out_n = part->normals;
    float* __restrict out_t = part->tangents;
    const float* __restrict rest_p = part->positions + V * 3;
    const float* __restrict rest_n = part->normals + V * 3;
    const float* __restrict rest_t = part->tangents + V * 3;
    const unsigned* bones = part->skin_bones;
    for (size_t i = 0; i < V; i++) {
        Float4 a0, a1, a2, a3;
        if (bones[i] < unsigned(MODEL_BLENDED_VERTEX)) {
            const Float4* map = maps[bones[i]];
            a0 = map[0];
            a1 = map[1];
            a2 = map[2];
            a3 = map[3];
        } else {
            // The bones with a positive weight, in increasing order.
            const float* w = part->weights + i * size_t(W);
            a0 = a1 = a2 = a3 = Float4 { 0, 0, 0, 0 };
            for (unsigned mask = bones[i] & (unsigned(MODEL_BLENDED_VERTEX) - 1); mask; mask &= mask - 1) {
                const int b = std::countr_zero(mask);
                const float wb = w[b];
                a0 += wb * maps[b][0];
                a1 += wb * maps[b][1];
                a2 += wb * maps[b][2];
                a3 += wb * maps[b][3];
            }
        }
        const float* r = rest_p + i * 3;
        const float* n = rest_n + i * 3;
        const float* t = rest_t + i * 3;
        const Float4 p = a0 * r[0] + a1 * r[1] + a2 * r[2] + a3;
        Float4 normal = a0 * n[0] + a1 * n[1] + a2 * n[2];
        Float4 tangent = a0 * t[0] + a1 * t[1] + a2 * t[2];
        unit3_pair(normal, tangent);
        if (i + 1 < V) {
            store3_over(out_p + i * 3, p);
            store3_over(out_n + i * 3, normal);
            store3_over(out_t + i * 3, tangent);
        } else {
            store3(out_p + i * 3, p);
            store3(out_n + i * 3, normal);
            store3(out_t + i * 3, tangent);
        }
    }
}

Model* model_choose_lod(Model* model, const float position[3])
{
    float d[3] = { position[0] - listener_position[0], position[1] - listener_position[1],
                   position[2] - listener_position[2] };
    float s = lod_scale * std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    Model* m = model;
    while (m->lod_next) {
        float switch_at = m->lod_next->lod_distance - lod_bias;
        if (switch_at > 0 && switch_at > s)
            break;
        m = m->lod_next;
    }
    return m;
}

void model_compute_env_texcoords(Model* part, const float eye[3], const float position[3],
                                 const float rotation[9])
{
    const float* R = rotation; // rows r0 r1 r2
    float d[3] = { position[0] - eye[0], position[1] - eye[1], position[2] - eye[2] };
    float o[3];
    for (int j = 0; j < 3; j++)
        o[j] = R[j] * d[0] + R[3 + j] * d[1] + R[6 + j] * d[2];
    const float inv_two_pi = 0.15915494309189535f;
    for (int i = 0; i < part->vertex_count; i++) {
        const float* p = part->positions + size_t(i) * 3;
        const float* n = part->normals + size_t(i) * 3;
        float e[3] = { o[0] + p[0], o[1] + p[1], o[2] + p[2] };
        float en = e[0] * n[0] + e[1] * n[1] + e[2] * n[2];
        float f[3] = { e[0] - 2 * en * n[0], e[1] - 2 * en * n[1], e[2] - 2 * en * n[2] };
        float w[3];
        for (int k = 0; k < 3; k++)
            w[k] = R[k * 3] * f[0] + R[k * 3 + 1] * f[1] + R[k * 3 + 2] * f[2];
        normalise(w);
        float h = std::sqrt(w[0] * w[0] + w[2] * w[2]);
        float* uv = part->texcoords + size_t(i) * 2;
        if (h > 0) {
            float y = w[1] < -1 ? -1 : w[1] > 1 ? 1 : w[1];
            float a = std::acos(y) * inv_two_pi;
            uv[0] = 0.5f + a * w[0] / h;
            uv[1] = 0.5f + a * w[2] / h;
        } else {
            // Straight up or down (or a zero normal): the map's centre has no direction.
            uv[0] = uv[1] = 0.5f;
        }
    }
}

int model_write_pov_mesh2(const Model* part, Stream* s)
{
    const int V = part->vertex_count, T = part->triangle_count;
    bool ok = stream_printf(s, "mesh2 {\n") >= 0;
    const char* blocks[2] = { "\tvertex_vectors {\n", "\tnormal_vectors {\n" };
    const float* arrays[2] = { part->positions, part->normals };
    for (int b = 0; b < 2; b++) {
        ok &= stream_printf(s, "%s", blocks[b]) >= 0;
        ok &= stream_printf(s, "\t\t%d\n", V) >= 0;
        for (int i = 0; i < V; i++) {
            const float* v = arrays[b] + size_t(i) * 3;
            ok &= stream_printf(s, "\t\t<%f,%f,%f>%s\n", double(v[0]), double(v[1]), double(v[2]),
                                i + 1 < V ? "," : "") >= 0;
        }
        ok &= stream_printf(s, "\t}\n") >= 0;
    }
    ok &= stream_printf(s, "\tuv_vectors {\n") >= 0;
    ok &= stream_printf(s, "\t\t%d\n", V) >= 0;
    for (int i = 0; i < V; i++) {
        const float* uv = part->texcoords + size_t(i) * 2;
        ok &= stream_printf(s, "\t\t<%f,%f>%s\n", double(uv[0]), double(uv[1]), i + 1 < V ? "," : "") >= 0;
    }
    ok &= stream_printf(s, "\t}\n") >= 0;
    ok &= stream_printf(s, "\tface_indices {\n") >= 0;
    ok &= stream_printf(s, "\t\t%d\n", T) >= 0;
    for (int i = 0; i < T; i++) {
        const int* tri = part->triangles + size_t(i) * 3;
        ok &= stream_printf(s, "\t\t<%d,%d,%d>%s\n", tri[0], tri[1], tri[2], i + 1 < T ? "," : "") >= 0;
    }
    ok &= stream_printf(s, "\t}\n") >= 0;
    ok &= stream_printf(s, "}\n") >= 0;
    return ok;
}
