/*
 * Computes what a 3D view needs before drawing: the projection for a drawable's size, and the eye
 * and view matrix of a rider's or a bike's camera. The projection side works out half extents at
 * unit distance and shares them through view_half_width and view_half_height, so
 * camera_set_perspective has to run before anything sized from them. The two view functions hand
 * their results back through pointers.
 */
#include "frontend/camera.h"

#include <cmath>

#include <ode/ode.h>

#include "engine/gl.h"
#include "frontend/scene.h"
#include "game/cameras.h"
#include "sim/bike.h"
#include "terrain/terrain.h"

float view_half_width = 1.0f;
float view_half_height = 0.75f;

CameraExtents camera_extents(int width, int height, float fov_degrees)
{
    // Half the angle, in radians: 90 degrees gives pi / 4, whose tangent is 1. At 1600 x 900 the
    // half height is then 0.75 and the half width 1.33; at 600 x 600 both are 1.
    const double a = fov_degrees * M_PI / 360.0;
    CameraExtents e;
    if ((double)width / height > 4.0 / 3.0) {
        e.half_height = (float)(0.75 * std::tan(a));
        e.half_width = (float)(e.half_height * (double)width / height);
    } else {
        e.half_width = (float)std::tan(a);
        e.half_height = (float)(e.half_width * (double)height / width);
    }
    return e;
}

void camera_set_perspective(int width, int height)
{
    glViewport(0, 0, width, height);
    const CameraExtents e = camera_extents(width, height, scene_view_settings().fov);
    view_half_width = e.half_width;
    view_half_height = e.half_height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double k = CAMERA_NEAR; // the extents are at unit distance, the near plane nearer
    glFrustum(-e.half_width * k, e.half_width * k, -e.half_height * k, e.half_height * k, CAMERA_NEAR,
              CAMERA_FAR);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void camera_first_person_view(const float body_position[3], const float body_rotation[9],
                              float height, float angle_degrees, float eye[3], float view[9])
{
    // Behind the head at height 0, above it at 1, in the rider body's frame (it faces -z).
    const float p0[3] = { 0.0f, 0.5f, -0.4f };
    const float p1[3] = { 0.0f, 1.058383f, -1.1933695f };
    float local[3];
    for (int i = 0; i < 3; ++i)
        local[i] = p0[i] + height * (p1[i] - p0[i]);
    const float* r = body_rotation;
    for (int i = 0; i < 3; ++i)
        eye[i] = body_position[i] + r[i * 3 + 0] * local[0] + r[i * 3 + 1] * local[1] + r[i * 3 + 2] * local[2];
    const double a = angle_degrees * M_PI / 180.0;
    const float c = (float)std::cos(a), s = (float)std::sin(a);
    // Turns the body's y and z axes about its x axis, which stays as it is. At 90 degrees the
    // view's backward axis becomes the body's y axis, so the eye looks straight down.
    for (int i = 0; i < 3; ++i) {
        const float col2 = r[i * 3 + 1], col3 = r[i * 3 + 2];
        view[i * 3 + 0] = r[i * 3 + 0];
        view[i * 3 + 1] = c * col2 - s * col3;
        view[i * 3 + 2] = s * col2 + c * col3;
    }
}

void camera_chase_view(const Bike* bike, int local, int rigid, const float chase_center[3], CameraState* state,
                       float eye[3], float view[9], float velocity[3])
{
    const dBodyID frame = bike_get_frame_body(bike);
    const dReal* p = dBodyGetPosition(frame);
    const dReal* r = dBodyGetRotation(frame); // 3 x 4, row by row
    const dReal* v = dBodyGetLinearVel(frame);
    CameraBody b{};
    for (int i = 0; i < 3; ++i) {
        b.position[i] = (float)p[i];
        b.velocity[i] = (float)v[i];
        // ODE pads each rotation row to four numbers, hence i * 4 here against i * 3.
        for (int j = 0; j < 3; ++j)
            b.rotation[i * 3 + j] = (float)r[i * 4 + j];
    }
    float target[3];
    camera_chase_place(terrain, &b, local, rigid, chase_center, state, eye, target);
    camera_look_at(eye, target, view);
    if (velocity)
        for (int i = 0; i < 3; ++i)
            velocity[i] = b.velocity[i];
}
