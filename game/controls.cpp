/*
 * Turns key events and axis readings into control values and applies them to the viewed local
 * bike, the orbit or the free camera. A step starts with control_step_begin, which clears the
 * sums; control_dispatch_event then records held keys and serves menus and action keys, and
 * control_step_input adds up the rows and applies the result. control_rows_init must come before
 * the bindings are resolved, since it points the rows into settings. Calls to the rest of the
 * program go mostly through links, where an unset function is skipped.
 */
#include "game/controls.h"

#include <algorithm>
#include <cmath>

#include <ode/ode.h>

#include "engine/runtime.h"
#include "engine/string_util.h"
#include "game/cameras.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/settings.h"
#include "platform/talc_input.h"
#include "platform/talc_window.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"

ControlRow control_rows[CONTROL_ROWS];
float control_values[CONTROL_COUNT];
PlayState play;
// The axes opened for a capture. The list owns them until it is closed, except one that
// capture_axis hands over to a binding.
GrowArray watched_axes;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int TAB = 9;

struct RowSpec {
    SettingKeyBinding Settings::*binding;
    ControlIndex index;
    float scale;
};

// Two rows may feed one control with opposite signs: left and right held together add 1 and -1 to
// the steering, which cancel.
const RowSpec row_specs[CONTROL_ROWS] = {
    { &Settings::left_key, CONTROL_STEER, 1 },
    { &Settings::right_key, CONTROL_STEER, -1 },
    { &Settings::throttle_key, CONTROL_THROTTLE, 1 },
    { &Settings::front_brake_key, CONTROL_FRONT_BRAKE, 1 },
    { &Settings::rear_brake_key, CONTROL_REAR_BRAKE, 1 },
    { &Settings::upshift_key, CONTROL_SHIFT, 1 },
    { &Settings::downshift_key, CONTROL_SHIFT, -1 },
    { &Settings::clutch_key, CONTROL_CLUTCH, 1 },
    { &Settings::dab_key, CONTROL_SIT, 1 },
    { &Settings::back_up_key, CONTROL_BACK_UP, 1 },
    { &Settings::lean_forward_key, CONTROL_LEAN, -1 },
    { &Settings::lean_backward_key, CONTROL_LEAN, 1 },
};

// These values index action_specs, so both lists must keep the same order.
enum Action { ACT_PAUSE, ACT_STEP, ACT_REWIND, ACT_SKIP, ACT_NEXT, ACT_PREV, ACT_CHAT, ACT_SCREENSHOT };

SettingKeyBinding Settings::*const action_specs[ACTION_BINDINGS] = {
    &Settings::pause_key, &Settings::step_key, &Settings::rewind_key, &Settings::skip_key,
    &Settings::next_key, &Settings::prev_key, &Settings::console_key, &Settings::screenshot_key,
};

// The window whose key names and axes the real links use.
TalcWindow* link_window = nullptr;

const char* window_key_name(int code)
{
    return link_window ? talc_key_name(link_window, code) : nullptr;
}

const char* const* window_axis_names()
{
    return link_window ? talc_window_axis_names(link_window) : nullptr;
}

TalcAxis* window_axis_open(const char* name)
{
    return link_window ? talc_axis_open(link_window, name) : nullptr;
}

ControlLinks links{};

int pressed_action(int code, int pressed, int action)
{
    return pressed && control_key_matches(&(settings.*action_specs[action]), code);
}

// Brings an angle into -pi..pi by whole turns: 3.5 becomes 3.5 - 6.283 = -2.783.
float wrap_angle(float a)
{
    while (a > PI)
        a -= 2 * PI;
    while (a < -PI)
        a += 2 * PI;
    return a;
}

// An entry whose axis is null was handed to a binding or never opened, and is passed over. An
// empty list still has its storage freed.
void close_watched_axes()
{
    if (watched_axes.count == 0) {
        talc_array_free(&watched_axes);
        if (debug_level)
            talc_log_printf("Done watching pots\n");
        return;
    }
    WatchedAxis* axes = talc_array_items<WatchedAxis>(&watched_axes);
    for (int i = 0; i < watched_axes.count; ++i)
        if (axes[i].axis && links.axis_close)
            links.axis_close(axes[i].axis);
    talc_array_free(&watched_axes);
    if (debug_level)
        talc_log_printf("Done watching pots\n");
}

