/*
 * Holds the one settings record, its defaults and its text form in the config file. config_entries
 * pairs the file's keys with the addresses of the items; config_read sends lines through that
 * table and config_write walks it in order, so an entry added there is both read and written.
 * Lines take effect one by one, which gives the written order a meaning: bike precedes
 * bike_texture, and stability precedes the sliders it sets. Choices are stored by name, so the
 * graphics lists have to be built before saved names can match them.
 */
#include "game/settings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/msg.h"
#include "engine/stream.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "engine/texture.h"
#include "engine/runtime.h"
#include "engine/save_file.h"
#include "engine/vfs.h"
#include "sim/bike_info.h"
#include "terrain/track_list.h"

// settings.bike.index counts along this list, and bike_texture_prefixes runs parallel to it. The
// config file stores the name, so after a change of spelling old files match only if
// bike_info_alias maps the old one.
const char* const settings_bike_names[SETTINGS_BIKES] = {
    "ra250f(2009)", "rb250f(2009)", "rc250f(2009)", "rd250f(2009)",
    "ra250f(2008)", "rb250f(2008)", "rc250f(2008)", "rd250f(2008)",
    "ra250f(2007)", "rb250f(2007)", "rc250f(2007)", "rd250f(2007)",
    "rd250f_se(2006)", "ra125", "rb125", "rc125", "rd125",
};

// One prefix for each bike name, in the same order. The three model years of a bike share a
// prefix, and the closing dash keeps "rd250f-" from also matching "rd250f_se-".
const char* const bike_texture_prefixes[SETTINGS_BIKES] = {
    "ra250f-", "rb250f-", "rc250f-", "rd250f-",
    "ra250f-", "rb250f-", "rc250f-", "rd250f-",
    "ra250f-", "rb250f-", "rc250f-", "rd250f-",
    "rd250f_se-", "ra125-", "rb125-", "rc125-", "rd125-",
};

// Runs parallel to wheelie_modes: No is 0, Yes is 3 and Front Only is 2, so the choice index can't
// stand in for the mode value.
const int stop_wheelies_modes[3] = { 0, 3, 2 };

// The first text is the key in the config file, so changing one drops the binding players have
// saved under it. Member pointers let config_entries resolve the rows against the live record.
const SettingsBindingRow settings_binding_rows[SETTINGS_BINDINGS] = {
    { "throttle_key", &Settings::throttle_key },
    { "front_brake_key", &Settings::front_brake_key },
    { "rear_brake_key", &Settings::rear_brake_key },
    { "left_key", &Settings::left_key },
    { "right_key", &Settings::right_key },
    { "clutch_key", &Settings::clutch_key },
    { "upshift_key", &Settings::upshift_key },
    { "downshift_key", &Settings::downshift_key },
    { "dab_key", &Settings::dab_key },
    { "back_up_key", &Settings::back_up_key },
    { "lean_forward_key", &Settings::lean_forward_key },
    { "lean_backward_key", &Settings::lean_backward_key },
    { "pause_key", &Settings::pause_key },
    { "step_key", &Settings::step_key },
    { "rewind_key", &Settings::rewind_key },
    { "skip_key", &Settings::skip_key },
    { "prev_key", &Settings::prev_key },
    { "next_key", &Settings::next_key },
    { "console_key", &Settings::console_key },
    { "screenshot_key", &Settings::screenshot_key },
};

