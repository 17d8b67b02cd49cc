/*
 * Advances the race by one fixed step: contacts are gathered from the current poses, the ODE world
 * is stepped once over them, and riders, gates, flaps and time-trial laps are then worked out from
 * the result. An open network socket selects the online path, where remote bikes follow their
 * received frames and only our own bike makes contacts. The steps share race.sim_tick, which moves
 * on late in the tick, so contact stamps, flaps and gate times before that point agree on one tick
 * number. Lap counts must be sampled before the riders are updated, because the time trial detects
 * a finished lap by comparing them afterwards.
 */
#include "sim/world_tick.h"

#include <cmath>
#include <string>

#include <ode/ode.h>

#include "engine/data_name.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/save_file.h"
#include "engine/shape.h"
#include "engine/sort.h"
#include "engine/stream.h"
#include "engine/vfs.h"
#include "sim/autopilot.h"
#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/bike_dynamics.h"
#include "sim/race.h"
#include "sim/roost.h"
#include "sim/sim_world.h"
#include "sim/statue_grid.h"
#include "sim/timing_progress.h"
#include "terrain/sim_orient.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

namespace {

constexpr int WARM_UP_DELAY_TICKS = 127; // remote riders in warm-up are shown this late
constexpr int EXTRAPOLATE_MAX_TICKS = 64;
constexpr float STATUE_REACH = 6.0f;     // ft around the frame searched for statues
// 33.75 degrees, the tilt of a flap whose start_gate_drop is 1; smaller values scale it down
// linearly.
constexpr float FLAP_UP_ANGLE = 0.5890486f; // 3 pi / 16
constexpr int GHOST_COPY_BLOCK = 1024;

bool online()
{
    return race_net.net_socket != -1;
}

// ODE hands back a pointer into the body itself, so the position is copied out and narrowed to
// float.
const float* frame_position(const Bike* b, float out[3])
{
    const dReal* p = dBodyGetPosition(b->bodies[BIKE_BODY_FRAME]);
    for (int i = 0; i < 3; ++i)
        out[i] = float(p[i]);
    return out;
}

// The sorted items are Bike pointers, so each argument is a pointer to a pointer.
int compare_bikes(const void* a, const void* b)
{
    return bike_compare_speed(*static_cast<Bike* const*>(a), *static_cast<Bike* const*>(b));
}

void sort_fastest_first(Bike** list, int n)
{
    sort_heap(list, (size_t)n, sizeof *list, compare_bikes);
}

// Remote riders are posed from what the network gave them: in warm-up a frame from the
// history a little late, otherwise their last frame carried on.
void pose_remote_riders()
{
    const RaceNet& net = race_net;
    for (int m = 0; m < MAX_RIDERS; ++m) {
        Bike* b = race.riders[m];
        if (!b || race.rider_kind[m] != RIDER_KIND_REMOTE)
            continue;
        if (net.net_start_position == MAX_RIDERS) {
            // When the history holds no frame for that tick, the bike keeps the pose it already
            // has.
            if (const uint8_t* frame = world_tick_hooks().frame_history_at(m, race.sim_tick - WARM_UP_DELAY_TICKS))
                bike_apply_frame(b, frame, 5, 1);
            continue;
        }
        const int d = race.sim_tick - net.peer_last_tick[m];
        // Heard from 10 ticks ago, the bike is carried on by 10; after a silence of 100 ticks it
        // is still carried on by just 64, so a lost rider does not run away. With d at 0 or below
        // the frame is current and nothing is added.
        if (d > 0)
            bike_extrapolate(b, d < EXTRAPOLATE_MAX_TICKS ? d : EXTRAPOLATE_MAX_TICKS);
    }
}

void collide_offline()
{
    Bike* list[MAX_RIDERS];
    int n = 0;
    for (int m = 0; m < MAX_RIDERS; ++m) {
        Bike* b = race.riders[m];
        if (!b || race.rider_kind[m] == RIDER_KIND_REMOTE)
            continue;
        bike_collide_world(b);
        list[n++] = b;
    }
    // Sorting has to come before the reaches are filled in, since reach[i] belongs to list[i].
    sort_fastest_first(list, n);
    // Nothing moves before the world step: each reach is worked out once, not per pair.
    float reach[MAX_RIDERS];
    for (int i = 0; i < n; ++i)
        reach[i] = bike_collide_reach(list[i]);
    // Each pair is met once, with the faster bike as the first argument: 4 bikes give 6 pairs. The
    // cheap reach test spares distant pairs the full collision.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (bike_collide_within_reach(list[i], reach[i], list[j], reach[j]))
                bike_collide_bike(list[i], list[j]);
}

// Online only our own bike gets contacts; the remote bikes it may touch are those heard
// from within the last second.
void collide_online()
{
    const RaceNet& net = race_net;
    Bike* list[MAX_RIDERS];
    int n = 0;
    for (int m = 0; m < MAX_RIDERS; ++m) {
        Bike* b = race.riders[m];
        if (!b || race.rider_kind[m] != RIDER_KIND_REMOTE)
            continue;
        if (m == net.net_own_slot || sim_step * (race.sim_tick - net.peer_last_tick[m]) < 1.0)
            list[n++] = b;
    }
    // Without a bike of our own in the race there is nothing to make contacts for, not even with
    // the ground.
    const int own = net.net_own_slot;
    if (own < 0 || own >= MAX_RIDERS || !race.riders[own])
        return;
    Bike* mine = race.riders[own];
    // Ground and statue contacts come before the warm-up return, so our bike still stands on the
    // track when the other riders are ignored.
    bike_collide_world(mine);
    if (net.net_start_position == MAX_RIDERS)
        return; // warm-up: riders pass through each other
    sort_fastest_first(list, n);
    for (int i = 0; i < n; ++i)
        bike_collide_bike(mine, list[i]);
}

// The bike that throws first moves on by one every tick, so no rider always gets the
// pool's last particles.
void throw_roost()
{
    int slots[MAX_RIDERS];
    int n = 0;
    for (int m = 0; m < MAX_RIDERS; ++m)
        if (race.riders[m])
            slots[n++] = m;
    // An empty race must leave here, or the modulo below would divide by zero.
    if (n == 0)
        return;
    // The second modulo keeps first within 0..n-1 even for a negative tick. With 3 bikes, tick 7
    // gives 1 and the order 1, 2, 0; tick -4 gives -1, then 2.
    const int first = ((race.sim_tick % n) + n) % n;
    for (int i = 0; i < n; ++i) {
        const int m = slots[(first + i) % n];
        roost_emit_bike(race.riders[m], race.rider_kind[m] != RIDER_KIND_REMOTE);
    }
}

// Remote bikes keep the velocities derived from their frames across the world step.
void remote_velocities(void (*op)(Bike*))
{
    for (int m = 0; m < MAX_RIDERS; ++m)
        if (race.riders[m] && race.rider_kind[m] == RIDER_KIND_REMOTE)
            op(race.riders[m]);
}

// Within one rider the order matters: the robot or the false-start rule sets the controls,
// bike_update then works with them, and the gate test comes last so that it sees the updated bike.
void step_riders()
{
    const bool net = online();
    for (int m = 0; m < MAX_RIDERS; ++m) {
        Bike* b = race.riders[m];
        if (!b)
            continue;
        const RiderKind kind = race.rider_kind[m];
        if (kind == RIDER_KIND_ROBOT)
            autopilot_step(b);
        if (net && kind == RIDER_KIND_REMOTE)
            bike_disable(b);
        if (net && kind == RIDER_KIND_LOCAL)
            world_tick_false_start(b);
        bike_update(b, kind != RIDER_KIND_REMOTE);
        // Offline this also lets bikes of the remote kind through, so the time-trial ghost's gate
        // counter moves on and can be compared with the rider's.
        if (!net || kind == RIDER_KIND_LOCAL)
            timing_progress_step(b);
    }
}

// A lap of the time trial is timed from the gate that ends lap 1 to the gate that ends
// lap 2; 0 while a tick of it is unknown.
int full_lap(const Bike* b)
{
    // With 5 gates in the first lap and 8 in a later one, the lap runs from gate index 4 to index
    // 12. The result is in ticks.
    const int from = first_lap_gates - 1, to = first_lap_gates + lap_gates - 1;
    // The gates between the two ends are checked as well, so a lap with a gap in the middle counts
    // as unknown.
    for (int e = from < 0 ? 0 : from; e <= to; ++e)
        if (bike_get_gate_tick(b, e) == -1)
            return 0;
    return bike_get_gate_tick(b, to) - bike_get_gate_tick(b, from);
}

void keep_best(int t)
{
    // Zero has two meanings here: as t it is an unknown lap and is ignored, as the stored best it
    // means none yet. From 0, a lap of 5120 is kept, a later 5200 is not, and 5000 replaces it.
    if (t > 0 && (time_trial_best_lap == 0 || time_trial_best_lap > t))
        time_trial_best_lap = t;
}

std::string track_file(const char* track, const char* name)
{
    // Returned by value, so a c_str() taken from the result lasts only to the end of the calling
    // expression.
    return std::string("@") + track + "/" + name;
}

} // namespace