void end_capture()
{
    menu_state.menu_key_capture = nullptr;
    close_watched_axes();
}

void capture_key(int code)
{
    SettingKeyBinding* b = menu_state.menu_key_capture;
    // Escape cancels the capture and leaves the binding as it was. The test for 0 keeps an unset
    // escape key from matching a code-0 event.
    if (code == menu_keys.menu_key_esc && code != 0) {
        end_capture();
        return;
    }
    const char* name = links.key_name ? links.key_name(code) : nullptr;
    if (!name)
        return; // a code without a name: the capture goes on
    b->key_name = string_intern(name);
    b->key_code = code;
    // A binding holds a key or an axis, not both, so taking a key closes and forgets the old axis.
    b->axis_name = nullptr;
    if (b->axis && links.axis_close)
        links.axis_close(b->axis);
    b->axis = nullptr;
    end_capture();
}

// The axis capture of one step: the strongest watched axis past half its travel wins.
void capture_axis()
{
    SettingKeyBinding* b = menu_state.menu_key_capture;
    if (watched_axes.count == 0)
        return;
    WatchedAxis* axes = talc_array_items<WatchedAxis>(&watched_axes);
    int best = -1;
    float best_value = 0;
    for (int i = 0; i < watched_axes.count; ++i) {
        if (!axes[i].axis || !links.axis_read)
            continue;
        const float v = (float)links.axis_read(axes[i].axis) / 32768.0f;
        // The first readable axis is taken whatever its value; later ones must be strictly
        // stronger, so a tie goes to the earlier one.
        if (best < 0 || std::fabs(v) > std::fabs(best_value)) {
            best = i;
            best_value = v;
        }
    }
    // A reading of 16384 / 32768 = 0.5 is enough, 16383 is not, so slight stick noise does not end
    // the capture.
    if (best < 0 || std::fabs(best_value) < 0.5f)
        return;
    // The old axis is closed unless it is the very handle about to be stored, which would
    // otherwise be closed while still in use.
    if (b->axis && b->axis != axes[best].axis && links.axis_close)
        links.axis_close(b->axis);
    b->key_name = nullptr;
    b->key_code = 0;
    b->axis_name = string_intern(axes[best].name);
    b->axis = axes[best].axis;
    // The range leaves a sixteenth unused at both ends, and takes the sign of the push so that
    // either half of an axis can be bound. For a negative push, a later reading of -0.5 gives
    // (-0.5 + 0.0625) / -0.875 = 0.5.
    b->axis_min = best_value > 0 ? 0.0625f : -0.0625f;
    b->axis_max = best_value > 0 ? 0.9375f : -0.9375f;
    axes[best].axis = nullptr; // the binding keeps this one open
    end_capture();
}

Bike* viewed_bike()
{
    // Null both when no rider is viewed, as after control_rows_init sets MAX_RIDERS, and when the
    // viewed slot has no bike.
    return viewed_rider >= 0 && viewed_rider < MAX_RIDERS ? race.riders[viewed_rider] : nullptr;
}

int online()
{
    return race_net.net_socket >= 0;
}

// Previous and Next Bike: the viewed rider's place in the classification moved by one.
void change_viewed(int delta)
{
    const int count = race.classification_count;
    if (count <= 0)
        return;
    // A viewed rider missing from the classification counts as one past the end, so stepping
    // either way lands on the last entry.
    int place = count;
    for (int i = 0; i < count; ++i)
        if (race.classification[i].slot == viewed_rider) {
            place = i;
            break;
        }
    const int next = std::clamp(place + delta, 0, count - 1);
    const int warm_up = online() && race_net.net_start_position == NET_NO_SLOT;
    // A local rider's view is not switched away, except online without a start position or in spy
    // mode.
    if (!control_local_viewed() || warm_up || settings.spy_mode)
        viewed_rider = race.classification[next].slot;
}

void cycle_view()
{
    // The cycle is chase, free, rider, then the editor if enabled, and chase again. The title view
    // is not part of it, so it stays as it is.
    switch (play.view_mode) {
    case VIEW_EDITOR:
        if (links.redrop_bikes)
            links.redrop_bikes();
        play.view_mode = VIEW_CHASE;
        break;
    case VIEW_RIDER:
        play.view_mode = editor_enabled ? VIEW_EDITOR : VIEW_CHASE;
        break;
    case VIEW_CHASE:
        play.view_mode = VIEW_FREE;
        break;
    case VIEW_FREE:
        play.view_mode = VIEW_RIDER;
        break;
    default:
        break;
    }
}

