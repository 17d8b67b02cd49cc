/*
 * Connects the world tick to the classification, frame history, demos and time trial ghost through
 * one hook record. Starting a ghost opens playback and recording, then puts a bike for the demo's
 * riders in slot 1 upward; releasing it ends both and releases every slot but 0, which belongs to
 * the rider.
 */
#include "game/world_tick_links.h"

#include "game/demo.h"
#include "game/frame_history.h"
#include "game/race_links.h"
#include "game/race_results.h"
#include "sim/bike.h"
#include "sim/bike_info.h"
#include "sim/race.h"
#include "sim/world_tick.h"

namespace {

const uint8_t* history_frame(int slot, int tick)
{
    static uint8_t frame[RIDER_FRAME_SIZE]; // read by the tick before the next call
    if (slot < 0 || slot >= MAX_RIDERS)
        return nullptr;
    frame_history_at(slot, tick, frame);
    return frame;
}

void ghost_release()
{
    demo_close_playback();
    demo_finish_recording();
    for (int m = 1; m < MAX_RIDERS; ++m)
        race_links().release(m);
}

// The best lap's demo comes back as the ghost, its riders in the slots after the rider's.
void ghost_restart(int gate_counter)
{
    demo_open_playback();
    demo_start_recording();
    // Slot 0 is taken, so at most MAX_RIDERS - 1 demo riders fit and further ones are left out.
    const int n = demo.demo_riders < MAX_RIDERS - 1 ? demo.demo_riders : MAX_RIDERS - 1;
    for (int i = 0; i < n; ++i) {
        const DemoRider& d = demo.demo_rider[i];
        const int m = i + 1;
        Bike* b = bike_create(bike_info_alias(d.bike), m, d.number, d.rider_body, d.helmet, d.bike_graphics,
                              d.wheel_graphics);
        // Kind and pointer are stored before the null test, so a failed bike_create leaves a
        // remote slot with a null bike.
        race.rider_kind[m] = RIDER_KIND_REMOTE;
        race.riders[m] = b;
        if (!b)
            continue;
        race_links().setup(m, b, d.bike_graphics);
        bike_disable(b);
        bike_set_gate_counter(b, gate_counter);
    }
}

} // namespace

void world_tick_links_set()
{
    const WorldTickHooks hooks = { race_update_classification, history_frame, demo_write_frames,
                                   demo_play_frames, ghost_release, ghost_restart };
    world_tick_set_hooks(&hooks);
}
