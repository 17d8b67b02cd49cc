// sim_orient.h: the orientation of a statue standing on the ground, from its yaw and the
// slope under it. Statues and the start-gate flaps use it.
#pragma once

struct Terrain;

constexpr float STATUE_FACE_EYE_ANGLE = 3.25f; // from this angle on a statue faces the eye

// m[row][column] holds the right, up and forward axes as columns: m times a model-space
// offset gives the world-space offset. angle >= STATUE_FACE_EYE_ANGLE faces the eye (identity);
// angle <= -2 pi stands upright whatever the slope.
void sim_orient_on_terrain(const Terrain* t, float m[3][3], float x, float z, float angle);
