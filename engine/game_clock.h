// game_clock.h: seconds of scaled frame time, running also while the game is paused.
// The frame loop advances it; the message ring, network resends and menu timers read it.
// It lives down here because the message ring stamps its expiry with it.
#pragma once

extern double game_clock;
