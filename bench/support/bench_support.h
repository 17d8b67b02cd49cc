// bench_support.h: what every benchmark measures with: one monotonic clock, the median of
// repeated runs, and the best of runs that take turns with a peer's.
#pragma once
#include <chrono>
#include <vector>

// Seconds on the monotonic clock; only differences mean anything.
double bench_seconds();
// Seconds since start, a point of the same clock.
double bench_seconds_since(std::chrono::steady_clock::time_point start);
// The middle time after sorting (the upper middle of an even count); 0 for none.
double bench_median(std::vector<double> times);
// Seconds one call of f takes.
template <class F> double bench_time(F&& f)
{
    const double t0 = bench_seconds();
    f();
    return bench_seconds() - t0;
}
// The shortest seconds of each of two jobs over runs rounds, the jobs taking turns so that
// a change in the machine's load falls on both alike instead of deciding their ratio.
template <class F, class G>
void bench_best_of_alternating(int runs, F&& first, G&& second, double* best_first, double* best_second)
{
    *best_first = *best_second = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double a = bench_time(first);
        if (a < *best_first)
            *best_first = a;
        const double b = bench_time(second);
        if (b < *best_second)
            *best_second = b;
    }
}
