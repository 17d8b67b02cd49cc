/*
 * Computes camera positions and view matrices from a body's pose, the terrain and the CameraState
 * passed in. The chase placement yields an eye and a target, which camera_look_at can turn into a
 * matrix; the free camera derives its looking direction from yaw and pitch instead. Both matrices
 * come from view_from_direction, so they share one axis convention. The chase direction is kept in
 * the state from call to call, for moments when no new one can be computed.
 */
#include "game/cameras.h"

#include <algorithm>
#include <cmath>

#include "engine/vec3.h"
#include "terrain/terrain.h"

CameraState cameras;

float camera_ground_height(const Terrain* t, float x, float z, float r)
{
    const float c = t->spacing;
    // Rounding outward takes in the fading ring too: the next column or row beyond the box is at
    // least r + c from the centre and would weigh 0.
    const int c0 = (int)std::floor((x - r) / c), c1 = (int)std::ceil((x + r) / c);
    const int r0 = (int)std::floor((z - r) / c), r1 = (int)std::ceil((z + r) / c);
    double sum = 0, weights = 0;
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            const float d = std::hypot(c * (float)col - x, c * (float)row - z);
            float w = 0;
            // With r = 10 and a spacing of 2, a grid point 9 away weighs 1, one 11 away weighs (12
            // - 11) / 2 = 0.5 and one 12 away nothing. The fade keeps the height from jumping as
            // points enter or leave the disc.
            if (d < r)
                w = 1;
            else if (d < r + c)
                w = (r + c - d) / c;
            if (w > 0) {
                sum += (double)w * terrain_sample(t, col, row);
                weights += w;
            }
        }
    // Avoids dividing by zero when no point got any weight.
    if (weights <= 0)
        return terrain_sample(t, c0, r0);
    return (float)(sum / weights);
}

void camera_chase_place(const Terrain* t, const CameraBody* b, int local, int rigid,
                        const float chase_center[3], CameraState* s, float eye[3], float target[3])
{
    const float* m = b->rotation;
    for (int i = 0; i < 3; ++i)
        target[i] = b->position[i] + m[i * 3 + 0] * chase_center[0] + m[i * 3 + 1] * chase_center[1] +
                    m[i * 3 + 2] * chase_center[2];
    float distance = 0, height = 0, dx = 0, dz = 0;
    if (local) {
        distance = 10;
        height = 5;
        // Forward is the body's negated z axis.
        const float fx = -m[2], fz = -m[8];
        const float vx = b->velocity[0], vz = b->velocity[2];
        const float speed = std::hypot(vx, vz);
        if (rigid) {
            dx = fx;
            dz = fz;
        } else if (speed >= 30) {
            dx = vx;
            dz = vz;
        } else {
            // At 10 ft/s or less this is the heading alone, at 30 the motion alone, matching the
            // branch above. The velocity is not normalised, so motion takes over early: at 12 ft/s
            // k is 0.1, and the heading counts 0.9 against 1.2 for the motion.
            const float k = std::clamp((speed - 10) * 0.05f, 0.0f, 1.0f);
            dx = fx + k * (vx - fx);
            dz = fz + k * (vz - fz);
        }
        const float len = std::hypot(dx, dz);
        if (len > 0) {
            s->chase_direction[0] = dx / len;
            s->chase_direction[1] = dz / len;
        }
        // The camera sits opposite the direction of travel.
        dx = -s->chase_direction[0];
        dz = -s->chase_direction[1];
    } else {
        distance = s->orbit_distance;
        height = s->orbit_height;
        dx = std::sin(s->orbit_angle);
        dz = std::cos(s->orbit_angle);
    }
    eye[0] = target[0] + dx * distance;
    eye[2] = target[2] + dz * distance;
    eye[1] = target[1] + height;
    // The eye's x and z must be final before the ground under it is sampled. Only the eye is
    // lifted, so over high ground the camera looks down more steeply at the same target.
    if (t && t->heights)
        eye[1] = std::max(eye[1], camera_ground_height(t, eye[0], eye[2], 10) + 5);
}

namespace {

// Columns right, up, backward for a looking direction; straight up or down keeps +x right.
void view_from_direction(const float forward[3], float view[9])
{
    const Vec3 back = vec3_unit(-vec3_load(forward));
    Vec3 right = vec3_cross({ 0, 1, 0 }, back);
    if (vec3_length(right) == 0)
        right = { 1, 0, 0 };
    // The cross product's length is the cosine of the pitch, 0.5 when looking up 60 degrees, so it
    // is normalised before up is derived from it.
    right = vec3_unit(right);
    const Vec3 up = vec3_cross(back, right);
    const float columns[3][3] = { { right.x, right.y, right.z }, { up.x, up.y, up.z },
                                  { back.x, back.y, back.z } };
    // The axes are held as rows above and transposed here: view[0], view[3] and view[6] are right.
    // Looking along -z gives the identity matrix.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            view[i * 3 + j] = columns[j][i];
}

} // namespace

void camera_look_at(const float eye[3], const float target[3], float view[9])
{
    const float forward[3] = { target[0] - eye[0], target[1] - eye[1], target[2] - eye[2] };
    view_from_direction(forward, view);
}

void camera_free_direction(const CameraState* s, float out[3])
{
    // Yaw 0 looks along +z and yaw pi/2 along +x. The cosine of the pitch shrinks the horizontal
    // part so that the vector keeps unit length.
    out[0] = std::sin(s->camera_yaw) * std::cos(s->camera_pitch);
    out[1] = std::sin(s->camera_pitch);
    out[2] = std::cos(s->camera_yaw) * std::cos(s->camera_pitch);
}

void camera_free_view(const CameraState* s, float view[9])
{
    float forward[3];
    camera_free_direction(s, forward);
    view_from_direction(forward, view);
}
