/*
 * Turns a line-up into a race ready to run. race_reset first finishes the last race while its
 * riders, lines and track are still there, then settles the track, loads the learned lines, builds
 * the bikes and takes a first classification. Robots are drawn from a roster that build_roster
 * expands once from compact runs and robot_roster_shuffle orders by a seed.
 * race_time_trial_restart keeps the loaded track and the bike in slot 0. current_track,
 * viewed_rider, lines_level and race carry state from one call to the next.
 */
#include "game/race_setup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/model.h"
#include "engine/msg.h"
#include "engine/mt.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "engine/talc_base.h"
#include "engine/texture.h"
#include "game/cameras.h"
#include "game/demo.h"
#include "game/net_client.h"
#include "game/options.h"
#include "game/race_links.h"
#include "game/race_results.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/autopilot.h"
#include "sim/bike_info.h"
#include "sim/lines.h"
#include "sim/lines_chain.h"
#include "sim/racing_line.h"
#include "sim/roost.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

int line_up[MAX_RIDERS];
int viewed_rider = 0;

namespace {

// Rows of the roster by runs of rider numbers: per number the digit N of each graphics
// file ("-altN"), '-' for none.
struct RosterRun {
    // The digit strings need at least count characters, since build_roster indexes them by the
    // position in the run.
    int first, count;
    const char* personality;
    const char* bike;
    const char* body;
    const char* helmet;
    const char* bike_and_wheels;
};

// The runs cover 20 to 99 without a gap, number n going to row n - 20. A gap would leave a row
// whose number and bike are null, which the strcmp and strstr in race_reset cannot take.
const RosterRun roster_runs[] = {
    { 20, 5, "thistle", "rb125", "12311", "123--", "---1-" },
    { 25, 5, "thistle", "rd125", "23112", "12231", "--1--" },
    { 30, 5, "thistle", "ra125", "31123", "-1231", "-1---" },
    { 35, 5, "thistle", "rc125", "1123-", "-1231", "1----" },
    { 40, 5, "bramble", "ra250f", "123-1", "123-2", "-----" },
    { 45, 5, "bramble", "rb250f", "23-12", "31131", "-----" },
    { 50, 4, "bramble", "rc250f", "3-12", "2-12", "----" },
    { 54, 5, "bramble", "rd250f", "3-123", "31231", "-----" },
    { 59, 1, "bramble", "rd250f_se(2006)", "-", "-", "-" },
    { 60, 5, "thistle", "ra250f", "123-1", "31211", "-----" },
    { 65, 5, "thistle", "rb250f", "23-12", "23-23", "-----" },
    { 70, 5, "thistle", "rc250f", "3-123", "11312", "-----" },
    { 75, 4, "thistle", "rd250f", "-123", "-123", "----" },
    { 79, 1, "thistle", "rd250f_se(2006)", "-", "-", "-" },
    { 80, 5, "nettle", "ra250f", "12121", "12121", "12121" },
    { 85, 5, "nettle", "rb250f", "12121", "12121", "12121" },
    { 90, 5, "nettle", "rd250f", "12121", "12121", "12121" },
    { 95, 5, "nettle", "rc250f", "12121", "12121", "12121" },
};

RobotRosterRow roster[ROBOT_ROSTER_ROWS];

const char* variant(char digit, const std::string& stem)
{
    if (digit < '1' || digit > '3')
        return nullptr;
    return string_intern(("@" + stem + "-alt" + digit + ".png").c_str());
}

void build_roster()
{
    if (roster[0].number)
        return;
    for (const RosterRun& run : roster_runs)
        for (int k = 0; k < run.count; k++) {
            // Number 52 is k = 2 of the run from 50: row 32, body digit 1 giving
            // "@rider_body-alt1.png", bike digit '-' giving null.
            RobotRosterRow& r = roster[run.first - 20 + k];
            r.number = string_intern(std::to_string(run.first + k).c_str());
            r.personality = run.personality;
            r.bike = run.bike;
            r.rider_body = variant(run.body[k], "rider_body");
            r.helmet = variant(run.helmet[k], "rider_head");
            r.bike_graphics = variant(run.bike_and_wheels[k], run.bike);
            r.wheel_graphics = variant(run.bike_and_wheels[k], "wheels");
        }
}

// The lines level of the last race set up; -1 before the first.
int lines_level = -1;

// Who a start place gets, before its bike is built.
struct PlaceRider {
    const char* personality; // robots only
    const char* bike;
    const char* number;
    const char* rider_body;
    const char* helmet;
    const char* bike_graphics;
    const char* wheel_graphics;
};

// The roster draw: the shuffled order and the next position in it.
struct RosterDraw {
    int order[ROBOT_ROSTER_ROWS];
    int next;

