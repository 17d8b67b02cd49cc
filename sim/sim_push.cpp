/*
 * Turns a body's velocity error into one bounded horizontal force; a level error of 0.875 ft/s
 * gives half of k.
 */
#include "sim/sim_push.h"

#include <algorithm>

#include "sim/sim_vec.h"

void sim_push_toward_velocity(dBodyID body, float k, const float target[3])
{
    const Vec3 dv = sim_vec_velocity(body) - vec3_load(target);
    const float len = vec3_length(dv);
    if (!(len >= 0.25f))
        return;
    const float f = -k * std::clamp((len - 0.25f) * 0.8f, 0.0f, 1.0f) / len;
    dBodyAddForce(body, f * dv.x, 0.0, f * dv.z);
}
