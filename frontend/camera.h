// camera.h: the perspective of every 3D view and the first-person eye on a rider body.
// What the view shows is the world drawing's (scene.h); where the chase and free cameras
// stand is the frame loop's.
#pragma once

// Half extents of the current view at unit distance in front of the eye. Every 2D overlay
// draws at z = -1 with an identity modelview, spanning x in [-view_half_width,
// +view_half_width] and y in [-view_half_height, +view_half_height].
extern float view_half_width, view_half_height;

constexpr float CAMERA_NEAR = 0.25f;  // ft
constexpr float CAMERA_FAR = 5000.0f; // ft

struct CameraExtents {
    float half_width, half_height; // at unit distance
};

// The half extents of a width x height drawable for a field of view in degrees: the
// horizontal angle of a 4:3 view. Wider drawables keep the 4:3 vertical angle, narrower
// ones the horizontal angle.
CameraExtents camera_extents(int width, int height, float fov_degrees);

// Viewport and projection for a drawable of that size with the "Field Of View" setting;
// keeps the extents in view_half_width and view_half_height and leaves the modelview as
// identity. Main thread, inside a frame.
void camera_set_perspective(int width, int height);

struct Bike;
struct CameraState;

// The chase camera on a bike's frame body: its eye (ft) and the world drawing's view
// matrix, placed by camera_chase_place (local: the local rider is viewed; rigid: "Rigid
// Camera"; chase_center: the aim point in the frame's coordinates, ft) with state's
// smoothing. velocity (may be null) gets the frame's velocity, ft/s.
void camera_chase_view(const Bike* bike, int local, int rigid, const float chase_center[3], CameraState* state,
                       float eye[3], float view[9], float velocity[3]);

// The first-person eye of a rider body at body_position with rotation body_rotation (3 x 3
// row by row: its columns are the body's axes in world coordinates). height 0..1 lifts the
// eye from behind the head to above it; angle_degrees tilts the view down about the body's
// x axis. view is the 9-float view matrix of scene_render_world.
void camera_first_person_view(const float body_position[3], const float body_rotation[9],
                              float height, float angle_degrees, float eye[3], float view[9]);
