// rmtool race TRACK LAPS LINEUP [--seed N] [--seconds S] [--record NAME]: a race set up by
// race_reset from a line-up of 40 letters ('.' empty, 'r' robot, '2' two-stroke robot, '4'
// four-stroke robot) and stepped headless by the world tick until it ends or S seconds pass; N is the tick
// the roster shuffle is seeded with. rmtool demo PATH: a demo played back the same way
// until its frames run out. Both print "P POS SLOT NUMBER LAPS TIME" per finisher and
// "ticks: N"; a finished race writes results.txt into the user's folder. rmtool render-race:
// the same race drawn as one frame of the game after so many seconds.
#include "tools/rmtool/rmtool.h"
#include "tools/common/gl_target.h"
#include "tools/common/race_frame.h"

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

// The 40 letters of a line-up: '.' empty, 'r' robot, '2' two-stroke robot, '4' four-stroke.
int parse_line_up(const char* text, int places[MAX_RIDERS])
{
    if (strlen(text) != MAX_RIDERS) {
        fprintf(stderr, "rmtool: LINEUP has one letter for each of the 40 gates\n");
        return 0;
    }
    for (int m = 0; m < MAX_RIDERS; m++) {
        switch (text[m]) {
        case '.': places[m] = LINEUP_EMPTY; break;
        case 'r': places[m] = LINEUP_ROBOT; break;
        case '2': places[m] = LINEUP_ROBOT_2STROKE; break;
        case '4': places[m] = LINEUP_ROBOT_4STROKE; break;
        default:
            fprintf(stderr, "rmtool: LINEUP letters are '.', 'r', '2' and '4'\n");
            return 0;
        }
    }
    return 1;
}

// Sets the race up on the named track; 1 when it loaded, else 0 after its messages.
int start_race(const char* track, const int places[MAX_RIDERS], int laps, int record)
{
    const int index = track_list_find(track);
    if (index < 0) {
        fprintf(stderr, "rmtool: '%s' is not a track folder\n", track);
        return 0;
    }
    settings.track.index = index;
    const int first = message_ring.message_next;
    race_reset(places, 0, record, 0, laps, 0);
    if (!current_track_name) {
        rmtool_print_messages(first);
        return 0;
    }
    return 1;
}

} // namespace

int rmtool_race_world_close()
{
    race_frame_world_close();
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
    if (!parse_line_up(argv[2], places))
        return 1;
    if (!race_frame_world_open())
        return 1;
    if (record)
        demo_set_name(record);
    race.sim_tick = seed;
    if (!start_race(argv[0], places, laps, record != nullptr)) {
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
    if (!race_frame_world_open())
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

int rmtool_render_race(int argc, char** argv)
{
    const char* usage = "usage: rmtool render-race TRACK LINEUP SECONDS W H OUT.png\n";
    double seconds = 0, w = 0, h = 0;
    if (argc != 6 || !rmtool_parse_number(argv[2], &seconds) || !rmtool_parse_number(argv[3], &w) ||
        !rmtool_parse_number(argv[4], &h)) {
        fputs(usage, stderr);
        return 1;
    }
    if (seconds < 0 || seconds > 3600) {
        fprintf(stderr, "rmtool: SECONDS must be 0 to 3600\n");
        return 1;
    }
    const int width = (int)w, height = (int)h;
    if (w != width || h != height || width < 1 || height < 1 || width > 8192 || height > 8192) {
        fprintf(stderr, "rmtool: the picture must be 1 to 8192 pixels a side\n");
        return 1;
    }
    int places[MAX_RIDERS];
    if (!parse_line_up(argv[1], places) || !race_frame_world_open())
        return 1;
    if (!gl_target_open(width, height, 1)) {
        fprintf(stderr, "rmtool: no framebuffer objects to draw into\n");
        rmtool_race_world_close();
        return 1;
    }
    // The game loads its overlays with its first frame, before any race.
    race_frame_load_overlays();
    if (!start_race(argv[0], places, (int)settings.laps.value, 0)) {
        rmtool_race_world_close();
        return 1;
    }
    const long long ticks = (long long)(seconds * 128);
    for (long long t = 0; t < ticks; t++)
        world_tick();
    race_frame_draw(width, height, 1);
    const int written = rmtool_write_picture(argv[5], width, height);
    printf("ticks: %d\nviewed: %d\n", race.sim_tick, viewed_rider);
    const int closed = rmtool_race_world_close();
    return written && closed == 0 ? 0 : 1;
}
