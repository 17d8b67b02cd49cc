// Every datagram type the multiplayer client reads from a race server. The first input
// byte puts the client into one of its states (and picks warm-up or a start position);
// the rest is one datagram, handled as if it came from the server. A remote rider stands
// in slot 4 so that state entries and gate times have somewhere to land.
#include "engine/game_clock.h"
#include "fuzz/support/fuzz_support.h"
#include "game/net_client.h"
#include "sim/race.h"
#include "terrain/track_list.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    // One discovered track, so that track messages can name it.
    fuzz_write("millbrook/terrain.hf", "");
    track_list_discover();
    return 0;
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
    net_race_stand_in_reset();
    race = RaceState{};
    game_clock = 10.0;
    NetClient& c = net_client;
    c.net_state = states[data[0] % 8];
    c.net_own_slot = data[0] & 0x80 ? NET_NO_SLOT : 2;
    c.net_start_position = data[0] & 0x40 ? NET_NO_SLOT : 2;
    c.net_race_id = 1;
    net_race_stand_in.has_bike[2] = 1;
    race.rider_kind[2] = RIDER_KIND_LOCAL;
    net_race_stand_in.has_bike[4] = 1;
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
