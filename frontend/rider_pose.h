// rider_pose.h: the rider's skeleton posed for drawing: the two-bone limb solver, the arms
// on the grips, the legs on the feet of sim/rider_pose.h, the head turned toward where the
// bike is going, and the lean-back of a rider crowded onto the bars. Everything here reads
// the bike's bodies and never writes them: the lean-back is a drawn frame of its own.
#pragma once
#include "engine/vec3.h"

struct Bike;

// The rider body as drawn: its position and axes (the images of x, y and z), in world feet.
struct RiderBodyFrame {
    Vec3 position;
    Vec3 axis[3];
};

// The rider body's frame, turned back about its own x axis when the shoulder centre comes
// within 1.25 ft of the grip centre, about the hip point that stays in place. A rider 1.25
// ft or more from the grips gets the body's own frame.
RiderBodyFrame rider_pose_body_frame(const Bike* bike);
// The frame as 9 floats row by row (columns the axes), as the model drawing takes it.
void rider_pose_frame_rotation(const RiderBodyFrame& frame, float rotation[9]);

// The middle joint of a two-segment limb from root to target with the segment lengths a
// and b (>= 0), bent toward the pole. A reach beyond 0.95 x (a + b) is shortened to that
// along the same line and one shorter than |a - b| lengthened to it; a target at the root
// or a pole on the limb's line falls back to a fixed direction, so the joint is always
// finite.
void rider_pose_two_bone_ik(float joint[3], const float root[3], float length_a,
                            const float target[3], float length_b, const float pole[3]);

// Bones are handed to the skinning as positions (3 floats per bone) and axes (9 floats per
// bone: the images of x, y and z), for all nine bones of the rider model; each call fills
// only its own.
// Bones 0-3: forearms at the elbows, upper arms at the shoulders, hands on the grips.
void rider_pose_arms(const Bike* bike, float bone_positions[27], float bone_axes[81]);
// Bones 4-7: shins at the knees, thighs at the hips, feet where rider_pose_feet puts them.
void rider_pose_legs(const Bike* bike, float bone_positions[27], float bone_axes[81]);
// Bone 8: the pelvis at the hip centre, its y axis toward the shoulder centre.
void rider_pose_pelvis(const Bike* bike, float bone_positions[27], float bone_axes[81]);
// All nine bones.
void rider_pose_bones(const Bike* bike, float bone_positions[27], float bone_axes[81]);

// The head's pivot (world feet) and its rotation, 9 floats row by row with the head's axes
// as columns.
void rider_pose_head(const Bike* bike, float head_position[3], float head_rotation[9]);
