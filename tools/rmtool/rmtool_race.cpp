// rmtool race TRACK LAPS LINEUP [--seed N] [--seconds S] [--record NAME]: a race set up by
// race_reset from a line-up of 40 letters ('.' empty, 'r' robot, '2' two-stroke robot, '4'
// four-stroke robot) and stepped headless by the world tick until it ends or S seconds pass; N is the tick
// the roster shuffle is seeded with. rmtool demo PATH: a demo played back the same way
// until its frames run out. Both print "P POS SLOT NUMBER LAPS TIME" per finisher and
// "ticks: N"; a finished race writes results.txt into the user's folder.
#include "tools/rmtool/rmtool.h"

#include <cstdio>
#include <cstring>

#include <ode/ode.h>

#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "game/demo.h"
#include "game/race_results.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "game/world_tick_links.h"
#include "platform/host/host_egl.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "terrain/track_list.h"

namespace {

void print_finishers()
{
    const ClassificationEntry* list = race_results_final ? final_classification : race.classification;
    int pos = 0;
    for (int i = 0; i < race.classification_count; i++) {
        Bike* b = race.riders[list[i].slot];
        if (!b || !bike_check_finished(b))
            continue;
        printf("P %d %d %s %d %.3f\n", ++pos, list[i].slot, bike_get_number(b), race_laps_of_gates(list[i].gates_passed),
               (list[i].last_gate_tick - race.gate_drop_tick) * sim_step);
    }
    printf("ticks: %d\n", race.sim_tick);
}

int open_world()
{
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 0;
    }
    sim_world_open();
    track_list_discover();
    world_tick_links_set();
    return 1;
}

int run(double seconds, bool until_demo_ends)
{
    const long long limit = seconds > 0 ? (long long)(seconds * 128) : -1;
    for (long long t = 0; !race_results_final && (limit < 0 || t < limit); t++) {
        if (until_demo_ends && (!demo.demo_playback || demo.demo_ended))
            break;
        world_tick();
    }
    print_finishers();
    return rmtool_race_world_close();
}

} // namespace

int rmtool_race_world_close()
{
    demo_finish_recording();
    demo_close_playback();
    race_free_bikes();
    if (contact_group)
        dJointGroupEmpty(contact_group);
    if (current_track_name)
        track_free();
    sim_world_close();
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "rmtool: cannot write standard output\n");
        return 1;
    }
    return 0;
}

int rmtool_race(int argc, char** argv)
{
    int laps = 0, seed = 0;
    double seconds = 0;
    const char* record = nullptr;
    if (argc < 3 || !string_read_int(argv[1], &laps) || laps < 1 || laps > 1000 || strlen(argv[2]) != MAX_RIDERS) {
        fprintf(stderr, "usage: rmtool race TRACK LAPS LINEUP [--seed N] [--seconds S] [--record NAME]\n");
        return 1;
    }
    for (int i = 3; i < argc; i += 2) {
        const bool has = i + 1 < argc;
        if (has && strcmp(argv[i], "--seed") == 0 && string_read_int(argv[i + 1], &seed))
            continue;
        if (has && strcmp(argv[i], "--seconds") == 0 && rmtool_parse_number(argv[i + 1], &seconds) && seconds >= 0
            && seconds <= 3600)
            continue;
        if (has && strcmp(argv[i], "--record") == 0) {
            record = argv[i + 1];
            continue;
        }
        fprintf(stderr, "rmtool: bad option '%s'\n", argv[i]);
        return 1;
    }
    int places[MAX_RIDERS];
    for (int m = 0; m < MAX_RIDERS; m++) {
        switch (argv[2][m]) {
        case '.': places[m] = LINEUP_EMPTY; break;
        case 'r': places[m] = LINEUP_ROBOT; break;
        case '2': places[m] = LINEUP_ROBOT_2STROKE; break;
        case '4': places[m] = LINEUP_ROBOT_4STROKE; break;
        default:
            fprintf(stderr, "rmtool: LINEUP letters are '.', 'r', '2' and '4'\n");
            return 1;
        }
    }
    if (!open_world())
        return 1;
    const int index = track_list_find(argv[0]);
    if (index < 0) {
        fprintf(stderr, "rmtool: '%s' is not a track folder\n", argv[0]);
        sim_world_close();
        return 1;
    }
    settings.track.index = index;
    if (record)
        demo_set_name(record);
    race.sim_tick = seed;
    const int first = message_ring.message_next;
    race_reset(places, 0, record != nullptr, 0, laps, 0);
    if (!current_track_name) {
        rmtool_print_messages(first);
        rmtool_race_world_close();
        return 1;
    }
    return run(seconds, false);
}

int rmtool_demo(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: rmtool demo PATH\n");
        return 1;
    }
    if (!open_world())
        return 1;
    demo_file_arg = argv[0];
    int places[MAX_RIDERS] = {};
    race_reset(places, 1, 0, 0, 10, 0);
    if (!demo.demo_playback) {
        fprintf(stderr, "rmtool: '%s' is not a demo of an installed track\n", argv[0]);
        rmtool_race_world_close();
        return 1;
    }
    return run(0, true);
}
