/*
 * Holds the shared viewer state, initially at the origin, unrotated and motionless.
 */
#include "engine/listener.h"

float listener_position[12] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 };
float listener_velocity[3] = { 0, 0, 0 };
