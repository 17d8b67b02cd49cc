#include "engine/mt.h"

namespace {

enum { MT_N = 624, MT_M = 397 };

uint32_t mt_words[MT_N];
int mt_index = MT_N;

} // namespace

void mt_seed(uint32_t seed)
{
    mt_words[0] = seed;
    for (uint32_t i = 1; i < MT_N; ++i)
        mt_words[i] = 1812433253u * (mt_words[i - 1] ^ (mt_words[i - 1] >> 30)) + i;
    mt_index = MT_N;
}

uint32_t mt_next()
{
    if (mt_index >= MT_N)
        mt_index = 0;
    // Regenerating one word just before it is used gives the same sequence as the
    // block regeneration: words i+1 and i+397 are old or new exactly as they would be.
    const int i = mt_index++;
    const int i1 = i + 1 < MT_N ? i + 1 : 0;
    const int im = i + MT_M < MT_N ? i + MT_M : i + MT_M - MT_N;
    const uint32_t y = (mt_words[i] & 0x80000000u) | (mt_words[i1] & 0x7fffffffu);
    mt_words[i] = mt_words[im] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);

    uint32_t v = mt_words[i];
    v ^= v >> 11;
    v ^= (v << 7) & 0x9d2c5680u;
    v ^= (v << 15) & 0xefc60000u;
    v ^= v >> 18;
    return v;
}
