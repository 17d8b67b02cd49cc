// racing_line.h: the robot riders' learned lines: the recorded line pieces of the loaded
// track and the chains chosen through them. The track loader sizes the tables from the
// lap lists and frees them with the track; filling and judging them is the robots' work.
#pragma once

enum {
    LINE_SLOTS_PER_SEGMENT = 45,
    LINE_CHAIN_LEVELS = 3,
};

// One point of a recorded racing line.
struct LineSample {
    float x, y, z;  // frame body, ft
    float speed;    // ft/s, negative when neither wheel touched the ground
    float roll;     // rad
};

// One recorded racing-line piece and how robots fared on it.
struct LineSlot {
    LineSample* samples; // owned; null when empty
    int sample_count;    // 0: free slot
    int time_a, time_b;  // ticks: this segment, this and the next
    int tests;
    int minimum_a, minimum_b;
    int sum_a, sum_b;
    int failures;
    int last_picked;     // race tick
    int id;              // never 0 for a filled slot
};

extern LineSlot* line_slots; // (first_lap_segments + lap_segments) * 45, row-major
extern int* line_chain;      // 3 levels of (first_lap_segments + lap_segments) slot ids
extern int line_id_counter;
extern int line_segment_rows; // rows of the tables: first-lap plus later-lap segments

// ---- create ---------------------------------------------------------------------------------
// Tables for segments rows, every slot empty (both times and minima 1,000,000) and every
// chain entry 0, and line_id_counter 0; segments 0 leaves them null. Frees any tables
// before. Running out of memory is fatal.
void racing_line_tables_alloc(int segments);

// ---- free ----------------------------------------------------------------------------------
// Frees every slot's samples and both tables, and leaves them null.
void racing_line_tables_free();
