// listener.h: the viewer of the last drawn 3D view. The world drawing writes it at the
// start of every frame; the engine sounds and the model detail levels read it.
#pragma once

extern float listener_position[12]; // the eye x, y, z (feet), then the 3 x 3 view matrix row by row
extern float listener_velocity[3];  // the eye's velocity, feet per second
