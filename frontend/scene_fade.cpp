/*
 * Sets every slot opaque first, then lowers some in one of two ways that never mix: online by how
 * long a peer has been silent, otherwise by distance from the first present local rider.
 */
#include "frontend/scene_fade.h"

#include "engine/vec3.h"
#include "sim/sim_world.h"

void scene_rider_fades(const FadeRace& race, float fade[SCENE_FADE_RIDERS])
{
    for (int i = 0; i < SCENE_FADE_RIDERS; ++i)
        fade[i] = 1.0f;
    if (race.online) {
        for (int i = 0; i < SCENE_FADE_RIDERS; ++i) {
            const FadeRider& r = race.riders[i];
            // Ticks times sim_step is the silence in seconds, so a peer vanishes at one full
            // second, without a ramp.
            if (r.remote && i != race.own_slot && (race.sim_tick - r.peer_last_tick) * sim_step >= 1.0)
                fade[i] = 0.0f;
        }
        return;
    }
    int reference = -1;
    for (int i = 0; i < SCENE_FADE_RIDERS && reference < 0; ++i)
        if (race.riders[i].local && race.riders[i].present)
            reference = i;
    const float g = race.ghost_fade_distance;
    // The fade divides by G / 2: no distance means no fading at all.
    if (reference < 0 || !(g > 0.0f))
        return;
    const float* p = race.riders[reference].frame_position;
    for (int i = 0; i < SCENE_FADE_RIDERS; ++i) {
        const FadeRider& r = race.riders[i];
        if (!r.remote)
            continue;
        float between[3];
        vec3_sub(between, r.frame_position, p);
        const float d = vec3_length(between);
        // With G = 100 the ramp runs from 50 to 100 ft: 40 ft gives 0, 75 ft 0.5.
        const float f = (d - g / 2) / (g - g / 2);
        fade[i] = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    }
}
