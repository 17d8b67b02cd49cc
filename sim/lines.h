// lines.h: the robots' learned lines as data: the operations on line slots that race set-up
// and the learning step share (clearing, finding, the expected time of a piece, which piece
// of a full row to give up, whether two pieces cross) and the lines files that keep the
// learned lines of a track between runs. The tables are racing_line.h's; the chains through
// them and the robots' use of them live with the robots. Main thread only.
#pragma once
#include "sim/racing_line.h"

struct Stream;

enum {
    LINES_LEVELS = 3,            // novice, amateur, expert
    LINES_MAX_SAMPLES = 65536,   // samples in one slot of a file: over four hours of riding
    LINES_MAX_ROW_SLOTS = 65536, // slots a file may announce for one row
    LINES_TESTS_MAX = 65535,     // tests and failures are kept below this
    LINES_SUM_MAX = 100000000,   // sums of robot times, ticks
    LINES_FAILURE_TICKS = 640,   // 5 s: what a failure costs in an expected time
};

constexpr int LINES_NO_TIME = 1000000; // times and minima of a slot without them

// "lines_novice", "lines_amateur", "lines_expert", by level.
extern const char* const lines_file_names[LINES_LEVELS];

// ---- the tables ---------------------------------------------------------------------------
// Table row of segment number s (counted over the race): s on the first lap, then the
// later-lap rows in turn; -1 when the tables have no such row.
int lines_segment_row(int s);
// The 45 slots of a row, or null when the tables have no such row.
LineSlot* lines_row(int row);
// The filled slot of row with this id, or null; id 0 never matches.
LineSlot* lines_find_slot(int row, int id);
// Frees the samples and gives the slot the cleared values (id 0); last picked is kept.
void lines_slot_clear(LineSlot* slot);
// Every slot of the tables cleared.
void lines_clear_all();

// ---- judging slots --------------------------------------------------------------------------
// Ticks a robot may expect to spend on the piece and the segment after it, failures
// charged 5 s each in proportion; saturates instead of overflowing.
int lines_expected_time(const LineSlot* slot);
// The slot of a full row to give up (index 0..44), or -1 when none qualifies.
int lines_pick_victim(const LineSlot row[]);
// True when c and d lie on opposite sides of the line through a and b in the x/z plane
// (an area of exactly 0 counts as positive).
bool lines_segments_cross(const float a[3], const float b[3], const float c[3], const float d[3]);
// Whether the paths of two slots cross in the x/z plane: some piece between consecutive
// samples of one and some piece of the other intersect. Needs two samples in each.
bool lines_paths_cross(const LineSlot& a, const LineSlot& b);
// For each slot of row, how many of the other slots' paths cross its path (as
// lines_paths_cross tells); 0 for a slot of fewer than two samples.
void lines_count_crossings(const LineSlot row[], int counts[LINE_SLOTS_PER_SEGMENT]);
// Thins a crowded row (44 or 45 filled slots) before a race, so that new laps find room:
// the slot whose path crosses the most others goes, then the victim of lines_pick_victim.
void lines_prune_row(LineSlot row[]);

// ---- lines files ------------------------------------------------------------------------------
// Reads one slot at the stream's position into slot (null: read and dropped). A slot whose
// values are out of range or not finite is read past, logged and left cleared. 1 when the
// file can be followed after it, 0 when it cannot (an unreadable or hostile number).
int lines_read_slot(Stream* s, LineSlot* slot);
// Clears every slot, then reads "@" current_track "/" the level's file into the tables:
// the header must name the tables' rows; then row by row the slots. Reading stops where
// the file can no longer be followed. The number of slots filled; 0 without a file, tables,
// a sound header or a valid level.
int lines_load(int level);
// Writes the current track's file of the level through the save helper, only while a track
// with tables is loaded, the level is 0..2 and learning is on. 1 when the file now holds
// the tables; on a failed write the old file stays and a message says so.
int lines_save(int level);
