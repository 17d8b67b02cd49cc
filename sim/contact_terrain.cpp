// Penetration of spheres and tyres into the ground's triangles. Single precision
// throughout, in a fixed order of operations: the physics of a race must replay exactly.
#include "sim/contact_terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/vec3.h"
#include "sim/geom.h"
#include "sim/wheel_contact.h"
#include "terrain/terrain.h"

namespace {

// Plain comparisons instead of std::fmin and std::fmax, which are library calls here. They
// feed only lower bounds made of terms that each bound on their own: a NaN term either
// drops out or makes the bound NaN, and no comparison with a NaN bound skips anything.
inline float min2(float a, float b) { return b < a ? b : a; }
inline float max2(float a, float b) { return b > a ? b : a; }

const Vec3 UP = { 0.0f, 1.0f, 0.0f };
// Cells walked along each axis at most: far more than any wheel or body part covers, so
// that a broken radius costs a bounded patch instead of the whole plane.
const int WALK_MAX_CELLS = 256;
const float TINY = 9.5367431640625e-7f;     // 2^-20
const float NEWTON_FLAT = 9.313225746154785e-10f; // 2^-30
const float ABOVE_MARGIN = 0.0625f; // ft

Vec3 circle_closest(Vec3 c, Vec3 a, float radius, Vec3 p)
{
    float cc[3], aa[3], pp[3], out[3];
    vec3_store(cc, c);
    vec3_store(aa, a);
    vec3_store(pp, p);
    geom_circle_closest_point(out, cc, aa, radius, pp);
    return vec3_load(out);
}

Vec3 line_plane(Vec3 point, Vec3 direction, Vec3 plane_point, Vec3 plane_normal, int* hit = nullptr)
{
    float a[3], b[3], c[3], d[3], out[3];
    vec3_store(a, point);
    vec3_store(b, direction);
    vec3_store(c, plane_point);
    vec3_store(d, plane_normal);
    const int h = geom_line_plane_intersect(out, a, b, c, d);
    if (hit)
        *hit = h;
    return vec3_load(out);
}

struct Tri {
    Vec3 v[3];
    Vec3 e[3]; // e[k] = v[k+1] - v[k]
    Vec3 n;    // face normal, not unit
};

Tri make_tri(const ContactTriangle* t)
{
    Tri r;
    for (int k = 0; k < 3; ++k)
        r.v[k] = vec3_load(t->v[k]);
    for (int k = 0; k < 3; ++k)
        r.e[k] = r.v[(k + 1) % 3] - r.v[k];
    r.n = vec3_cross(r.v[1] - r.v[0], r.v[2] - r.v[0]);
    return r;
}

// Inside all three edges of the triangle, against the edge normals e_k x n.
bool inside_edges(const Tri& t, Vec3 p, Vec3 n)
{
    for (int k = 0; k < 3; ++k)
        if (vec3_dot(p - t.v[k], vec3_cross(t.e[k], n)) > 0.0f)
            return false;
    return true;
}

} // namespace

float contact_sphere_triangle(float point[3], float normal[3], const float centre[3],
                              float radius, const ContactTriangle* triangle)
{
    const Tri t = make_tri(triangle);
    const Vec3 c = vec3_load(centre);
    const Vec3 nhat = vec3_unit(t.n);
    for (int k = 0; k < 3; ++k) {
        if (!(vec3_dot(c - t.v[k], vec3_cross(t.e[k], t.n)) > 0.0f))
            continue;
        // Outside edge k: the nearest point of the triangle's boundary, the foot on an
        // edge the centre projects onto or else a vertex (edges first on equal distances).
        Vec3 u = c - t.v[0];
        float best_d = INFINITY;
        for (int j = 0; j < 3; ++j) {
            const float ee = vec3_dot(t.e[j], t.e[j]);
            const float s = ee > 0.0f ? vec3_dot(c - t.v[j], t.e[j]) / ee : -1.0f;
            if (s >= 0.0f && s <= 1.0f) {
                const Vec3 foot = (c - t.v[j]) - t.e[j] * s;
                const float d = vec3_dot(foot, foot);
                if (d < best_d) {
                    best_d = d;
                    u = foot;
                }
            }
        }
        for (int j = 0; j < 3; ++j) {
            const float d = vec3_dot(c - t.v[j], c - t.v[j]);
            if (d < best_d) {
                best_d = d;
                u = c - t.v[j];
            }
        }
        const float len = vec3_length(u);
        const Vec3 n = len > 0.0f ? u * (1.0f / len) : nhat;
        vec3_store(normal, n);
        vec3_store(point, c - n * radius);
        return radius - len;
    }
    const float depth = radius - vec3_dot(nhat, c - t.v[0]);
    if (depth > 2.0f * radius) {
        // Wholly below the face's plane: a penetration only inside the vertical prism.
        for (int k = 0; k < 3; ++k)
            if (vec3_dot(c - t.v[k], vec3_cross(t.e[k], UP)) > 0.0f)
                return 0.0f;
    }
    vec3_store(normal, nhat);
    vec3_store(point, c - nhat * radius);
    return depth;
}

