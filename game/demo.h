// demo.h: demo files: a short text header naming the track and the riders, then one packed
// rider frame per recorded rider for every tick. Recording the race under way, opening a
// demo for playback, reading one tick of its frames into the demo riders' bikes, and
// seeking forward and back while one is watched. Main thread only.
#pragma once
#include <cstdint>

#include "sim/race.h"

struct Stream;

enum {
    DEMO_LINE_MAX = 1023,  // characters of one header line
    DEMO_NAME_MAX = 1016,  // characters of a name set for the recorded demo
    DEMO_NUMBER_MAX = 3,   // characters of a demo rider's number
    DEMO_DEFAULT_GATE_DROP = 1792, // a header without the gate-drop tick: 14 s
};

// One rider of the demo being played; graphics names are "@" data names, or null.
struct DemoRider {
    const char* bike;           // interned
    const char* rider_body;
    const char* bike_graphics;
    const char* wheel_graphics;
    const char* helmet;
    char number[DEMO_NUMBER_MAX + 1];
};

// What a demo's header says.
struct DemoHeader {
    int version;           // 4 or 5
    int riders;            // 0..MAX_RIDERS
    int duration_ticks;
    int laps;              // valid when has_laps
    int has_laps;
    int gate_drop_tick;
    const char* track;     // one of track_folders
    DemoRider rider[MAX_RIDERS];
    long long data_offset; // bytes of the header
};

struct DemoState {
    Stream* demo_recording;    // null: not recording
    int demo_recorded_slots[MAX_RIDERS];
    int demo_recorded_count;
    char demo_name[DEMO_NAME_MAX + 1]; // the recorded demo's final name; "" for none

    Stream* demo_playback;     // null: no demo played
    int demo_version;
    int demo_riders;
    long long demo_data_offset;
    const char* demo_track;    // one of track_folders, or null
    DemoRider demo_rider[MAX_RIDERS];
    int demo_ended;            // 1 once a tick found its frames cut short
    long long demo_read_offset; // bytes of the file read so far
};

extern DemoState demo;

// Bytes of one rider frame in a demo of version v: 26 (4), 39 (5), else 0.
int demo_frame_size(int version);

// ---- recording -----------------------------------------------------------------------------
// Opens "@demos/default.qbdemo" (in a time trial "@" current_track "/lastlap.qbdemo") and
// writes the header of the recorded riders; nothing is recorded when it cannot be opened.
void demo_start_recording();
// One frame per recorded rider for the current tick, flushed.
void demo_write_frames();
// Closes the demo being recorded; a name set moves it to "@demos/" + name.
void demo_finish_recording();
// The name the next finished recording takes (console namedemo); at most DEMO_NAME_MAX.
void demo_set_name(const char* name);

// ---- playback ------------------------------------------------------------------------------
// Parses a demo header from s. 1 on success; on failure *h is cleared. A header with more
// than 40 riders or fewer than 0, a track that is not a discovered folder, or a line
// without its line feed fails.
int demo_read_header(Stream* s, DemoHeader* h);
// Opens demo_file_arg, in a time trial the track's "fastlap.qbdemo", else the default
// demo, and takes its header: the race's duration, laps (when given) and gate drop. 1 or 0.
int demo_open_playback();
void demo_close_playback();
// One tick of frames into the slots of kind remote holding a bike, in slot order; a rider
// whose frames ran out is muted. The frames of riders without a bike are skipped.
void demo_play_frames();
// Skips (direction +1) or rewinds (-1) playback by seconds; gate passages after the new
// tick are taken back. Does nothing unless only demo riders ride and nothing is recorded.
void demo_seek(float seconds, int direction);
// The step accurate skipping runs until the target tick (the world tick); null: skipping
// always seeks in the file.
void demo_set_tick_function(void (*tick)());
