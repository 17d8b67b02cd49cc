#include "sim/sim_body.h"

#include <cmath>

#include "engine/vec3.h"

float sim_body_roll_angle(dBodyID body)
{
    const dReal* r = dBodyGetRotation(body);
    // The body's up (0, 1, 0) and forward (0, 0, -1) in world coordinates: columns 1 and -2.
    const float up[3] = { (float)r[1], (float)r[5], (float)r[9] };
    const float fx = (float)-r[2], fz = (float)-r[10];
    const float flat = std::sqrt(fx * fx + fz * fz);
    // Pointing straight up or down there is no horizontal right-hand direction to lean
    // from; such a body counts as upright rather than giving NaN to every caller.
    if (!(flat > 0))
        return 0.0f;
    const float h[3] = { -fz / flat, 0.0f, fx / flat }; // horizontal, to the body's right
    float c = vec3_dot(up, h);
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    return std::acos(c) - 1.57079632679489661923f;
}