namespace {

// The edges-and-vertices distance. An edge whose every point lies provably at least as
// far from the ring as the best candidate so far, or at least r - floor away (a depth the
// caller would not keep), is not solved for: the answer is the same, only cheaper.
float torus_edges(float point[3], float normal[3], Vec3 c, Vec3 a, float R, float r, const Tri& t,
                  Vec3 n, float floor)
{
    const float aa = vec3_dot(a, a);
    auto perp = [&](Vec3 v) { return aa > 0.0f ? v - a * (vec3_dot(v, a) / aa) : v; };
    const float inv_a = aa > 0.0f ? 1.0f / std::sqrt(aa) : 0.0f;
    const float useless = r - floor; // a distance at or beyond this gives no kept depth

    // Lower bounds first: of each edge's distance to the ring (from the sphere of radius R
    // around c that holds the ring, and from the wheel's plane when both ends lie on one
    // side of it), and of each vertex's distance to the disc.
    float axial[3], radial[3], edge_bound[3];
    for (int k = 0; k < 3; ++k) {
        const Vec3 w = t.v[k] - c;
        axial[k] = vec3_dot(w, a) * inv_a;
        radial[k] = vec3_length(w);
    }
    for (int k = 0; k < 3; ++k) {
        const Vec3 V = t.v[k], e = t.e[k];
        const float E = vec3_dot(e, e);
        const float s = E > 0.0f ? std::clamp(vec3_dot(e, c - V) / E, 0.0f, 1.0f) : 0.0f;
        const float near = vec3_length(V + e * s - c);
        const float far = max2(radial[k], radial[(k + 1) % 3]);
        const float a0 = axial[k], a1 = axial[(k + 1) % 3];
        const float side = (a0 > 0.0f) == (a1 > 0.0f) ? min2(std::fabs(a0), std::fabs(a1)) : 0.0f;
        edge_bound[k] = max2(max2(near - R, R - far), side);
    }
    // Nothing within reach of a kept depth: settled without solving anything. The vertex
    // bounds get a margin, since the distances they bound are computed another way.
    if (useless < INFINITY) {
        const float reach = useless + 1e-5f * (useless + R);
        bool settled = true;
        for (int k = 0; k < 3 && settled; ++k)
            settled = edge_bound[k] >= useless &&
                      max2(std::fabs(axial[k]), radial[k] - R) >= reach;
        if (settled) {
            vec3_store(point, t.v[0]);
            vec3_store(normal, n);
            return INFINITY;
        }
    }
    // Vertices before edges (they only win when strictly nearer than every edge, so
    // computing them early changes nothing but lets edges be skipped).
    float vertex_dist[3];
    for (int k = 0; k < 3; ++k) {
        const Vec3 w = t.v[k] - c;
        Vec3 p = perp(w);
        const float len = vec3_length(p);
        if (len > R)
            p = p * (R / len);
        vertex_dist[k] = vec3_length(c + p - t.v[k]);
    }
    const float nearest_vertex = min2(vertex_dist[0], min2(vertex_dist[1], vertex_dist[2]));

    float best = INFINITY;
    int winner = -1; // 0..2 edges, 3..5 vertices
    Vec3 best_p = t.v[0];
    for (int k = 0; k < 3; ++k) {
        const Vec3 V = t.v[k], e = t.e[k];
        const Vec3 w = c - V;
        const float E = vec3_dot(e, e);
        if (!(E > 0.0f))
            continue;
        const float B = vec3_dot(e, w);
        const float bound = edge_bound[k];
        if (bound > nearest_vertex || (winner >= 0 && bound >= best) || bound >= useless)
            continue;
        // Q(t) = (q.e)^2 |q_perp|^2 - R^2 (q_perp.e)^2 with q = t e - w, from scalar terms.
        const Vec3 ep = perp(e), wp = perp(w);
        const float EE = vec3_dot(ep, ep), EW = vec3_dot(ep, wp), WW = vec3_dot(wp, wp);
        const float R2 = R * R;
        auto eval = [&](float x, float* dq) {
            const float qe = x * E - B;
            const float pp = x * x * EE - 2.0f * x * EW + WW;
            const float se = x * EE - EW;
            *dq = 2.0f * qe * E * pp + qe * qe * (2.0f * x * EE - 2.0f * EW) - 2.0f * R2 * se * EE;
            return qe * qe * pp - R2 * se * se;
        };
        const float tc = B / E;
        const Vec3 u = vec3_cross(vec3_cross(e, a), a);
        const float uu = vec3_dot(u, u);
        const float delta = uu >= R * 1e-6f ? std::fabs(vec3_dot(u * (R / std::sqrt(uu)), e)) / E
                                            : 0.001f * R;
        float edge_best = INFINITY;
        Vec3 edge_p = V;
        for (int start = 0; start < 2; ++start) {
            float x = start == 0 ? tc - delta : tc + delta;
            float dq;
            float q = eval(x, &dq);
            for (int step = 0; step < 4; ++step) {
                if (!(std::fabs(dq) >= NEWTON_FLAT))
                    break;
                const float next = x - q / dq;
                float next_dq;
                const float next_q = eval(next, &next_dq);
                if (!(std::fabs(next_q) <= std::fabs(q)))
                    break;
                x = next;
                q = next_q;
                dq = next_dq;
            }
            x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
            if (!(x == x))
                x = 0.0f;
            const Vec3 p = V + e * x;
            const float dist = vec3_length(p - circle_closest(c, a, R, p));
            if (start == 0 || dist < edge_best) {
                edge_best = dist;
                edge_p = p;
            }
        }
        if (winner < 0 || edge_best < best) {
            best = edge_best;
            best_p = edge_p;
            winner = k;
        }
    }
    for (int k = 0; k < 3; ++k)
        if (winner < 0 || vertex_dist[k] < best) {
            best = vertex_dist[k];
            best_p = t.v[k];
            winner = 3 + k;
        }
    if (winner < 3) {
        const Vec3 g = circle_closest(c, a, R, best_p);
        if (best > TINY) {
            vec3_store(point, best_p);
            vec3_store(normal, g - best_p);
        } else {
            // The edge runs through the ring: push out across the edge, in the wheel's plane.
            Vec3 tangent = vec3_cross(g - c, a);
            if (vec3_dot(tangent, n) < 0.0f)
                tangent = -tangent;
            Vec3 m = vec3_cross(t.e[winner], tangent);
            if (vec3_dot(m, m) < TINY)
                m = n;
            m = vec3_unit(m);
            vec3_store(normal, m);
            vec3_store(point, g - m * r);
        }
    } else {
        const Vec3 vertex = t.v[winner - 3];
        vec3_store(point, vertex);
        vec3_store(normal, vec3_dot(vertex - c, a) > 0.0f ? -a : a);
    }
    return best;
}

} // namespace

