// frame_history.h: per rider slot a ring of the last 128 rider frames with their ticks,
// from which delayed or in-between frames are taken (remote riders online and online demo
// recording), and the interpolation of two rider frames. The multiplayer client writes it.
// Main thread only.
#pragma once
#include <cstdint>

#include "sim/bike.h"
#include "sim/race.h"

enum { FRAME_HISTORY_ENTRIES = 128 };

struct FrameHistoryEntry {
    int tick; // -1: empty
    uint8_t frame[RIDER_FRAME_SIZE];
};

struct RiderFrameHistory {
    FrameHistoryEntry entries[MAX_RIDERS][FRAME_HISTORY_ENTRIES];
    int newest[MAX_RIDERS];
};

extern RiderFrameHistory frame_history; // empty before the first push

// Every tick -1, every newest index 0 (a new track announced by the server).
void frame_history_clear();
// Stores the frame when tick differs from the newest entry's tick. slot 0..39.
void frame_history_push(int slot, int tick, const uint8_t frame[RIDER_FRAME_SIZE]);
// The frame of slot at tick: the stored frame of that tick, the interpolation of the two
// stored around it, or the oldest known after it. A tick after the newest entry gives the
// newest frame; a slot with nothing stored gives its live bike packed (zeros without one).
void frame_history_at(int slot, int tick, uint8_t out[RIDER_FRAME_SIZE]);
// The frame a fraction t (0..1) of the way from a to b, field by field.
void frame_lerp(const uint8_t a[RIDER_FRAME_SIZE], const uint8_t b[RIDER_FRAME_SIZE], float t,
                uint8_t out[RIDER_FRAME_SIZE]);
