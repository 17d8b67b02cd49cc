// shape.h: the contacts that involve collision shapes (engine/shape.h reads and caches
// them): sphere against sphere, shape against shape, a wheel's tyre against a shape, a
// shape against the ground, and the tether between two body points. Contacts become joints in contact_group
// for one step. Which parts of a bike are tested against what is the bike code's choice.
#pragma once
#include <ode/ode.h>

#include "engine/shape.h"

struct Terrain;
struct WheelContact;

// The spring and damping of each contact kind, lbf/ft and lbf s/ft.
constexpr float CONTACT_TERRAIN_KP = 2500.0f, CONTACT_TERRAIN_KD = 250.0f;
constexpr float CONTACT_TYRE_MU = 1.0f, CONTACT_TYRE_KP = 25000.0f, CONTACT_TYRE_KD = 2500.0f;
constexpr float CONTACT_TETHER_KP = 5000.0f, CONTACT_TETHER_KD = 500.0f;
constexpr float CONTACT_PENALTY_MAX = 1000.0f; // lbf

// Where a contact was made, in the layout of a WheelContact's contact fields.
struct ContactInfo {
    float point[3];
    float point_velocity[3]; // of body A at the point
    float normal[3];         // unit, from A toward B
    float depth;
    dJointFeedback feedback;
};

// ---- queries ----------------------------------------------------------------------------
// ODE's error reduction and constraint force mixing of a spring kp and damper kd over
// one sim_step.
float contact_soft_erp(float kp, float kd);
float contact_soft_cfm(float kp, float kd);
// A body's pose as the contact functions take it.
void shape_body_pose(dBodyID body, float position[3], float orientation[3][3]);

// ---- contacts (main thread, inside the world tick) ---------------------------------------
// orientation is row-major: a sphere's world centre is R c + p, c from the template.
// Overwrites the instance's sphere centres with their world positions.
void shape_transform(Shape* shape, const float position[3], const float orientation[3][3]);
// 1 when the spheres overlap. Either body may be null (static); with both null it only
// tests. With penalty no joint is made: opposite forces of at most 1000 lbf are applied
// to the enabled bodies instead. info, when given, receives the contact.
int contact_sphere_sphere(const ShapeSphere* a, dBodyID body_a, const ShapeSphere* b,
                          dBodyID body_b, int penalty, ContactInfo* info);
// 0 when the two shapes' bounding spheres at these positions do not overlap: then no
// sphere of one can touch a sphere of the other.
int shape_bounds_overlap(const Shape* a, const float position_a[3], const Shape* b, const float position_b[3]);
int contact_shape_shape(Shape* a, dBodyID body_a, const float position_a[3],
                        const float orientation_a[3][3], Shape* b, dBodyID body_b,
                        const float position_b[3], const float orientation_b[3][3], int penalty);
// The tyre as spheres of tube radius on its ring; fills wheel's contact fields with the
// deepest overlap only when the wheel has no ground contact this step (depth 0).
int contact_wheel_shape(Shape* shape, dBodyID body, const float position[3],
                        const float orientation[3][3], WheelContact* wheel, int penalty);
// 1 when any sphere penetrates the ground; joints only when body is not null.
int contact_shape_terrain(Shape* shape, dBodyID body, const float position[3],
                          const float orientation[3][3], const Terrain* t);
// Points in the bodies' own coordinates; pulls them together when farther apart than
// max_distance (ft).
void sim_tether_bodies(dBodyID body_a, const float point_a[3], dBodyID body_b,
                       const float point_b[3], float max_distance);
