// series.h: points series: championships of several motos against a fixed set of robot
// riders, each described by a ".series" file among the data files, with the standings of
// the motos completed so far in a "_standings" file in the user's folder. Loaded once at
// start-up; a moto's result is recorded into its series and the standings rewritten.
// The series screens read the list and start the next moto. Main thread only.
#pragma once
#include "game/settings.h"
#include "sim/race.h"

enum {
    SERIES_MAX_MOTOS = 1000,   // motos of one series file
    SERIES_TEXT_MAX = 1023,    // characters of one text item
};

struct SeriesMoto {
    const char* title;                 // interned
    int track;                         // index into track_folders
    int minutes, laps;                 // 0 .. values whose ticks fit an int
    int moto_points[MAX_RIDERS];       // by finishing position
    int round_points[MAX_RIDERS];      // by round position; a non-zero first value closes a round
    int position[MAX_RIDERS];          // of each rider index, 0-based; N = not placed
    int round_position[MAX_RIDERS];    // of each rider index in a moto that closes a round, else -1
};

struct PointsSeries {
    const char* title;                 // interned
    const char* standings;             // "@" + the series file's name + "_standings", interned
    int moto_count;                    // M, 0..SERIES_MAX_MOTOS
    SeriesMoto* motos;                 // M records, owned
    int completed;                     // motos completed, 0..M
    int skill;                         // 0 Novice, 1 Amateur, 2 Expert
    int opponent_count;                // N, 0..39; rider index N is the player
    int opponent_numbers[MAX_RIDERS];  // rider numbers of opponents 0..N-1
};

extern PointsSeries* series_list;      // in data-file order
extern int series_count;
extern int series_active;              // the series being raced, -1: none
extern int series_moto;                // the moto being raced, -1: none
// The visible page of the Points Series list: each row's label is a series title, null
// past the end; series_menu_rows.page is the list's page.
extern MenuPage series_menu_rows;

// ---- load ------------------------------------------------------------------------------------
// Every ".series" file of the data-file index with its standings; tracks must have been
// discovered. Replaces what an earlier call loaded.
void series_load_all();
// Parses one series file (a data name) into *s; 0 when an item fails to read or names an
// unknown track (nothing is kept then). The standings are not read.
int series_parse(const char* name, PointsSeries* s);
// Reads the standings file of s: completed motos in order, stopping at the first that is
// incomplete or holds a position outside 1..N+1, and after M motos.
void series_read_standings(PointsSeries* s);
// The round positions over the completed motos.
void series_compute_rounds(PointsSeries* s);
void series_free_all();

// ---- recording ------------------------------------------------------------------------------
// One rider of the classification a moto ended with, in classification order.
struct SeriesPlacing {
    const char* number;                // the bike's number text
    int local;                         // the local rider's entry
    int local_placed;                  // for it: takes a place (finished without cutting)
};
// Steps after the classification is taken: each rider index's position from the order
// (the player as index N when placed, each opponent by its number, once), the completed
// count grows, the round positions are recomputed and the standings file is rewritten
// through the save helper. series_active and series_moto are cleared. 1 when the
// standings file holds the new contents.
int series_record_placings(PointsSeries* s, const SeriesPlacing* order, int count);
// Writes every completed moto of s into its standings file; 1 on success, the old file
// kept otherwise.
int series_write_standings(const PointsSeries* s);
