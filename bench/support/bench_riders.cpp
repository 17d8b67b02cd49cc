/*
 * Scripts the whole field through race.riders, skipping empty slots.
 */
#include "bench/support/bench_riders.h"

#include "sim/bike.h"
#include "sim/race.h"

void bench_script_riders(float throttle)
{
    race.gate_drop_tick = 64;
    for (int m = 0; m < MAX_RIDERS; ++m) {
        Bike* b = race.riders[m];
        if (!b)
            continue;
        race.rider_kind[m] = RIDER_KIND_LOCAL;
        bike_set_auto_shift(b, 1);
        bike_set_clutch(b, 1);
        bike_set_throttle(b, throttle);
        // Five steers repeat by slot: m = 0 gives -0.10, m = 2 goes straight, m = 4 gives 0.10.
        bike_set_steer(b, 0.05f * (float)(m % 5 - 2));
    }
}
