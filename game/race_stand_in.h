// race_stand_in.h: a plain race set-up and world step that let the game be ridden while
// the real race set-up (line-ups, demos, classification, robots) and world tick are still
// being built elsewhere. The set-up loads the Track choice's track when it changed, builds
// a bike for every human or robot gate at its start place (the first human gate local) and
// lists them in gate order; the step collides, steps the world and updates every bike.
// Both go when their real counterparts arrive. Main thread, OpenGL context current.
#pragma once
#include "game/race_setup.h" // line_up
#include "sim/race.h"


// Sets up a race of laps laps from the line-up; 1 when a track is loaded afterwards.
int race_stand_in_reset(const int gates[MAX_RIDERS], int laps);
// One fixed step of every bike and the race tick.
void race_stand_in_tick();
// Destroys every bike (shut-down and the next set-up).
void race_stand_in_free_bikes();
