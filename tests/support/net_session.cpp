/*
 * Advances client and test server in lockstep on a simulated clock, without waiting for real time.
 */
#include "support/net_session.h"

#include "engine/game_clock.h"
#include "engine/udp.h"
#include "game/net_client.h"
#include "sim/race.h"
#include "support/race_server.h"

void net_session_step(RaceServer* server)
{
    game_clock += 1.0 / 128.0;
    net_client_step();
    // Checked after the client's step, so the step that enters racing already counts a tick.
    if (net_client.net_state == NET_STATE_RACING)
        race.sim_tick++;
    race_server_step(server);
}

int net_session_pretend_joined(RaceServer* server)
{
    race_net.net_socket = udp_open();
    if (race_net.net_socket < 0)
        return 0;
    if (udp_resolve(&net_client.net_server_address, race_server_address(server).c_str(), 0) != 1)
        return 0;
    race_net.net_own_slot = 3;
    net_client.net_session = 0x0A0B0C0D;
    return 1;
}
