/*
 * Holds the shared race and session records and looks up the classification leader's bike.
 */
#include "sim/race.h"

RaceState race{};
RaceNet race_net;

Bike* race_leader_bike()
{
    if (race.classification_count <= 0)
        return nullptr;
    const int slot = race.classification[0].slot;
    if (slot < 0 || slot >= MAX_RIDERS)
        return nullptr;
    return race.riders[slot];
}
