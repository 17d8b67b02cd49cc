/*
 * Turns a frame's elapsed time into fixed steps: frame_advance moves the target first, then
 * frame_run_steps steps until done reaches it. Within a step, events come before the input work,
 * the network step and the world tick.
 */
#include "game/frame_loop.h"

#include "engine/game_clock.h"
#include "engine/runtime.h"
#include "game/controls.h"
#include "game/frame_timing.h"
#include "game/net_client.h"

void frame_advance(FrameTiming* t, double dt)
{
    t->target += dt;
    game_clock += dt;
}

int frame_run_steps(FrameTiming* t, double now, const FrameEvents* events, const FrameStepLinks* links)
{
    int steps = 0;
    double wall = 0;
    // With the target 0.02 s ahead and now = 10, steps of 1/128 s get walls near 9.988, 9.996 and
    // 10.003; the last is past now and drains the queue.
    while (frame_timing_next_step(t, now, &wall)) {
        ++steps;
        control_step_begin();
        int code = 0, pressed = 0;
        // Events are handed to the step whose time they belong to; the last step of the
        // frame takes the rest.
        if (wall < now) {
            while (events->next_until(events->user, wall, &code, &pressed))
                control_dispatch_event(code, pressed);
        } else {
            while (events->next(events->user, &code, &pressed))
                control_dispatch_event(code, pressed);
        }
        const int offline = race_net.net_socket < 0;
        // The input work runs online too; only its result is ignored there.
        if (control_step_input() && offline)
            continue; // the editor's tool ran: the world stays still
        if (!offline)
            play.paused = 0;
        if (links && links->net_step)
            links->net_step();
        if (!current_track)
            play.view_mode = VIEW_TITLE;
        // done has already moved on, so paused time is not caught up later.
        if (play.paused || play.view_mode == VIEW_TITLE)
            continue;
        if (!offline && net_client.net_server_tick <= 0)
            continue;
        if (control_links().world_tick)
            control_links().world_tick();
        if (links && links->after_tick)
            links->after_tick();
    }
    return steps;
}
