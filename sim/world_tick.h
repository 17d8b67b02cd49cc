// world_tick.h: one fixed step of the whole race, the only place the ODE world is stepped:
// remote riders brought to their poses, the contacts of the bikes with the ground, the
// statues and each other, the roost thrown, the world step, every bike's robot, false-start
// rule, update and gate progress, the roost's flight, the start-gate flaps, the race tick,
// the demo frames and a time trial's laps and ghost. What belongs to the game flow above
// (classification, demos, frame history, engine sounds) is reached through WorldTickHooks.
// Main thread only.
#pragma once
#include <cstdint>

struct Bike;

// The calls the world tick makes upward, set once at start-up by the game; a null member
// is not called (tools and tests run the tick without a game).
struct WorldTickHooks {
    void (*update_classification)(); // every tick, and after each gate taken
    // The frame of slot stored for tick, or null when the history holds none.
    const uint8_t* (*frame_history_at)(int slot, int tick);
    void (*demo_write_frames)(); // after the tick counter moved on
    // While a demo plays: the next frame of every demo rider read and applied to its bike
    // (with velocities), the engine sound muted for a frame that was cut short.
    void (*demo_read_frames)();
    // Time trial: the ghost's demo closed, the recording finished, no demo played, and the
    // engine sounds of slots 1..39 freed. The tick destroys those bikes afterwards.
    void (*ghost_release)();
    // Time trial: the ghost demo opened and recording started; each demo rider built into
    // slots 1.. with its engine sound, disabled and owing race gate index gate_counter.
    void (*ghost_restart)(int gate_counter);
};

// Copies *hooks; null clears them all.
void world_tick_set_hooks(const WorldTickHooks* hooks);
// The hooks in force, every member callable (the unset ones do nothing).
const WorldTickHooks& world_tick_hooks();

// Ticks of false-start penalty the local rider of a network race still serves; 0: none.
extern int false_start_ticks;

// ---- one step -----------------------------------------------------------------------------
void world_tick();

// ---- the steps, for the tick and for tests ----------------------------------------------------
// Ground and statue contacts of one bike for this step (statues from the grid around it).
void bike_collide_world(Bike* bike);
// -1 when a's frame body moves faster than b's, 0 when equally fast, 1 when slower.
int bike_compare_speed(const Bike* a, const Bike* b);
// The local rider of a network race: serves a running penalty (controls forced), or gives
// one for leaving the start place by 3 ft or more up to the drop tick itself.
void world_tick_false_start(Bike* bike);
// The flaps of the start gates fall in 1/8 s after the drop, held while a rider leans on
// them; only within 10 s of the drop.
void world_tick_flaps();
// The time trial's laps after the tick: the best lap from the ghost, the rider's last lap,
// the ghost swapped. laps_before: completed laps of slots 0 and 1 before the tick (-1: none).
void world_tick_time_trial(const int laps_before[2]);
// Copies the lap just ridden over the ghost through the save helper; 1 on success, else
// the old ghost stays.
int world_tick_keep_ghost(const char* track);