namespace {

const char* const no_yes[] = { "No", "Yes" };
const char* const skills[] = { "Novice", "Amateur", "Expert" };
// The order matches LineUpValue, so an index from 0 to 4 is also the start-gate value.
const char* const gate_kinds[] = { "Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)" };
const char* const playback_modes[] = { "Playback Only", "Race Against" };
const char* const brakes[] = { "Normal", "Antilock" };
const char* const wheelie_modes[] = { "No", "Yes", "Front Only" };
// Entry i is 32 shifted left by i, so index 2 is 128x128.
const char* const texture_dims[] = { "32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024" };
// Until the display's modes are listed, the two entries every list starts with.
const char* const fixed_video_modes[] = { "Default Fullscreen", "Windowed" };
const char* const default_variant[] = { "default" };

const char gate_labels[SETTINGS_GATES][8] = {
    "Gate 1", "Gate 2", "Gate 3", "Gate 4", "Gate 5", "Gate 6", "Gate 7", "Gate 8", "Gate 9", "Gate 10",
    "Gate 11", "Gate 12", "Gate 13", "Gate 14", "Gate 15", "Gate 16", "Gate 17", "Gate 18", "Gate 19", "Gate 20",
    "Gate 21", "Gate 22", "Gate 23", "Gate 24", "Gate 25", "Gate 26", "Gate 27", "Gate 28", "Gate 29", "Gate 30",
    "Gate 31", "Gate 32", "Gate 33", "Gate 34", "Gate 35", "Gate 36", "Gate 37", "Gate 38", "Gate 39", "Gate 40",
};

// The array size is deduced, so the count can't disagree with the names. The choice keeps a
// pointer to the array, which therefore has to outlive it, as the tables above do.
template <int N>
SettingChoice choice(const char* label, const char* const (&names)[N], int index)
{
    return SettingChoice{ label, names, N, index, {} };
}

// The arguments run value, minimum, maximum, step, while the record stores the step ahead of the
// limits. Nothing here clamps value, so a default has to lie within its limits.
SettingSlider slider(const char* label, double value, double minimum, double maximum, double step)
{
    return SettingSlider{ label, value, step, minimum, maximum, {}, 0, 0 };
}

// The copy is cut at max_length characters or at the buffer size, whichever is shorter.
SettingText text(const char* label, const char* value, int max_length, int insert)
{
    SettingText t{};
    t.label = label;
    t.max_length = max_length;
    snprintf(t.buffer, sizeof t.buffer, "%.*s", max_length, value);
    t.insert = insert;
    return t;
}

// Default key names are literals: the interning table may not exist yet at static start.
SettingKeyBinding key(const char* label, const char* name)
{
    return SettingKeyBinding{ label, name, 0, nullptr, nullptr, 0.0f, 1.0f, {} };
}

// Builds the whole record from built-in names, so lists handed over at run time are not part of a
// new one.
Settings settings_defaults()
{
    Settings s{};
    s.skill = choice("Robot Skill", skills, 0);
    s.laps = slider("Laps", 5, 0, 50, 1);
    s.minutes = slider("Minutes", 0, 0, 60, 1);
    s.record = choice("Record Demo", no_yes, 0);
    for (int i = 0; i < SETTINGS_GATES; i++) {
        // Index i is gate i + 1: the player starts at gate 20, with robots at gates 18, 19, 21, 22
        // and 23, and the rest empty.
        int kind = 0;
        if (i == 17 || i == 18 || i == 20 || i == 21 || i == 22)
            kind = 2;
        else if (i == 19)
            kind = 1;
        s.slots[i] = choice(gate_labels[i], gate_kinds, kind);
    }
    s.time_trial_abort = choice("Backing Up Aborts Attempt", no_yes, 1);
    s.ghost_fade_distance = slider("Ghost Fade Distance", 10, 0, 40, 1);
    s.playback_mode = choice("Playback Mode", playback_modes, 0);
    // No names exist until settings_take_track_list runs; the count of 0 keeps a search over them
    // from touching the null pointer.
    s.track = SettingChoice{ "Track", nullptr, 0, 0, {} };

    s.bike = choice("Bike", settings_bike_names, 0);
    s.bike_texture = choice("Bike Graphics", default_variant, 0);
    s.wheel_texture = choice("Wheel Graphics", default_variant, 0);
    s.head_texture = choice("Helmet", default_variant, 0);
    s.rider_texture = choice("Riding Gear", default_variant, 0);
    s.name = text("Name", "Joe Motocross", 63, 1);
    s.number = text("Number", "999", 3, 0);

    s.arcade = choice("Arcade Physics", no_yes, 1);
    s.front_brake = choice("Front Brake", brakes, 1);
    s.rear_brake = choice("Rear Brake", brakes, 0);
    s.stop_wheelies = choice("Stop Wheelies", wheelie_modes, 0);
    s.auto_shift = choice("Automatic Shifting", no_yes, 1);
    s.auto_dab = choice("Dab When Stopped", no_yes, 1);
    s.sticky_dab = choice("Sticky Sit/Dab", no_yes, 0);
    s.reverse_steering = choice("Reversed Steering", no_yes, 1);
    s.lean_indicator = choice("Lean Indicator", no_yes, 1);
    s.auto_clutch_rpms = slider("Auto Clutch RPMs", 5000, 0, 5000, 100);
    s.brake_torque = slider("Braking Torque (Front)", 250, 0, 500, 10);
    s.rear_brake_torque = slider("Braking Torque (Rear)", 250, 0, 500, 10);
    s.max_dab_speed = slider("Max Dab Speed (MPH)", 20, 10, 20, 1);
    s.rider_mass_distribution = slider("Rider Mass Distribution", 0.33, 0.33, 0.5, 0.01);

    s.front_sprocket_adjustment = slider("Countershaft Sprocket", 0, -2, 2, 1);
    s.rear_sprocket_adjustment = slider("Rear Sprocket", 0, -2, 2, 1);
    s.fork_compression_adjustment = slider("Fork Compression Damping", 50, 0, 100, 1);
    s.fork_rebound_adjustment = slider("Fork Rebound Damping", 50, 0, 100, 1);
    s.fork_spring_rate_adjustment = slider("Fork Spring Rate", 50, 0, 100, 1);
    s.fork_preload_adjustment = slider("Fork Preload", 50, 0, 100, 1);
    s.fork_oil_level_adjustment = slider("Fork Oil Level", 50, 0, 100, 1);
    s.shock_compression_adjustment = slider("Shock Compression Damping", 50, 0, 100, 1);
    s.shock_rebound_adjustment = slider("Shock Rebound Damping", 50, 0, 100, 1);
    s.shock_spring_rate_adjustment = slider("Shock Spring Rate", 50, 0, 100, 1);
    s.shock_preload_adjustment = slider("Shock Preload", 50, 0, 100, 1);
    s.rider_yspring = slider("Rider Vertical Spring", 50, 0, 100, 1);
    s.rider_ydamping = slider("Rider Vertical Damping", 50, 0, 100, 1);
    s.rider_zspring = slider("Rider Forward Spring", 50, 0, 100, 1);
    s.rider_zdamping = slider("Rider Forward Damping", 50, 0, 100, 1);

    // The records' own defaults; main applies Stability 100 before reading the file.
    s.stability = slider("Stability", 100, 0, 100, 1);
    s.leveling = slider("Leveling", 20, 0, 100, 1);
    s.roll_damping = slider("Roll Damping", 60, 0, 100, 1);
    s.roll_limit_angle = slider("Roll Limit Angle", 45, 0, 180, 1);
    s.roll_limit_factor = slider("Roll Limit Factor", 10, 0, 64, 1);
    s.steering_damping = slider("Steering Damping", 45, 0, 100, 1);
    s.steering_strength = slider("Steering Strength", 75, 0, 100, 1);
    s.max_steering_force = slider("Max Steering Force", 400, 0, 1000, 5);
    s.direct_steering = slider("Direct Steering", 1, 0, 1, 0.125);
    s.slow_damping_speed = slider("Slow Damping Speed", 40, 0, 100, 1);
    s.slow_damping_factor = slider("Slow Damping Factor", 2, 1, 10, 0.25);
    s.land_damping_falloff = slider("Landing Damping Falloff", 0.25, 0, 0.5, 0.0625);
    s.land_damping_factor = slider("Landing Damping Factor", 2, 1, 3, 0.25);

    s.video_mode = choice("Video Mode", fixed_video_modes, 0);
    s.use_shader = choice("Use Shader Programs", no_yes, 0);
    s.use_fbo = choice("Use Framebuffer Objects", no_yes, 0);
    s.ground_mipmaps = choice("Enable Ground Mipmaps", no_yes, 0);
    s.ground_texture_dim = choice("Ground Texture Resolution", texture_dims, 2);
    s.ground_texture_detail = slider("Ground Texture Levels", 9, 0, 10, 1);
    s.ground_detail = slider("Ground Geometric Detail", 50, 0, 100, 1);
    s.model_texture_detail = slider("Model Texture Detail", 9, 0, 10, 1);
    s.model_detail = slider("Model Geometric Detail", 50, 0, 100, 1);
    s.roost_density = slider("Roost Density", 250, 0, 1000, 10);
    s.lens_flare = choice("Enable Lens Flares", no_yes, 1);
    s.hide_rider = choice("Hide 1st Person Rider", no_yes, 0);
    s.rigid_camera = choice("Rigid 3rd person camera", no_yes, 0);
    s.fov = slider("Field Of View", 110, 10, 170, 1);
    s.first_person_height = slider("1st Person Height", 0, 0, 1, 0.03125);
    s.first_person_angle = slider("1st Person Angle", 0, 0, 40, 1);
    s.volume = slider("Volume", 10, 0, 10, 1);
    // A race server on this machine, at the protocol's own port, until the player types another.
    s.server_name = text("Server", "localhost", 127, 1);

    s.throttle_key = key("Throttle", "x");
    s.front_brake_key = key("Front Brake", "c");
    s.rear_brake_key = key("Rear Brake", "v");
    s.left_key = key("Left", "left");
    s.right_key = key("Right", "right");
    s.clutch_key = key("Clutch", "z");
    s.upshift_key = key("Upshift", "up");
    s.downshift_key = key("Downshift", "down");
    s.dab_key = key("Sit/Dab", "right ctrl");
    s.back_up_key = key("Back up", "b");
    s.lean_forward_key = key("Lean Forward", "n");
    s.lean_backward_key = key("Lean Backward", "m");
    s.pause_key = key("Pause", "pause");
    s.step_key = key("Step", ".");
    s.rewind_key = key("Rewind", "\\");
    s.skip_key = key("Skip", "/");
    s.prev_key = key("Previous Bike", "[");
    s.next_key = key("Next Bike", "]");
    s.console_key = key("Chat", "t");
    s.screenshot_key = key("Screenshot", "s");

    s.spy_mode = 0;
    s.billboard_optimize_lookahead = 8;
    return s;
}

// ---- graphics-variant lists ----------------------------------------------------------

// The paths and names behind one run-time choice; parallel arrays of interned texts.
struct VariantList {
    GrowArray paths, names;
};
VariantList rider_variants, head_variants, bike_variants, wheel_variants;

// Replaces the list behind a choice and goes back to its first entry, so a texture chosen earlier
// is lost. The choice points straight into the list's storage, so rebuilding the list and handing
// it over belong together.
void hand_to_choice(SettingChoice* c, VariantList* list, const char* prefix)
{
    texture_list_variants(&list->paths, &list->names, prefix);
    if (list->names.count < 1) {
        // Out of memory before even "default" went in: keep the built-in entry.
        c->names = default_variant;
        c->count = 1;
    } else {
        c->names = static_cast<const char* const*>(list->names.data);
        c->count = list->names.count;
    }
    c->index = 0;
}

// Lists are found by the choice's address in the global record, so a choice inside a copy of
// Settings gives null.
VariantList* list_of(const SettingChoice* c)
{
    if (c == &settings.rider_texture)
        return &rider_variants;
    if (c == &settings.head_texture)
        return &head_variants;
    if (c == &settings.bike_texture)
        return &bike_variants;
    if (c == &settings.wheel_texture)
        return &wheel_variants;
    return nullptr;
}

// ---- the file's entries ----------------------------------------------------------------

enum EntryKind { ENTRY_INT, ENTRY_SLIDER, ENTRY_CHOICE, ENTRY_TEXT, ENTRY_HISTORY, ENTRY_BINDING };

// kind tells which type item points to: an int, a slider, a choice, a text, a plain character
// array for history, or a binding. The void pointer hides a mismatch from the compiler, and
// apply_entry and write_entry would then use the wrong type.
struct ConfigEntry {
    const char* key;
    EntryKind kind;
    void* item;
};

// The entries keep pointers to these texts, so they need storage that lasts as long as the table.
// "slot39" takes 7 of the 8 bytes with its ending zero.
char slot_keys[SETTINGS_GATES][8];
char history_keys[SERVER_HISTORY_COUNT][24];

// Every entry in the order of the written file. The items live in the one static record,
// so the pointers hold for the run.
const std::vector<ConfigEntry>& config_entries()
{
    static std::vector<ConfigEntry> entries;
    // The table is built on the first call and reused afterwards; filling it again would write
    // every key twice.
    if (!entries.empty())
        return entries;
    Settings& s = settings;
    auto add = [](const char* k, EntryKind kind, void* item) { entries.push_back({ k, kind, item }); };
    add("xres", ENTRY_INT, &xres);
    add("yres", ENTRY_INT, &yres);
    add("draw_fps", ENTRY_INT, &draw_fps);
    add("draw_time", ENTRY_INT, &draw_time);
    add("draw_ping", ENTRY_INT, &draw_ping);
    add("spy", ENTRY_INT, &s.spy_mode);
    add("record", ENTRY_CHOICE, &s.record);
    add("skill", ENTRY_CHOICE, &s.skill);
    add("minutes", ENTRY_SLIDER, &s.minutes);
    add("laps", ENTRY_SLIDER, &s.laps);
    for (int i = 0; i < SETTINGS_GATES; i++) {
        // File keys count from 0 and labels from 1, so slot19 is Gate 20.
        snprintf(slot_keys[i], sizeof slot_keys[i], "slot%02d", i);
        add(slot_keys[i], ENTRY_CHOICE, &s.slots[i]);
    }
    add("ghost_fade_distance", ENTRY_SLIDER, &s.ghost_fade_distance);
    add("time_trial_abort", ENTRY_CHOICE, &s.time_trial_abort);
    // The bike comes before bike_texture because reading it rebuilds the graphics list and resets
    // that choice; the other way round, the saved graphics would be lost.
    add("bike", ENTRY_CHOICE, &s.bike);
    add("name", ENTRY_TEXT, &s.name);
    add("number", ENTRY_TEXT, &s.number);
    add("rider_texture", ENTRY_CHOICE, &s.rider_texture);
    add("head_texture", ENTRY_CHOICE, &s.head_texture);
    add("bike_texture", ENTRY_CHOICE, &s.bike_texture);
    add("wheel_texture", ENTRY_CHOICE, &s.wheel_texture);
    // Stability is written ahead of the twelve sliders it derives, so their own lines, read later,
    // override the derived values and hand-tuned settings survive a restart.
    add("stability", ENTRY_SLIDER, &s.stability);
    add("leveling", ENTRY_SLIDER, &s.leveling);
    add("roll_damping", ENTRY_SLIDER, &s.roll_damping);
    add("roll_limit_angle", ENTRY_SLIDER, &s.roll_limit_angle);
    add("roll_limit_factor", ENTRY_SLIDER, &s.roll_limit_factor);
    add("steering_damping", ENTRY_SLIDER, &s.steering_damping);
    add("steering_strength", ENTRY_SLIDER, &s.steering_strength);
    add("max_steering_force", ENTRY_SLIDER, &s.max_steering_force);
    add("direct_steering", ENTRY_SLIDER, &s.direct_steering);
    add("slow_damping_speed", ENTRY_SLIDER, &s.slow_damping_speed);
    add("slow_damping_factor", ENTRY_SLIDER, &s.slow_damping_factor);
    add("land_damping_falloff", ENTRY_SLIDER, &s.land_damping_falloff);
    add("land_damping_factor", ENTRY_SLIDER, &s.land_damping_factor);
    add("arcade", ENTRY_CHOICE, &s.arcade);
    add("front_brake", ENTRY_CHOICE, &s.front_brake);
    add("rear_brake", ENTRY_CHOICE, &s.rear_brake);
    add("stop_wheelies", ENTRY_CHOICE, &s.stop_wheelies);
    add("auto_shift", ENTRY_CHOICE, &s.auto_shift);
    add("auto_dab", ENTRY_CHOICE, &s.auto_dab);
    add("sticky_dab", ENTRY_CHOICE, &s.sticky_dab);
    add("reverse_steering", ENTRY_CHOICE, &s.reverse_steering);
    add("lean_indicator", ENTRY_CHOICE, &s.lean_indicator);
    add("auto_clutch_rpms", ENTRY_SLIDER, &s.auto_clutch_rpms);
    add("brake_torque", ENTRY_SLIDER, &s.brake_torque);
    add("rear_brake_torque", ENTRY_SLIDER, &s.rear_brake_torque);
    add("max_dab_speed", ENTRY_SLIDER, &s.max_dab_speed);
    add("front_sprocket_adjustment", ENTRY_SLIDER, &s.front_sprocket_adjustment);
    add("rear_sprocket_adjustment", ENTRY_SLIDER, &s.rear_sprocket_adjustment);
    add("fork_compression_adjustment", ENTRY_SLIDER, &s.fork_compression_adjustment);
    add("fork_rebound_adjustment", ENTRY_SLIDER, &s.fork_rebound_adjustment);
    add("fork_spring_rate_adjustment", ENTRY_SLIDER, &s.fork_spring_rate_adjustment);
    add("fork_preload_adjustment", ENTRY_SLIDER, &s.fork_preload_adjustment);
    add("fork_oil_level_adjustment", ENTRY_SLIDER, &s.fork_oil_level_adjustment);
    add("shock_compression_adjustment", ENTRY_SLIDER, &s.shock_compression_adjustment);
    add("shock_rebound_adjustment", ENTRY_SLIDER, &s.shock_rebound_adjustment);
    add("shock_spring_rate_adjustment", ENTRY_SLIDER, &s.shock_spring_rate_adjustment);
    add("shock_preload_adjustment", ENTRY_SLIDER, &s.shock_preload_adjustment);
    add("rider_yspring", ENTRY_SLIDER, &s.rider_yspring);
    add("rider_ydamping", ENTRY_SLIDER, &s.rider_ydamping);
    add("rider_zspring", ENTRY_SLIDER, &s.rider_zspring);
    add("rider_zdamping", ENTRY_SLIDER, &s.rider_zdamping);
    add("rider_mass_distribution", ENTRY_SLIDER, &s.rider_mass_distribution);
    // The mode is saved by name, so it is restored only if the choice already holds the display's
    // modes when the file is read; before that, just the two fixed entries can match.
    add("video_mode", ENTRY_CHOICE, &s.video_mode);
    add("server_name", ENTRY_TEXT, &s.server_name);
    for (int i = 0; i < SERVER_HISTORY_COUNT; i++) {
        snprintf(history_keys[i], sizeof history_keys[i], "server_name_hist%02d", i);
        add(history_keys[i], ENTRY_HISTORY, s.server_history[i]);
    }
    add("ground_detail", ENTRY_SLIDER, &s.ground_detail);
    add("ground_texture_detail", ENTRY_SLIDER, &s.ground_texture_detail);
    add("ground_texture_dim", ENTRY_CHOICE, &s.ground_texture_dim);
    add("ground_mipmaps", ENTRY_CHOICE, &s.ground_mipmaps);
    add("use_fbo", ENTRY_CHOICE, &s.use_fbo);
    add("use_shader", ENTRY_CHOICE, &s.use_shader);
    add("roost_density", ENTRY_SLIDER, &s.roost_density);
    add("lens_flare", ENTRY_CHOICE, &s.lens_flare);
    add("hide_rider", ENTRY_CHOICE, &s.hide_rider);
    add("rigid_camera", ENTRY_CHOICE, &s.rigid_camera);
    add("model_detail", ENTRY_SLIDER, &s.model_detail);
    add("model_texture_detail", ENTRY_SLIDER, &s.model_texture_detail);
    add("fov", ENTRY_SLIDER, &s.fov);
    add("first_person_height", ENTRY_SLIDER, &s.first_person_height);
    add("first_person_angle", ENTRY_SLIDER, &s.first_person_angle);
    add("volume", ENTRY_SLIDER, &s.volume);
    add("playback_mode", ENTRY_CHOICE, &s.playback_mode);
    add("billboard_optimize_lookahead", ENTRY_INT, &s.billboard_optimize_lookahead);
    for (const SettingsBindingRow& row : settings_binding_rows)
        add(row.key, ENTRY_BINDING, &(s.*row.binding));
    return entries;
}

// "%f" into a slider: a number that does not read, or is not finite, leaves the value.
void read_slider(SettingSlider* s, const char* value)
{
    float v;
    if (sscanf(value, "%f", &v) != 1 || !std::isfinite(v))
        return;
    // Out-of-range numbers go to the nearer limit: 75 laps becomes 50. They are not rounded to the
    // slider's step.
    double d = v;
    s->value = d < s->minimum ? s->minimum : d > s->maximum ? s->maximum : d;
}

// Matches the name exactly, including case, and takes the first match. An unknown name, such as a
// texture that has been removed, leaves the current index.
void read_choice(SettingChoice* c, const char* value)
{
    for (int i = 0; i < c->count; i++)
        if (strcmp(c->names[i], value) == 0) {
            c->index = i;
            return;
        }
}

// Text beyond max_length is cut. The cursor moves only if the new text would leave it past the
// end.
void read_text(SettingText* t, const char* value)
{
    snprintf(t->buffer, sizeof t->buffer, "%.*s", t->max_length, value);
    const int length = int(strlen(t->buffer));
    if (t->cursor > length)
        t->cursor = length;
}

void apply_entry(const ConfigEntry& e, const char* value)
{
    switch (e.kind) {
    case ENTRY_INT: string_read_int(value, static_cast<int*>(e.item)); break;
    case ENTRY_SLIDER: read_slider(static_cast<SettingSlider*>(e.item), value); break;
    case ENTRY_CHOICE: read_choice(static_cast<SettingChoice*>(e.item), value); break;
    case ENTRY_TEXT: read_text(static_cast<SettingText*>(e.item), value); break;
    case ENTRY_HISTORY:
        // An entry that is too long is skipped whole, since a cut one would name another server.
        if (strlen(value) <= SERVER_HISTORY_MAX)
            snprintf(static_cast<char*>(e.item), SERVER_HISTORY_MAX + 1, "%s", value);
        break;
    case ENTRY_BINDING: binding_parse(static_cast<SettingKeyBinding*>(e.item), value); break;
    }
}

// A negative result means the write failed. Zero counts as success to config_write, which lets an
// unbound binding be left out of the file.
int write_entry(Stream* out, const ConfigEntry& e)
{
    switch (e.kind) {
    case ENTRY_INT: return stream_printf(out, "%s=%d\n", e.key, *static_cast<int*>(e.item));
    // %f writes six decimals, enough for the slider steps in the defaults; 0.03125 needs the most,
    // five.
    case ENTRY_SLIDER: return stream_printf(out, "%s=%f\n", e.key, static_cast<SettingSlider*>(e.item)->value);
    case ENTRY_CHOICE: {
        const SettingChoice* c = static_cast<SettingChoice*>(e.item);
        const char* name = c->index >= 0 && c->index < c->count ? c->names[c->index] : "";
        return stream_printf(out, "%s=%s\n", e.key, name);
    }
    case ENTRY_TEXT: return stream_printf(out, "%s=%s\n", e.key, static_cast<SettingText*>(e.item)->buffer);
    case ENTRY_HISTORY: return stream_printf(out, "%s=%s\n", e.key, static_cast<char*>(e.item));
    case ENTRY_BINDING: {
        const SettingKeyBinding* b = static_cast<SettingKeyBinding*>(e.item);
        // The key goes first if both names are set. The prefix (k) or the bracketed range tells
        // binding_parse which kind follows.
        if (b->key_name)
            return stream_printf(out, "%s=(k)%s\n", e.key, b->key_name);
        if (b->axis_name)
            return stream_printf(out, "%s=(%f,%f)%s\n", e.key, b->axis_min, b->axis_max, b->axis_name);
        return 0; // an unbound binding is not written
    }
    }
    return 0;
}

} // namespace

