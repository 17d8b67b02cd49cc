// lines_nearest.h: where a bike that has come to a stop should turn to: a point ahead on
// the racing line it follows (a robot) or on the best recorded line of its segment (a
// human), else the next timing gate. Reads the line tables and the lap lists only.
#pragma once

struct Bike;

// Writes the point (ft) into out; depth is 0 for the first call (the search moves on to
// the next segment at most twice).
void lines_nearest_point(const Bike* bike, int depth, float out[3]);
