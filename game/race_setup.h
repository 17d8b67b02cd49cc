// race_setup.h: starting a race: race_reset closes the old race (series moto, demos,
// bikes), sets the race clock, loads the track when it changed, fills the 40 start places
// from a line-up with their bikes dropped onto the ground, starts demo recording or
// playback and classifies the new field; and one attempt of a time trial. Also the robot
// roster, the line-up of the next race and the viewed rider. Main thread only.
#pragma once
#include "sim/race.h"

struct Bike;

// The start-gate values of a line-up.
enum LineUpValue {
    LINEUP_EMPTY = 0,
    LINEUP_HUMAN = 1,
    LINEUP_ROBOT = 2,
    LINEUP_ROBOT_2STROKE = 3,
    LINEUP_ROBOT_4STROKE = 4,
    LINEUP_REMOTE = 5,
    LINEUP_SERIES_BASE = 1000, // + n: the robot with rider number n
};

enum { ROBOT_ROSTER_ROWS = 80 };

// One robot of the built-in roster; graphics names are "@" data names or null.
struct RobotRosterRow {
    const char* number;
    const char* personality;
    const char* bike;
    const char* rider_body;
    const char* helmet;
    const char* bike_graphics;
    const char* wheel_graphics;
};

extern int line_up[MAX_RIDERS];   // the next race from the New Race screen, start-up, --warp
extern int viewed_rider;          // the slot the cameras, HUD and listener follow

// The roster rows by rider number 20..99 (row i is number 20 + i).
const RobotRosterRow* robot_roster_row(int i);
// The roster order race set-up draws robots from, shuffled from the tick it was seeded with.
void robot_roster_shuffle(int seed, int order[ROBOT_ROSTER_ROWS]);

// Start place g's point (x, z in ft) and heading: behind its start gate, rows of 10 ft;
// without start gates along a line from the terrain's centre.
void race_start_point(int g, float* x, float* z, float* yaw);

// Starts a race. line_up null: a time trial. play/record: demo playback or recording.
// duration in ticks (0: decided by laps), laps, skill 0..2. The viewed bike, or null when
// the track could not be loaded or the viewed slot ended up empty.
Bike* race_reset(const int* line_up, int play_demo, int record_demo, int duration_ticks, int laps, int skill);
// A new time-trial attempt: the rider in slot 0 at the gate two before the end of the
// first lap, owing it next.
void race_time_trial_restart();
// Saves the learned lines at the level of the last race set up (nothing before the first;
// lines_save writes nothing while learning is off). Race set-up and shut-down.
void race_save_lines();
// Frees every slot's engine sound and bike (shut-down does it too).
void race_free_bikes();
