#include "frontend/billboard_pass.h"

#include <gtest/gtest.h>

#include <vector>

#include "terrain/track_objects.h"

namespace {
// Looking along -z from the origin, level.
const float LEVEL_VIEW[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
const float ORIGIN[3] = { 0, 0, 0 };

Billboard board(float x, float z, float width, unsigned texture)
{
    Billboard b = {};
    b.x = x;
    b.z = z;
    b.size = 2;
    b.aspect = width / 2;
    b.texture = texture;
    b.tint[0] = b.tint[1] = b.tint[2] = b.tint[3] = 255;
    return b;
}

std::vector<int> sorted(std::vector<Billboard>& list, int roost, const float eye[3], const float view[9])
{
    std::vector<int> order(2 * list.size() + 1);
    const int n = billboard_pass_collect(list.data(), (int)list.size(), roost, eye, view, order.data());
    billboard_pass_sort(list.data(), order.data(), n, order.data() + list.size());
    order.resize((size_t)n);
    return order;
}
} // namespace

TEST(BillboardPass, KeysSortFarToNearWithoutLookahead)
{
    std::vector<Billboard> list = {
        board(0, -10, 1, 1), board(3, -50, 1, 2), board(-2, -30, 1, 1), board(1, 5, 1, 1), // behind
        board(0, -20, 1, 0), // no texture
        board(4, -40, 1, 2), board(-4, -30.0004f, 1, 3),
    };
    list[6].tint[3] = 0; // transparent: never drawn
    std::vector<int> order = sorted(list, 0, ORIGIN, LEVEL_VIEW);
    EXPECT_EQ(order, (std::vector<int>{ 1, 5, 2, 0 }));
    EXPECT_EQ(list[1].sort_key, billboard_pass_key(50.0 * 0 - 50)); // z . p with z = (0, 0, 1)
    const float right[3] = { 1, 0, 0 };
    for (int lookahead : { -5, 0, 1 }) {
        std::vector<int> same = order;
        billboard_pass_batch(list.data(), same.data(), (int)same.size(), ORIGIN, right, lookahead);
        EXPECT_EQ(same, order) << "lookahead " << lookahead;
    }
}

TEST(BillboardPass, KeysFarFromTheOriginSortInOrder)
{
    // Depths below -16384 ft give keys below zero; mixed with positive keys they must still
    // come far to near.
    const float eye[3] = { 0, 0, -10000 };
    std::vector<Billboard> list = { board(0, -19000, 1, 1), board(0, -30000, 1, 1), board(0, -12000, 1, 1),
                                    board(0, -17000, 1, 1), board(0, -16000, 1, 1) };
    std::vector<int> order = sorted(list, 0, eye, LEVEL_VIEW);
    EXPECT_LT(list[0].sort_key, 0);
    EXPECT_GT(list[2].sort_key, 0);
    EXPECT_EQ(order, (std::vector<int>{ 1, 0, 3, 4, 2 }));
    EXPECT_EQ(billboard_pass_key(1e30), 2147483647);
    EXPECT_EQ(billboard_pass_key(-1e30), -2147483647 - 1);
}

TEST(BillboardPass, RoostSpriteMustBeInFrontByMoreThanItsWidth)
{
    // Sprites 2 ft wide (size 2, aspect 1): the first two are the roost pool.
    std::vector<Billboard> list = { board(0, -1.5f, 2, 1), board(0, -3, 2, 1), board(0, -1.5f, 2, 1) };
    // The listed sprite keeps its width in its key: it sorts nearer than the plain board.
    EXPECT_EQ(sorted(list, 2, ORIGIN, LEVEL_VIEW), (std::vector<int>{ 2, 1 }));
}

TEST(BillboardPass, LookingStraightUpOrDownDrawsNone)
{
    const float down[9] = { 1, 0, 0, 0, 0, -1, 0, 1, 0 }; // backward axis straight up
    const float up[9] = { 1, 0, 0, 0, 0, 1, 0, -1, 0 };
    float r[3];
    EXPECT_EQ(billboard_pass_right(down, r), 0);
    EXPECT_EQ(billboard_pass_right(up, r), 0);
    ASSERT_EQ(billboard_pass_right(LEVEL_VIEW, r), 1);
    EXPECT_FLOAT_EQ(r[0], 1);
    EXPECT_FLOAT_EQ(r[2], 0);

    track_objects_init();
    Billboard b = board(0, -10, 2, 7);
    const int zeros[2] = {};
    ASSERT_TRUE(talc_array_append(&billboards, &b));
    ASSERT_TRUE(talc_array_append(&billboard_order, &zeros[0]) && talc_array_append(&billboard_order, &zeros[1]));
    const float eye[3] = { 0, 30, 0 };
    EXPECT_EQ(billboard_pass_prepare(eye, down, r), 0);
    EXPECT_EQ(billboard_pass_prepare(ORIGIN, LEVEL_VIEW, r), 1);
    track_objects_free();
}

TEST(BillboardPass, BatchingMovesOnlyOverClearSpans)
{
    // Far to near: A (texture 1), then B (texture 2), then C (texture 1). C may join A only
    // when its span, seen from the eye, is clear of B's.
    const float right[3] = { 1, 0, 0 };
    struct Case {
        const char* name;
        std::vector<Billboard> list;
        int lookahead;
        std::vector<int> order;
    } cases[] = {
        { "apart", { board(0, -30, 2, 1), board(-6, -20, 2, 2), board(6, -10, 2, 1) }, 8, { 0, 2, 1 } },
        { "overlapping", { board(0, -30, 2, 1), board(0, -20, 2, 2), board(0.5f, -10, 2, 1) }, 8, { 0, 1, 2 } },
        // Apart in x but one behind the other seen from the eye: B at (-4, -20) and C at
        // (-2, -10) lie on the same line of sight.
        { "in line", { board(0, -30, 2, 1), board(-4, -20, 2, 2), board(-2, -10, 2, 1) }, 8, { 0, 1, 2 } },
        { "outside the window", { board(0, -30, 2, 1), board(-6, -20, 2, 2), board(6, -10, 2, 1) }, 2, { 0, 1, 2 } },
        { "one overlap of two", { board(0, -40, 2, 1), board(-9, -30, 2, 2), board(3.5f, -20, 2, 3), board(2, -10, 2, 1) },
          8, { 0, 1, 2, 3 } },
        { "window past the end", { board(0, -30, 2, 1), board(-6, -20, 2, 2), board(6, -10, 2, 1) }, 1000000,
          { 0, 2, 1 } },
        { "neighbours already", { board(0, -30, 2, 1), board(0, -20, 2, 1), board(0, -10, 2, 2) }, 8, { 0, 1, 2 } },
    };
    for (Case& c : cases) {
        std::vector<int> order = sorted(c.list, 0, ORIGIN, LEVEL_VIEW);
        ASSERT_EQ(order, (std::vector<int>{ 0, 1, 2, 3 }).size() == c.list.size() ? (std::vector<int>{ 0, 1, 2, 3 }) : (std::vector<int>{ 0, 1, 2 })) << c.name;
        billboard_pass_batch(c.list.data(), order.data(), (int)order.size(), ORIGIN, right, c.lookahead);
        EXPECT_EQ(order, c.order) << c.name;
    }
}
