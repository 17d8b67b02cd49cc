// vec3.h: three-float vector arithmetic shared by every layer. Each operation is written
// out in one fixed order of operations, single precision, so that physics and shading
// that go through it replay bit for bit on one build; lengths of zero are guarded.
#pragma once
#include <cmath>

// ---- float[3] operations ------------------------------------------------------------------
inline float vec3_dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline float vec3_length(const float v[3])
{
    return std::sqrt(vec3_dot(v, v));
}

inline void vec3_sub(float out[3], const float a[3], const float b[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

// Divides each component by the length; a zero (or NaN) length leaves v as it is.
inline void vec3_normalize(float v[3])
{
    const float len = vec3_length(v);
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// ---- the value form, for expressions ------------------------------------------------------
// The same arithmetic on a small record, for code that reads better as formulas (the
// contact geometry). It has the layout of float[3].
struct Vec3 {
    float x, y, z;
};

inline Vec3 vec3_load(const float p[3]) { return { p[0], p[1], p[2] }; }
inline void vec3_store(float out[3], Vec3 a)
{
    out[0] = a.x;
    out[1] = a.y;
    out[2] = a.z;
}
inline Vec3 operator+(Vec3 a, Vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Vec3 operator*(Vec3 a, float k) { return { a.x * k, a.y * k, a.z * k }; }
inline Vec3 operator-(Vec3 a) { return { -a.x, -a.y, -a.z }; }
inline float vec3_dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 vec3_cross(Vec3 a, Vec3 b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
inline float vec3_length(Vec3 a) { return std::sqrt(vec3_dot(a, a)); }
// Scales by the reciprocal of the length (one division, three products: not always the
// same last bit as vec3_normalize); a zero (or NaN) length returns a unchanged.
inline Vec3 vec3_unit(Vec3 a)
{
    const float len = vec3_length(a);
    return len > 0.0f ? a * (1.0f / len) : a;
}
