/*
 * Turns simple solids into indexed triangles and prints them as model text. A solid is described
 * either as flat faces or as a function over a grid; both ways end in add_vertex and add_triangle,
 * which append to the given part, so several solids can share one. Winding is settled from the
 * vertex normals, so a wrong normal also turns its triangles round. The detail scale is shared by
 * the round solids and read as each is built, so it must be set beforehand.
 */
#include "tools/common/hv_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
HvVec add(HvVec a, HvVec b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
HvVec sub(HvVec a, HvVec b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
HvVec mul(HvVec a, float s) { return { a.x * s, a.y * s, a.z * s }; }
float dot(HvVec a, HvVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
HvVec cross(HvVec a, HvVec b) { return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }
float length(HvVec a) { return std::sqrt(dot(a, a)); }
HvVec unit(HvVec a)
{
    float l = length(a);
    return l > 0 ? mul(a, 1 / l) : HvVec { 0, 1, 0 };
}

// Signed power: keeps the sign of the base.
float spow(float base, float e)
{
    // pow gives NaN for a negative base with a fractional exponent, so the magnitude is raised and
    // the sign put back: spow(-0.25, 0.5) is -0.5.
    float m = std::pow(std::fabs(base), e);
    return base < 0 ? -m : m;
}

HvVec any_perpendicular(HvVec d)
{
    // d must have unit length. The helper changes to x when d is nearly vertical, because a cross
    // product with a parallel axis vanishes: d = (0, 1, 0) gives (0, 0, -1).
    HvVec helper = std::fabs(d.y) < 0.9f ? HvVec { 0, 1, 0 } : HvVec { 1, 0, 0 };
    return unit(cross(d, helper));
}

int add_vertex(HvPart& part, HvVec p, HvVec n, float u, float v, const HvWeigher& weigh)
{
    HvVertex vx;
    vx.p = p;
    vx.n = unit(n);
    vx.u = u;
    vx.v = v;
    // Cleared first, so a weigher need only set the bones that move this vertex.
    memset(vx.w, 0, sizeof vx.w);
    if (weigh)
        weigh(p, vx.w);
    else
        vx.w[0] = 1;
    part.vertices.push_back(vx);
    return int(part.vertices.size()) - 1;
}

// Adds a triangle wound counter-clockwise as seen along its vertices' normals; slivers of
// no area (the poles of round solids) are left out.
void add_triangle(HvPart& part, int a, int b, int c)
{
    const HvVertex& A = part.vertices[size_t(a)];
    const HvVertex& B = part.vertices[size_t(b)];
    const HvVertex& C = part.vertices[size_t(c)];
    // The length of g is twice the triangle's area, and its direction is the way the order a, b, c
    // faces.
    HvVec g = cross(sub(B.p, A.p), sub(C.p, A.p));
    if (length(g) < 1e-9f)
        return;
    HvVec n = add(add(A.n, B.n), C.n);
    part.triangles.push_back(a);
    if (dot(g, n) >= 0) {
        part.triangles.push_back(b);
        part.triangles.push_back(c);
    } else {
        part.triangles.push_back(c);
        part.triangles.push_back(b);
    }
}

// Takes the corners in order round the edge and splits along a-c. Each half is tested on its own,
// so a quad with two corners at a pole still leaves one triangle.
void add_quad(HvPart& part, int a, int b, int c, int d)
{
    add_triangle(part, a, b, c);
    add_triangle(part, a, c, d);
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// A grid of (columns + 1) x (rows + 1) vertices from a surface function.
void add_grid(HvPart& part, int columns, int rows, HvUvRect uv, const HvWeigher& weigh,
              const std::function<void(float s, float t, HvVec& p, HvVec& n)>& surface)
{
    int first = int(part.vertices.size());
    for (int j = 0; j <= rows; j++)
        for (int i = 0; i <= columns; i++) {
            // Both ends are included, so a closed surface has its seam vertices twice, once with
            // u0 and once with u1. columns and rows must be at least 1.
            float s = float(i) / float(columns), t = float(j) / float(rows);
            HvVec p, n;
            surface(s, t, p, n);
            add_vertex(part, p, n, lerp(uv.u0, uv.u1, s), lerp(uv.v0, uv.v1, t), weigh);
        }
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < columns; i++) {
            // Rows lie columns + 1 apart: with 4 columns and first = 0, cell i = 2, j = 1 has a =
            // 7 and the quad 7, 8, 13, 12.
            int a = first + j * (columns + 1) + i;
            add_quad(part, a, a + 1, a + columns + 2, a + columns + 1);
        }
}

void add_face(HvPart& part, HvVec c0, HvVec c1, HvVec c2, HvVec c3, HvVec outward, HvUvRect uv,
              const HvWeigher& weigh)
{
    // The corners may run either way, so outward decides the sign. Each face gets four vertices of
    // its own, which keeps the edges between faces sharp.
    HvVec n = unit(cross(sub(c1, c0), sub(c3, c0)));
    if (dot(n, outward) < 0)
        n = mul(n, -1);
    int a = add_vertex(part, c0, n, uv.u0, uv.v0, weigh);
    int b = add_vertex(part, c1, n, uv.u1, uv.v0, weigh);
    int c = add_vertex(part, c2, n, uv.u1, uv.v1, weigh);
    int d = add_vertex(part, c3, n, uv.u0, uv.v1, weigh);
    add_quad(part, a, b, c, d);
}

// Six faces of a hexahedron given its eight corners: index bit 0 = +s, bit 1 = +t,
// bit 2 = +r; u runs along the first edge of each face, v along the second.
void add_hexahedron(HvPart& part, const HvVec corner[8], HvUvRect uv, const HvWeigher& weigh)
{
    HvVec centre = { 0, 0, 0 };
    for (int i = 0; i < 8; i++)
        centre = add(centre, mul(corner[i], 0.125f));
    // Each row walks round its face, neighbours differing in one index bit; an order such as 0, 1,
    // 2, 3 would cross over itself.
    static const int faces[6][4] = {
        { 0, 1, 3, 2 }, { 4, 6, 7, 5 }, // r = 0 and r = 1 ends
        { 0, 4, 5, 1 }, { 2, 3, 7, 6 }, // t = 0 and t = 1
        { 0, 2, 6, 4 }, { 1, 5, 7, 3 }, // s = 0 and s = 1
    };
    for (const auto& f : faces) {
        // Outward is taken as away from the solid's centre, so tapered solids and mirrored axes
        // need no special case.
        HvVec mid = mul(add(add(corner[f[0]], corner[f[1]]), add(corner[f[2]], corner[f[3]])), 0.25f);
        add_face(part, corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]], sub(mid, centre), uv, weigh);
    }
}
} // namespace

