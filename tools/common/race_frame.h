// race_frame.h: a race run headless and drawn as the game draws a frame of it, for the
// probe and the benchmarks: the ODE world, the track list and the world tick's links on
// the headless context, the fonts and overlay pictures of the game's first frame, and one
// frame of the chase view on the viewed rider with both overlays.
#pragma once

// Opens the headless context with its extensions (shader programs off, as the settings'
// default), the ODE world, the track list and the world tick's links. 0 after a line on
// stderr.
int race_frame_world_open();
// Ends demo recording and playback and frees the bikes, the track and the world.
void race_frame_world_close();

// The fonts and the three overlay pictures, loaded as the game's first frame loads them
// (before any race, so race set-up never purges them).
void race_frame_load_overlays();

// One game frame of the race as it stands, drawn into the current width x height target:
// the chase camera on viewed_rider (the free camera's place when it has no bike), the
// world, the race display and the text overlay. settle composes every ground texture for
// the eye first, as the game's ground looks once it has run a while.
void race_frame_draw(int width, int height, int settle);
