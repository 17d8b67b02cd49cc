/*
 * Finds the nearest circle point by projecting an offset onto the circle's plane and rescaling it
 * to the radius, and a line's meeting point with a plane by solving for the line parameter.
 */
#include "sim/geom.h"

#include <cmath>

void geom_circle_closest_point(float out[3], const float centre[3], const float axis[3],
                               float radius, const float point[3])
{
    const float aa = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    auto perpendicular = [&](const float v[3], float u[3]) {
        // A zero axis leaves the vector unprojected instead of dividing by zero.
        const float k = aa > 0.0f ? (v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2]) / aa : 0.0f;
        for (int i = 0; i < 3; ++i)
            u[i] = v[i] - axis[i] * k;
        return u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    };
    const float w[3] = { point[0] - centre[0], point[1] - centre[1], point[2] - centre[2] };
    float u[3];
    float uu = perpendicular(w, u);
    // On the axis every circle point is as near as any other: take the first of a fixed
    // list of directions that is not along the axis.
    for (int counter = 1; !(uu >= radius * 1e-6f) && counter < 8; ++counter) {
        const float v[3] = { (counter & 1) ? radius : 0.0f, (counter & 2) ? radius : 0.0f,
                             (counter & 4) ? radius : 0.0f };
        uu = perpendicular(v, u);
    }
    const float len = std::sqrt(uu);
    const float k = len > 0.0f ? radius / len : 0.0f;
    for (int i = 0; i < 3; ++i)
        out[i] = centre[i] + u[i] * k;
}

int geom_line_plane_intersect(float out[3], const float line_point[3], const float direction[3],
                              const float plane_point[3], const float plane_normal[3])
{
    const float k = direction[0] * plane_normal[0] + direction[1] * plane_normal[1] +
                    direction[2] * plane_normal[2];
    // Only an exact zero counts as parallel; a nearly parallel line still returns 1, with a point
    // that may be very far away.
    if (k == 0.0f) {
        for (int i = 0; i < 3; ++i)
            out[i] = line_point[i];
        return 0;
    }
    const float t = ((plane_point[0] - line_point[0]) * plane_normal[0] +
                     (plane_point[1] - line_point[1]) * plane_normal[1] +
                     (plane_point[2] - line_point[2]) * plane_normal[2]) / k;
    for (int i = 0; i < 3; ++i)
        out[i] = line_point[i] + direction[i] * t;
    return 1;
}