HvPart hv_part(float shininess, float env, float r, float g, float b)
{
    HvPart p;
    p.shininess = shininess;
    p.env = env;
    p.specular[0] = r;
    p.specular[1] = g;
    p.specular[2] = b;
    return p;
}

void hv_box(HvPart& part, HvVec centre, HvVec ax, HvVec ay, HvVec az, HvUvRect uv,
            const HvWeigher& weigh)
{
    HvVec corner[8];
    // Corner 5 (binary 101) is centre + ax - ay + az.
    for (int i = 0; i < 8; i++)
        corner[i] = add(add(add(centre, mul(ax, (i & 1) ? 1.0f : -1.0f)), mul(ay, (i & 2) ? 1.0f : -1.0f)),
                        mul(az, (i & 4) ? 1.0f : -1.0f));
    add_hexahedron(part, corner, uv, weigh);
}

void hv_beam(HvPart& part, HvVec a, HvVec b, HvVec up, float wa, float ha, float wb, float hb,
             HvUvRect uv, const HvWeigher& weigh)
{
    HvVec d = unit(sub(b, a));
    // up need not be perpendicular to the beam: side is made square to both, then height is
    // rebuilt from side and d. When up runs along the beam the cross product vanishes and an
    // arbitrary side is used.
    HvVec side = cross(d, up);
    side = length(side) > 1e-6f ? unit(side) : any_perpendicular(d);
    HvVec height = unit(cross(side, d));
    HvVec corner[8];
    for (int i = 0; i < 8; i++) {
        bool at_b = (i & 4) != 0;
        float w = at_b ? wb : wa, h = at_b ? hb : ha;
        HvVec base = at_b ? b : a;
        corner[i] = add(add(base, mul(side, (i & 1) ? w : -w)), mul(height, (i & 2) ? h : -h));
    }
    add_hexahedron(part, corner, uv, weigh);
}

namespace {
float detail_scale = 1.0f;

int scaled_count(int n, int least)
{
    // Rounds to the nearest count: at scale 0.25, 10 becomes 3, and 8 becomes 2, which is raised
    // to a least of 3. A count already below the least is passed through unchanged.
    const int m = int(float(n) * detail_scale + 0.5f);
    return n < least ? n : (m < least ? least : m);
}
} // namespace

void hv_set_detail(float k)
{
    detail_scale = k > 0 && k <= 1 ? k : 1.0f;
}