// The action keys; 1 when one took the event.
int dispatch_action(int code, int pressed)
{
    // The tests run in order and the first that matches takes the event, so a key bound to two
    // actions does the earlier one. Where an extra condition fails, as for pausing while a connect
    // address is set, the key goes on to the later tests.
    if (pressed_action(code, pressed, ACT_PAUSE) && !net_connect_address) {
        play.paused = !play.paused;
        return 1;
    }
    if (pressed_action(code, pressed, ACT_STEP) && play.paused) {
        if (links.world_tick)
            links.world_tick();
        return 1;
    }
    if (pressed && code == TAB) {
        cycle_view();
        return 1;
    }
    if (pressed_action(code, pressed, ACT_REWIND)) {
        if (links.demo_seek)
            links.demo_seek(-1);
        return 1;
    }
    if (pressed_action(code, pressed, ACT_SKIP)) {
        if (links.demo_seek)
            links.demo_seek(1);
        return 1;
    }
    if (pressed_action(code, pressed, ACT_PREV)) {
        change_viewed(-1);
        return 1;
    }
    if (pressed_action(code, pressed, ACT_NEXT)) {
        change_viewed(1);
        return 1;
    }
    if (pressed_action(code, pressed, ACT_SCREENSHOT) && play.view_mode != VIEW_EDITOR) {
        if (links.screenshot)
            links.screenshot();
        return 1;
    }
    return 0;
}

} // namespace

ControlLinks control_links_for_window(TalcWindow* window)
{
    // There is one link window for all the wrappers above, so a second call redirects links made
    // earlier as well.
    link_window = window;
    // Only the key and axis functions are filled in here; the others stay null for the caller to
    // set before control_set_links.
    ControlLinks l{};
    l.key_name = window_key_name;
    l.axis_names = window_axis_names;
    l.axis_open = window_axis_open;
    l.axis_read = talc_axis_read;
    l.axis_close = talc_axis_close;
    return l;
}

void control_set_links(const ControlLinks* l)
{
    // The struct is copied, so changes the caller makes to it later have no effect until it is set
    // again. Null clears all links.
    links = l ? *l : ControlLinks{};
}

const ControlLinks& control_links()
{
    return links;
}

int control_key_matches(const SettingKeyBinding* binding, int code)
{
    // A binding without a key (code 0) matches no event, not even a code-0 one.
    return binding->key_code != 0 && binding->key_code == code;
}

void control_rows_init()
{
    for (int i = 0; i < CONTROL_ROWS; ++i)
        control_rows[i] = { &(settings.*row_specs[i].binding), row_specs[i].index, row_specs[i].scale, 0 };
    std::fill(control_values, control_values + CONTROL_COUNT, 0.0f);
    play = PlayState{};
    // One past the last slot means that nobody is viewed yet.
    viewed_rider = MAX_RIDERS;
}

SettingKeyBinding* control_action_binding(int i)
{
    return &(settings.*action_specs[i]);
}

namespace {

// A key name wins; the axis is tried only when the key name is missing or unknown. An axis handle
// already held is overwritten, not closed, so control_bindings_close comes first when bindings are
// resolved again.
void resolve(TalcWindow* window, SettingKeyBinding* b)
{
    int code = 0;
    b->key_code = 0;
    b->axis = nullptr;
    if (b->key_name && talc_key_code(window, &code, b->key_name))
        b->key_code = code;
    else if (b->axis_name)
        b->axis = talc_axis_open(window, b->axis_name);
}

void close_binding_axis(SettingKeyBinding* b)
{
    if (b->axis)
        talc_axis_close(b->axis);
    b->axis = nullptr;
}

} // namespace

void control_bindings_resolve(TalcWindow* window)
{
    for (ControlRow& row : control_rows) {
        resolve(window, row.binding);
        // A key held during the change might never send its release to the new binding, so the row
        // starts released.
        row.value = 0;
    }
    for (int i = 0; i < ACTION_BINDINGS; ++i)
        resolve(window, control_action_binding(i));
}