// Built during static initialisation, so settings_defaults may rely on literals and constant
// tables but not on services started later, such as the interning table.
Settings settings = settings_defaults();

// This also puts the graphics and track choices back to their built-in state, so
// settings_build_variant_lists and settings_take_track_list have to run again before those offer
// real entries.
void settings_reset()
{
    settings = settings_defaults();
}

// Has to run before config_read: it resets the choices to index 0, and saved texture names match
// only against filled lists.
void settings_build_variant_lists()
{
    hand_to_choice(&settings.rider_texture, &rider_variants, "rider_body-");
    hand_to_choice(&settings.head_texture, &head_variants, "rider_head-");
    settings_rebuild_bike_graphics();
    hand_to_choice(&settings.wheel_texture, &wheel_variants, "wheels-");
}

// Needed whenever settings.bike changes, since the variants depend on the bike's prefix. An index
// outside the bike list uses the first bike's prefix and is itself left alone.
void settings_rebuild_bike_graphics()
{
    int bike = settings.bike.index;
    if (bike < 0 || bike >= SETTINGS_BIKES)
        bike = 0;
    hand_to_choice(&settings.bike_texture, &bike_variants, bike_texture_prefixes[bike]);
}

// A null folder keeps the current index if it still fits and otherwise takes 0. With no tracks the
// index is 0 as well, so readers have to check the count.
void settings_take_track_list(const char* folder)
{
    SettingChoice& c = settings.track;
    c.names = track_names;
    c.count = track_count;
    if (c.index < 0 || c.index >= c.count)
        c.index = 0;
    // Two folders may share a display name: the choice holds names, so the first wins.
    const char* name = folder ? track_list_display_name(folder) : nullptr;
    for (int i = 0; name && i < c.count; i++)
        if (strcmp(track_names[i], name) == 0) {
            c.index = i;
            return;
        }
}

