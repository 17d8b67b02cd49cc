// race_stand_in.h: a plain race set-up that lets the game be ridden while the real race
// set-up (line-ups, demos, classification, robots) is still being built elsewhere. It loads the Track choice's track when it changed, builds
// a bike for every human or robot gate at its start place (the first human gate local),
// lists them in gate order and frees the roost. It goes when race_reset takes its place.
// Main thread, OpenGL context current.
#pragma once
#include "game/race_setup.h" // line_up
#include "sim/race.h"


// Sets up a race of laps laps from the line-up; 1 when a track is loaded afterwards.
int race_stand_in_reset(const int gates[MAX_RIDERS], int laps);
// Destroys every bike (shut-down and the next set-up).
void race_stand_in_free_bikes();
