#include "engine/talc_base.h"

#include <gtest/gtest.h>

TEST(GrowArray, SeventeenthElementDoublesCapacity)
{
    GrowArray a;
    ASSERT_TRUE(talc_array_init(&a, sizeof(int)));
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(talc_array_append(&a, &i));
    EXPECT_EQ(a.capacity, 32);
    EXPECT_EQ(a.count, 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(static_cast<int*>(a.data)[i], i);
    ASSERT_TRUE(talc_array_append(&a, nullptr));
    EXPECT_EQ(static_cast<int*>(a.data)[17], 0);
    talc_array_free(&a);
}