// Closed handles are set to null, so calling this twice closes nothing twice.
void control_bindings_close()
{
    for (ControlRow& row : control_rows)
        close_binding_axis(row.binding);
    for (int i = 0; i < ACTION_BINDINGS; ++i)
        close_binding_axis(control_action_binding(i));
}

int control_local_viewed()
{
    // The range is tested first because viewed_rider can be MAX_RIDERS, past the end of the array.
    return viewed_rider >= 0 && viewed_rider < MAX_RIDERS && race.rider_kind[viewed_rider] == RIDER_KIND_LOCAL;
}

void control_step_begin()
{
    // control_step_input adds to these values, so without the reset they would grow from step to
    // step.
    std::fill(control_values, control_values + CONTROL_COUNT, 0.0f);
    play.menu_seen = menu_state.menu_screen;
}

void control_dispatch_event(int code, int pressed)
{
    // True when an earlier event of this step, or other code since the step began, changed the
    // screen. Remembering the new screen makes one change set the block once.
    if (menu_state.menu_screen != play.menu_seen) {
        menu_state.menu_input_blocked = 1;
        play.menu_seen = menu_state.menu_screen;
    }
    // Runs before any early return below, so a key released while a menu is open or a capture is
    // running does not stay held.
    for (ControlRow& row : control_rows)
        if (control_key_matches(row.binding, code))
            row.value = pressed ? 1.0f : 0.0f;
    if (code != 0 && code == menu_keys.menu_key_mouse) {
        // The frame saw the pointer before this step's events were pumped: a click that came
        // with its move is taken where the pointer went, on the item there.
        if (pressed && !play.mouse_button && links.pointer_read)
            links.pointer_read();
        play.mouse_button = pressed;
    }

    // Comes before the escape test, so that escape during a capture cancels the capture and leaves
    // the menu open. Releases pass through.
    if (menu_state.menu_key_capture && pressed) {
        capture_key(code);
        return;
    }
    // Closing the window asks first: the quit screen opens, and only a later key ends the
    // game, through the normal shut-down.
    if (code == TALC_CODE_CLOSE && pressed && menu_state.menu_screen != MENU_QUIT) {
        menu_open(MENU_QUIT);
        menu_state.menu_input_blocked = 1;
        return;
    }
    const int esc = code != 0 && code == menu_keys.menu_key_esc;
    if (esc && pressed) {
        menu_open(menu_state.menu_screen == MENU_NONE ? MENU_MAIN : MENU_NONE);
        return;
    }
    // An open menu swallows releases too, so nothing reaches the editor or the action keys.
    if (menu_state.menu_screen != MENU_NONE) {
        if (pressed && links.menu_input)
            links.menu_input(code);
        // A menu action may have set up a race or freed the track.
        if (!current_track)
            play.view_mode = VIEW_TITLE;
        return;
    }
    // Tested before the title view returns, so the console also opens from there. In the editor
    // the key is left to the editor.
    if (play.view_mode != VIEW_EDITOR && pressed_action(code, pressed, ACT_CHAT)) {
        menu_open(MENU_CONSOLE);
        return;
    }
    if (play.view_mode == VIEW_TITLE)
        return;
    // The editor sees the event first; a key it does not take can still pause, step or change the
    // view.
    if (play.view_mode == VIEW_EDITOR && links.editor_key_event && links.editor_key_event(code, pressed))
        return;
    dispatch_action(code, pressed);
}

