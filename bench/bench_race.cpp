// bench_race: race set-up and demo seeking.
//   race_reset_40: N ms   race_reset of 40 robots on millbrook, the track already loaded and
//                         every row of its line tables full (45 pieces of 4 s each, some
//                         crossing), so that saving, reading and thinning the lines all
//                         count (the median of 5 set-ups after a first that loads the track)
//   demo_skip_60s: N ms   an accurate skip of 60 s (a world tick for every step) through a
//                         demo of 40 riders on millbrook (the median of 3 skips, each from
//                         the start of the demo)
// With an argument, the data set in that folder is used; otherwise mkdata writes one into
// a temporary folder first.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/runtime.h"
#include "game/demo.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/world_tick_links.h"
#include "platform/host/host_egl.h"
#include "sim/lines.h"
#include "sim/race.h"
#include "sim/racing_line.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "terrain/track_list.h"
#include "tools/common/bench_data.h"

namespace {

// Every slot of every row filled with a piece of 512 samples (4 s at 128 per second) along
// 200 ft, side by side half a foot apart; every fifth wanders across its neighbours.
void fill_line_tables()
{
    constexpr int SAMPLES = 512;
    for (int row = 0; row < line_segment_rows; ++row) {
        LineSlot* slots = lines_row(row);
        for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i) {
            LineSlot& l = slots[i];
            lines_slot_clear(&l);
            l.samples = static_cast<LineSample*>(malloc(sizeof(LineSample) * SAMPLES));
            for (int k = 0; k < SAMPLES; ++k) {
                const float t = (float)k / (SAMPLES - 1);
                const float wander = i % 5 == 0 ? 6.0f * std::sin(7.0f * t + (float)i) : 0.3f * std::sin(25.0f * t);
                l.samples[k] = LineSample{ 300.0f + 200.0f * t, 0, 300.0f + 30.0f * (float)row + 0.5f * (float)i + wander,
                                           40, 0 };
            }
            l.sample_count = SAMPLES;
            l.time_a = l.minimum_a = 640;
            l.time_b = l.minimum_b = 1280;
            l.tests = 3;
            l.sum_a = 3 * 640;
            l.sum_b = 3 * 1280 + i;
            l.id = ++line_id_counter;
        }
    }
}

} // namespace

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
    for (int i = 0; i < 5; i++) {
        fill_line_tables();
        times.push_back(bench_time([&] { race_reset(places, 0, 0, 0, 3, 0); }));
    }
    printf("race_reset_40: %.1f ms\n", bench_median(times) * 1000.0);

    // A demo of the 40 robots standing at the gate, a little over 60 s long: recording
    // starts with the set-up, then the frames of every tick are written as they stand.
    world_tick_links_set();
    demo_set_tick_function(world_tick);
    race_reset(places, 0, 1, 0, 3, 0);
    for (int t = 0; t < 62 * 128; t++)
        demo_write_frames();
    demo_finish_recording();
    demo_file_arg = "@demos/default.qbdemo";
    int empty[MAX_RIDERS] = {};
    accurate_skip = 1;
    times.clear();
    for (int i = 0; i < 3; i++) {
        if (!race_reset(empty, 1, 0, 0, 10, 0) || demo.demo_riders != MAX_RIDERS) {
            fprintf(stderr, "bench_race: the recorded demo does not play\n");
            return 1;
        }
        const int start = race.sim_tick;
        times.push_back(bench_time([] { demo_seek(60.0f, 1); }));
        if (race.sim_tick != start + 60 * 128) {
            fprintf(stderr, "bench_race: the skip stopped at tick %d\n", race.sim_tick);
            return 1;
        }
    }
    printf("demo_skip_60s: %.1f ms\n", bench_median(times) * 1000.0);
    demo_close_playback();
    race_free_bikes();
    track_free();
    sim_world_close();
    bench_data_done(data);
    return 0;
}
