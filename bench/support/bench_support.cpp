/*
 * Reads the monotonic steady clock as seconds in double and reduces repeated timings to one
 * figure.
 */
#include "bench/support/bench_support.h"

#include <algorithm>

double bench_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double bench_seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bench_median(std::vector<double> times)
{
    if (times.empty())
        return 0.0;
    // Sorts the by-value copy, so the caller's order stays.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
