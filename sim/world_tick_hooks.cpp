/*
 * Keeps the table of upward calls complete at all times, so the world tick can call each member
 * without a null test.
 */
#include "sim/world_tick.h"

namespace {

void nothing() {}
const uint8_t* no_frame(int, int) { return nullptr; }
void no_restart(int) {}

// Filled by position, so the order must follow the members of WorldTickHooks.
const WorldTickHooks nothing_yet = { nothing, no_frame, nothing, nothing, nothing, no_restart };
WorldTickHooks hooks = nothing_yet;

template <class F> void take(F& dst, F src, F fallback)
{
    dst = src ? src : fallback;
}

} // namespace

int false_start_ticks = 0;

void world_tick_set_hooks(const WorldTickHooks* h)
{
    if (!h) {
        hooks = nothing_yet;
        return;
    }
    // Unset members go back to the do-nothing versions, so nothing from an earlier table survives
    // a new one.
    take(hooks.update_classification, h->update_classification, nothing_yet.update_classification);
    take(hooks.frame_history_at, h->frame_history_at, nothing_yet.frame_history_at);
    take(hooks.demo_write_frames, h->demo_write_frames, nothing_yet.demo_write_frames);
    take(hooks.demo_read_frames, h->demo_read_frames, nothing_yet.demo_read_frames);
    take(hooks.ghost_release, h->ghost_release, nothing_yet.ghost_release);
    take(hooks.ghost_restart, h->ghost_restart, nothing_yet.ghost_restart);
}

const WorldTickHooks& world_tick_hooks()
{
    return hooks;
}