    // Swaps into the next position the first row, searching from the last position down to
    // the one after the next, that `wanted` accepts.
    template <typename F> void bring_forward(F wanted)
    {
        // Without a match the draw stays as it is, and the caller gets the row that was due
        // anyway.
        for (int p = ROBOT_ROSTER_ROWS - 1; p > next; p--)
            if (wanted(roster[order[p]])) {
                std::swap(order[p], order[next]);
                return;
            }
    }
    // The draw starts over when there are more robots than rows.
    const RobotRosterRow& current() const { return roster[order[next % ROBOT_ROSTER_ROWS]]; }
};

PlaceRider robot_rider(const RobotRosterRow& r)
{
    return PlaceRider{ r.personality, r.bike, r.number, r.rider_body, r.helmet, r.bike_graphics, r.wheel_graphics };
}

PlaceRider peer_rider(int slot)
{
    return PlaceRider{ nullptr, net_peers.peer_bike[slot] ? net_peers.peer_bike[slot] : "ra250f", net_peers.peer_number[slot],
                       net_peers.peer_rider_body[slot], net_peers.peer_helmet[slot],
                       net_peers.peer_bike_graphics[slot], net_peers.peer_wheel_graphics[slot] };
}

PlaceRider local_rider(int slot, bool network)
{
    if (network)
        return peer_rider(slot);
    const SettingChoice& bike = settings.bike;
    const char* name = bike.index >= 0 && bike.index < bike.count ? bike.names[bike.index] : "ra250f";
    return PlaceRider{ nullptr, name, settings.number.buffer, settings_texture_path(&settings.rider_texture),
                       settings_texture_path(&settings.head_texture), settings_texture_path(&settings.bike_texture),
                       settings_texture_path(&settings.wheel_texture) };
}

void loading(const char* text)
{
    race_links().loading_text(text);
}

// The learned lines of the new race's level: read, crowded first-lap rows thinned, and
// the chains through them built.
void load_lines(int level)
{
    lines_load(level);
    loading("Analyzing lines...");
    // Rows are thinned before lines_analyse_all so that the chains are built from the slots that
    // remain.
    for (int row = 0; row < first_lap_segments; row++)
        if (LineSlot* slots = lines_row(row))
            lines_prune_row(slots);
    lines_analyse_all();
}

// The start place's point and heading.
void place_point(int m, int g, bool network, bool ours, float* x, float* z, float* yaw)
{
    // The other riders of a network race are set down side by side, away from the start gates'
    // places: slot 3 at x 100, z 25.
    if (network && !ours) {
        *x = 25.0f * m + 25;
        *z = 25;
        *yaw = 0;
        return;
    }
    race_start_point(g, x, z, yaw);
}

// Chooses, keeps or loads the track; 0 when it could not be loaded.
int settle_track(const char* folder, bool network)
{
    const bool loaded = current_track_name != nullptr && terrain && terrain->size > 0;
    // A network race does not reuse ground marked as modified but loads the track afresh; offline
    // the changed ground stays.
    if (loaded && folder && current_track && strcmp(current_track, folder) == 0
        && !(network && terrain->modified)) {
        terrain->locked = network;
        return 1;
    }
    if (loaded)
        track_free();
    // Stepped before the new track loads, so that what is loaded from here on belongs to the new
    // generation when race_reset purges at the end.
    texture_generation++;
    model_generation++;
    texture_memory_bytes = 0;
    current_track = folder;
    if (!folder || !track_load())
        return 0;
    // A lock is for the network race it was set for; an offline race may dig again.
    terrain->locked = network;
    return 1;
}

} // namespace

const RobotRosterRow* robot_roster_row(int i)
{
    build_roster();
    return i >= 0 && i < ROBOT_ROSTER_ROWS ? &roster[i] : nullptr;
}

