// settings.h: the player's settings, one static record per menu item, whose initial
// contents are the defaults; the settings file "config" that keeps them between runs, the
// text form of key and axis bindings, and the stability presets. The menus draw and edit
// the same records from above; main resolves the bindings into key codes and axes.
#pragma once

struct Bike;
struct TalcAxis;

enum {
    SETTING_TEXT_MAX = 127,   // the longest text field (Server), not counting the terminator
    SETTINGS_GATES = 40,      // slot00 .. slot39
    SETTINGS_BINDINGS = 20,   // the bindings, in the order of the Customize Controls screen
    SETTINGS_BIKES = 17,      // the Bike choice
    SETTINGS_STABILITY_ITEMS = 12,
    SERVER_HISTORY_COUNT = 16,
    SERVER_HISTORY_MAX = 126, // characters of a remembered server name
    CONFIG_LINE_MAX = 1024,   // bytes of one line of the settings file
};

// ---- records ----------------------------------------------------------------------
// Hit rectangles are window pixels (left, top, right, bottom; y down), written each time
// the menu draws the item; (-1, -1, -1, -1) is a row that no cursor can hit.

struct SettingButton {
    const char* label;
    int hit[4];
};

// One page of a list too long for the screen, shown 20 rows at a time (the list chooser's
// names, the Playback Race demos): a row's label is its name, or null past the end.
enum { MENU_PAGE_ROWS = 20 };
struct MenuPage {
    int page;
    SettingButton rows[MENU_PAGE_ROWS];
};

struct SettingChoice {
    const char* label;
    const char* const* names; // count entries; run-time lists point into their owner
    int count;
    int index;                // the current choice, 0..count-1
    int hit[4];
};

// Menu input keeps values at single precision, although they are held as doubles.
struct SettingSlider {
    const char* label;
    double value, step, minimum, maximum;
    int hit[4];
    int bar_x0, bar_x1;       // pixels, the ends of the drawn bar
};

struct SettingText {
    const char* label;
    int max_length;           // characters, not counting the terminator; <= SETTING_TEXT_MAX
    char buffer[SETTING_TEXT_MAX + 1];
    int cursor;               // 0..length
    int insert;               // 1 insert, 0 overwrite
    int hit[4];
};

// At most one of key_name and axis_name is set; both null is an unbound binding.
struct SettingKeyBinding {
    const char* label;
    const char* key_name;     // interned, or null
    int key_code;             // resolved by main at start-up; 0 matches no event
    const char* axis_name;    // interned, or null
    TalcAxis* axis;           // opened by main; owned by the platform's axis list
    float axis_min, axis_max; // the reading's range mapped to 0..1 (min > max inverts)
    int hit[4];
};

// Every item, named by its settings-file key, and the plain values the file keeps besides
// the records (xres, yres and the draw_* values live in engine/runtime.h).
struct Settings {
    // Race and time trial.
    SettingChoice skill;
    SettingSlider laps, minutes;
    SettingChoice record;
    SettingChoice slots[SETTINGS_GATES]; // "slot00" .. "slot39", labels Gate 1 .. Gate 40
    SettingChoice time_trial_abort;
    SettingSlider ghost_fade_distance;   // feet
    SettingChoice playback_mode;
    SettingChoice track;                 // the discovered tracks; not saved

    // Rider and bike.
    SettingChoice bike;
    SettingChoice bike_texture, wheel_texture, head_texture, rider_texture; // run-time lists
    SettingText name, number;

    // Bike setup, brakes and assists.
    SettingChoice arcade, front_brake, rear_brake, stop_wheelies, auto_shift, auto_dab;
    SettingChoice sticky_dab, reverse_steering, lean_indicator;
    SettingSlider auto_clutch_rpms, brake_torque, rear_brake_torque;
    SettingSlider max_dab_speed;         // miles per hour
    SettingSlider rider_mass_distribution;

    // Suspension and gearing.
    SettingSlider front_sprocket_adjustment, rear_sprocket_adjustment;
    SettingSlider fork_compression_adjustment, fork_rebound_adjustment, fork_spring_rate_adjustment;
    SettingSlider fork_preload_adjustment, fork_oil_level_adjustment;
    SettingSlider shock_compression_adjustment, shock_rebound_adjustment;
    SettingSlider shock_spring_rate_adjustment, shock_preload_adjustment;
    SettingSlider rider_yspring, rider_ydamping, rider_zspring, rider_zdamping;

