#include "engine/mt.h"

#include <gtest/gtest.h>

#include <random>

// First in the file: it needs a process that has not seeded yet (ctest runs each case in
// its own process).
TEST(Mt19937, DrawsBeforeAnySeedComeFromTheAllZeroState)
{
    for (int i = 0; i < 1300; ++i)
        ASSERT_EQ(mt_next(), 0u) << "draw " << i;
}

TEST(Mt19937, FirstOutputsOfTheDefaultSeed)
{
    mt_seed(5489);
    EXPECT_EQ(mt_next(), 3499211612u);
    EXPECT_EQ(mt_next(), 581869302u);
    EXPECT_EQ(mt_next(), 3890346734u);
}

TEST(Mt19937, TenThousandthOutputOfTheDefaultSeed)
{
    mt_seed(5489);
    uint32_t v = 0;
    for (int i = 0; i < 10000; ++i)
        v = mt_next();
    EXPECT_EQ(v, 4123659995u);
}

TEST(Mt19937, SameSequenceAsTheStandardGenerator)
{
    // Several rounds of 624 words, so every regeneration index is crossed.
    for (uint32_t seed : { 0u, 1u, 5489u, 19800u, 0x7fffffffu, 0x80000000u, 0xffffffffu }) {
        std::mt19937 ref(seed);
        mt_seed(seed);
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(mt_next(), ref()) << "seed " << seed << ", draw " << i;
    }
}

TEST(Mt19937, ReseedingRestartsTheSequence)
{
    mt_seed(42);
    uint32_t first = mt_next();
    for (int i = 0; i < 700; ++i)
        mt_next();
    mt_seed(42);
    EXPECT_EQ(mt_next(), first);
}