void race_start_point(int g, float* x, float* z, float* yaw)
{
    if (start_gate_count > 0) {
        // With 40 gates, g = 45 is gate 5 in row 1, set 10.625 along the gate's angle; row 0 is
        // set 0.625 along it.
        const int gate = g % start_gate_count, row = g / start_gate_count;
        const float a = start_gate_angles[gate];
        const float d = 10.0f * (row + 1.0f / 16);
        *x = start_gate_positions[gate][0] + std::sin(a) * d;
        *z = start_gate_positions[gate][2] + std::cos(a) * d;
        *yaw = a;
        return;
    }
    const float half = terrain ? (float)terrain->size / 2 : 0.0f;
    *x = half + 5.0f * g;
    *z = half;
    *yaw = 0;
}

void robot_roster_shuffle(int seed, int order[ROBOT_ROSTER_ROWS])
{
    for (int i = 0; i < ROBOT_ROSTER_ROWS; i++)
        order[i] = i;
    // Seeds the shared generator, so the mt_next call that follows in race_reset depends on this
    // seed as well.
    mt_seed((uint32_t)seed);
    for (int n = ROBOT_ROSTER_ROWS - 1; n >= 1; n--) {
        // j is never n, so each step moves an entry and no row ends at its own index; the same
        // seed gives the same order.
        const int j = (int)((mt_next() >> 16) % (uint32_t)n);
        std::swap(order[n], order[j]);
    }
}

void race_save_lines()
{
    if (lines_level >= 0)
        lines_save(lines_level);
}

void race_free_bikes()
{
    for (int m = 0; m < MAX_RIDERS; m++) {
        race_links().release(m);
        bike_destroy(race.riders[m]);
        race.riders[m] = nullptr;
    }
}

