// net_race_link.h: what the multiplayer client needs of the race, the bikes, the frame
// history, the classification and the settings, gathered behind one set of calls. The
// bikes, the race state (sim/race.h), the classification, the frame history, the settings
// and the menu state are used as they are. Race set-up is still being built; until it
// lands, its call here only records itself in the stand-in record below (which also
// counts the classification and history calls for tests).
#pragma once
#include "game/race_setup.h"
#include "sim/race.h"

#include <cstdint>

enum { RIDER_FRAME_BYTES = 39 }; // a packed rider frame of version 5

// The player's rider as the settings give it: bike choice, Riding Gear, Bike Graphics,
// Wheel Graphics and Helmet paths ("" for none), Number, Name.
struct NetLocalRider {
    const char* bike;
    const char* rider_body;
    const char* bike_graphics;
    const char* wheel_graphics;
    const char* helmet;
    const char* number;
    const char* name;
};

// ---- slots and race set-up ------------------------------------------------------------
int  net_race_has_bike(int slot);                 // slot 0..39
int  net_race_is_remote_bike(int slot);           // holds a bike of kind remote
// race_reset with the client's line-up net_peers.net_line_up (race set-up tells a network
// race by that very table), no demo playback, the Record Demo setting, the server's
// duration and laps, skill 0. Non-zero when a race was set up with a viewed bike.
int  net_race_reset(int duration_ticks, int laps);
void net_race_update_classification();
int  net_race_timing_gate_count();

// ---- bikes ------------------------------------------------------------------------------
int  net_race_pack_frame(int slot, uint8_t frame[RIDER_FRAME_BYTES]); // 0: no bike
// Applies a received frame (version 5) with velocities over divisor ticks.
void net_race_apply_frame(int slot, const uint8_t frame[RIDER_FRAME_BYTES], int divisor);
int  net_race_gate_counter(int slot);             // -1 without a bike
int  net_race_gate_tick(int slot, int gate);      // -1 when unknown
void net_race_set_gate(int slot, int gate, int tick); // tick of gate, counter gate + 1
// Arcade physics off on every local rider's bike; 1 when the Arcade Physics setting is Yes.
int  net_race_disable_arcade();

// ---- frame history ----------------------------------------------------------------------
void net_race_history_push(int slot, int tick, const uint8_t frame[RIDER_FRAME_BYTES]);
void net_race_history_clear();

// ---- settings and menus -------------------------------------------------------------------
// The player's rider from the settings; the texts live until the settings change.
NetLocalRider net_race_local_rider();
// 0 while the open menu is Bike Setup or the list chooser (client info waits for them).
int  net_race_menu_allows_info();
