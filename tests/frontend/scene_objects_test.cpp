/*
 * Runs two statue rules over tables of cases: whether a statue is dropped for its distance at a
 * given detail, and whether it turns, upright, toward the eye. Both functions take squared
 * distances, so the tests do the squaring. A refused turn must also leave the orientation
 * untouched.
 */
#include "frontend/scene_objects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "terrain/track_objects.h"

TEST(StatueCulling, OnlyAtLowModelDetailAndFarAway)
{
    // The limit grows with the square of the detail: 20 x 10 x 10 = 2000 ft at detail 10. At
    // detail 0 it is 0 ft, and a statue exactly at the limit stays.
    struct Case { float detail, distance; int culled; } cases[] = {
        { 0, 0, 0 }, { 0, 0.01f, 1 }, { 0, 1000, 1 },
        { 5, 499, 0 }, { 5, 501, 1 },          // 20 x 25 = 500 ft
        { 10, 1999, 0 }, { 10, 2001, 1 },
        { 10.5f, 1e6f, 0 }, { 50, 1e6f, 0 }, { 100, 1e6f, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene_statue_culled(c.distance * c.distance, c.detail), c.culled)
            << "detail " << c.detail << " at " << c.distance << " ft";
}

TEST(StatueFacing, TurnsTowardTheEyeWhenFarEnough)
{
    // Face size 32 (angle code 5), lod_scale 1, lod_bias 0: it turns when 32 < d.
    struct Case { float eye[3]; float scale, bias; int turned; float back[3]; } cases[] = {
        { { 40, 0, 0 }, 1, 0, 1, { 1, 0, 0 } },
        { { 0, 5, -40 }, 1, 0, 1, { 0, 0, -1 } },
        { { 30, 9, 40 }, 1, 0, 1, { 0.6f, 0, 0.8f } },
        { { 20, 0, 0 }, 1, 0, 0, {} },
        { { 20, 0, 0 }, 2, 0, 1, { 1, 0, 0 } }, // a larger scale turns it nearer
        { { 40, 0, 0 }, 1, -10, 0, {} },        // (32 + 10)^2 > 40^2
        { { 0, 500, 0 }, 1, 0, 0, {} },          // straight above: no direction to face
    };
    for (const Case& c : cases) {
        Statue s = {};
        s.face_size = 32;
        const float before[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s.orientation[i][j] = before[i][j];
        // The statue stands at the origin, so the eye's coordinates are also its offset. Height
        // counts in this distance but not in the facing: (30, 9, 40) gives 2581 here, yet the
        // expected direction is 30/50 and 40/50.
        const float d2 = c.eye[0] * c.eye[0] + c.eye[1] * c.eye[1] + c.eye[2] * c.eye[2];
        EXPECT_EQ(scene_statue_face_eye(&s, c.eye, d2, c.scale, c.bias), c.turned) << c.eye[0] << "," << c.eye[2];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                ASSERT_FALSE(std::isnan(s.orientation[i][j]));
        if (!c.turned) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_FLOAT_EQ(s.orientation[i][j], before[i][j]);
            continue;
        }
        // Columns: right = up x back, up = (0, 1, 0), back toward the eye.
        const float* b = c.back;
        const float right[3] = { b[2], 0, -b[0] };
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s.orientation[i][2], b[i], 1e-6);
            EXPECT_NEAR(s.orientation[i][1], i == 1 ? 1 : 0, 1e-6);
            EXPECT_NEAR(s.orientation[i][0], right[i], 1e-6);
        }
    }
    // At 100 ft the distance test, 0 < 100, would pass, so the refusal has to come from the zero
    // size.
    Statue fixed = {}; // face size 0: keeps its placed orientation
    fixed.orientation[0][0] = 1;
    const float eye[3] = { 100, 0, 0 };
    EXPECT_EQ(scene_statue_face_eye(&fixed, eye, 10000, 1, 0), 0);
}
