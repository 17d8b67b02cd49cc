/*
 * Checks how the leader's bike is looked up: the first classification entry names a slot in the
 * riders table, while an empty classification or the slot number MAX_RIDERS gives null.
 */
#include "sim/race.h"

#include <gtest/gtest.h>

#include "sim/bike.h"
#include "sim/rider_pose.h"
#include "sim/sim_body.h"

TEST(RaceState, LeaderBikeIsTheFirstClassifiedSlot)
{
    race = RaceState{};
    EXPECT_EQ(race_leader_bike(), nullptr);
    alignas(Bike) static unsigned char storage[sizeof(Bike)];
    Bike* bike = reinterpret_cast<Bike*>(storage);
    race.riders[7] = bike;
    race.classification[0] = {7, 3, 100};
    race.classification_count = 1;
    EXPECT_EQ(race_leader_bike(), bike);
    race.classification[0].slot = MAX_RIDERS; // no rider
    EXPECT_EQ(race_leader_bike(), nullptr);
    race = RaceState{};
}
