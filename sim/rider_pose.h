// rider_pose.h: where the rider's feet are: on the pegs, put down on the ground, or pulled
// toward the thrown rider's crash limb points. The rider drawing poses the legs from it and
// the simulation seeds the crash limbs with it. Geometry only; no drawing.
#pragma once

struct Bike;

// World positions of both feet and how far each is put down (0 on the peg .. 1 on the
// ground); either weight may be null.
void rider_pose_feet(const Bike* bike, float left_foot[3], float* left_weight,
                     float right_foot[3], float* right_weight);