void control_apply_riding()
{
    if (race.time_trial && control_values[CONTROL_BACK_UP] > 0.5f && settings.time_trial_abort.index == 1 &&
        links.time_trial_restart)
        links.time_trial_restart();
    // Looked up after the restart above, so the controls go to whatever bike the viewed slot holds
    // then.
    Bike* bike = viewed_bike();
    if (!control_local_viewed() || !bike)
        return;
    const float* v = control_values;
    bike_set_steer(bike, settings.reverse_steering.index == 1 ? -v[CONTROL_STEER] : v[CONTROL_STEER]);
    bike_set_front_brake(bike, v[CONTROL_FRONT_BRAKE]);
    bike_set_rear_brake(bike, v[CONTROL_REAR_BRAKE]);
    bike_set_throttle(bike, v[CONTROL_THROTTLE]);
    float sit = v[CONTROL_SIT];
    if (settings.sticky_dab.index == 1) {
        // Toggles only as the control rises past one half: values 0, 1, 1, 0 over four steps flip
        // it once, however long the key is held.
        if (play.sticky_sit_last < 0.5f && v[CONTROL_SIT] >= 0.5f)
            play.sticky_sit_on = !play.sticky_sit_on;
        sit = play.sticky_sit_on ? 1.0f : 0.0f;
    }
    // Recorded even with the sticky option off, so turning it on while the key is held does not
    // count as a new press.
    play.sticky_sit_last = v[CONTROL_SIT];
    bike_set_sit(bike, sit);
    bike_set_back_up(bike, v[CONTROL_BACK_UP]);
    bike_set_lean(bike, v[CONTROL_LEAN]);
    // The lever is let out at 4 a second, pulled in at once.
    const float target = std::clamp(1.0f - v[CONTROL_CLUTCH] * 8.0f / 7.0f, 0.0f, 1.0f);
    // The factor 8/7 makes the lever fully pulled at 7/8 of the control's travel; a control of
    // 0.4375 gives a target of 0.5. Letting it out from 0 to 1 takes a quarter of a second.
    const float clutch = bike_get_clutch(bike);
    bike_set_clutch(bike, clutch < target ? clutch + 4.0f * (float)sim_step : target);
    bike_shift(bike, v[CONTROL_SHIFT] > 0.5f ? 1 : (v[CONTROL_SHIFT] < -0.5f ? -1 : 0));
}

void control_apply_orbit()
{
    CameraState& c = cameras;
    // Full steering turns the orbit by 1/1024 of a circle per step, so a whole turn takes 1024
    // steps. Angle and distance change per step, while the height below is scaled by the step's
    // length.
    c.orbit_angle = wrap_angle(c.orbit_angle + control_values[CONTROL_STEER] * 2 * PI / 1024);
    if (control_values[CONTROL_THROTTLE] > 0.5f)
        c.orbit_distance = std::max(c.orbit_distance - 1.0f / 64, 0.25f);
    if (control_values[CONTROL_FRONT_BRAKE] > 0.5f)
        c.orbit_distance += 1.0f / 64;
    c.orbit_height += (float)sim_step * control_values[CONTROL_SHIFT];
}

namespace {

// Moves rate toward input: the difference is eased toward 0 by step, never past it.
float ease(float rate, float input, float step)
{
    // With rate 0, input 1 and step 0.1 the difference goes from -1 to -0.9, so the result is 0.1.
    // Stopping at 0 prevents overshoot and jitter around the input.
    float d = rate - input;
    d = d > 0 ? std::max(d - step, 0.0f) : std::min(d + step, 0.0f);
    return d + input;
}

int sign_of(float x)
{
    return (x > 0) - (x < 0);
}

} // namespace

