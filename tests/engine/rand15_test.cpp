#include "engine/rand15.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Rand15, StaysInFifteenBitsAndCoversTheRange)
{
    rand15_seed(1);
    std::vector<int> buckets(32, 0);
    int low = RAND15_MAX, high = 0;
    for (int i = 0; i < 200000; ++i) {
        const int v = rand15_next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RAND15_MAX);
        low = std::min(low, v);
        high = std::max(high, v);
        buckets[v >> 10]++;
    }
    EXPECT_LE(low, 10);
    EXPECT_GE(high, RAND15_MAX - 10);
    for (int n : buckets) // 6250 expected in each
        EXPECT_GT(n, 5000);
}

TEST(Rand15, SameSeedSameSequence)
{
    rand15_seed(77);
    std::vector<int> a;
    for (int i = 0; i < 50; ++i)
        a.push_back(rand15_next());
    rand15_seed(77);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(rand15_next(), a[i]);
}
