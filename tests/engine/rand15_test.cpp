/*
 * Checks rand15_next for range, rough evenness, known sequences and repeatability. The generator
 * keeps its state between calls, so each test seeds it first and does not depend on the order of
 * tests.
 */
#include "engine/rand15.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Rand15, StaysInFifteenBitsAndCoversTheRange)
{
    rand15_seed(1);
    std::vector<int> buckets(32, 0);
    // Starting at opposite ends lets the first draw set both bounds.
    int low = RAND15_MAX, high = 0;
    for (int i = 0; i < 200000; ++i) {
        const int v = rand15_next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RAND15_MAX);
        low = std::min(low, v);
        high = std::max(high, v);
        // The top five of fifteen bits pick the bucket: 1023 goes to 0, 1024 to 1 and 32767 to 31.
        buckets[v >> 10]++;
    }
    EXPECT_LE(low, 10);
    EXPECT_GE(high, RAND15_MAX - 10);
    for (int n : buckets) // 6250 expected in each
        EXPECT_GT(n, 5000);
}

// The classic 15-bit generator, x = x * 1103515245 + 12345 returning bits 16 to 30: the
// sequences the C standard's sample implementation gives for these seeds.
TEST(Rand15, KnownAnswers)
{
    struct Case { unsigned seed; std::vector<int> values; } cases[] = {
        { 1, { 16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086 } },
        { 12345, { 21468, 9988, 22117, 3498, 16927 } },
    };
    for (const Case& c : cases) {
        rand15_seed(c.seed);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(rand15_next(), c.values[i]) << "seed " << c.seed << " value " << i;
    }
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