// paths runs parallel to the names, so the choice's index picks the path. Choices without a
// variant list give null, and so does an index outside the list, including 0 when the list could
// not be built.
const char* settings_texture_path(const SettingChoice* choice)
{
    const VariantList* list = list_of(choice);
    if (!list || choice->index < 0 || choice->index >= list->paths.count)
        return nullptr;
    return static_cast<const char* const*>(list->paths.data)[choice->index];
}

// Splits at the first equals sign, so the value may contain more of them. Lines without one and
// unknown keys are ignored.
void config_apply_line(const char* line)
{
    const char* equals = strchr(line, '=');
    if (!equals)
        return;
    const size_t key_length = size_t(equals - line);
    const char* value = equals + 1;
    for (const ConfigEntry& e : config_entries()) {
        // The lengths are compared too, because "bike" alone would also match the start of
        // "bike_texture".
        if (strlen(e.key) != key_length || strncmp(e.key, line, key_length) != 0)
            continue;
        if (e.item == &settings.bike) {
            read_choice(&settings.bike, bike_info_alias(value));
            // The graphics list follows the bike whether or not the name matched.
            settings_rebuild_bike_graphics();
        } else {
            apply_entry(e, value);
        }
        // The derived sliders are set at once, so a stability line placed after their own lines in
        // the file would overwrite them.
        if (e.item == &settings.stability)
            settings_apply_stability(int(settings.stability.value));
        return;
    }
}