void bike_collide_world(Bike* bike)
{
    bike_collide_terrain(bike);
    float p[3];
    frame_position(bike, p);
    const GrowArray* candidates = statue_grid_gather(p[0], p[2], STATUE_REACH);
    if (!candidates || !candidates->data)
        return;
    static const float identity[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    const int* list = talc_array_items<int>(candidates);
    // The reach is worked out only when there is a statue to test it against.
    const float reach = candidates->count > 0 ? bike_collide_reach(bike) : 0.0f;
    for (int k = 0; k < candidates->count; ++k) {
        Statue* s = statue_at(list[k]);
        if (!s || !s->shape)
            continue;
        const float position[3] = { s->x, s->y, s->z };
        if (!bike_collide_may_touch(bike, reach, position, shape_get_radius(s->shape)))
            continue; // beyond every part: the part tests would all come back empty
        // A statue with a non-zero face_size is collided unrotated, whatever orientation it
        // stores. The tick stamped on a hit is what world_tick_flaps compares with the current
        // tick to hold a flap up.
        if (bike_collide_shape(bike, s->shape, nullptr, position, s->face_size != 0.0f ? identity : s->orientation))
            s->last_contact = race.sim_tick;
    }
}

int bike_compare_speed(const Bike* a, const Bike* b)
{
    auto speed = [](const Bike* k) {
        const dReal* v = dBodyGetLinearVel(k->bodies[BIKE_BODY_FRAME]);
        const float x = float(v[0]), y = float(v[1]), z = float(v[2]);
        return std::sqrt(x * x + y * y + z * z);
    };
    const float sa = speed(a), sb = speed(b);
    // The faster bike compares as smaller, which puts it at the front of an ascending sort.
    return sa > sb ? -1 : sa < sb ? 1 : 0;
}

void world_tick_false_start(Bike* bike)
{
    // A running penalty is served before the drop test, so it carries on after the gates have
    // fallen. One tick is used up per call, hence one call per step.
    if (false_start_ticks > 0) {
        --false_start_ticks;
        bike_set_front_brake(bike, 1);
        bike_set_rear_brake(bike, 1);
        bike_set_back_up(bike, 0);
        bike_set_clutch(bike, 0);
        bike_set_throttle(bike, 0);
        bike_set_sit(bike, 1);
        return;
    }
    if (race.sim_tick > race.gate_drop_tick)
        return;
    float p[3];
    frame_position(bike, p);
    float d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const float d = p[i] - race.local_start_position[i];
        d2 += d * d;
    }
    // Squared distance against 3 ft squared, which saves the root. Height counts too, as all three
    // axes are summed.
    if (d2 >= 9.0f) {
        // The ticks left until the drop are added, so the full 15 seconds are served after it.
        // With a step of 1/128 s and 200 ticks to go, that is 1920 + 200 = 2120.
        false_start_ticks = (int)(15 / sim_step) + (race.gate_drop_tick - race.sim_tick);
        msg_post("15 second false start penalty");
    }
}

