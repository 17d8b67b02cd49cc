// bike_low_speed.h: what a rider's legs do at walking pace, as forces and one-step angular
// motors on the frame: walking the bike backwards, sitting down and holding the brakes when
// stopping, putting a foot down and holding the bike up, and turning it in place toward the
// line. Both calls are steps of the bike update for bikes the physics drives.
#pragma once

struct Bike;

// Start of the bike update: backing up, or the automatic sit and brakes. Changes the sit
// and brake inputs for this step only; the bike update restores the rider's own.
void bike_low_speed_inputs(Bike* bike);
// Near the end of the bike update: the foot put down, the dab support and turning in place.
void bike_low_speed_support(Bike* bike);