float contact_torus_triangle_edges(float point[3], float normal[3], const float centre[3],
                                   const float axle[3], float R, float r,
                                   const ContactTriangle* triangle, const float face_normal[3])
{
    return torus_edges(point, normal, vec3_load(centre), vec3_load(axle), R, r, make_tri(triangle),
                       vec3_load(face_normal), -INFINITY);
}

namespace {

// floor: the depth the caller already holds; results at or below it may be cut short
// (their point and normal are then unspecified). -INFINITY computes everything.
float torus_triangle(float point[3], float normal[3], Vec3 c, Vec3 a, float R, float r,
                     const Tri& t, float floor)
{
    const Vec3 nhat = vec3_unit(t.n);
    // Every ring point lies at least (height of c above the plane) - R above the face, and
    // so does the tube's reach: a depth beyond floor is impossible from this high up.
    // floor itself is returned: r - (above - R) can round to just above it, and point and
    // normal are not written here.
    const float above = vec3_dot(c - t.v[0], nhat);
    if (above - R >= r - floor)
        return floor;
    auto edge_case = [&]() { return r - torus_edges(point, normal, c, a, R, r, t, t.n, floor); };
    Vec3 d = vec3_cross(vec3_cross(t.n, a), a);
    const float dd = vec3_length(d);
    // A wheel lying flat on the face has no lowest ring point: only its rim can touch the
    // edges and vertices.
    if (!(dd > 0.0f))
        return edge_case();
    if (vec3_dot(d, t.n) > 0.0f)
        d = -d;
    const Vec3 D = d * (R / dd);
    const Vec3 low = c + D, high = c - D;
    if (vec3_dot(low - t.v[0], t.n) > 0.0f) {
        if (!inside_edges(t, low, t.n))
            return edge_case();
        const Vec3 foot = low - nhat * vec3_dot(low - t.v[0], nhat);
        const float h = vec3_length(foot - low);
        vec3_store(normal, nhat);
        vec3_store(point, circle_closest(c, a, R, foot) - nhat * r);
        return r - h;
    }
    if (vec3_dot(high - t.v[0], t.n) > 0.0f) {
        const Vec3 q = line_plane(c, d, t.v[0], t.n);
        if (inside_edges(t, q, t.n)) {
            vec3_store(normal, nhat);
            vec3_store(point, circle_closest(c, a, R, low) - nhat * r);
            return r - vec3_dot(low - t.v[0], nhat);
        }
        bool side[3];
        for (int k = 0; k < 3; ++k)
            side[k] = vec3_dot(a, t.v[k] - c) <= 0.0f;
        for (int k = 0; k < 3; ++k) {
            if (!(vec3_dot(q - t.v[k], vec3_cross(t.e[k], t.n)) > 0.0f) || side[k] == side[(k + 1) % 3])
                continue;
            const Vec3 x = line_plane(t.v[k], t.e[k], c, a);
            if (!(vec3_dot(x - c, x - c) < R * R))
                continue;
            // The edge pierces the wheel's disc.
            Vec3 tangent = vec3_cross(x - c, a);
            if (vec3_dot(tangent, t.n) < 0.0f)
                tangent = -tangent;
            const Vec3 m = vec3_unit(vec3_cross(t.e[k], tangent));
            vec3_store(normal, m);
            vec3_store(point, circle_closest(c, a, R, x) - m * r);
            return r - TINY;
        }
        return edge_case();
    }
    for (int k = 0; k < 3; ++k)
        if (vec3_dot(c - t.v[k], vec3_cross(t.e[k], UP)) > 0.0f)
            return edge_case();
    vec3_store(normal, UP);
    vec3_store(point, low);
    return 2.0f * R;
}

} // namespace

