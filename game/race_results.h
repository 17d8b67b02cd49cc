// race_results.h: the order of the race: the live classification rebuilt every tick from
// the bikes' gate counters, the half-way and total laps of a timed race, the end of the
// race with its final classification (cut-track penalties applied), the results file and
// the points-series moto recorded from it. Reads race (sim/race.h) and the track's lap
// lists; writes race.classification. Main thread only.
#pragma once
#include <ctime>

#include "sim/race.h"

struct Bike;

extern ClassificationEntry final_classification[MAX_RIDERS];
extern int race_results_final; // 1 once the race is over and its results are done

// Gates passed descending, then the last gate's tick ascending, then the slot ascending.
int race_compare_classification(const ClassificationEntry* a, const ClassificationEntry* b);

// Laps completed with g race gates passed (also the lap of gate index g); 0 on a track
// without timing.
int race_laps_of_gates(int g);
// The race gate index of the last gate of lap n >= 1.
int race_last_gate_of_lap(int n);

// The per-tick operation: the live classification, the laps of a timed race, the end test
// and, once, the final classification, the results file and the series moto. Does
// nothing while race_results_final is set.
void race_update_classification();

// The average ticks of the classified riders that rode gate s to gate e cleanly; 60 s when
// none did. A rider with no clean lap of a later-lap segment contributes nothing.
int race_typical_segment_ticks(int s, int e);

// The cut-track shortfall of a rider in ticks: for each run of missed gates, how much
// sooner than the typical time plus 1 s the next gate was reached. gates is the count of
// gate indexes walked.
int race_cut_penalty(const Bike* bike, int gates);

// Writes the results of the final classification to name (a stream name; the game uses
// "@results.txt") with date as its time stamp. 1 when every byte reached the file.
int race_write_results(const char* name, time_t date);

// Records the moto under way of the active points series from the final classification
// when the results are final, else the live one; clears the series' moto otherwise.
void series_record_moto();
