// net_race_link.h: what the multiplayer client needs of race set-up, the bikes, the frame
// history, the classification and the settings, gathered behind one set of calls. The race
// clock and the slot kinds are the race state's own (sim/race.h). Race set-up, the bikes'
// operations, the frame history and the player's rider settings are still being built;
// until each lands, its call here works on the stand-in record below, which tests and the
// probe fill in and read.
#pragma once
#include "sim/race.h"

#include <cstdint>

enum { RIDER_FRAME_BYTES = 39 }; // a packed rider frame of version 5

// The start-gate values of a line-up (the race set-up's LineUpValue).
enum {
    LINEUP_EMPTY = 0,
    LINEUP_HUMAN = 1,
    LINEUP_ROBOT = 2,
    LINEUP_REMOTE = 5,
};

// The player's rider as the settings give it: bike choice, Riding Gear, Bike Graphics,
// Wheel Graphics and Helmet paths ("" when a choice is outside its list), Number, Name.
struct NetLocalRider {
    const char* bike;
    const char* rider_body;
    const char* bike_graphics;
    const char* wheel_graphics;
    const char* helmet;
    const char* number;
    const char* name;
};

// Stand-in for the bikes and race set-up while those are built elsewhere. Its race_reset
// sets race.sim_tick to 0 and race.rider_kind from the line-up, and marks a bike in every
// human and remote place (the first human one local). Frames are the race protocol's.
struct NetRaceStandIn {
    int has_bike[MAX_RIDERS];
    uint8_t frame[MAX_RIDERS][RIDER_FRAME_BYTES];   // the last frame packed or applied
    int gate_counter[MAX_RIDERS];
    int gate_tick[MAX_RIDERS][4];                   // the last four gates' ticks, by index % 4
    int timing_gates;                               // timing gates of the loaded track
    int arcade_setting;                             // the Arcade Physics setting is Yes
    int record_demo;                                // the Record Demo setting
    NetLocalRider local;
    // What the client asked for, for tests.
    int resets;
    int reset_line_up[MAX_RIDERS];
    int reset_duration, reset_laps;
    int frames_applied;
    int applied_divisor;                            // of the last apply
    int classification_updates;
    int history_pushes;
    int history_clears;
    int arcade_disabled;
};

extern NetRaceStandIn net_race_stand_in;

void net_race_stand_in_reset(); // empty slots, the default local rider, no calls recorded

// ---- slots and race set-up ------------------------------------------------------------
int  net_race_has_bike(int slot);                 // slot 0..39
int  net_race_is_remote_bike(int slot);           // holds a bike of kind remote
// race_reset with the client's line-up, no demo playback, the Record Demo setting, the
// server's duration and laps, skill 0. Non-zero when a race was set up.
int  net_race_reset(const int line_up[MAX_RIDERS], int duration_ticks, int laps);
void net_race_update_classification();
int  net_race_timing_gate_count();

// ---- bikes ------------------------------------------------------------------------------
int  net_race_pack_frame(int slot, uint8_t frame[RIDER_FRAME_BYTES]); // 0: no bike
// Applies a received frame (version 5) with velocities over divisor ticks.
void net_race_apply_frame(int slot, const uint8_t frame[RIDER_FRAME_BYTES], int divisor);
int  net_race_gate_counter(int slot);             // -1 without a bike
int  net_race_gate_tick(int slot, int gate);      // -1 when unknown
void net_race_set_gate(int slot, int gate, int tick); // tick of gate, counter gate + 1
// Arcade physics off on every local rider's bike; 1 when the setting was Yes.
int  net_race_disable_arcade();

// ---- frame history ----------------------------------------------------------------------
void net_race_history_push(int slot, int tick, const uint8_t frame[RIDER_FRAME_BYTES]);
void net_race_history_clear();

// ---- settings and menus -------------------------------------------------------------------
const NetLocalRider* net_race_local_rider();
// 0 while the open menu is Bike Setup or the list chooser (client info waits for them).
int  net_race_menu_allows_info();