// A missing file changes nothing, and a key the file lacks isn't reset here, so the defaults have
// to be in place first.
void config_read()
{
    Stream* in = stream_open("@config", "rb");
    if (!in)
        return;
    char line[CONFIG_LINE_MAX + 1];
    while (stream_gets(in, line, sizeof line)) {
        size_t n = strlen(line);
        // Both line-end characters are stripped, since a stray one left on a name would stop
        // read_choice from matching it.
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            line[--n] = 0;
        config_apply_line(line);
    }
    stream_close(in);
}

int config_write()
{
    const char* user = vfs_data_folder(0);
    if (!user)
        return 0;
    SaveFile f;
    const std::string target = std::string(user) + "config";
    if (!save_file_open(&f, target.c_str())) {
        msg_postf("Can't write %s", target.c_str());
        return 0;
    }
    // A failed entry doesn't end the loop; its outcome goes to save_file_check, and the commit
    // below gives the final result.
    for (const ConfigEntry& e : config_entries())
        save_file_check(&f, write_entry(f.stream, e) >= 0);
    if (!save_file_commit(&f)) {
        msg_postf("Can't save settings to %s; the old file is kept", target.c_str());
        return 0;
    }
    return 1;
}

// Accepts "(k)left" or plain "left" for a key and "(0,1)name" for an axis, where the text after
// the bracket is the axis name. A range may run backwards, as in (1,-1). Success sets one of the
// two names and clears the other, so a binding is a key or an axis but not both.
int binding_parse(SettingKeyBinding* binding, const char* text)
{
    while (isspace((unsigned char)*text))
        text++;
    float lo = 0, hi = 0;
    const char* close = strchr(text, ')');
    const bool axis = text[0] == '(' && close && sscanf(text, "(%f,%f)", &lo, &hi) == 2;
    if (axis && (!std::isfinite(lo) || !std::isfinite(hi) || lo == hi)) {
        // The scaling divides by the range: an empty or endless one would give no value.
        talc_log_printf("Binding '%s' has no usable axis range; kept as it was\n", text);
        return 0;
    }
    // Nothing is touched until the text has been checked, so a refused range keeps the old
    // binding. key_code and axis are cleared because they belong to the old name.
    binding->key_name = nullptr;
    binding->key_code = 0;
    binding->axis_name = nullptr;
    binding->axis = nullptr;
    binding->axis_min = 0.0f;
    binding->axis_max = 1.0f;
    if (axis) {
        binding->axis_min = lo;
        binding->axis_max = hi;
        binding->axis_name = string_intern(close + 1);
    } else {
        if (strncmp(text, "(k)", 3) == 0)
            text += 3;
        binding->key_name = string_intern(text);
    }
    return 1;
}

