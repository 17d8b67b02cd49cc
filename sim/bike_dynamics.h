// bike_dynamics.h: one step of a bike's own dynamics after each world step: the rider
// thrown off and brought back, the rider held on the seat by springs, the fork and shock as
// joint motors, the steering torque from the input and the stabilising assists, then the
// drivetrain and the low-speed aids. Everything acts through plain forces, torques, contact
// joints and one-step angular motors in contact_group. Main thread, inside the world tick.
#pragma once

struct Bike;

enum {
    BIKE_CRASH_MOVING_TICKS = 512, // the timer holds here while the thrown rider moves
    BIKE_CRASH_PULL_TICKS = 511,   // from here the rider is pulled back toward the seat
    BIKE_CRASH_FOOT_TICKS = 319,   // from here the lean-side foot returns to its peg
};

// ---- per-step update ----------------------------------------------------------------------
// One step. driven = 0 (a remote rider posed from frames): only its accumulated forces are
// cleared.
void bike_update(Bike* bike, int driven);
// The impact and shock tests that throw the rider off; only while the crash timer is 0.
void bike_detect_crash(Bike* bike);
// Throws the rider off: the rider joint detached, the crash limbs seeded from the feet,
// the crash timer at 512. Also the contacts' ejection.
void bike_eject_rider(Bike* bike);
// Takes out at the frame the net force and torque the joints put into the bike in the
// last step (from the second tick on, not while crashed).
void bike_cancel_joint_reactions(Bike* bike);

// ---- steering -----------------------------------------------------------------------------
// Angle between the front wheel's direction of travel and its plane, rad; 0 below 1 ft/s.
float bike_heading_error(const Bike* bike);
// A steering command in -2/3..2/3 that turns the steering joint toward target (rad).
float bike_steering_servo(const Bike* bike, float target);
// lbf ft about the steering axis, between the front wheel and the frame; positive left.
void bike_apply_steering_torque(Bike* bike, float torque);
// The lean the rider may take at squared speed s2, rad: 0 at a standstill, growing to the
// roll limit angle as 1 - (1 - s2 / max_dab_speed^2)^power (power 4 or 32) up to
// slow_speed, then to 2 pi at max_dab_speed.
float bike_allowed_lean(const Bike* bike, float s2, int power);
