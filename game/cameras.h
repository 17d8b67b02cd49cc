// cameras.h: where the chase and free cameras stand: the smoothed ground height they keep
// above, the chase camera behind the viewed bike (or orbiting another rider), the free
// camera's eye and view, and the look-at matrix both hand to the world drawing. The
// controls that move them are controls.h's; drawing is the front end's.
#pragma once

struct Terrain;

// The state the cameras keep for the whole run.
struct CameraState {
    float orbit_angle = 0;      // radians, -pi..pi
    float orbit_distance = 10;  // ft
    float orbit_height = 5;     // ft
    float chase_direction[2] = { 0, 1 }; // the last defined chase direction (x, z)
    float free_camera_position[3] = { 0, 0, 0 }; // ft; placed by race set-up
    float free_camera_speed = 0; // ft/s
    float camera_yaw = 0, camera_pitch = 0;           // radians
    float camera_yaw_rate = 0, camera_pitch_rate = 0; // rad/s
};

extern CameraState cameras;

// The pose of the body the chase camera follows: position (ft), rotation 3 x 3 row by row
// (columns are the body's axes in world coordinates) and velocity (ft/s).
struct CameraBody {
    float position[3];
    float rotation[9];
    float velocity[3];
};

// The terrain's height smoothed over a disc of radius r (ft) about (x, z): full weight
// inside the disc, falling off over one cell outside it. Grid points beyond the edges read
// the nearest edge sample.
float camera_ground_height(const Terrain* t, float x, float z, float r);

// The chase camera's eye and target for a body. local: the local rider is viewed (10 ft
// behind, 5 ft up, along its heading or its motion; rigid keeps the heading alone);
// otherwise the orbit. chase_center is the aim point in body coordinates (ft). A heading
// of zero length keeps state's previous direction. t may be null (no ground to clear).
void camera_chase_place(const Terrain* t, const CameraBody* body, int local, int rigid,
                        const float chase_center[3], CameraState* state, float eye[3], float target[3]);

// The 9-float view matrix of the world drawing (columns right, up, backward) for an eye
// looking at target with the world's up axis.
void camera_look_at(const float eye[3], const float target[3], float view[9]);
// The free camera's view matrix from its yaw and pitch, no roll.
void camera_free_view(const CameraState* state, float view[9]);
// The free camera's looking direction: (sin yaw cos pitch, sin pitch, cos yaw cos pitch).
void camera_free_direction(const CameraState* state, float out[3]);
