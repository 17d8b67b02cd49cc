// autopilot.h: the robot riders: their personalities, the step that drives a robot's
// controls each tick, and where a robot stands along the line it follows. The learned
// lines are lines.h's; the gate-progress step judges the robots' passes.
#pragma once

struct Bike;

enum {
    AUTOPILOT_PERSONALITIES = 5, // row 0 marks a human rider
};

// A robot's riding character.
struct Personality {
    const char* name;
    int near_level;     // chain level followed while not leading by more than gap
    int far_level;      // chain level followed while leading by more than gap
    float gap;          // s
    float reaction_min, reaction_max; // s after the gate drop
};

extern const Personality autopilot_personalities[AUTOPILOT_PERSONALITIES];

// ---- set-up -------------------------------------------------------------------------------
// The robot row of that exact name (rows 1 to 4); another name is logged and takes row 1.
void bike_set_personality(Bike* bike, const char* name);

// ---- per-step update --------------------------------------------------------------------------
// Drives a robot's controls for this tick; nothing for a human (personality 0). The world
// tick calls it after the world step and before the bike update.
void autopilot_step(Bike* bike);

// One step along the followed line as it stands, for a rider of any personality: the
// robots' assists on, the cursor moved on, and the control (or, for a rider that has lost
// the line, the recovery) sets the inputs; on the brakes once the line has run out. No
// piece is appended and no start is made: for a line laid by the caller.
void autopilot_ride_line(Bike* bike);

// The launch at the reaction time, seconds after it: the clutch let in over 0.25 s while the
// rider stands up. The clutch value set.
float autopilot_launch(Bike* bike, float seconds);

// ---- queries ------------------------------------------------------------------------------
// The robot's position along its followed line, in samples: the integer part is the last
// sample behind the frame, the fraction how far it is toward the next one.
float autopilot_line_progress(const Bike* bike);
