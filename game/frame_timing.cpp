#include "game/frame_timing.h"

#include <algorithm>

#include "engine/talc_base.h"
#include "platform/host/host_clock.h"
#include "sim/sim_world.h"

namespace {

constexpr double FRAME_TIME_CAP = 0.125; // 16 steps: a stall is not caught up at once
constexpr int WARP_STEPS = 100;

// Microseconds of the monotonic clock that talc_time_now reads in whole milliseconds (so
// event times and frame times share one origin). The sleep waits on this clock to the
// microsecond: a frame time truncated to the millisecond would shift every --lock-fps
// frame by up to a millisecond against the one before.
double real_now(void*)
{
    return (double)host_time_us() * 0.000001;
}

void real_sleep(void*, double seconds)
{
    if (seconds <= 0)
        return;
    const long whole = (long)seconds;
    talc_sleep(whole, (long)((seconds - (double)whole) * 1e6));
}

const FrameClock real_clock = { nullptr, real_now, real_sleep };

void record(FrameTiming* t, double dt)
{
    t->frame_time_min = std::min(t->frame_time_min, dt);
    t->frame_time_max = std::max(t->frame_time_max, dt);
}

} // namespace

const FrameClock* frame_clock_real()
{
    return &real_clock;
}

double frame_timing_measure(FrameTiming* t, const FrameClock* clock, float lock_fps, int warp)
{
    double now = clock->now(clock->user);
    double dt = now - t->previous;
    if (lock_fps > 0) {
        const double period = 1.0 / (double)lock_fps;
        if (dt < period) {
            clock->sleep(clock->user, period - dt);
            now = clock->now(clock->user);
            dt = now - t->previous;
        }
        record(t, dt);
        t->previous = now;
        return period;
    }
    record(t, dt);
    if (warp) {
        dt = WARP_STEPS * sim_step;
    } else if (dt < sim_step) {
        clock->sleep(clock->user, sim_step - dt);
        now = clock->now(clock->user);
        dt = now - t->previous;
    }
    t->previous = now;
    return warp ? dt : std::min(dt, FRAME_TIME_CAP);
}

double frame_timing_online_scale(double dt, int server_tick, int sim_tick, int gate_drop_tick)
{
    const double lead = sim_step * (double)(server_tick - sim_tick - 1);
    if (lead >= 0 && sim_tick < gate_drop_tick)
        return dt * (1.0 + 3.0 * std::clamp(lead, 0.0, 1.0));
    if (lead >= 0)
        return dt * (1.0 + 0.125 * std::clamp(8.0 * lead, 0.0, 1.0));
    return dt * (0.5 + 0.5 * std::clamp(lead + 1.0, 0.0, 1.0));
}

int frame_timing_next_step(FrameTiming* t, double now, double* step_wall)
{
    if (t->done >= t->target)
        return 0;
    t->done += sim_step;
    *step_wall = now - (t->target - t->done);
    return 1;
}
