/*
 * Turns race progress into billboard positions and textures. The start flagger's pose depends on
 * the clock alone, the lap board on the leader's gate count, and the warning boards on the flagged
 * words in the shared timing gates. Those words are written by scene_flaggers_flag_gates and read
 * by scene_flaggers_apply, so flagging has to come first for a fall to show in the same frame.
 */
#include "frontend/scene_flaggers.h"

#include <cmath>

#include "engine/texture.h"
#include "sim/race_timing.h"
#include "sim/sim_world.h"
#include "terrain/flaggers.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

StartFlaggerPose scene_flaggers_start_pose(int sim_tick, int five_second_ticks, float walk_time)
{
    const double t = sim_tick * sim_step;
    const double f = std::floor(five_second_ticks * sim_step);
    // A walk that takes no time (or an unreadable one) is over as soon as it starts: the
    // division below would give NaN or an infinity the flagger would keep.
    const double walk = std::isfinite(walk_time) && walk_time > 0.0f ? walk_time : 0.0;
    StartFlaggerPose pose;
    if (walk > 0.0) {
        const double u = (t - (f + 1.0)) / walk;
        pose.u = (float)(u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u);
    } else {
        pose.u = t < f + 1.0 ? 0.0f : 1.0f;
    }
    // With f = 5 and a walk of 4 s, board 1 comes at 5.1 s, 2 at 5.4, 3 at 6 and 4 at 10; at 8 s u
    // is 0.5. Without a walk, board 3 is skipped.
    pose.board = t < f + 0.1 ? 0 : t < f + 0.4 ? 1 : t < f + 1.0 ? 2 : t < f + 1.0 + walk ? 3 : 4;
    return pose;
}

int scene_flaggers_lap_board(const FlaggerRace& race)
{
    if (race.classified <= 0 || race.lap_gates <= 0)
        return 0;
    const int g = race.leader_gates;
    // L counts the lap of the next gate the leader takes.
    const int lap = g + 1 < race.first_lap_gates ? 0 : (g + 1 - race.first_lap_gates) / race.lap_gates + 1;
    if (lap >= race.total_laps)
        return 3;
    if (lap == race.total_laps - 1)
        return 2;
    if (lap == race.halfway_lap)
        return 1;
    return 0;
}

int scene_flaggers_next_gate(int gates)
{
    if (gates < 0 || !lap_gate_list || lap_gates <= 0)
        return -1;
    const int entry = timing_gate_entry(gates);
    // Untimed entries are stored with UNTIMED_GATE added; taking it off leaves a plain gate index.
    return entry >= UNTIMED_GATE ? entry - UNTIMED_GATE : entry;
}

void scene_flaggers_flag_gates(const int* fallen_gates, int fallen_count)
{
    for (int i = 0; i < timing_gate_count; ++i)
        timing_gates[i].flagged = 0;
    for (int i = 0; i < fallen_count; ++i) {
        const int gate = scene_flaggers_next_gate(fallen_gates[i]);
        if (gate >= 0 && gate < timing_gate_count)
            timing_gates[gate].flagged = 1;
    }
}

namespace {
bool valid_billboard(int index)
{
    return index >= 0 && index < billboards.count;
}

// A board that changes restarts its animation at the current tick.
void show_board(Billboard* b, unsigned texture, int tick)
{
    // Called every frame, so an unchanged board must return here or its animation would restart
    // each time.
    if (b->texture == texture)
        return;
    texture_anim_stop(b->texture);
    texture_anim_start(texture, tick);
    b->texture = texture;
}
} // namespace

void scene_flaggers_apply(const FlaggerRace& race)
{
    if (valid_billboard(start_flagger.billboard)) {
        const StartFlaggerPose pose =
            scene_flaggers_start_pose(race.sim_tick, race.five_second_ticks, start_flagger.walk_time);
        Billboard* b = billboard_at(start_flagger.billboard);
        const float* a = start_flagger.a;
        const float* e = start_flagger.b;
        b->x = a[0] + pose.u * (e[0] - a[0]);
        b->z = a[2] + pose.u * (e[2] - a[2]);
        // The y of both end points is a height above the ground, added to the terrain under the x
        // and z just set.
        b->y = terrain_height_at(terrain, b->x, b->z) + a[1] + pose.u * (e[1] - a[1]);
        show_board(b, start_flagger.boards[pose.board], race.sim_tick);
    }
    if (valid_billboard(lap_flagger.billboard))
        show_board(billboard_at(lap_flagger.billboard), lap_flagger.boards[scene_flaggers_lap_board(race)],
                   race.sim_tick);
    const Flagger* flaggers = static_cast<const Flagger*>(track_flaggers.data);
    for (int i = 0; i < track_flaggers.count; ++i) {
        const Flagger& f = flaggers[i];
        if (!valid_billboard(f.billboard))
            continue;
        int warn = 0;
        for (int g : f.gates)
            warn |= g >= 0 && g < timing_gate_count && timing_gates[g].flagged;
        billboard_at(f.billboard)->texture = warn ? f.warning_texture : f.normal_texture;
    }
}
