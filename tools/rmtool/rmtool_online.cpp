// rmtool online: the multiplayer client as the frame loop drives it, 128 steps a second of
// real time, against a race server; the race the server assigns is set up by race set-up
// on the installed track. No world tick runs: our bike is slid along x at 4 ft/s so that
// the other clients see it move.
#include "tools/rmtool/rmtool.h"

#include "engine/game_clock.h"
#include "engine/msg.h"
#include "engine/runtime.h"
#include "game/net_client.h"
#include "game/race_setup.h"
#include "game/track.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_egl.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/track_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int rmtool_online(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: rmtool online ADDRESS SECONDS\n");
        return 1;
    }
    const double seconds = atof(argv[1]);
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    const int first = message_ring.message_next;
    sim_world_open();
    track_list_discover();
    net_connect_address = argv[0];

    const uint64_t start = host_time_ms();
    long long steps = 0;
    int shown_state = -1, shown_online = -1;
    int shown_tick[MAX_RIDERS] = {};
    double next_report = 1.0;
    for (;;) {
        const double elapsed = double(host_time_ms() - start) / 1000.0;
        if (elapsed >= seconds)
            break;
        for (; steps < (long long)(elapsed * 128); steps++) {
            game_clock = 1.0 + double(steps + 1) / 128.0;
            const int own = race_net.net_own_slot;
            if (own != NET_NO_SLOT && race.riders[own] && net_client.net_state == NET_STATE_RACING)
                bike_translate(race.riders[own], 4.0f / 128, 0, 0);
            net_client_step();
            if (net_client.net_state == NET_STATE_RACING && race_net.net_socket >= 0)
                race.sim_tick++;
            const int online = race_net.net_socket >= 0;
            if (online && net_client.net_state != shown_state) {
                shown_state = net_client.net_state;
                printf("state: %s\n", net_state_name(shown_state));
            }
            if (online != shown_online && !online && shown_online == 1)
                printf("offline\n");
            shown_online = online;
        }
        // Once a second: every remote rider whose state has moved on since the last report.
        if (elapsed >= next_report) {
            next_report += 1.0;
            for (int s = 0; s < MAX_RIDERS; s++) {
                int tick = race_net.peer_last_tick[s];
                if (s != race_net.net_own_slot && tick > shown_tick[s] && race.riders[s]) {
                    const dReal* p = dBodyGetPosition(bike_get_frame_body(race.riders[s]));
                    printf("rider %d tick %d x %.2f\n", s, tick, double(p[0]));
                    shown_tick[s] = tick;
                }
            }
        }
        fflush(stdout);
        host_sleep_ms(1);
    }
    net_client_leave_server();
    rmtool_print_messages(first);
    race_free_bikes();
    if (current_track_name)
        track_free();
    sim_world_close();
    return 0;
}
