// hv_mesh.h: building .hv model text from simple solids (boxes, beams, tubes, rounded
// blocks, rings) for mkdata, the tests and the benchmarks. Feet, y up, models face -z.
#pragma once
#include <functional>
#include <string>
#include <vector>

enum { HV_MESH_MAX_BONES = 9 };

struct HvVec {
    float x, y, z;
};

struct HvVertex {
    HvVec p, n;
    float u, v;                    // as written in the file (v counts up from the image bottom)
    float w[HV_MESH_MAX_BONES];    // bone weights, used when the model has bones
};

struct HvPart {
    float shininess = 16;  // -1: environment-mapped
    float env = 1;
    float specular[3] = { 0.3f, 0.3f, 0.3f };
    std::vector<HvVertex> vertices;
    std::vector<int> triangles;
};

struct HvModel {
    int bones = 0; // 0 writes HV1, else HV2 with that many weights per vertex
    std::vector<HvPart> parts;
};

// A rectangle of the texture, in file coordinates (u right, v up from the bottom).
struct HvUvRect {
    float u0, v0, u1, v1;
};

// Weights of a vertex from its position; null gives every vertex bone 0 only.
typedef std::function<void(const HvVec& p, float* w)> HvWeigher;

HvPart hv_part(float shininess, float env, float r, float g, float b);

// Solids. Each appends to the part with outward normals and counter-clockwise triangles.
// A box: centre, three half-axes (any orientation). Each face maps onto the whole rect.
void hv_box(HvPart& part, HvVec centre, HvVec ax, HvVec ay, HvVec az, HvUvRect uv,
            const HvWeigher& weigh = nullptr);
// A beam from a to b: rectangular sections of half sizes (wa, ha) at a and (wb, hb) at b;
// up gives the direction of the height.
void hv_beam(HvPart& part, HvVec a, HvVec b, HvVec up, float wa, float ha, float wb, float hb,
             HvUvRect uv, const HvWeigher& weigh = nullptr);
// The round solids below (tube, blob, ring) of every later call take their side, ring and
// section counts times k (0 < k <= 1), never fewer than 3 sides and 2 rings: coarser detail
// variants of the same model. 1 restores the full counts.
void hv_set_detail(float k);
// A round tube from a to b with radii ra, rb, closed at both ends unless open.
void hv_tube(HvPart& part, HvVec a, HvVec b, float ra, float rb, int sides, HvUvRect uv,
             const HvWeigher& weigh = nullptr, int rings = 1, bool open = false);
// A rounded block (superellipsoid): centre, half-axes, squareness 1 = ellipsoid, toward 0 =
// box. Texture: u around, v from bottom to top.
void hv_blob(HvPart& part, HvVec centre, HvVec ax, HvVec ay, HvVec az, float squareness,
             int sides, int rings, HvUvRect uv, const HvWeigher& weigh = nullptr);
// A ring about the x axis through centre: radius R of the section's centre, section half
// sizes radial and lateral, squareness of the section as hv_blob's.
void hv_ring(HvPart& part, HvVec centre, float R, float radial, float lateral, float squareness,
             int sides, int section_sides, HvUvRect uv);
// A thin quad (both sides) for plates: corner and two edge vectors.
void hv_plate(HvPart& part, HvVec corner, HvVec edge_u, HvVec edge_v, float thickness, HvUvRect uv,
              const HvWeigher& weigh = nullptr);

// Moves every vertex of the part by d (into a body's own frame).
void hv_translate(HvPart& part, HvVec d);

int hv_triangle_count(const HvModel& model);
// The file text: "HV1" or "HV2\n<bones> <tag>" and each part; numbers with 5 decimals.
std::string hv_text(const HvModel& model, const char* tag = "bones");