void hv_tube(HvPart& part, HvVec a, HvVec b, float ra, float rb, int sides, HvUvRect uv,
             const HvWeigher& weigh, int rings, bool open)
{
    // Scaled once here, so the wall and the end caps keep the same number of sides; rings is used
    // as given.
    sides = scaled_count(sides, 3);
    HvVec axis = sub(b, a);
    float len = length(axis);
    HvVec d = unit(axis);
    HvVec e1 = any_perpendicular(d);
    HvVec e2 = cross(d, e1);
    const float two_pi = 6.28318530718f;
    // Tilts the wall normals toward the narrower end: radii 2 and 1 over a length of 2 give 0.5
    // along d for each 1 outward. add_vertex brings the sum back to unit length.
    float slope = len > 0 ? (ra - rb) / len : 0;
    add_grid(part, sides, rings, uv, weigh, [&](float s, float t, HvVec& p, HvVec& n) {
        float angle = s * two_pi;
        HvVec radial = add(mul(e1, std::cos(angle)), mul(e2, std::sin(angle)));
        p = add(add(a, mul(axis, t)), mul(radial, lerp(ra, rb, t)));
        n = add(radial, mul(d, slope));
    });
    if (open)
        return;
    // The caps need their own vertices because their normals run along the axis. The last triangle
    // wraps to the first rim vertex, and the rim's texture coordinates trace an ellipse inside the
    // rect. An end of radius 0 adds vertices but no triangles.
    for (int end = 0; end < 2; end++) {
        HvVec centre = end ? b : a;
        float r = end ? rb : ra;
        HvVec n = end ? d : mul(d, -1);
        float uc = (uv.u0 + uv.u1) / 2, vc = (uv.v0 + uv.v1) / 2;
        int c = add_vertex(part, centre, n, uc, vc, weigh);
        int first = int(part.vertices.size());
        for (int i = 0; i < sides; i++) {
            float angle = float(i) / float(sides) * two_pi;
            HvVec radial = add(mul(e1, std::cos(angle)), mul(e2, std::sin(angle)));
            add_vertex(part, add(centre, mul(radial, r)), n, uc + (uv.u1 - uv.u0) / 2 * std::cos(angle),
                       vc + (uv.v1 - uv.v0) / 2 * std::sin(angle), weigh);
        }
        for (int i = 0; i < sides; i++)
            add_triangle(part, c, first + i, first + (i + 1) % sides);
    }
}

void hv_blob(HvPart& part, HvVec centre, HvVec ax, HvVec ay, HvVec az, float squareness,
             int sides, int rings, HvUvRect uv, const HvWeigher& weigh)
{
    sides = scaled_count(sides, 3);
    rings = scaled_count(rings, 2);
    const float pi = 3.14159265359f;
    HvVec ux = unit(ax), uy = unit(ay), uz = unit(az);
    float lx = length(ax), ly = length(ay), lz = length(az);
    // Points use the exponent e and normals 2 - e; at squareness 1 both are 1, the plain
    // ellipsoid.
    float e = squareness, ne = 2 - squareness;
    add_grid(part, sides, rings, uv, weigh, [&](float s, float t, HvVec& p, HvVec& n) {
        float u = -pi + s * 2 * pi;
        float v = -pi / 2 + t * pi;
        float cv = std::cos(v), sv = std::sin(v), cu = std::cos(u), su = std::sin(u);
        // In floats the cosine at a pole is about 4e-8, not 0, and a small exponent magnifies it:
        // to the power 0.2 it is about 0.03, enough to open a hole.
        if (t == 0 || t == 1)
            cv = 0; // exact poles, so their slivers are dropped
        p = add(add(add(centre, mul(ax, spow(cv, e) * spow(cu, e))), mul(ay, spow(sv, e))),
                mul(az, spow(cv, e) * spow(su, e)));
        // Dividing by the half-axis lengths leans the normals toward the short axes, as on a
        // flattened ellipsoid; all three lengths must be above 0.
        HvVec local = { spow(cv, ne) * spow(cu, ne) / lx, spow(sv, ne) / ly, spow(cv, ne) * spow(su, ne) / lz };
        n = add(add(mul(ux, local.x), mul(uy, local.y)), mul(uz, local.z));
        if (length(n) < 1e-6f)
            n = sub(p, centre);
    });
}

void hv_ring(HvPart& part, HvVec centre, float R, float radial, float lateral, float squareness,
             int sides, int section_sides, HvUvRect uv)
{
    sides = scaled_count(sides, 3);
    section_sides = scaled_count(section_sides, 3);
    const float two_pi = 6.28318530718f;
    float e = squareness, ne = 2 - squareness;
    add_grid(part, sides, section_sides, uv, nullptr, [&](float s, float t, HvVec& p, HvVec& n) {
        // theta goes round the x axis and phi round the section: with R = 1 and radial = 0.1, phi
        // = 0 lies 1.1 from the axis and phi = pi lies 0.9.
        float theta = s * two_pi, phi = t * two_pi;
        float rr = spow(std::cos(phi), e) * radial, ll = spow(std::sin(phi), e) * lateral;
        float nr = spow(std::cos(phi), ne) / radial, nl = spow(std::sin(phi), ne) / lateral;
        float c = std::cos(theta), sn = std::sin(theta);
        p = add(centre, HvVec { ll, (R + rr) * c, (R + rr) * sn });
        n = { nl, nr * c, nr * sn };
        if (length(n) < 1e-6f)
            n = { 0, c, sn };
    });
}

