// geom.h: small single-precision geometry shared by the contact code: the nearest point of
// a circle and the meeting point of a line and a plane.
#pragma once

// The point of the circle (centre, axis, radius) nearest to point. The axis need not be
// unit length. A point on the axis gets a fixed, deterministic circle point.
void geom_circle_closest_point(float out[3], const float centre[3], const float axis[3],
                               float radius, const float point[3]);
// 1 and the meeting point, or 0 and out = line_point when the line is parallel to the plane.
int geom_line_plane_intersect(float out[3], const float line_point[3], const float direction[3],
                              const float plane_point[3], const float plane_normal[3]);
