// editor.h: the track editor's one state record, its set-up and release with each loaded
// track, the undo ring of ground snapshots, the plan-view screen with its left-hand menu,
// and the keys and menu clicks. The height tools (editor_height.h), the object and paint
// tools (editor_objects.h) and the scene export (editor_export.h) work on this state.
// Everything here runs on the main thread.
#pragma once
#include <cstdint>

struct Terrain;
struct TalcWindow;

enum {
    EDITOR_UNDO_SLOTS = 8,
    EDITOR_PROFILE_POINTS = 4096,
    EDITOR_STATUS_CHARS = 112,
    EDITOR_MODE_COUNT = 16,
    EDITOR_SUBMODE_COUNT = 3,
    DECAL_ORIENTATION_COUNT = 5,
};

enum EditorMode {
    EDITOR_MODE_RAISE = 0,
    EDITOR_MODE_LOWER = 1,
    EDITOR_MODE_SMOOTH = 2,
    EDITOR_MODE_SMUDGE = 3,
    EDITOR_MODE_SNAP = 4,
    EDITOR_MODE_GRADIENT_LINEAR_PAINT = 5,
    EDITOR_MODE_GRADIENT_LINEAR_ADD = 6,
    EDITOR_MODE_GRADIENT_RADIAL_PAINT = 7,
    EDITOR_MODE_GRADIENT_RADIAL_ADD = 8,
    EDITOR_MODE_GRADIENT_PLACEMENT = 9,
    EDITOR_MODE_GRADIENT_EDIT = 10,
    EDITOR_MODE_TIMING_GATE = 11,
    EDITOR_MODE_BILLBOARDS = 12,
    EDITOR_MODE_STATUES = 13,
    EDITOR_MODE_TILEMAP_EDIT = 14,
    EDITOR_MODE_DECALS = 15,
};
extern const char* const editor_mode_names[EDITOR_MODE_COUNT];

enum EditorSubMode {
    EDITOR_SUBMODE_ASSIGN = 0,
    EDITOR_SUBMODE_RAISE_ONLY = 1,
    EDITOR_SUBMODE_LOWER_ONLY = 2,
};
extern const char* const editor_submode_names[EDITOR_SUBMODE_COUNT];

enum DecalOrientation {
    DECAL_ORIENTATION_COPY = 0,
    DECAL_ORIENTATION_RANDOM = 1,
    DECAL_ORIENTATION_FLOW = 2,
    DECAL_ORIENTATION_FLOW2 = 3,
    DECAL_ORIENTATION_UPHILL = 4,
};
extern const char* const decal_orientation_names[DECAL_ORIENTATION_COUNT];

enum { EDITOR_SEGMENT_LINE = 0, EDITOR_SEGMENT_CURVE = 1 };
enum { EDITOR_PROFILE_NONE = -1, EDITOR_PROFILE_FOLLOWS_GROUND = -2 };

// One stored ground state of the undo ring, sized for the track's grid at set-up.
struct UndoSlot {
    uint8_t* shading; // 3 bytes per grid point
    float* heights;   // one per grid point
};

// A point of the gradient's height profile; distance from end point A, feet.
struct EditorProfilePoint {
    float distance, height;
};

struct EditorState {
    TalcWindow* window; // the owner window given at set-up; kept only
    Terrain* terrain;   // the ground being edited
    float* snapshot;    // samples * samples heights: the reference of every height tool
    int dirty;          // heights changed since the last snapshot
    float centre_x, centre_z; // view centre, feet
    float zoom;
    int left_held, right_held; // right: panning
    int step_counter;          // the tools' throttle; 0 at every left press
    float pan_x, pan_y;        // last pointer pixel position while panning
    int mode;                  // EditorMode
    int submode;               // EditorSubMode
    float radius;   // brush radius, screen pixels
    float focus;    // fraction of the radius at full weight, 0..1
    float strength;
    int selected_gate; // -1: none
    int drag_state;    // 0 none, 1 moving a point, 2 turning or moving a second point
    float trail_x, trail_z; // smudge trail point
    float a_x, a_z;         // gradient end point A
    float b_x, b_z;         // gradient end point B
    EditorProfilePoint profile[EDITOR_PROFILE_POINTS];
    uint8_t profile_types[EDITOR_PROFILE_POINTS]; // EDITOR_SEGMENT_*, of segment k..k+1
    int profile_count;
    int selected_point; // -1 none; -2 the profile follows the ground
    int selected_billboard, last_billboard; // last placed by a drag, -1 none
    float billboard_spacing;
    int selected_statue, selected_tile, selected_decal;
    int decal_orientation; // DecalOrientation
    float decal_spacing;
    UndoSlot undo[EDITOR_UNDO_SLOTS];
    int undo_next, undo_levels;
    const char* status; // a constant text or status_buffer; the menu's last line
    char status_buffer[EDITOR_STATUS_CHARS];
};

// The process's one editor; valid between editor_init and editor_free.
extern EditorState editor_state;

// ---- set-up and release with the loaded track ----------------------------------------------
// Every field to its start value, the undo slots and the snapshot allocated for t's grid
// (fatal on exhaustion), and the first snapshot taken: one stored level, status "OK".
void editor_init(TalcWindow* window, Terrain* t);
// Frees the snapshot and the undo slots; safe without a set-up.
void editor_free();
// Joins the track loader's hooks, keeping the members set before: while editor_enabled,
// every loaded track sets the editor up for window and the loaded ground, every free
// releases it.
void editor_install_track_hooks(TalcWindow* window);

// ---- helpers of every tool ------------------------------------------------------------------
// The pointer's point on the ground plane (feet) through the plan view of the last frame.
void editor_pointer_point(float* x, float* z);
// A length in screen pixels as feet: pixels * size / (screen height * Zoom).
float editor_pixels_to_feet(float pixels);
// Only when dirty: the heights into the snapshot and the next undo slot (with the shading),
// the ring moves on and the dirty flag clears.
void editor_snapshot();
// Back to the state before the newest stored stroke; below two levels only the status.
void editor_undo();
// Writes the billboards, the timing gates, the ground and the statues of the loaded track,
// each whole; the writers report their own failures. Status "Saved!".
void editor_save();
// Makes a constant text the status line.
void editor_set_status(const char* text);
// The state's own status buffer (EDITOR_STATUS_CHARS), made the status line.
char* editor_status_buffer();

// ---- the menu's text --------------------------------------------------------------------------
enum { EDITOR_MENU_LINES = 32 }; // rows of the menu, from the top

// One row of the left-hand menu as the screen draws it.
struct EditorMenuLine {
    char text[EDITOR_STATUS_CHARS];
    float alpha;      // of the white text
    unsigned texture; // not 0: this texture on a unit square instead of the text
};
// The menu's rows for the state as it stands, from the top; returns their count.
int editor_menu_lines(EditorMenuLine lines[EDITOR_MENU_LINES]);

// ---- the frame loop's calls ---------------------------------------------------------------
// The editor screen into the current frame.
void editor_draw();
// A TalcEvent code with its pressed flag; 1 when the editor used it.
int editor_key_event(int code, int pressed);
// A left press at the pointer: 1 when it lay on the menu (and was handled), 0 for the map.
int editor_menu_click();
// Once per simulation step in the editor view: the hold action of the mode while the left
// button is held, then the right button's panning.
void editor_apply_tool();
