// Frame timing over a fake clock: the frame time each pass gets, the sleeps it asks for,
// the online scaling, and the steps that catch up with it.
#include "game/frame_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/talc_base.h"
#include "sim/sim_world.h"

namespace {

// A clock that moves only when slept on, or by the frame's own work between reads.
struct FakeClock {
    double now = 10.0;
    std::vector<double> sleeps;
    FrameClock clock()
    {
        return { this, [](void* u) { return static_cast<FakeClock*>(u)->now; },
                 [](void* u, double s) {
                     auto* c = static_cast<FakeClock*>(u);
                     c->sleeps.push_back(s);
                     if (s > 0)
                         c->now += s;
                 } };
    }
};

int steps_for(FrameTiming* t, double dt)
{
    t->target += dt;
    int n = 0;
    double wall = 0;
    while (frame_timing_next_step(t, 0, &wall))
        ++n;
    return n;
}

} // namespace

TEST(FrameTiming, FrameTimesSleepsAndSteps)
{
    struct Case {
        const char* what;
        double work;     // seconds the frame took
        float lock_fps;
        int warp;
        double dt;       // frame time handed on
        int sleeps;      // sleeps asked for
        int steps;       // steps run from a fresh start
    } cases[] = {
        { "a short frame sleeps to one step", 0.002, 0, 0, sim_step, 1, 1 },
        { "one step exactly", sim_step, 0, 0, sim_step, 0, 1 },
        { "half a second is capped to 16 steps", 0.5, 0, 0, 0.125, 0, 16 },
        { "--lock-fps 30 gives exactly 1/30 s", 0.01, 30, 0, 1.0 / 30, 1, 5 },
        { "--lock-fps 30 on a slow frame still 1/30 s", 0.2, 30, 0, 1.0 / 30, 0, 5 },
        { "--warp runs 100 steps", 0.5, 0, 1, 100 * sim_step, 0, 100 },
        { "--lock-fps 0 paces nothing", 0.05, 0, 0, 0.05, 0, 7 },
        { "a negative rate paces nothing", 0.05, -30, 0, 0.05, 0, 7 },
    };
    for (const Case& c : cases) {
        FakeClock fake;
        FrameClock clock = fake.clock();
        FrameTiming t;
        t.previous = fake.now;
        fake.now += c.work;
        const double dt = frame_timing_measure(&t, &clock, c.lock_fps, c.warp);
        EXPECT_NEAR(dt, c.dt, 1e-12) << c.what;
        EXPECT_EQ((int)fake.sleeps.size(), c.sleeps) << c.what;
        EXPECT_GT(dt, 0) << c.what;
        EXPECT_DOUBLE_EQ(t.previous, fake.now) << c.what;
        EXPECT_EQ(steps_for(&t, dt), c.steps) << c.what;
    }
}

TEST(FrameTiming, LockedFramesAddUpExactlyAndRecordTheirPeriods)
{
    FakeClock fake;
    FrameClock clock = fake.clock();
    FrameTiming t;
    t.previous = fake.now;
    double total = 0;
    for (int i = 0; i < 30; ++i) {
        fake.now += 0.004 * (i % 3); // uneven work
        total += frame_timing_measure(&t, &clock, 30, 0);
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_NEAR(t.frame_time_min, 1.0 / 30, 1e-9);
    EXPECT_NEAR(t.frame_time_max, 1.0 / 30, 1e-9);
}

TEST(FrameTiming, OnlineScaleFollowsTheServer)
{
    struct Case { int server, tick, drop; double factor; } cases[] = {
        { 64 + 100 + 1, 100, 200, 2.5 },   // L = 0.5 s before the drop
        { 64 + 300 + 1, 300, 200, 1.125 }, // L = 0.5 s after it
        { 300 - 64 + 1, 300, 200, 0.75 },  // L = -0.5 s
        { 301, 300, 200, 1.0 },            // L = 0
        { 101, 100, 200, 1.0 },            // L = 0 before the drop
        { 1000, 100, 200, 4.0 },           // far behind: at most 4 times
        { 0, 1000, 200, 0.5 },             // far ahead: at least half
    };
    for (const Case& c : cases)
        EXPECT_NEAR(frame_timing_online_scale(0.01, c.server, c.tick, c.drop), 0.01 * c.factor, 1e-12)
            << c.server << " " << c.tick;
}

TEST(FrameTiming, StepsKeepTheRemainderAndStampTheirWallTime)
{
    FrameTiming t;
    t.target = 1.5 * sim_step;
    double wall = 0;
    ASSERT_EQ(frame_timing_next_step(&t, 100.0, &wall), 1);
    EXPECT_DOUBLE_EQ(wall, 100.0 - 0.5 * sim_step);
    EXPECT_EQ(frame_timing_next_step(&t, 100.0, &wall), 1); // the half step is owed now
    EXPECT_EQ(frame_timing_next_step(&t, 100.0, &wall), 0);
    t.target += 0.5 * sim_step;
    EXPECT_EQ(frame_timing_next_step(&t, 100.0, &wall), 0); // caught up exactly
}

TEST(FrameTiming, TheRealClockReadsFinerThanMillisecondsOnTheEventsClock)
{
    const FrameClock* clock = frame_clock_real();
    // Event times come from talc_time_now: the frame clock shares its origin.
    long s = 0, us = 0;
    talc_time_now(&s, &us);
    const double events = (double)s + (double)us * 0.000001, frames = clock->now(clock->user);
    EXPECT_GE(frames, events);
    EXPECT_LT(frames, events + 0.5);
    // Readings apart by less than a millisecond: --lock-fps paces to the microsecond.
    double finest = 1, last = clock->now(clock->user);
    for (int i = 0; i < 1000000 && finest >= 0.001; ++i) {
        const double now = clock->now(clock->user);
        if (now > last)
            finest = std::min(finest, now - last);
        last = now;
    }
    EXPECT_LT(finest, 0.001);
}
