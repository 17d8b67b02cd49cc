// bench_sim: the bike's costs that race set-up and every tick pay: building the 40 bikes
// of a full start gate (models and textures cached, the normal and specular map probes
// searched again each time: failed loads are not remembered), and packing and applying
// one rider frame; and one step of 40 bikes riding on flat ground:
//   bike_update_40: N us   ground and bike-pair contacts, the world step and every bike's
//                          update (median step)
//   world_step_40: N us    the world step alone within those steps (median)
// and one world tick of 40 riders leaving the start gate of millbrook (the sample data
// set: the folder given as the argument, or one mkdata writes), throwing roost:
//   world_tick_40: N us    the whole tick: contacts with ground, statues and bikes, roost,
//                          the world step, updates, gate progress, roost flight (median)
// and on the same data set a whole race:
//   race_40_robots_realtime: N s/s   simulated seconds per wall second of a 3-lap race of
//                          40 robots on millbrook's learned lines, every world tick from the
//                          set-up to the final results (the wait at the gate included), on
//                          one core
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_riders.h"
#include "bench/support/bench_support.h"
#include "engine/vfs_internal.h"
#include "game/race_results.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/world_tick_links.h"
#include "platform/host/host_egl.h"
#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "terrain/terrain.h"
#include "terrain/track_list.h"
#include "tools/common/bench_data.h"
#include "tools/common/ride_scene.h"
#include "tools/common/saf_writer.h"
#include "tools/common/sample_models.h"
#include "tools/common/sample_shapes.h"
#include "tools/common/terrain_fixture.h"

