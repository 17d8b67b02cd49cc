// world_track.h: small tracks for drawing tests, written into the game folder: a ground of
// gentle waves 256 ft a side, and the same with a bright sky, a sun flare and one billboard.
#pragma once
#include <string>

// The waves ground alone (tiles untextured, lit by a white sun) in folder.
void test_write_waves_ground(const std::string& folder);

// A track named name in the game folder game: the waves ground; every sky face a flat bright
// grey (240) so a flare can shine through it; a sun flare toward (0, 0.5, -1) whose one
// element, of half size 0.2, adds (0.2, 0, 0) at the sun; and one green billboard 10 ft
// high and wide standing at (128, 0, 200). Before the first data-name open.
void test_write_world_track(const std::string& game, const std::string& name);
