// The track-object lines of "rmtool track NAME" (the whole track loaded as the game loads
// it) and "rmtool tracks" (the discovered tracks in menu order).
#include "tools/rmtool/rmtool.h"

#include <cstdio>

#include "engine/msg.h"
#include "engine/runtime.h"
#include "engine/string_util.h"
#include "game/track.h"
#include "terrain/flaggers.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "terrain/track_objects.h"

int rmtool_track_objects(const char* name)
{
    terrain_free(terrain); // the ground alone was loaded for the lines above
    track_list_discover();
    current_track = string_intern(name);
    const int first = message_ring.message_next;
    if (!track_load()) {
        rmtool_print_messages(first);
        track_free();
        return 1;
    }
    char hash[41];
    track_hash_hex(hash);
    const int flaggers = track_flaggers.count + (start_flagger.billboard >= 0) + (lap_flagger.billboard >= 0);
    printf("name: %s\n", current_track_name);
    printf("hash: %s\n", hash);
    printf("timing_gates: %d\n", timing_gate_count);
    printf("first_lap_gates: %d\n", first_lap_gates);
    printf("lap_gates: %d\n", lap_gates);
    printf("start_gates: %d\n", start_gate_count);
    printf("statues: %d\n", statues.count - first_file_statue);
    printf("billboards: %d\n", billboards.count - first_file_billboard);
    printf("flaggers: %d\n", flaggers);
    printf("flares: %d\n", lens_flares.count);
    track_free();
    return 0;
}

int rmtool_tracks(int argc, char**)
{
    if (argc != 0) {
        fprintf(stderr, "usage: rmtool tracks\n");
        return 1;
    }
    if (track_list_discover() == 0) {
        fprintf(stderr, "No tracks found\n");
        return 1;
    }
    for (int i = 0; i < track_count; ++i)
        printf("%s\t%s\n", track_folders[i], track_names[i]);
    return 0;
}
