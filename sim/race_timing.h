// race_timing.h: a rider's progress through the race (the gate counter and the tick of
// every gate passed) and what is read from it: timed gates before an index, laps, the gate
// in the lap, lap times and finishing. Crossings are found by the gate-progress step.
#pragma once
#include "engine/talc_base.h"

// Held inside each Bike.
struct RaceProgress {
    int gate_counter;     // the next race gate index to pass = gates passed
    GrowArray gate_ticks; // of int race ticks, -1 unknown; data null until a tick is stored
    int finished;         // latched by timing_check_finished
};

// Ticks of the time trial's last and best lap (0: none); race set-up zeroes both.
extern int time_trial_last_lap, time_trial_best_lap;

// ---- queries on the track's lap lists -----------------------------------------------------
// The lap_gate_list entry of race gate index e (>= 0), UNTIMED_GATE added when untimed.
int timing_gate_entry(int e);
// Timed entries among race gate indices 0 .. n - 1.
int timing_count_gates(int n);

// ---- one rider ------------------------------------------------------------------------------
int timing_get_gate_counter(const RaceProgress* p);
// Cuts the ticks to n entries and clears finished when n goes down. The bike clears its
// down state with it.
void timing_set_gate_counter(RaceProgress* p, int n);
int timing_get_gate_tick(const RaceProgress* p, int e); // -1 when unknown
// Grows the list with -1 entries up to e; an entry the list cannot hold is not stored.
void timing_set_gate_tick(RaceProgress* p, int e, int tick);
int timing_get_lap_and_gate(const RaceProgress* p); // completed laps
int timing_get_gate_in_lap(const RaceProgress* p);
// Seconds of lap k (from 1; k < 0: the last completed lap); 0 when not known.
float timing_get_lap_time(const RaceProgress* p, int k, int gate_drop_tick);
// 1 once the rider has finished (latched): at the first lap end at or after the tick at
// which the leader passed the final gate of race_total_laps laps. leader may be null.
int timing_check_finished(RaceProgress* p, const RaceProgress* leader, int race_total_laps);
void timing_progress_free(RaceProgress* p); // back to an empty progress
