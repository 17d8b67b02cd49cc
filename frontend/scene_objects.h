// scene_objects.h: the statues (placed 3D track objects) in a lit and an
// environment-mapped pass, with culling at low model detail and statues that turn to face
// the eye. The statues are track_objects.h's; the orientations turned here stay in them.
#pragma once

struct Statue;

// 1 when a statue d2 square feet from the eye is skipped at that model detail (0..100):
// only at 10 or below, beyond 20 x detail^2 feet.
int scene_statue_culled(float d2, float model_detail);
// Turns a statue with a face size toward the eye when (F - lod_bias)^2 < d2 x lod_scale^2:
// upright, its third axis the horizontal direction to the eye (axes as columns, as
// sim_orient_on_terrain lays them out). An eye straight above keeps the last orientation.
// 1 when the statue was turned.
int scene_statue_face_eye(Statue* statue, const float eye[3], float d2, float lod_scale, float lod_bias);

// The statue's pose as an OpenGL matrix (column-major) for glMultMatrixf: its orientation
// maps model offsets to world offsets, then its position.
void scene_statue_matrix(const Statue* statue, float m[16]);

// The two statue passes of the world frame and the editor. Main thread, inside a frame,
// with the eye's modelview loaded.
void scene_draw_track_objects(const float eye[3]);
// One statue; pass 0 is the lit pass, 1 the environment pass.
void scene_draw_track_object(Statue* statue, const float eye[3], int pass);
