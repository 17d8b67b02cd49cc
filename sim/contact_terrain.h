// contact_terrain.h: how deep a sphere or a wheel's tyre (a torus around the axle)
// penetrates the ground's triangles, where, and which way it is pushed out. Each query
// keeps the single deepest penetration; making contact joints is the callers' job.
// Depths are positive when penetrating; normals point out of the ground.
#pragma once

struct Terrain;
struct WheelContact;

// A triangle's three vertices; the face normal (V1 - V0) x (V2 - V0) points up.
struct ContactTriangle { float v[3][3]; };

// ---- the ground ---------------------------------------------------------------------------
// 1 with point, unit normal and depth when some triangle under the sphere is penetrated.
int contact_sphere_terrain_deepest(const Terrain* t, const float centre[3], float radius,
                                   float point[3], float normal[3], float* depth);
// The tyre of a wheel: centre from the wheel body's position, axle from its local axle
// turned into the world. 1 with point, unit normal and depth when touching.
int contact_torus_terrain(const Terrain* t, const WheelContact* wheel, float point[3],
                          float normal[3], float* depth);
// The same for a torus given in world coordinates (axle of any non-zero length).
int contact_torus_terrain_at(const Terrain* t, const float centre[3], const float axle[3],
                             float ring_radius, float tube_radius, float point[3],
                             float normal[3], float* depth);

// ---- one triangle -------------------------------------------------------------------------
// The depth (0 or below for none); point and normal are written when it is above 0.
float contact_sphere_triangle(float point[3], float normal[3], const float centre[3],
                              float radius, const ContactTriangle* tri);
// The depth; point and (possibly unnormalised) normal are always written.
float contact_torus_triangle(float point[3], float normal[3], const float centre[3],
                             const float axle[3], float ring_radius, float tube_radius,
                             const ContactTriangle* tri);
// The smallest distance between the ring circle and the triangle's edges and vertices
// (vertices measured to the wheel's disc), with point and normal.
float contact_torus_triangle_edges(float point[3], float normal[3], const float centre[3],
                                   const float axle[3], float ring_radius, float tube_radius,
                                   const ContactTriangle* tri, const float face_normal[3]);