void world_tick_flaps()
{
    for (int k = 0; k < start_gate_count && k < MAX_START_GATES; ++k) {
        const int index = start_gate_statues[k];
        float u = race.start_gate_drop[k];
        Statue* s = index >= 0 ? statue_at(index) : nullptr;
        // u is the value before this tick's fall, so the tick that brings it to 0 still writes the
        // flat orientation below; from then on the flap is skipped.
        if (!s || !(u > 0.0f))
            continue;
        if (race.sim_tick > race.gate_drop_tick) {
            if (s->last_contact == race.sim_tick)
                continue; // a rider leans on it
            // Falling from 1 to 0 takes 1/8 s: at 1/128 s a step, u loses 1/16 each tick and is
            // down after 16.
            u -= 8.0f * (float)sim_step;
            u = u > 0.0f ? u : 0.0f;
            race.start_gate_drop[k] = u;
        }
        const float theta = u * FLAP_UP_ANGLE;
        const float c = std::cos(theta), sn = std::sin(theta);
        const float x[3][3] = { { 1, 0, 0 }, { 0, c, sn }, { 0, -sn, c } };
        float t[3][3];
        sim_orient_on_terrain(terrain, t, s->x, s->z, s->angle);
        // The tilt is multiplied on the right, so it turns the flap about its own x axis before
        // the terrain orientation places it. Starting from t each time, not from the last
        // orientation, keeps rounding errors from piling up.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s->orientation[i][j] = t[i][0] * x[0][j] + t[i][1] * x[1][j] + t[i][2] * x[2][j];
    }
}

