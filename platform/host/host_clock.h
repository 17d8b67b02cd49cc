// host_clock.h: the monotonic millisecond clock and sleeping.
// The clock is 64-bit, counts from an arbitrary start near boot and never wraps.
#pragma once
#include <cstdint>

uint64_t host_time_ms();            // milliseconds of CLOCK_MONOTONIC
uint64_t host_time_us();            // microseconds of the same clock
void     host_sleep_ms(uint32_t ms); // gives up the processor for about ms milliseconds
void     host_yield();               // gives up the rest of the time slice
