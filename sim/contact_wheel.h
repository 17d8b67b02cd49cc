// contact_wheel.h: a wheel's tyre on the ground: one soft contact per step at the deepest
// point of the tyre, stiffening with depth, with the friction of the ground tile under it
// at the contact's sliding speed, and the tile's rolling resistance on the wheel.
#pragma once
#include <ode/ode.h>

struct Terrain;
struct WheelContact;

// Friction coefficient at a sliding speed (ft/s) on a tile's curve: linear in the square
// of the speed between points, the end points' values beyond them.
float contact_wheel_friction(const Terrain* t, int tile, float speed);
// Rolling-resistance coefficients (a at a grazing contact, b at full depth) at a speed
// (ft/s): linear in the speed between points.
void contact_wheel_roll_resistance(const Terrain* t, int tile, float speed, float* a, float* b);
// The tile index under a world point; points beyond the map take the edge tiles.
int contact_wheel_tile(const Terrain* t, float x, float z);

// The contact of this step without its joint: fills the wheel's contact fields and c (the
// surface with the tile's friction times grip_weight, the tyre's spring and damper for the
// depth, the friction direction; position, normal, depth). 0 with depth 0 when the tyre
// is clear of the ground. contact_wheel_terrain makes the joint from it.
int contact_wheel_prepare(const Terrain* t, WheelContact* wheel, float grip_weight, dContact* c);
// 1 when the tyre touches the ground: fills the wheel's contact fields, adds a contact
// joint to contact_group (friction times grip_weight) whose forces land in the wheel's
// feedback, and pushes the rolling resistance. 0 with depth 0 otherwise. Main thread,
// before the world step.
int contact_wheel_terrain(const Terrain* t, WheelContact* wheel, float grip_weight);
