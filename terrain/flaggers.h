// flaggers.h: the track's flag marshals from its "flaggers" file: the start flagger who
// walks between two points, the lap flagger and the track flaggers who warn at gates.
// Each stands as a billboard; the world drawing picks their boards.
#pragma once
#include "engine/talc_base.h"

enum { START_FLAGGER_BOARDS = 5, LAP_FLAGGER_BOARDS = 4, FLAGGER_GATES = 4 };

struct StartFlagger {
    int billboard;         // -1: none
    unsigned boards[START_FLAGGER_BOARDS];
    float a[3], b[3];      // ft; y above the ground
    float walk_time;       // seconds
};

struct LapFlagger {
    int billboard;         // -1: none
    unsigned boards[LAP_FLAGGER_BOARDS];
};

struct Flagger {
    int billboard;
    unsigned normal_texture, warning_texture;
    int gates[FLAGGER_GATES]; // timing-gate indices, -1: none
};

extern StartFlagger start_flagger;
extern LapFlagger lap_flagger;
extern GrowArray track_flaggers; // of Flagger

// Resets all three, then reads the file (a missing one leaves them empty). Reads the
// timing-gate count, so the gates come first.
void flaggers_load(const char* path);
void flaggers_free();
