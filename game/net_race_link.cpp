/*
 * Turns slot numbers and plain values into calls on the race, its bikes, the frame history, the
 * settings and the menu. Calls that need the bike of a slot go through bike_in, so an empty or
 * out-of-range slot ends in 0, -1 or no effect instead of a bad access. The history calls pass
 * their slot on as it is.
 */
#include "game/net_race_link.h"

#include "game/frame_history.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/race_results.h"
#include "game/settings.h"
#include "sim/bike.h"
#include "terrain/timing_gates.h"


// Buffers sized by the protocol's constant go straight to the bike code, so the two sizes have to
// agree or it would work past the end of them.
static_assert(int(RIDER_FRAME_BYTES) == int(RIDER_FRAME_SIZE), "the protocol's frame is the bike's");

namespace {

Bike* bike_in(int slot)
{
    return slot >= 0 && slot < MAX_RIDERS ? race.riders[slot] : nullptr;
}

const char* path_or_empty(const SettingChoice* c)
{
    const char* p = settings_texture_path(c);
    return p ? p : "";
}

} // namespace

int net_race_has_bike(int slot)
{
    return bike_in(slot) != nullptr;
}

int net_race_is_remote_bike(int slot)
{
    // bike_in comes first because it checks the slot's range before rider_kind is indexed.
    return bike_in(slot) && race.rider_kind[slot] == RIDER_KIND_REMOTE;
}

int net_race_reset(int duration_ticks, int laps)
{
    return race_reset(net_peers.net_line_up, 0, settings.record.index, duration_ticks, laps, 0) != nullptr;
}

void net_race_update_classification()
{
    race_update_classification();
}

int net_race_timing_gate_count()
{
    return timing_gate_count;
}

int net_race_pack_frame(int slot, uint8_t frame[RIDER_FRAME_BYTES])
{
    Bike* b = bike_in(slot);
    if (!b)
        return 0;
    bike_pack_frame(b, frame);
    return 1;
}

void net_race_apply_frame(int slot, const uint8_t frame[RIDER_FRAME_BYTES], int divisor)
{
    if (Bike* b = bike_in(slot))
        bike_apply_frame(b, frame, 5, divisor);
}

int net_race_gate_counter(int slot)
{
    Bike* b = bike_in(slot);
    return b ? bike_get_gate_counter(b) : -1;
}

int net_race_gate_tick(int slot, int gate)
{
    Bike* b = bike_in(slot);
    return b && gate >= 0 ? bike_get_gate_tick(b, gate) : -1;
}

void net_race_set_gate(int slot, int gate, int tick)
{
    Bike* b = bike_in(slot);
    if (!b || gate < 0)
        return;
    bike_set_gate_tick(b, gate, tick);
    // The counter is one past the gate just timed: gate 4 gives counter 5.
    bike_set_gate_counter(b, gate + 1);
}

int net_race_disable_arcade()
{
    for (int s = 0; s < MAX_RIDERS; s++)
        if (race.riders[s] && race.rider_kind[s] == RIDER_KIND_LOCAL)
            bike_set_arcade(race.riders[s], 0);
    // Reports the setting, not whether a bike was changed.
    return settings.arcade.index == 1; // No, Yes
}

void net_race_history_push(int slot, int tick, const uint8_t* frame)
{
    frame_history_push(slot, tick, frame);
}

void net_race_history_clear()
{
    frame_history_clear();
}

NetLocalRider net_race_local_rider()
{
    const SettingChoice& bike = settings.bike;
    // An index outside the list of names gives "" instead of a read past it.
    const char* name = bike.index >= 0 && bike.index < bike.count ? bike.names[bike.index] : "";
    // The values are positional and have to follow the field order of NetLocalRider. Number and
    // name point at the settings' own buffers, so a later edit there shows through.
    return NetLocalRider{ name,
                          path_or_empty(&settings.rider_texture),
                          path_or_empty(&settings.bike_texture),
                          path_or_empty(&settings.wheel_texture),
                          path_or_empty(&settings.head_texture),
                          settings.number.buffer,
                          settings.name.buffer };
}

int net_race_menu_allows_info()
{
    return menu_state.menu_screen != MENU_BIKE_SETUP && menu_state.menu_screen != MENU_LIST_CHOOSER;
}
