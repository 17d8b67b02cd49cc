// mt.h: the one program-wide MT19937 generator, for whatever a race must reproduce from
// its seed (start-gate shuffles, robot riders, roost). Main thread only, no lock.
#pragma once
#include <cstdint>

// Before the first seeding the state is all zero (every draw then gives 0).
void     mt_seed(uint32_t seed);
uint32_t mt_next();
