// controls.h: the input dispatch of each fixed step: every event routed to binding capture,
// the menus, the console, the editor or the game's action keys; the twelve control rows
// turned into nine control values; and those values applied to the local rider's bike or
// to the chase and free cameras. The state of the view (mode, pause, viewed rider) lives
// here too, since the dispatch changes it. Main thread only.
#pragma once
#include "engine/talc_base.h"
#include "game/race_setup.h" // viewed_rider

struct SettingKeyBinding;
struct TalcAxis;
struct TalcWindow;

enum ViewMode {
    VIEW_RIDER = 0,  // first person from the viewed rider
    VIEW_EDITOR = 2, // the track editor, only with editor_enabled
    VIEW_CHASE = 3,
    VIEW_FREE = 4,
    VIEW_TITLE = 5,  // no track loaded
};

enum ControlIndex {
    CONTROL_STEER,
    CONTROL_THROTTLE,
    CONTROL_FRONT_BRAKE,
    CONTROL_REAR_BRAKE,
    CONTROL_SHIFT,
    CONTROL_CLUTCH,
    CONTROL_SIT,
    CONTROL_BACK_UP,
    CONTROL_LEAN,
    CONTROL_COUNT,
};

enum { CONTROL_ROWS = 12, ACTION_BINDINGS = 8 };

struct ControlRow {
    SettingKeyBinding* binding; // a riding binding of the settings
    ControlIndex index;
    float scale;
    float value;                // 0..1
};

extern ControlRow control_rows[CONTROL_ROWS];
extern float control_values[CONTROL_COUNT]; // cleared each step, rebuilt from the rows

// What the frame loop and the dispatch share for the whole run.
struct PlayState {
    ViewMode view_mode = VIEW_RIDER;
    int paused = 0;
    int mouse_button = 0;     // the left mouse button's state, for menu dragging
    int sticky_sit_on = 0;
    float sticky_sit_last = 0; // the previous step's CONTROL_SIT
    int menu_seen = -1;       // the menu screen open when the step began
};

extern PlayState play;
// The axes the Customize Controls screen watches while a binding waits for a motion, of
// WatchedAxis elements; the capture closes and frees them when it ends.
struct WatchedAxis {
    const char* name; // the axis name a binding would take
    TalcAxis* axis;
};
extern GrowArray watched_axes;

// The calls the dispatch makes beyond the settings and the bikes. The game sets the real
// ones; tests replace some to see what was asked. Null members are not called.
struct ControlLinks {
    void (*menu_input)(int key);             // a press for the open menu screen
    void (*world_tick)();
    void (*screenshot)();
    void (*demo_seek)(int direction);        // -1 rewind, +1 skip
    const char* (*key_name)(int code);       // null: the code has no name
    const char* const* (*axis_names)();      // null-terminated; null: no devices
    TalcAxis* (*axis_open)(const char* name); // null: no such axis
    int (*axis_read)(TalcAxis* axis);
    void (*axis_close)(TalcAxis* axis);
    int (*editor_key_event)(int code, int pressed); // 1 when the editor took it
    void (*editor_apply_tool)();
    void (*time_trial_restart)();
    void (*redrop_bikes)();                  // leaving the editor: LOD finished, bikes dropped
    void (*pointer_read)();                  // the pointer read again; an open menu hovers it
};

// The links for the window (key names and axes of the platform); tests pass their own.
ControlLinks control_links_for_window(TalcWindow* window);
void control_set_links(const ControlLinks* links);
const ControlLinks& control_links();

// ---- set-up -------------------------------------------------------------------------------
// The twelve rows from their static table, values 0; the play state back to its start.
void control_rows_init();
// Every riding and action binding resolved: a key name to its code, else an axis name
// opened as an axis. The axes opened are closed by control_bindings_close.
void control_bindings_resolve(TalcWindow* window);
void control_bindings_close();
// The eight action bindings, in the order Pause, Step, Rewind, Skip, Next Bike, Previous
// Bike, Chat, Screenshot.
SettingKeyBinding* control_action_binding(int i);

// ---- one step -------------------------------------------------------------------------------
// The start of a step: values cleared, the open menu remembered.
void control_step_begin();
// One input event of the step.
void control_dispatch_event(int code, int pressed);
// After the step's events: axis capture, the rows into the values, then by view the riding
// controls, the orbit, the free camera or the editor tool. 1 when the editor tool ran on an
// offline step (the world then does not move).
int control_step_input();

// ---- parts, for tests ------------------------------------------------------------------------
int control_local_viewed(); // the viewed slot is driven by the local player
void control_apply_riding();
void control_apply_orbit();
void control_apply_free_camera();
// The riding key binding's code of a control row's label, for probes.
int control_key_matches(const SettingKeyBinding* binding, int code);