void control_apply_free_camera()
{
    CameraState& c = cameras;
    const float dt = (float)sim_step;
    float yaw_input = 0, pitch_input = 0;
    Bike* bike = viewed_bike();
    // Holding the sit control makes the camera track the viewed bike; without a bike, or with the
    // control let go, steering and shifting turn it by hand.
    if (control_values[CONTROL_SIT] > 0.125f && bike) {
        dBodyID body = bike_get_frame_body(bike);
        const dReal* p = dBodyGetPosition(body);
        const dReal* vel = dBodyGetLinearVel(body);
        float r[3], r2[3];
        for (int i = 0; i < 3; ++i) {
            // The offset to the bike now, and where it would be after one step at its present
            // velocity. The two give the rate at which its bearing changes.
            r[i] = (float)p[i] - c.free_camera_position[i];
            r2[i] = (float)p[i] + (float)vel[i] * dt - c.free_camera_position[i];
        }
        const float b = std::atan2(r[0], r[2]), b2 = std::atan2(r2[0], r2[2]);
        // The difference is wrapped because the bearing may cross the pi boundary: from 3.1 to
        // -3.1 is a turn of about 0.083, not -6.2. A paused bike does not move, so its velocity
        // must not turn the camera.
        float feed = play.paused ? 0 : std::clamp(wrap_angle(b2 - b) / dt, -2 * PI, 2 * PI);
        const float e = wrap_angle(b - c.camera_yaw);
        // The bike's own angular rate is added only while it moves away from the centre of the
        // view. When it is coming towards the centre, the error term alone steers.
        if (sign_of(feed) != sign_of(e))
            feed = 0;
        yaw_input = feed + std::clamp(e, -PI / 2, PI / 2);
        const float h = std::atan2(r[1], std::hypot(r[0], r[2]));
        const float h2 = std::atan2(r2[1], std::hypot(r2[0], r2[2]));
        float pitch_feed = play.paused ? 0 : std::clamp((h2 - h) / dt, -2 * PI, 2 * PI);
        // Needs no wrapping: the elevation and the camera pitch both lie within a quarter turn of
        // level.
        const float pe = h - c.camera_pitch;
        if (sign_of(pitch_feed) != sign_of(pe))
            pitch_feed = 0;
        pitch_input = pe * PI / 4 + pitch_feed;
    } else {
        yaw_input = control_values[CONTROL_STEER] * 3 * PI / 8;
        pitch_input = control_values[CONTROL_SHIFT] * PI / 4;
    }
    // The turning rate can change by at most pi rad/s each second, so reaching the full manual yaw
    // rate of 3 pi / 8 takes 0.375 s.
    c.camera_yaw_rate = ease(c.camera_yaw_rate, yaw_input, PI * dt);
    c.camera_yaw = wrap_angle(c.camera_yaw + c.camera_yaw_rate * dt);
    c.camera_pitch_rate = ease(c.camera_pitch_rate, pitch_input, PI * dt);
    c.camera_pitch = std::clamp(c.camera_pitch + c.camera_pitch_rate * dt, -PI / 2, PI / 2);

    if (control_values[CONTROL_THROTTLE] > 0.5f)
        c.free_camera_speed = std::min(c.free_camera_speed + 80 * dt, 100.0f);
    if (control_values[CONTROL_FRONT_BRAKE] > 0.5f)
        c.free_camera_speed = std::max(c.free_camera_speed - 80 * dt, -100.0f);
    // The drag also works while accelerating, so throttle gains 80 - 60 = 20 ft/s each second and
    // needs about 5 s to reach top speed. Coasting from 100 to rest takes about 1.7 s.
    c.free_camera_speed = ease(c.free_camera_speed, 0, 60 * dt);
    if (std::fabs(c.free_camera_speed) > 0.0001f) {
        float d[3];
        camera_free_direction(&c, d);
        for (int i = 0; i < 3; ++i)
            c.free_camera_position[i] += c.free_camera_speed * dt * d[i];
        // Uses the position just moved to, and only raises it, keeping the eye 2 ft above the
        // smoothed ground. A camera at rest is not adjusted.
        if (terrain && terrain->heights)
            c.free_camera_position[1] =
                std::max(c.free_camera_position[1],
                         camera_ground_height(terrain, c.free_camera_position[0], c.free_camera_position[2], 10) + 2);
    }
}

// Returns 1 only in the editor view while offline, and 0 otherwise.
int control_step_input()
{
    if (menu_state.menu_key_capture)
        capture_axis();
    for (ControlRow& row : control_rows) {
        SettingKeyBinding* b = row.binding;
        if (b->axis && links.axis_read) {
            const float reading = (float)links.axis_read(b->axis) / 32768.0f;
            const float span = b->axis_max - b->axis_min;
            // A reading short of axis_min gives 0 and one past axis_max gives 1. An empty range
            // would divide by zero, so it reads as released.
            row.value = span != 0 ? std::clamp((reading - b->axis_min) / span, 0.0f, 1.0f) : 0.0f;
        }
        // Row values are 0 to 1 and only rows of opposite sign share a control, so the sums stay
        // within -1 to 1.
        control_values[row.index] += row.scale * row.value;
    }
    const int menu_open_now = menu_state.menu_screen != MENU_NONE;
    // Offline, an open menu stops the local rider's input here, before the editor's tool can run.
    // Online, the editor view still applies its tool.
    if (control_local_viewed() && menu_open_now && !online())
        return 0;
    if (play.view_mode == VIEW_EDITOR) {
        if (links.editor_apply_tool)
            links.editor_apply_tool();
        return !online();
    }
    if (menu_open_now || play.view_mode == VIEW_TITLE)
        return 0;
    // A local rider gets the controls in any view that reaches this point, so the orbit and the
    // free camera move only while someone else, or nobody, is viewed.
    if (control_local_viewed())
        control_apply_riding();
    else if (play.view_mode == VIEW_CHASE)
        control_apply_orbit();
    else if (play.view_mode == VIEW_FREE)
        control_apply_free_camera();
    return 0;
}