namespace {

volatile uint8_t sink;

// Forty riders on millbrook from its start gate, driven by a plain script so that the figure
// does not move with the robots' lines, every tick a world tick. 0 when the track fails.
int world_tick_40(int argc, char** argv)
{
    const BenchData data = bench_data_open(argc, argv, "bench_sim");
    if (data.folder.empty())
        return 0;
    vfs_reset();
    track_list_discover();
    settings_reset();
    settings.track.index = track_list_find("millbrook");
    world_tick_links_set();
    int places[MAX_RIDERS];
    for (int& p : places)
        p = LINEUP_ROBOT;
    race.sim_tick = 0;
    if (!race_reset(places, 0, 0, 0, 3, 0)) {
        fprintf(stderr, "bench_sim: millbrook does not load from %s\n", data.folder.c_str());
        bench_data_done(data);
        return 0;
    }
    bench_script_riders(0.7f);
    for (Bike* b : race.riders)
        if (b)
            b->robot.personality = 0; // a recording rider: its laps are learned, as a player's
    for (int i = 0; i < 256; ++i) // out of the gate first
        world_tick();
    std::vector<double> ticks;
    for (int i = 0; i < 512; ++i) {
        const double t0 = bench_seconds();
        world_tick();
        ticks.push_back(bench_seconds() - t0);
    }
    printf("world_tick_40: %.0f us\n", bench_median(ticks) * 1e6);

    // The robots race three laps on their own.
    race.sim_tick = 0;
    if (!race_reset(places, 0, 0, 0, 3, 0)) {
        bench_data_done(data);
        return 0;
    }
    const double t0 = bench_seconds();
    while (!race_results_final && race.sim_tick < 30 * 60 * 128)
        world_tick();
    const double wall = bench_seconds() - t0;
    printf("race_40_robots_realtime: %.2f s/s\n", race.sim_tick * sim_step / wall);
    race_free_bikes();
    world_tick_set_hooks(nullptr);
    track_free();
    bench_data_done(data);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/bench_sim-XXXXXX";
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        return 1;
    }
    const std::string game = folder, user = game + "/user";
    std::filesystem::create_directories(user);
    if (!sample_models_write(game) || !saf_write(game + "/shapes.saf", sample_shapes_bike())) {
        fprintf(stderr, "bench_sim: cannot write the sample bikes\n");
        return 1;
    }
    setenv("QB_HOME", game.c_str(), 1);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    setenv("TALC_LOGFILE", (game + "/log.txt").c_str(), 1);
    if (!host_egl_open_headless()) {
        fprintf(stderr, "bench_sim: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    sim_world_open();
    terrain_fixture_build(terrain, 1025, 2.0f, [](int, int) { return 0.0f; });

    // ---- a full start gate of bikes, every row and livery kind -------------------------
    {
        static const char* const liveries[] = { nullptr, "@ra250f-alt1.png", "@ra250f-works-team.png" };
        Bike* bikes[MAX_RIDERS];
        auto build = [&] {
            for (int i = 0; i < MAX_RIDERS; ++i)
                bikes[i] = bike_create(bike_infos[i % BIKE_INFO_COUNT]->name, i, "123", "@rider_body-alt1.png",
                                       nullptr, liveries[i % 3], "@wheels-alt2.png");
        };
        auto free_all = [&] {
            for (Bike* b : bikes)
                bike_destroy(b);
        };
        build(); // fills the model and texture caches, as the first race does
        free_all();
        std::vector<double> times;
        for (int run = 0; run < 7; ++run) {
            const double t0 = bench_seconds();
            build();
            times.push_back(bench_seconds() - t0);
            free_all();
        }
        printf("bike_create_40: %.2f ms\n", bench_median(times) * 1e3);
    }

    // ---- one rider frame packed and applied ------------------------------------------
    {
        Bike* a = bike_create("ra250f(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
        Bike* b = bike_create("ra250f(2009)", 1, "2", nullptr, nullptr, nullptr, nullptr);
        bike_rotate(a, 0, 1, 0, 0.4f);
        bike_translate(a, 1000, 3, 900);
        dBodySetLinearVel(bike_get_frame_body(a), 30, 0, -20);
        uint8_t frame[RIDER_FRAME_SIZE];
        const int packs = 1000000, applies = 200000;
        std::vector<double> pack_times, apply_times;
        race.sim_tick = 100;
        for (int run = 0; run < 5; ++run) {
            double t0 = bench_seconds();
            for (int i = 0; i < packs; ++i) {
                bike_pack_frame(a, frame);
                sink = frame[i % RIDER_FRAME_SIZE];
            }
            pack_times.push_back((bench_seconds() - t0) / packs);
            t0 = bench_seconds();
            for (int i = 0; i < applies; ++i) {
                frame[0] = (uint8_t)i; // a new position each time
                bike_apply_frame(b, frame, 5, 1);
            }
            apply_times.push_back((bench_seconds() - t0) / applies);
        }
        printf("frame_pack: %.1f ns\n", bench_median(pack_times) * 1e9);
        printf("frame_apply: %.1f ns\n", bench_median(apply_times) * 1e9);
        bike_destroy(a);
        bike_destroy(b);
    }

    // ---- 40 bikes riding: contacts, world step, updates --------------------------------
    {
        ride_scene_flat_ground(terrain);
        race = RaceState{};
        // Eight lanes of five, 16 ft apart, toward -z at half throttle.
        std::vector<Bike*> bikes;
        for (int i = 0; i < MAX_RIDERS; ++i) {
            Bike* b = bike_create("ra250f(2009)", i, "1", nullptr, nullptr, nullptr, nullptr);
            bike_drop_onto_ground(b, 448.0f + 16.0f * (i % 8), 1000.0f - 16.0f * (i / 8), 0.01f);
            bike_set_auto_shift(b, 1);
            bike_set_clutch(b, 1);
            bike_set_throttle(b, 0.5f);
            bikes.push_back(b);
        }
        const int n = (int)bikes.size();
        for (int i = 0; i < 256; ++i) // up to speed first
            ride_scene_tick(bikes.data(), n);
        std::vector<double> whole, step;
        for (int i = 0; i < 512; ++i) {
            const double t0 = bench_seconds();
            ride_scene_contacts(bikes.data(), n);
            const double t1 = bench_seconds();
            dWorldStep(ode_world, sim_step);
            const double t2 = bench_seconds();
            dJointGroupEmpty(contact_group);
            ride_scene_updates(bikes.data(), n);
            whole.push_back(bench_seconds() - t0);
            step.push_back(t2 - t1);
        }
        printf("bike_update_40: %.0f us\n", bench_median(whole) * 1e6);
        printf("world_step_40: %.0f us\n", bench_median(step) * 1e6);
        for (Bike* b : bikes)
            bike_destroy(b);
        dJointGroupEmpty(contact_group);
    }
    terrain_free(terrain);
    std::filesystem::remove_all(game);

    const int raced = world_tick_40(argc, argv);
    sim_world_close();
    return raced ? 0 : 1;
}
