// world_tick_links.h: what the world tick asks of the game flow above it (the
// classification, the frame history, demo recording and playback, the time trial's ghost),
// handed to the tick's hook record once at start-up by the program and by the tools.
#pragma once

// Sets the world tick's hooks to the game's classification, frame history and demos.
void world_tick_links_set();
