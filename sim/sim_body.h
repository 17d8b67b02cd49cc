// sim_body.h: small queries on one rigid body that the contacts, the robots, the low-speed
// handling and the rider drawing share.
#pragma once
#include <ode/ode.h>

// Lean angle, rad: 0 upright, positive leaning left, negative right. A body whose forward
// axis points straight up or down has no defined lean and reports 0.
float sim_body_roll_angle(dBodyID body);
