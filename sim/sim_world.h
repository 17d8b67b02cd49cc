// sim_world.h: the one ODE world of the run with the joint group that holds each step's
// contact joints, and the fixed step they are stepped by. Start-up opens them once (after
// the library is initialised) and shut-down closes them; everything else only uses them.
#pragma once
#include <ode/ode.h>

// The fixed simulation step, seconds (128 steps a second).
constexpr double sim_step = 1.0 / 128.0;

extern dWorldID ode_world;          // null until sim_world_open
extern dJointGroupID contact_group; // emptied after every world step

// dInitODE2(0), then the world with gravity (0, -32, 0) ft/s^2 and the contact group.
// A second call while open does nothing.
void sim_world_open();
// Destroys the group and the world and closes the library; safe when not open.
void sim_world_close();