float contact_torus_triangle(float point[3], float normal[3], const float centre[3],
                             const float axle[3], float R, float r,
                             const ContactTriangle* triangle)
{
    return torus_triangle(point, normal, vec3_load(centre), vec3_load(axle), R, r, make_tri(triangle), -INFINITY);
}

namespace {

// Cell bounds of the walk along one axis. The coordinate is brought into a range where
// the conversion to int is defined and the walk stays short whatever the caller passes.
bool walk_bounds(const Terrain* t, float centre, float extent, int* first, int* last)
{
    (void)t;
    const float limit = 4194304.0f; // 2^22 cells: ints and float grid positions stay exact
    const float lo = std::fmax(std::floor((centre - extent) / t->spacing), -limit);
    const float hi = std::fmin(std::ceil((centre + extent) / t->spacing), limit);
    if (!(lo <= hi))
        return false;
    *first = (int)lo;
    *last = (int)hi - 1;
    if (*last - *first > WALK_MAX_CELLS)
        *last = *first + WALK_MAX_CELLS;
    return true;
}

void grid_vertex(const Terrain* t, int i, int k, float out[3])
{
    out[0] = (float)i * t->spacing;
    out[1] = terrain_sample(t, i, k);
    out[2] = (float)k * t->spacing;
}

template <class Test>
int walk(const Terrain* t, const float centre[3], float extent, Test test, float point[3],
         float normal[3], float* depth)
{
    *depth = 0.0f;
    if (!std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !std::isfinite(centre[2]) ||
        !(extent >= 0.0f) || !std::isfinite(extent))
        return 0;
    int x0, x1, z0, z1;
    if (!walk_bounds(t, centre[0], extent, &x0, &x1) ||
        !walk_bounds(t, centre[2], extent, &z0, &z1))
        return 0;
    float best = 0.0f;
    float best_point[3] = { 0.0f, 0.0f, 0.0f }, best_normal[3] = { 0.0f, 1.0f, 0.0f };
    for (int k = z0; k <= z1; ++k)
        for (int i = x0; i <= x1; ++i) {
            const int w = ((i ^ k) & 1) == 0 ? 1 : 0;
            ContactTriangle tri[2];
            grid_vertex(t, i, k, tri[0].v[0]);
            grid_vertex(t, i, k + 1, tri[0].v[1]);
            grid_vertex(t, i + 1, k + w, tri[0].v[2]);
            grid_vertex(t, i + 1, k + 1, tri[1].v[0]);
            grid_vertex(t, i + 1, k, tri[1].v[1]);
            grid_vertex(t, i, k + 1 - w, tri[1].v[2]);
            for (const ContactTriangle& tr : tri) {
                float p[3], n[3];
                const float d = test(p, n, &tr, best);
                if (d > best) {
                    best = d;
                    for (int j = 0; j < 3; ++j) {
                        best_point[j] = p[j];
                        best_normal[j] = n[j];
                    }
                }
            }
        }
    if (!(best > 0.0f))
        return 0;
    const float len = std::sqrt(best_normal[0] * best_normal[0] + best_normal[1] * best_normal[1] +
                                best_normal[2] * best_normal[2]);
    for (int j = 0; j < 3; ++j) {
        point[j] = best_point[j];
        normal[j] = len > 0.0f ? best_normal[j] / len : (j == 1 ? 1.0f : 0.0f);
    }
    *depth = best;
    return 1;
}

// Whether a sphere lies wholly above every corner of the patch the walk would test: then
// no triangle there can reach it. The margin is far beyond any rounding of the triangle
// tests, so skipping them changes no answer.
bool above_patch(const Terrain* t, const float centre[3], float radius)
{
    int x0, x1, z0, z1;
    if (!walk_bounds(t, centre[0], radius, &x0, &x1) || !walk_bounds(t, centre[2], radius, &z0, &z1))
        return false;
    float top = -INFINITY;
    for (int k = z0; k <= z1 + 1; ++k)
        for (int i = x0; i <= x1 + 1; ++i)
            top = max2(top, terrain_sample(t, i, k));
    return centre[1] - radius > top + ABOVE_MARGIN;
}

} // namespace