void hv_plate(HvPart& part, HvVec corner, HvVec edge_u, HvVec edge_v, float thickness, HvUvRect uv,
              const HvWeigher& weigh)
{
    HvVec normal = unit(cross(edge_u, edge_v));
    // The given corner lies midway through the thickness, so each face is half of it away.
    HvVec front = add(corner, mul(normal, thickness / 2));
    HvVec back = add(corner, mul(normal, -thickness / 2));
    // The front face carries the texture upright; the back and the edges get its corner.
    HvUvRect spot = { uv.u0, uv.v0, uv.u0 + (uv.u1 - uv.u0) * 0.05f, uv.v0 + (uv.v1 - uv.v0) * 0.05f };
    add_face(part, front, add(front, edge_u), add(add(front, edge_u), edge_v), add(front, edge_v), normal, uv, weigh);
    add_face(part, back, add(back, edge_v), add(add(back, edge_u), edge_v), add(back, edge_u), mul(normal, -1), spot, weigh);
    // Each entry is a start and an edge, going once round the front face; the loop drops both ends
    // by the full thickness to reach the back.
    HvVec edges[4][2] = { { front, edge_u }, { add(front, edge_u), edge_v },
                          { add(add(front, edge_u), edge_v), mul(edge_u, -1) }, { add(front, edge_v), mul(edge_v, -1) } };
    HvVec middle = add(corner, mul(add(edge_u, edge_v), 0.5f));
    for (auto& e : edges) {
        HvVec a = e[0], b = add(e[0], e[1]);
        HvVec a2 = sub(a, mul(normal, thickness)), b2 = sub(b, mul(normal, thickness));
        HvVec mid = mul(add(add(a, b), add(a2, b2)), 0.25f);
        add_face(part, a, b, b2, a2, sub(mid, middle), spot, weigh);
    }
}

void hv_translate(HvPart& part, HvVec d)
{
    // Normals do not change under a move. Bone weights stay as computed from the position before
    // it, so weighers see the unmoved coordinates.
    for (HvVertex& v : part.vertices)
        v.p = add(v.p, d);
}

int hv_triangle_count(const HvModel& model)
{
    int n = 0;
    for (const HvPart& p : model.parts)
        n += int(p.triangles.size() / 3);
    return n;
}

namespace {
// A compact decimal: at most `decimals` places, no trailing zeros, never "-0".
void put_number(std::string& out, float x, int decimals)
{
    char b[48];
    snprintf(b, sizeof b, "%.*f", decimals, double(x));
    char* end = b + strlen(b);
    // Zeros are stripped only after a decimal point, so "10" keeps its zero. 1.5000 becomes "1.5",
    // 2.0000 becomes "2", and -0.00001 goes through "-0.0000" to "-0", written as "0".
    if (strchr(b, '.')) {
        while (end[-1] == '0')
            *--end = 0;
        if (end[-1] == '.')
            *--end = 0;
    }
    out += strcmp(b, "-0") == 0 ? "0" : b;
}
} // namespace

std::string hv_text(const HvModel& model, const char* tag)
{
    std::string out;
    if (model.bones > 0)
        out += "HV2\n" + std::to_string(model.bones) + " " + tag + "\n";
    else
        out += "HV1\n";
    for (const HvPart& part : model.parts) {
        char header[160];
        snprintf(header, sizeof header, "%g %g %g %g %g %d %d\n", double(part.shininess), double(part.env),
                 double(part.specular[0]), double(part.specular[1]), double(part.specular[2]),
                 int(part.vertices.size()), int(part.triangles.size() / 3));
        out += header;
        for (const HvVertex& v : part.vertices) {
            const float numbers[8] = { v.p.x, v.p.y, v.p.z, v.n.x, v.n.y, v.n.z, v.u, v.v };
            for (int i = 0; i < 8; i++) {
                put_number(out, numbers[i], 4);
                out += ' ';
            }
            // bones must not exceed HV_MESH_MAX_BONES, the length of w.
            for (int b = 0; b < model.bones; b++) {
                put_number(out, v.w[b], 3);
                out += ' ';
            }
            out.back() = '\n';
        }
        // Indices are written as stored, counting from 0 within each part.
        for (size_t i = 0; i < part.triangles.size(); i += 3)
            out += std::to_string(part.triangles[i]) + " " + std::to_string(part.triangles[i + 1]) + " "
                + std::to_string(part.triangles[i + 2]) + "\n";
    }
    return out;
}
