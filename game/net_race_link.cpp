#include "game/net_race_link.h"

#include <cstring>

NetRaceStandIn net_race_stand_in;

void net_race_stand_in_reset()
{
    memset(&net_race_stand_in, 0, sizeof net_race_stand_in);
    for (auto& ticks : net_race_stand_in.gate_tick)
        for (int& t : ticks)
            t = -1;
    net_race_stand_in.timing_gates = 1;
    net_race_stand_in.local = NetLocalRider{ "ra250f", "", "", "", "", "1", "Player" };
}

namespace {
struct StandInInit {
    StandInInit() { net_race_stand_in_reset(); }
} stand_in_init;

bool valid_slot(int slot)
{
    return slot >= 0 && slot < MAX_RIDERS;
}
} // namespace

int net_race_has_bike(int slot)
{
    return valid_slot(slot) && net_race_stand_in.has_bike[slot];
}

int net_race_is_remote_bike(int slot)
{
    return net_race_has_bike(slot) && race.rider_kind[slot] == RIDER_KIND_REMOTE;
}

int net_race_reset(const int line_up[MAX_RIDERS], int duration_ticks, int laps)
{
    NetRaceStandIn& r = net_race_stand_in;
    r.resets++;
    memcpy(r.reset_line_up, line_up, sizeof r.reset_line_up);
    r.reset_duration = duration_ticks;
    r.reset_laps = laps;
    race.sim_tick = 0;
    int human = 0;
    for (int m = 0; m < MAX_RIDERS; m++) {
        int v = line_up[m];
        r.has_bike[m] = v == LINEUP_REMOTE || (v == LINEUP_HUMAN && !human);
        race.rider_kind[m] = v == LINEUP_HUMAN && !human ? RIDER_KIND_LOCAL : RIDER_KIND_REMOTE;
        human |= v == LINEUP_HUMAN;
        r.gate_counter[m] = 0;
        memset(r.frame[m], 0, RIDER_FRAME_BYTES);
    }
    return human;
}

void net_race_update_classification()
{
    net_race_stand_in.classification_updates++;
}

int net_race_timing_gate_count()
{
    return net_race_stand_in.timing_gates;
}

int net_race_pack_frame(int slot, uint8_t frame[RIDER_FRAME_BYTES])
{
    if (!net_race_has_bike(slot))
        return 0;
    memcpy(frame, net_race_stand_in.frame[slot], RIDER_FRAME_BYTES);
    return 1;
}

void net_race_apply_frame(int slot, const uint8_t frame[RIDER_FRAME_BYTES], int divisor)
{
    if (!net_race_has_bike(slot))
        return;
    memcpy(net_race_stand_in.frame[slot], frame, RIDER_FRAME_BYTES);
    net_race_stand_in.frames_applied++;
    net_race_stand_in.applied_divisor = divisor;
}

int net_race_gate_counter(int slot)
{
    return net_race_has_bike(slot) ? net_race_stand_in.gate_counter[slot] : -1;
}

int net_race_gate_tick(int slot, int gate)
{
    if (!net_race_has_bike(slot) || gate < 0 || gate >= net_race_stand_in.gate_counter[slot])
        return -1;
    return net_race_stand_in.gate_tick[slot][gate % 4];
}

void net_race_set_gate(int slot, int gate, int tick)
{
    if (!net_race_has_bike(slot) || gate < 0)
        return;
    net_race_stand_in.gate_tick[slot][gate % 4] = tick;
    net_race_stand_in.gate_counter[slot] = gate + 1;
}

int net_race_disable_arcade()
{
    net_race_stand_in.arcade_disabled++;
    return net_race_stand_in.arcade_setting;
}

void net_race_history_push(int, int, const uint8_t*)
{
    net_race_stand_in.history_pushes++;
}

void net_race_history_clear()
{
    net_race_stand_in.history_clears++;
}

const NetLocalRider* net_race_local_rider()
{
    return &net_race_stand_in.local;
}

int net_race_menu_allows_info()
{
    return 1;
}
