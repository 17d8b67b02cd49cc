// bike_internal.h: what the bike's own files share: body poses through the rest offsets
// of the table row, and the rotation between two orientations.
#pragma once
#include <ode/ode.h>

struct Bike;

// The row's rest position of body i (BIKE_BODY_*).
const float* bike_rest_position(const Bike* bike, int i);
// Puts every body at its rest position with the identity orientation and no motion.
void bike_place_at_rest(Bike* bike);
// The world point at the rest offset (point - origin) of the row, carried by body.
void bike_rel_point(dBodyID body, const float point[3], const float origin[3], dVector3 out);
// The rotation vector (axis times angle, rad) that turns r1 into r2 (both ODE 3x4
// matrices); zero when they are equal.
void bike_rotation_vector(const dReal* r1, const dReal* r2, dReal out[3]);
// The first n characters of the number text, then the plate texture; updates the count.
void bike_set_number(Bike* bike, const char* number);
// Loads the models, textures and maps of the four graphics groups (with the fallbacks).
void bike_load_graphics(Bike* bike, const char* rider_texture_path, const char* head_texture_path,
                        const char* bike_texture_path, const char* wheels_texture_path);
// Packing of a value in [lo, hi] into an unsigned code of max_code (255, 0xffff, 0xffffff):
// floor of the fraction; NaN and a zero-width range give 0, values outside clamp.
unsigned bike_frame_encode(double v, double lo, double hi, unsigned max_code);
double bike_frame_decode(unsigned n, double lo, double hi, unsigned max_code);
