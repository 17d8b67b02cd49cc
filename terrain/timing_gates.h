// timing_gates.h: the track's start gates, timing gates (checkpoints) and lap lists from
// its "timing_gates" file, and writing them back for the editor. The track loader reads
// them and owns their storage; crossings and lap times are the race timing's business.
#pragma once

struct Ripemd160State;

enum {
    MAX_START_GATES = 40,
    MAX_TIMING_GATES = 256,
    MAX_LAP_GATES = 256,    // entries in each lap list
    UNTIMED_GATE = 100000,  // added to a list entry that must be passed but is not timed
};

struct TimingGate {
    float point[3];     // ft
    float direction[3];
    float radius;       // ft
    int flagged;        // set by the world drawing for the gate a fallen rider owes next
};

// Everything the timing_gates file gives, one lifetime: from the track's load to its free.
// (The race's flap states, start_gate_drop, are the race's: sim/race.h.)
struct TrackGates {
    float start_gate_positions[MAX_START_GATES][3]; // ft; y is above the ground
    float start_gate_angles[MAX_START_GATES];       // radians in [-pi, pi]
    int start_gate_statues[MAX_START_GATES];        // the flap's statue, -1 for none
    int start_gate_count;                           // 0..40
    TimingGate* timing_gates; // null without timing
    int timing_gate_count;    // 0: the track has no timing
    // First the first_lap_gates entries of lap 1, then the lap_gates entries of later laps.
    int* lap_gate_list;
    int first_lap_gates, lap_gates;
    int first_lap_segments, lap_segments; // timed entries in each list
};

extern TrackGates track_gates;

// The fields under the names the rest of the code reads them by.
inline float (&start_gate_positions)[MAX_START_GATES][3] = track_gates.start_gate_positions;
inline float (&start_gate_angles)[MAX_START_GATES] = track_gates.start_gate_angles;
inline int (&start_gate_statues)[MAX_START_GATES] = track_gates.start_gate_statues;
inline int& start_gate_count = track_gates.start_gate_count;
inline TimingGate*& timing_gates = track_gates.timing_gates;
inline int& timing_gate_count = track_gates.timing_gate_count;
inline int*& lap_gate_list = track_gates.lap_gate_list;
inline int& first_lap_gates = track_gates.first_lap_gates;
inline int& lap_gates = track_gates.lap_gates;
inline int& first_lap_segments = track_gates.first_lap_segments;
inline int& lap_segments = track_gates.lap_segments;

// ---- load ---------------------------------------------------------------------------------
// Parses a timing_gates file (a data name or path): start gates (each with its flap statue),
// checkpoints and lap lists. A missing file or unusable lists leave no timing; start gates
// read before that stay. When digest is given the file's raw bytes are fed to it first.
void gates_load(const char* path, Ripemd160State* digest);

// ---- save ---------------------------------------------------------------------------------
// Writes "@" current_track "/timing_gates" through a temporary file; 1 when every byte
// reached the disk, else 0 with a message and the old file kept.
int gates_save();

// ---- free ---------------------------------------------------------------------------------
// Drops the timing and the start gates (not the flap statues).
void gates_free();
