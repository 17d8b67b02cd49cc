// bike_drivetrain.h: engine, clutch, gearbox and brakes of a bike the physics drives. Once a
// step: automatic shifting, the engine torque from the model's curves, the clutch as a
// torsion spring that slips beyond its wind-up, the engine's own speed, and the axle motors
// that brake. The forces and joint settings act in the next world step. The bike update
// calls the step; the HUD, the engine sound and the rider frames read the engine speed.
#pragma once

struct Bike;

constexpr float BIKE_RPM_PER_RAD_S = 9.549297f;       // the getter's factor
constexpr float BIKE_DRIVE_RPM_PER_RAD_S = 9.549296f; // shifting and the torque curve's

// ---- per-step update ----------------------------------------------------------------------
void bike_drivetrain_step(Bike* bike);

// ---- queries ------------------------------------------------------------------------------
float bike_get_engine_rpm(const Bike* bike);
// lbf ft at the present engine speed and throttle, after the stop-wheelies cut.
float bike_get_engine_torque(const Bike* bike);
// Primary ratio x gear ratio x final drive of the gear in use.
float bike_overall_ratio(const Bike* bike);
// The torque-curve bin of an engine speed: k stands for k x 500 rpm, 0..49; a NaN or
// negative speed is bin 0, +inf bin 49.
int bike_torque_bin(float rpm);
// The clutch that acts: the input, or less while the automatic clutch has not engaged at
// rpm; a negative coupling torque (the wheel drives the engine) takes the input alone.
float bike_effective_clutch(const Bike* bike, float rpm, float coupling_torque);
