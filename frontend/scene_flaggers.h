// scene_flaggers.h: what the flaggers show as the race goes on: where the start flagger
// walks and which board each flagger holds, from the race clock and the classification.
// The choices are plain functions of their inputs; scene_flaggers_apply puts them on the
// flaggers' billboards (flaggers.h owns the flaggers, track_objects.h the billboards).
#pragma once

// The race state the flaggers read.
struct FlaggerRace {
    int sim_tick;
    int five_second_ticks;  // the start countdown's 5 s, in ticks
    int total_laps, halfway_lap;
    int first_lap_gates, lap_gates; // the lap lists' lengths; both 0 without timing
    int classified;         // classification entries
    int leader_gates;       // gates passed by entry 0 (read only when classified > 0)
};

// The start flagger: u from 0 (point a) to 1 (point b) and its board, 0..4.
struct StartFlaggerPose {
    float u;
    int board;
};

// A walk time of 0 or below, or one that is not finite, puts the flagger at point b from
// the start of the walk on.
StartFlaggerPose scene_flaggers_start_pose(int sim_tick, int five_second_ticks, float walk_time);
// The lap flagger's board, 0..3; 0 while nobody is classified.
int scene_flaggers_lap_board(const FlaggerRace& race);
// The timing gate a rider that passed `gates` gates must pass next, from the loaded
// track's lap lists, timed or not; -1 without timing or for a negative count.
int scene_flaggers_next_gate(int gates);
// Clears the flagged word of every timing gate of the loaded track, then flags the next
// gate of each fallen rider, given by the gates each has passed.
void scene_flaggers_flag_gates(const int* fallen_gates, int fallen_count);

// Moves the start flagger, switches the start and lap flaggers' boards (an animated board
// restarts at sim_tick when it changes) and shows each track flagger's warning board while
// one of its gates is flagged. Skips flaggers whose billboard index is out of range. Reads
// the ground height under the walking flagger.
void scene_flaggers_apply(const FlaggerRace& race);
