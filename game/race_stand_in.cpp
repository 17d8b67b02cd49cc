/*
 * Clears the field, makes sure the chosen track is loaded and tries to build a bike for every gate
 * marked human or plain robot. The old bikes have to be destroyed before the race state is
 * replaced, because that state holds the pointers to them. If no track ends up loaded, the set-up
 * stops early with no bikes and the rest of the old race state still in place.
 */
#include "game/race_stand_in.h"

#include <cmath>

#include <ode/ode.h>

#include "engine/runtime.h"
#include "engine/talc_base.h"
#include "game/cameras.h"
#include "game/controls.h"
#include "game/net_race_link.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/roost.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"

namespace {

constexpr int START_COUNTDOWN_TICKS = 5 * 128;

// An index outside the track list keeps whatever track is there, and succeeds if there is one.
int load_chosen_track()
{
    const int index = settings.track.index;
    if (index < 0 || index >= track_count)
        return current_track_name != nullptr;
    const char* wanted = track_folders[index];
    // This compares pointers, not text, which works because current_track is taken from the same
    // folder table below.
    if (current_track_name && current_track == wanted)
        return 1;
    if (current_track_name)
        track_free();
    current_track = wanted;
    return track_load();
}

} // namespace

void race_stand_in_free_bikes()
{
    for (int i = 0; i < MAX_RIDERS; ++i) {
        bike_destroy(race.riders[i]);
        race.riders[i] = nullptr;
    }
    race.classification_count = 0;
}

int race_stand_in_reset(const int gates[MAX_RIDERS], int laps)
{
    race_stand_in_free_bikes();
    if (!load_chosen_track())
        return 0;
    race = RaceState{};
    race.race_five_second_ticks = 640;
    race.gate_drop_tick = START_COUNTDOWN_TICKS;
    race.race_laps = laps;
    race.race_total_laps = laps;
    race.race_halfway_lap = laps / 2;
    int local = -1;
    for (int i = 0; i < MAX_RIDERS; ++i) {
        race.rider_kind[i] = RIDER_KIND_REMOTE;
        if (gates[i] != LINEUP_HUMAN && gates[i] != LINEUP_ROBOT)
            continue;
        // Without a gate for this place, riders line up 4 units apart from the terrain's centre:
        // place 3 stands 12 units along z.
        float x = terrain->size / 2, z = terrain->size / 2 + 4.0f * (float)i, yaw = 0;
        if (i < start_gate_count) {
            // 10/16 ft behind the gate's point, facing along the gate.
            yaw = start_gate_angles[i];
            x = start_gate_positions[i][0] + std::sin(yaw) * 0.625f;
            z = start_gate_positions[i][2] + std::cos(yaw) * 0.625f;
        }
        char number[8];
        snprintf(number, sizeof number, "%d", i + 1);
        // local is set once a human bike exists, so a second human gate then becomes a robot with
        // its place number.
        const int human = gates[i] == LINEUP_HUMAN && local < 0;
        Bike* bike = bike_create(settings_bike_names[settings.bike.index], i,
                                 human ? settings.number.buffer : number, nullptr, nullptr, nullptr, nullptr);
        if (!bike)
            continue;
        settings_apply_to_bike(bike);
        bike_drop_onto_ground(bike, x, z, yaw);
        race.riders[i] = bike;
        race.rider_kind[i] = human ? RIDER_KIND_LOCAL : RIDER_KIND_ROBOT;
        if (human)
            local = i;
        race.classification[race.classification_count++] = { i, 0, 0 };
    }
    // With no rider at all this is MAX_RIDERS, one past the last slot, so it can't be used as an
    // index unchecked.
    viewed_rider = local >= 0 ? local : (race.classification_count ? race.classification[0].slot : MAX_RIDERS);
    // The free camera starts above the start, looking along the first gate.
    const float yaw = start_gate_count ? start_gate_angles[0] : 0;
    const float* at = start_gate_count ? start_gate_positions[0] : nullptr;
    cameras.free_camera_position[0] = at ? at[0] + std::sin(yaw) * 20 : terrain->size / 2;
    cameras.free_camera_position[2] = at ? at[2] + std::cos(yaw) * 20 : terrain->size / 2;
    // The height comes last because it is looked up at the x and z just set.
    cameras.free_camera_position[1] =
        terrain_height_at(terrain, cameras.free_camera_position[0], cameras.free_camera_position[2]) + 6;
    cameras.camera_yaw = yaw + 3.14159265f;
    cameras.camera_pitch = -0.1f;
    roost_reset();
    talc_log_printf("Race set up on %s with %d riders\n", current_track, race.classification_count);
    return 1;
}
