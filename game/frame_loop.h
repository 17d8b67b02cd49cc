// frame_loop.h: the fixed steps of one pass of the frame loop: each step takes the input
// events due by its time and hands them to the dispatch (controls.h), runs the per-step
// input work, the multiplayer client's step and, unless paused, one world tick. Drawing
// and the frame's own timing are the program's top (main) and frame_timing.h's.
#pragma once

struct FrameTiming;

// Where a step's input events come from: the window's ring in the game, a list in tests.
// Times are seconds of the frame clock. Each returns 1 and the event, or 0 when none.
struct FrameEvents {
    void* user;
    int (*next_until)(void* user, double until, int* code, int* pressed);
    int (*next)(void* user, int* code, int* pressed);
};

// What a step calls besides the dispatch; null members are not called.
struct FrameStepLinks {
    void (*net_step)();   // the multiplayer client's step, every step
    void (*after_tick)(); // after each world tick (the --record-audio block)
};

// Advances the simulated-time target and game_clock by dt seconds.
void frame_advance(FrameTiming* timing, double dt);
// Runs the steps due at now (seconds); the number of steps run. The world tick is the
// dispatch's link (control_links().world_tick).
int frame_run_steps(FrameTiming* timing, double now, const FrameEvents* events, const FrameStepLinks* links);
