// Every datagram type the multiplayer client reads from a race server. The first input
// byte puts the client into one of its states (and picks warm-up or a start position);
// the rest is one datagram, handled as if it came from the server. Our bike stands in slot
// 2 and a remote rider's in slot 4, on flat ground, so that state entries and gate times
// have somewhere to land.
#include "engine/game_clock.h"
#include "fuzz/support/fuzz_support.h"
#include "game/net_client.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "tools/common/sample_models.h"
#include "tools/common/terrain_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_GL);
    // One discovered track, so that track messages can name it, and the sample bikes.
    fuzz_write("millbrook/terrain.hf", "");
    if (!sample_models_write(fuzz_game_folder()))
        abort();
    track_list_discover();
    terrain_fixture_flat_world_open();
    return 0;
}

// The flat ground, our bike and the remote one, made again when an own-info message's race
// set-up has freed the bikes and, failing to load the empty track, the ground.
static void make_scene()
{
    if (!terrain->heights)
        terrain_fixture_build(terrain, 129, 2.0f, [](int, int) { return 0.0f; });
    timing_gate_count = 1;
    for (int slot : { 2, 4 })
        if (!race.riders[slot]) {
            char number[2] = { char('0' + slot), 0 };
            race.riders[slot] = bike_create("rb125", slot, number, nullptr, nullptr, nullptr, nullptr);
            if (!race.riders[slot])
                abort();
        }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const NetClientState states[] = {
        NET_STATE_CONNECTING, NET_STATE_SENDING_INFO, NET_STATE_TRACK_ACKED,
        NET_STATE_BIKES_ACKED, NET_STATE_READY, NET_STATE_RACING, NET_STATE_RESTARTING,
        NET_STATE_DISCONNECTING,
    };
    if (size < 1)
        return 0;
    net_client_go_offline();
    make_scene();
    race.sim_tick = 0;
    game_clock = 10.0;
    NetClient& c = net_client;
    c.net_state = states[data[0] % 8];
    race_net.net_own_slot = data[0] & 0x80 ? NET_NO_SLOT : 2;
    race_net.net_start_position = data[0] & 0x40 ? NET_NO_SLOT : 2;
    c.net_race_id = 1;
    race.rider_kind[2] = RIDER_KIND_LOCAL;
    race.rider_kind[4] = RIDER_KIND_REMOTE;

    // As the receive leaves it: at most 1023 bytes and a NUL after them.
    uint8_t buffer[NET_DATAGRAM_MAX + 1];
    size_t n = size - 1 < size_t(NET_DATAGRAM_MAX) ? size - 1 : size_t(NET_DATAGRAM_MAX);
    memcpy(buffer, data + 1, n);
    buffer[n] = 0;
    net_handle_datagram(buffer, int(n));
    net_client_go_offline();
    return 0;
}
