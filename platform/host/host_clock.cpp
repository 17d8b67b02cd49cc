#include "platform/host/host_clock.h"

#include <sched.h>
#include <time.h>

uint64_t host_time_us()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t host_time_ms()
{
    return host_time_us() / 1000u;
}

void host_sleep_ms(uint32_t ms)
{
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    // Restart after signals so a sleep is never cut short silently.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void host_yield()
{
    sched_yield();
}
