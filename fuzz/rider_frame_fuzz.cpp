// A rider frame as a demo or a race server hands it over: the first input byte picks the
// version (4 when even, 5 when odd) and the ticks since the previous frame; the rest is
// the frame, zero-padded to its size. It is applied to a bike on the small fuzz track,
// then the bike is extrapolated, packed and stepped once.
#include <cstring>

#include "fuzz/support/fuzz_support.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/sim_world.h"

namespace {
Bike* bike;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_GL);
    fuzz_load_track_ground();
    sim_world_open();
    bike = bike_create("ra250f(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    race.sim_tick = 1000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int version = (data[0] & 1) ? 5 : 4;
    const int ticks = (data[0] >> 1) & 7;
    uint8_t frame[RIDER_FRAME_SIZE] = {};
    const size_t n = version == 4 ? RIDER_FRAME_V4_SIZE : RIDER_FRAME_SIZE;
    memcpy(frame, data + 1, size - 1 < n ? size - 1 : n);
    bike_apply_frame(bike, frame, version, ticks);
    bike_extrapolate(bike, ticks);
    uint8_t packed[RIDER_FRAME_SIZE];
    bike_pack_frame(bike, packed);
    bike_enable(bike);
    dWorldStep(ode_world, sim_step);
    bike_disable(bike);
    return 0;
}