    // Stability and the twelve items its presets set.
    SettingSlider stability;
    SettingSlider leveling, roll_damping;
    SettingSlider roll_limit_angle;      // degrees
    SettingSlider roll_limit_factor, steering_damping, steering_strength, max_steering_force;
    SettingSlider direct_steering, slow_damping_speed, slow_damping_factor;
    SettingSlider land_damping_falloff, land_damping_factor;

    // Graphics, sound and network.
    SettingChoice video_mode;            // run-time list; index 1 is "Windowed"
    SettingChoice use_shader, use_fbo, ground_mipmaps, ground_texture_dim;
    SettingSlider ground_texture_detail, ground_detail, model_texture_detail, model_detail;
    SettingSlider roost_density;
    SettingChoice lens_flare, hide_rider, rigid_camera;
    SettingSlider fov;                   // degrees
    SettingSlider first_person_height;
    SettingSlider first_person_angle;    // degrees
    SettingSlider volume;
    SettingText server_name;

    // Bindings, in the order of the Customize Controls screen and of the file.
    SettingKeyBinding throttle_key, front_brake_key, rear_brake_key, left_key, right_key;
    SettingKeyBinding clutch_key, upshift_key, downshift_key, dab_key, back_up_key;
    SettingKeyBinding lean_forward_key, lean_backward_key, pause_key, step_key, rewind_key;
    SettingKeyBinding skip_key, prev_key, next_key, console_key, screenshot_key;

    // Plain values.
    int spy_mode;                        // key "spy"
    int billboard_optimize_lookahead;
    char server_history[SERVER_HISTORY_COUNT][SERVER_HISTORY_MAX + 1];
};

extern Settings settings;

// The bindings in order, with their settings-file keys.
struct SettingsBindingRow {
    const char* key;
    SettingKeyBinding Settings::*binding;
};
extern const SettingsBindingRow settings_binding_rows[SETTINGS_BINDINGS];

// The Bike choice's names and, in the same order, the prefixes of their graphics.
extern const char* const settings_bike_names[SETTINGS_BIKES];
extern const char* const bike_texture_prefixes[SETTINGS_BIKES];
// bike_set_stop_wheelies' mode for the Stop Wheelies index (No, Yes, Front Only).
extern const int stop_wheelies_modes[3];

// ---- set-up -----------------------------------------------------------------------
// Puts every item and plain value back to its record default (tests use it); run-time
// lists go back to their built-in entries.
void settings_reset();
// Builds the graphics-variant lists of Riding Gear, Helmet, Bike Graphics (for the chosen
// bike) and Wheel Graphics from the data files, each starting with "default".
void settings_build_variant_lists();
// Rebuilds the Bike Graphics list for the current Bike and resets it to "default".
void settings_rebuild_bike_graphics();
// Hands the discovered tracks (track_names) to the Track choice, then points it at the
// folder: the first entry whose display name is that folder's. A folder that is not
// listed leaves the index as it was.
void settings_take_track_list(const char* folder);
// The texture path of a graphics choice's current entry ("@..."); null for "default" and
// for choices that are not graphics lists.
const char* settings_texture_path(const SettingChoice* choice);

// ---- the settings file --------------------------------------------------------------
// Reads "@config" (the user's copy first) into the items; a missing file leaves every
// default, a bad line is skipped and a bad value leaves its item unchanged.
void config_read();
// Writes every item to "@config" in the user's folder through the save helper; a failed
// save keeps the old file and posts why. 1 when the new file is in place.
int config_write();
// Applies one "key=value" line (line ends already removed) as config_read does.
void config_apply_line(const char* line);

// ---- bindings and presets -----------------------------------------------------------
// Fills the binding from a settings-file value: "(min,max)axis name", or a key name with
// or without "(k)". Clears the binding first. An axis whose range is empty or not finite is
// refused: 0, with a log line and the binding unchanged. Otherwise 1.
int binding_parse(SettingKeyBinding* binding, const char* text);
// Sets the twelve stability items from the stability value 0..100; the level index used.
int settings_apply_stability(int stability);
// Hands the riding settings to one bike through its setters (degrees to radians, miles
// per hour to feet per second, choices as their indexes); "no_arcade" from the race
// server turns arcade physics off.
void settings_apply_to_bike(Bike* bike);
// Two of the values it hands over, for screens that set one alone: the arcade physics
// flag (0 while the race server forbids it) and the bike's stop-wheelies mode.
int settings_arcade_value();
int settings_stop_wheelies_mode();