int world_tick_keep_ghost(const char* track)
{
    const char* user = vfs_data_folder(0);
    // The track name becomes part of a path that is written to, so it has to pass the name check
    // before a file is opened.
    if (!track || !user || !data_name_is_safe(track))
        return 0;
    Stream* from = stream_open(track_file(track, "lastlap.qbdemo").c_str(), "rb");
    if (!from)
        return 0;
    SaveFile to;
    const std::string target = std::string(user) + track + "/fastlap.qbdemo";
    if (!save_file_open(&to, target.c_str())) {
        stream_close(from);
        msg_postf("Can't open '%s'\n", "fastlap.qbdemo");
        return 0;
    }
    char block[GHOST_COPY_BLOCK];
    int ok = 1;
    // Stops at the end of the source, on a read error or at the first short write, which clears
    // ok.
    for (int got; ok && (got = stream_read(from, block, sizeof block)) > 0;)
        ok = stream_write(to.stream, block, got) == got;
    // stream_close stands on the left of the && so that the source is closed even when the copy
    // has already failed.
    ok = stream_close(from) && ok; // a cut or damaged lap must not replace the ghost
    save_file_check(&to, ok);
    if (save_file_commit(&to))
        return 1;
    msg_postf("Error writing '%s'\n", "fastlap.qbdemo");
    return 0;
}

void world_tick_time_trial(const int laps_before[2])
{
    Bike* ghost = race.riders[1];
    // The ghost's lap is counted first, while its bike still exists. A value of -1 means the slot
    // was empty before the tick, so there is nothing to compare.
    if (ghost && laps_before[1] >= 0 && bike_get_lap_and_gate(ghost) != laps_before[1])
        keep_best(full_lap(ghost));

    Bike* rider = race.riders[0];
    if (!rider || laps_before[0] < 0 || bike_get_lap_and_gate(rider) == laps_before[0])
        return;
    // Both counters are read now because the ghost's bike is destroyed just below; its pointer
    // must not be used after that.
    const int g0 = bike_get_gate_counter(rider);
    const int g1 = ghost ? bike_get_gate_counter(ghost) : -1;

    // Release has to come first: it finishes the recording that may be copied further down, and
    // closes the demo that drives the bikes about to be destroyed.
    world_tick_hooks().ghost_release();
    for (int m = 1; m < MAX_RIDERS; ++m) {
        bike_destroy(race.riders[m]);
        race.riders[m] = nullptr;
        race.rider_kind[m] = RIDER_KIND_REMOTE;
    }
    if (timing_gate_count == 0)
        return;

    bool fast = false;
    if (current_track) {
        Stream* s = stream_open(track_file(current_track, "fastlap.qbdemo").c_str(), "rb");
        fast = s != nullptr;
        stream_close(s);
    }
    // Taken before the gate counter is set back, while the rider's ticks for the finished lap
    // stand.
    const int t = full_lap(rider);
    time_trial_last_lap = t;
    keep_best(t);
    // Without a ghost file the lap is kept whatever its time. Otherwise the rider must be further
    // on than the ghost: counters 13 against 12 replace it, 13 against 13 do not. The copy comes
    // before ghost_restart, which opens the ghost's demo and starts a new recording.
    if (!fast || (g0 >= 0 && g0 > g1 && t > 0))
        world_tick_keep_ghost(current_track); // the lap just ridden becomes the ghost

    const int g = first_lap_gates - 1 > 0 ? first_lap_gates - 1 : 0;
    world_tick_hooks().ghost_restart(g);
    // Owing the gate that ends lap 1 again makes the next lap run between the same two gates
    // full_lap reads.
    bike_set_gate_counter(rider, g);
    timing_progress_step(rider); // the rider stands on that gate
    // The bikes in slots 1 and up have changed since the tick's own classification, so it is
    // rebuilt.
    world_tick_hooks().update_classification();
}

void world_tick()
{
    const bool net = online();
    const WorldTickHooks& hooks = world_tick_hooks();

    // Posed before the contacts are gathered, so that our bike meets the others where they are
    // this tick.
    if (net)
        pose_remote_riders();

    int laps_before[2] = { -1, -1 };
    if (race.time_trial)
        for (int k = 0; k < 2; ++k)
            if (race.riders[k])
                laps_before[k] = bike_get_lap_and_gate(race.riders[k]);

    if (net)
        collide_online();
    else
        collide_offline();

    throw_roost();

    if (net)
        remote_velocities(bike_save_velocities);
    dWorldStep(ode_world, sim_step);
    // Contact joints hold for a single step; left in the group, they would act again in the next
    // one.
    dJointGroupEmpty(contact_group);
    if (net)
        remote_velocities(bike_restore_velocities);

    step_riders();
    // The classification follows every tick, not only the ticks a gate is taken: a timed
    // race learns its laps, and online a rider not heard from for a second counts as done.
    hooks.update_classification();

    roost_update();

    if (race.sim_tick * sim_step <= race.gate_drop_tick * sim_step + 10)
        world_tick_flaps();

    race.sim_tick += 1;
    hooks.demo_write_frames();
    hooks.demo_read_frames();

    // Kept for last because it may destroy the bikes in slots 1 and up, which the earlier steps
    // use.
    if (race.time_trial)
        world_tick_time_trial(laps_before);
}
