/*
 * Builds a rotation whose columns are the right, up and forward axes of an object on the ground.
 * The angle also selects the case: from STATUE_FACE_EYE_ANGLE up it gives the identity, at -2 pi
 * or below the object stays upright, and in between it tilts with the slope.
 */
#include "terrain/sim_orient.h"

#include <cmath>

#include "engine/vec3.h"
#include "terrain/terrain.h"

void sim_orient_on_terrain(const Terrain* t, float m[3][3], float x, float z, float angle)
{
    if (angle >= STATUE_FACE_EYE_ANGLE) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m[i][j] = i == j ? 1.0f : 0.0f;
        return;
    }
    float r[3] = { std::cos(angle), 0.0f, -std::sin(angle) };
    float u[3] = { 0.0f, 1.0f, 0.0f };
    if (angle > -2.0f * (float)M_PI) {
        const float h0 = terrain_height_at(t, x, z);
        const float h1 = terrain_height_at(t, x + 1.0f, z);
        const float h2 = terrain_height_at(t, x, z + 1.0f);
        // The steps as they come out in single precision, so that far from the origin the
        // plane still passes through the three samples.
        const float dx = (x + 1.0f) - x;
        const float dz = (z + 1.0f) - z;
        // The ground normal from two edges: a rise of 0.5 along x alone gives about (-0.5, 1, 0),
        // leaning downhill.
        u[0] = -(h1 - h0) * dz;
        u[1] = dx * dz;
        u[2] = -(h2 - h0) * dx;
        vec3_normalize(u);
    }
    float f[3] = { r[1] * u[2] - r[2] * u[1], r[2] * u[0] - r[0] * u[2], r[0] * u[1] - r[1] * u[0] };
    vec3_normalize(f);
    // Right is rebuilt from up and forward, because the level one is not perpendicular to a tilted
    // up.
    r[0] = u[1] * f[2] - u[2] * f[1];
    r[1] = u[2] * f[0] - u[0] * f[2];
    r[2] = u[0] * f[1] - u[1] * f[0];
    vec3_normalize(u);
    for (int i = 0; i < 3; ++i) {
        m[i][0] = r[i];
        m[i][1] = u[i];
        m[i][2] = f[i];
    }
}