// Spreads one value from 0 to 100 over twelve handling sliders by interpolating between six
// levels, 20 points apart. The result is the lower level's index, 0 to 4. Values aren't rounded to
// a slider's step: stability 50 gives a roll limit angle of 42.5.
int settings_apply_stability(int stability)
{
    struct Row {
        SettingSlider Settings::*item;
        double level[6];
    };
    static const Row rows[SETTINGS_STABILITY_ITEMS] = {
        { &Settings::leveling, { 20, 20, 20, 20, 20, 20 } },
        { &Settings::roll_damping, { 40, 50, 60, 70, 75, 80 } },
        { &Settings::roll_limit_angle, { 90, 45, 45, 40, 35, 35 } },
        { &Settings::roll_limit_factor, { 0, 5, 10, 32, 32, 32 } },
        { &Settings::steering_damping, { 45, 45, 45, 45, 45, 45 } },
        { &Settings::steering_strength, { 75, 75, 75, 75, 75, 75 } },
        { &Settings::direct_steering, { 1, 1, 1, 1, 1, 0 } },
        { &Settings::max_steering_force, { 400, 400, 400, 400, 400, 400 } },
        { &Settings::slow_damping_speed, { 40, 40, 40, 40, 40, 40 } },
        { &Settings::slow_damping_factor, { 1, 1, 1.5, 2, 2, 2 } },
        { &Settings::land_damping_falloff, { 0, 0.125, 0.25, 0.25, 0.25, 0.25 } },
        { &Settings::land_damping_factor, { 1, 1.5, 2, 2, 2, 2 } },
    };
    // Stability 50 gives s = 2.5, so i is 2 and t is 0.5, and roll damping becomes 60 + 0.5 * 10 =
    // 65.
    double s = stability * 5 * 0.01;
    s = s < 0 ? 0 : s > 5 ? 5 : s;
    int i = int(std::floor(s));
    // Capping i at 4 keeps level[i + 1] inside the six entries. At 100, s is 5, so t becomes 1 and
    // the last column is reached exactly.
    i = i < 0 ? 0 : i > 4 ? 4 : i;
    const double t = s - i;
    for (const Row& r : rows)
        (settings.*r.item).value = r.level[i] + t * (r.level[i + 1] - r.level[i]);
    return i;
}