int contact_sphere_terrain_deepest(const Terrain* t, const float centre[3], float radius,
                                   float point[3], float normal[3], float* depth)
{
    if (above_patch(t, centre, radius)) {
        *depth = 0.0f;
        return 0;
    }
    return walk(
        t, centre, radius,
        [&](float p[3], float n[3], const ContactTriangle* tri, float) {
            return contact_sphere_triangle(p, n, centre, radius, tri);
        },
        point, normal, depth);
}

int contact_torus_terrain_at(const Terrain* t, const float centre[3], const float axle[3],
                             float R, float r, float point[3], float normal[3], float* depth)
{
    if (!std::isfinite(axle[0]) || !std::isfinite(axle[1]) || !std::isfinite(axle[2])) {
        *depth = 0.0f;
        return 0;
    }
    const Vec3 c = vec3_load(centre), a = vec3_load(axle);
    return walk(
        t, centre, R + r,
        [&](float p[3], float n[3], const ContactTriangle* tri, float best) {
            return torus_triangle(p, n, c, a, R, r, make_tri(tri), best);
        },
        point, normal, depth);
}

int contact_torus_terrain(const Terrain* t, const WheelContact* wheel, float point[3],
                          float normal[3], float* depth)
{
    const dReal* pos = dBodyGetPosition(wheel->wheel_body);
    dVector3 tip;
    dBodyGetRelPointPos(wheel->wheel_body, wheel->axle[0], wheel->axle[1], wheel->axle[2], tip);
    const float centre[3] = { (float)pos[0], (float)pos[1], (float)pos[2] };
    const float axle[3] = { (float)(tip[0] - pos[0]), (float)(tip[1] - pos[1]),
                            (float)(tip[2] - pos[2]) };
    return contact_torus_terrain_at(t, centre, axle, wheel->ring_radius, wheel->tube_radius,
                                    point, normal, depth);
}
