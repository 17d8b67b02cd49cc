// autopilot_control.h: how a robot rides its followed line for one step: a target speed from
// the recorded speeds, cut for jumps, traffic and the grip of the coming turn; a target lean
// that makes the bike follow the line; the steering that gives the roll rate that lean needs;
// throttle, clutch and brakes from the speed error. The line itself, the start and the
// recovery are the robot step's. Main thread only; writes the bike's inputs and robot fields.
#pragma once
#include "engine/vec3.h"

struct Bike;

// The axes the robot steers by, built from the frame's velocity: lateral (to the right of
// travel), up and back (against travel); the bike's own axes would tip with its lean.
struct AutopilotAxes {
    Vec3 lateral, up, back;
};

// ---- per-step update --------------------------------------------------------------------------
// One step of riding at line progress p (autopilot_line_progress): the inputs from the
// followed line. Sets the recovery count to 3 instead when the cursor has not advanced for
// more than 3 s. Every input written is finite, whatever the bike's state.
// With targets given, the step's targets are written there too.
struct AutopilotTargets {
    float speed;       // ft/s, after every cut
    float turn_radius; // ft, of the steering target
    float wanted_lean; // rad, before the grip limit
    float lean;        // rad, the lean steered for
};
void autopilot_control(Bike* bike, float progress, AutopilotTargets* targets = nullptr);
// Throttle, clutch and brakes for speed u toward target speed s (ft/s).
void autopilot_speed_control(Bike* bike, float speed, float target_speed);

// ---- queries ------------------------------------------------------------------------------
// The axes for a velocity (ft/s); a bike at rest takes back (0, 0, 1).
AutopilotAxes autopilot_velocity_axes(Vec3 velocity);
// The signed radius (ft, positive: the centre lies to the right) of the turn that takes the
// bike at position, turning on radius now, to target with three times its deviation from
// the present course; a target behind gives +-10 ft.
float autopilot_turn_radius(float radius, const AutopilotAxes& axes, Vec3 position, Vec3 target);
// The corners base + lateral * l + longitudinal * b at (min, min), (min, max), (max, max),
// (max, min), in that order.
void autopilot_box_corners(Vec3 out[4], Vec3 base, const AutopilotAxes& axes, float lateral_min,
                           float longitudinal_min, float lateral_max, float longitudinal_max);
// Whether two boxes of autopilot_box_corners overlap or touch in the x/z plane.
bool autopilot_boxes_touch(const Vec3 a[4], const Vec3 b[4]);
// The target speed (ft/s) of the robot at speed u on turn radius, wanting target_speed, with
// other in its way: it falls in behind, with room that grows from 12 ft in the first 3 s
// after the drop to 20 ft from 5 s on. Closing on other from afar clears the robot's
// followed-line ring (that pass is not judged).
float autopilot_traffic_speed(Bike* bike, float radius, const AutopilotAxes& axes, float speed,
                              float target_speed, const Bike* other);
