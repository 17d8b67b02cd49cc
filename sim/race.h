// race.h: the state of the race under way that the simulation reads: the race clock, the
// rider slot table with who drives each slot, and the live classification. Race set-up
// (game) fills it, the classification code keeps its order; the world tick, the bikes and
// the robots read it. One record, so that a new race starts from one assignment.
#pragma once
#include "terrain/timing_gates.h"

struct Bike;

enum {
    MAX_RIDERS = 40, // every per-rider table; the slot index 40 means no rider
};

// race_total_laps and race_halfway_lap of a timed race before its length in laps is known.
constexpr int RACE_LAPS_UNKNOWN = 1000000;

enum RiderKind {
    RIDER_KIND_LOCAL = 0,
    RIDER_KIND_REMOTE = 1, // a network peer or a demo rider: posed from rider frames
    RIDER_KIND_ROBOT = 2,
};

struct ClassificationEntry {
    int slot;
    int gates_passed;   // the bike's gate counter
    int last_gate_tick; // sim_tick of the last gate passed, 0 when none
};

struct RaceState {
    // The race clock, in ticks of sim_step (1/128 s) unless said.
    int sim_tick;               // the current tick; 0 at set-up (38,400 in a time trial)
    int race_five_second_ticks; // 640
    int gate_drop_tick;         // the tick at which the start gate drops
    int race_duration_ticks;    // 0: the race is decided by laps
    int race_laps;              // laps to run (after the time, in a timed race)
    int race_halfway_lap;       // RACE_LAPS_UNKNOWN until known
    int race_total_laps;        // laps; RACE_LAPS_UNKNOWN until known
    int time_trial;             // 1 while the race was set up without a line-up

    // The rider slots; the slot index is the start place. The table owns the bikes:
    // race set-up destroys and rebuilds them.
    Bike* riders[MAX_RIDERS];   // null: empty slot
    RiderKind rider_kind[MAX_RIDERS];
    float local_start_position[3]; // where the local rider was placed (false starts)
    float start_gate_drop[MAX_START_GATES]; // the start gates' flaps: 1 = up, 0 = down

    // The live classification, entry 0 the leader; classification_count entries valid.
    ClassificationEntry classification[MAX_RIDERS];
    int classification_count;
};

// The one race of the run. Zero before the first set-up (no riders, tick 0).
extern RaceState race;

// The online session as the simulation sees it: the multiplayer client (game) writes it,
// the world tick, the classification and the drawing read it. A race set-up leaves it
// alone: it lives as long as the connection. Offline values while no server is in use.
struct RaceNet {
    int net_socket = -1;                 // >= 0 while online
    int net_own_slot = MAX_RIDERS;       // 0..39 once the server accepted us; 40: none
    int net_start_position = MAX_RIDERS; // 0..39; 40: warm-up (no collisions) or offline
    int peer_last_tick[MAX_RIDERS] = {}; // online: the rider tick of each peer's newest state
};

extern RaceNet race_net;

// The bike in the leader's slot (classification entry 0), or null when nobody is classified.
Bike* race_leader_bike();
