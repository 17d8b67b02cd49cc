// frame_timing.h: how long one pass of the frame loop lasts in simulated time: the frame
// time measured over a clock the caller hands in (the real one in the game, a fake one in
// tests), the pacing of --lock-fps and --warp, the scaling that follows the race server's
// clock, and the fixed steps that catch the simulation up. Main thread only.
#pragma once

// The clock the frame time is measured on: now in seconds, and a sleep of so many seconds.
struct FrameClock {
    void* user;
    double (*now)(void* user);
    void (*sleep)(void* user, double seconds);
};

// The wall clock of the platform layer: the clock of talc_time_now read to the
// microsecond, and talc_sleep.
const FrameClock* frame_clock_real();

struct FrameTiming {
    double previous = 0;        // seconds: the time of the last measurement
    double target = 0;          // simulated seconds the steps must reach
    double done = 0;            // simulated seconds the steps have covered
    double frame_time_min = 1.0; // the overlay reads and resets both
    double frame_time_max = 0.0;
};

// The frame time of this pass, seconds. lock_fps above 0 paces every frame to exactly
// 1/lock_fps; 0 or below paces nothing (a negative rate would run time backwards). warp
// gives 100 steps whatever the clock says; otherwise a frame lasts at least one step and
// at most 1/8 s. The measurement's time becomes timing->previous.
double frame_timing_measure(FrameTiming* timing, const FrameClock* clock, float lock_fps, int warp);

// dt scaled to follow the server's clock online: lead = sim_step * (server_tick - sim_tick
// - 1) seconds, caught up faster before the gate drops than after it.
double frame_timing_online_scale(double dt, int server_tick, int sim_tick, int gate_drop_tick);

// Starts the next fixed step when the steps are behind the target: 1 and *step_wall (the
// wall time the step stands for, seconds) when one is due, else 0.
int frame_timing_next_step(FrameTiming* timing, double now, double* step_wall);