// Returns the viewed bike, or null when the track cannot be loaded or there is no bike to view;
// the last race is torn down by then in either case. A null given means a time trial.
Bike* race_reset(const int* given, int play_demo, int record_demo, int duration_ticks, int laps, int skill)
{
    build_roster();
    RaceState& r = race;
    // The pointer itself is compared: a copy of the network line-up would start an offline race.
    const bool network = given != nullptr && given == net_peers.net_line_up;
    // Has to run before the bikes are freed and classification_count is cleared, as it reads both.
    series_record_moto();
    loading("Resetting...");
    RosterDraw draw{};
    // Takes the last race's tick as the seed, so it comes before sim_tick is reset.
    robot_roster_shuffle(r.sim_tick, draw.order);

    loading("Remembering lines...");
    if (current_track_name) {
        // Saved under lines_level, which holds the old race's level until the new one is stored
        // further down.
        race_save_lines();
        lines_clear_all();
    }
    demo_close_playback();
    demo_finish_recording();

    loading("Cleaning up...");
    talc_log_printf("Deallocating bikes\n");
    race_free_bikes();
    r.classification_count = 0;
    talc_log_printf("Finished deallocating bikes\n");

    r.sim_tick = 0;
    r.race_duration_ticks = duration_ticks;
    r.race_laps = laps;
    r.race_five_second_ticks = (int)(5 / sim_step);
    // u lies in [0, 1), so offline the gate drops from 13 s to just under 15 s, at ticks 1664 to
    // 1919.
    const double u = (mt_next() & 0x7FFFFFFF) * (1.0 / 2147483648.0);
    r.gate_drop_tick = network ? net_client.net_start_countdown : (int)((13 + 2 * u) / sim_step);
    r.time_trial = given == nullptr;
    // A penalty belongs to the race it was given in.
    false_start_ticks = 0;

    const char* folder = nullptr;
    // A demo that opens brings its own track, ahead of the network's and the settings'; if it does
    // not open, those decide.
    const bool playing = play_demo && demo_open_playback();
    if (playing)
        folder = demo.demo_track;
    else if (network)
        folder = net_client.net_track_folder;
    else if (settings.track.index >= 0 && settings.track.index < track_count)
        folder = track_folders[settings.track.index];
    if (!settle_track(folder, network))
        return nullptr;

    int places[MAX_RIDERS];
    if (r.time_trial) {
        for (int& p : places)
            p = LINEUP_EMPTY;
        places[0] = LINEUP_HUMAN;
        time_trial_last_lap = time_trial_best_lap = 0;
        // The clock starts at 300 s, tick 38400, well past a gate drop that comes before 15 s.
        r.sim_tick = (int)(300 / sim_step);
    } else {
        memcpy(places, given, sizeof places);
    }

    int k = 0;
    while (k < MAX_RIDERS && places[k] == LINEUP_EMPTY)
        k++;
    // Tested before the empty line-up, so that a demo keeps its places free for its own riders and
    // gets no robot in place 0.
    if (playing) {
        viewed_rider = k < MAX_RIDERS ? k : 0;
    } else if (k == MAX_RIDERS) {
        places[0] = LINEUP_ROBOT;
    } else {
        viewed_rider = k;
    }
    bool human = false;
    for (int m = 0; m < MAX_RIDERS; m++)
        if (places[m] == LINEUP_HUMAN) {
            // Only the first human place is kept; it is also the one viewed, even while a demo
            // plays.
            if (human)
                places[m] = LINEUP_EMPTY;
            else
                viewed_rider = m;
            human = true;
        }
    lines_level = skill;
    load_lines(skill);

    loading("Loading bikes...");
    int demo_next = 0;
    for (int m = 0; m < MAX_RIDERS; m++) {
        const int v = places[m];
        RiderKind kind = RIDER_KIND_REMOTE;
        PlaceRider who{};
        bool robot = false, filled = true;
        // Declared outside the cases because who.number may point into it until bike_create has
        // run.
        char series_number[16];
        if (v == LINEUP_HUMAN) {
            kind = RIDER_KIND_LOCAL;
            who = local_rider(m, network);
        } else if (v == LINEUP_ROBOT || v == LINEUP_ROBOT_2STROKE || v == LINEUP_ROBOT_4STROKE) {
            if (v != LINEUP_ROBOT) {
                const char* cc = v == LINEUP_ROBOT_2STROKE ? "125" : "250";
                draw.bring_forward([cc](const RobotRosterRow& row) { return strstr(row.bike, cc) != nullptr; });
            }
            kind = RIDER_KIND_ROBOT;
            who = robot_rider(draw.current());
            robot = true;
        } else if (v >= LINEUP_SERIES_BASE) {
            snprintf(series_number, sizeof series_number, "%d", v - LINEUP_SERIES_BASE);
            // LINEUP_SERIES_BASE + 52 looks for rider 52. If that row was drawn already or does
            // not exist, the row that is due rides instead, which is why the number is set again
            // below.
            draw.bring_forward([&](const RobotRosterRow& row) { return strcmp(row.number, series_number) == 0; });
            kind = RIDER_KIND_ROBOT;
            who = robot_rider(draw.current());
            who.number = series_number;
            robot = true;
        } else if (v == LINEUP_REMOTE) {
            who = peer_rider(m);
        } else if (playing && demo_next < demo.demo_riders) {
            const DemoRider& d = demo.demo_rider[demo_next++];
            who = PlaceRider{ nullptr, d.bike, d.number, d.rider_body, d.helmet, d.bike_graphics, d.wheel_graphics };
        } else {
            filled = false;
        }
        r.rider_kind[m] = kind;
        if (!filled)
            continue;
        Bike* b = bike_create(bike_info_alias(who.bike), m, who.number ? who.number : "", who.rider_body,
                              who.helmet, who.bike_graphics, who.wheel_graphics);
        // A robot whose bike could not be built still uses up its row, so the next robot does not
        // try the same one.
        if (!b) {
            r.rider_kind[m] = RIDER_KIND_REMOTE;
            if (robot)
                draw.next++;
            continue;
        }
        r.riders[m] = b;
        // Only a bike that was built gets an engine sound.
        race_links().setup(m, b, who.bike_graphics);
        const bool ours = kind == RIDER_KIND_LOCAL;
        int g = m;
        if (network && ours)
            g = race_net.net_start_position != NET_NO_SLOT ? race_net.net_start_position : race_net.net_own_slot;
        float x, z, yaw;
        place_point(m, g, network, ours, &x, &z, &yaw);
        bike_drop_onto_ground(b, x, z, yaw);
        if (ours) {
            const dReal* p = dBodyGetPosition(bike_get_frame_body(b));
            for (int i = 0; i < 3; i++)
                r.local_start_position[i] = (float)p[i];
        }
        // Demo riders are of the remote kind too, so they are disabled together with the network
        // peers.
        if (kind == RIDER_KIND_REMOTE)
            bike_disable(b);
        else
            bike_enable(b);
        if (robot) {
            bike_set_personality(b, practice_mode ? "tester" : who.personality);
            draw.next++;
        }
    }

    if (record_demo)
        demo_start_recording();
    roost_reset();
    if (line_slots) {
        const int n = (first_lap_segments + lap_segments) * LINE_SLOTS_PER_SEGMENT;
        // Ticks from an earlier race could lie ahead of the restarted clock; a million ticks back
        // is over two hours before the start.
        for (int i = 0; i < n; i++)
            line_slots[i].last_picked = -1000000;
    }
    msg_postf("%d MB texture memory used\n", (int)(texture_memory_bytes >> 20));
    texture_purge();
    model_purge();
    if (duration_ticks != 0) {
        r.race_halfway_lap = r.race_total_laps = RACE_LAPS_UNKNOWN;
    } else {
        r.race_total_laps = laps;
        r.race_halfway_lap = (laps + 1) / 2;
    }
    for (int i = 0; i < start_gate_count; i++)
        r.start_gate_drop[i] = 1.0f;
    if (r.time_trial)
        race_time_trial_restart();
    demo_write_frames();
    if (playing)
        demo_play_frames();
    // While this flag is set the update below would return at once and leave the list empty.
    race_results_final = 0;
    race_update_classification();
    // A slot without a bike cannot be viewed, so the leader takes over; while nobody has passed a
    // gate that is the lowest filled slot.
    if (viewed_rider < 0 || viewed_rider >= MAX_RIDERS || !r.riders[viewed_rider])
        viewed_rider = r.classification_count > 0 ? r.classification[0].slot : viewed_rider;
    // Contact joints made before this point must not act in the first step of the new race.
    if (contact_group)
        dJointGroupEmpty(contact_group);
    Bike* viewed = viewed_rider >= 0 && viewed_rider < MAX_RIDERS ? r.riders[viewed_rider] : nullptr;
    if (viewed && r.rider_kind[viewed_rider] == RIDER_KIND_LOCAL)
        settings_apply_to_bike(viewed);
    if (!viewed)
        return nullptr;
    const dReal* p = dBodyGetPosition(bike_get_frame_body(viewed));
    cameras.free_camera_position[0] = (float)p[0];
    cameras.free_camera_position[1] = (float)p[1] + 5;
    cameras.free_camera_position[2] = (float)p[2];
    return viewed;
}

