// wheel_contact.h: the WheelContact record, one per wheel inside a bike: the tyre's torus
// and the wheel's ground contact of the last step. The bike assembly sets the body, axle
// and radii; the contact code rewrites the rest every step.
#pragma once
#include <ode/ode.h>

struct WheelContact {
    dBodyID wheel_body;
    float axle[3];          // axle direction in the wheel body's coordinates
    float ring_radius;      // R, ft: wheel centre to the tube's centre line
    float tube_radius;      // r, ft
    float point[3];         // world point of the deepest penetration, ft
    float point_velocity[3]; // ft/s
    float normal[3];        // unit, out of the ground
    float depth;            // ft; 0 when the wheel touched nothing this step
    dJointFeedback feedback;
};
