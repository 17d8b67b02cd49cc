// sim_push.h: a bounded horizontal push that brings a body toward a wanted velocity, the
// hand of a rider walking the bike: the back-up and stopping aids and the robots' stuck
// recovery use it. A plain force for the next world step.
#pragma once
#include <ode/ode.h>

// Adds at most k lbf, horizontal, against the body's velocity difference from target
// (ft/s). Nothing within 0.25 ft/s; the push grows to k over the next 1.25 ft/s.
void sim_push_toward_velocity(dBodyID body, float k, const float target[3]);