void race_time_trial_restart()
{
    demo_close_playback();
    demo_finish_recording();
    for (int m = 1; m < MAX_RIDERS; m++) {
        race_links().release(m);
        bike_destroy(race.riders[m]);
        race.riders[m] = nullptr;
    }
    Bike* b = race.riders[0];
    if (!b || timing_gate_count == 0 || !lap_gate_list || first_lap_gates <= 0)
        return;
    // The second last gate of the first lap: index 4 when that lap has 6 gates. The rider gets a
    // short run-in before lap 2, the first lap that best_lap counts.
    const int index = first_lap_gates >= 2 ? first_lap_gates - 2 : 0;
    int gate = lap_gate_list[index];
    // Entries from UNTIMED_GATE up are a gate's index with that offset added.
    if (gate >= UNTIMED_GATE)
        gate -= UNTIMED_GATE;
    if (gate < 0 || gate >= timing_gate_count)
        return;
    const TimingGate& t = timing_gates[gate];
    bike_drop_onto_ground(b, t.point[0], t.point[2], std::atan2(-t.direction[0], -t.direction[2]));
    if (contact_group)
        dJointGroupEmpty(contact_group);
    // Gates 0 to index - 1 count as passed, so the gate the bike is set down at comes next.
    bike_set_gate_counter(b, index);
    // Only the last lap is cleared here; the best lap stays until race_reset.
    time_trial_last_lap = 0;
    race_update_classification();
}
