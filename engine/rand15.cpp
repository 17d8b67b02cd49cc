#include "engine/rand15.h"

#include <cstdint>

namespace {
uint32_t rand15_state = 1;
}

void rand15_seed(unsigned seed)
{
    rand15_state = seed;
}

int rand15_next()
{
    // The classic linear congruential step; the high bits are the better ones.
    rand15_state = rand15_state * 1103515245u + 12345u;
    return int((rand15_state >> 16) & RAND15_MAX);
}
