// bench_race: race set-up.
//   race_reset_40: N ms   race_reset of 40 robots on millbrook, the track already loaded
//                         (the median of 5 set-ups after a first that loads the track)
// With an argument, the data set in that folder is used; otherwise mkdata writes one into
// a temporary folder first.
#include <cstdio>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/runtime.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "platform/host/host_egl.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/track_list.h"
#include "tools/common/bench_data.h"

int main(int argc, char** argv)
{
    const BenchData data = bench_data_open(argc, argv, "bench_race");
    if (data.folder.empty())
        return 1;
    if (!host_egl_open_headless()) {
        fprintf(stderr, "bench_race: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    sim_world_open();
    track_list_discover();
    settings.track.index = track_list_find("millbrook");
    int places[MAX_RIDERS];
    for (int& p : places)
        p = LINEUP_ROBOT;
    if (!race_reset(places, 0, 0, 0, 3, 0)) {
        fprintf(stderr, "bench_race: millbrook does not load from %s\n", data.folder.c_str());
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < 5; i++)
        times.push_back(bench_time([&] { race_reset(places, 0, 0, 0, 3, 0); }));
    printf("race_reset_40: %.1f ms\n", bench_median(times) * 1000.0);
    race_free_bikes();
    track_free();
    sim_world_close();
    bench_data_done(data);
    return 0;
}
