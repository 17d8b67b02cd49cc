#include "frontend/camera.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CameraExtents, FieldOfViewIsTheHorizontalAngleOfAFourThreeView)
{
    struct Case { int w, h; float fov; } cases[] = {
        { 640, 480, 10 }, { 640, 480, 110 }, { 640, 480, 170 },     // 4:3
        { 1280, 720, 10 }, { 1280, 720, 110 }, { 1280, 720, 170 },  // 16:9
        { 1280, 1024, 10 }, { 1280, 1024, 110 }, { 1280, 1024, 170 }, // 5:4
    };
    for (const Case& c : cases) {
        const double t = std::tan(c.fov * M_PI / 360.0);
        const CameraExtents e = camera_extents(c.w, c.h, c.fov);
        double w, h;
        if (c.w * 3 > c.h * 4) { // wider than 4:3: the 4:3 vertical angle, wider sides
            h = 0.75 * t;
            w = h * c.w / c.h;
        } else {                 // 4:3 or narrower: the horizontal angle
            w = t;
            h = t * c.h / c.w;
        }
        EXPECT_NEAR(e.half_width, w, 1e-5 * w) << c.w << "x" << c.h << " fov " << c.fov;
        EXPECT_NEAR(e.half_height, h, 1e-5 * h) << c.w << "x" << c.h << " fov " << c.fov;
    }
    // The cases the table relies on: 16:9 at 110 keeps the 4:3 vertical angle, 5:4 the
    // horizontal one.
    const CameraExtents four_three = camera_extents(640, 480, 110);
    EXPECT_FLOAT_EQ(camera_extents(1920, 1080, 110).half_height, four_three.half_height);
    EXPECT_GT(camera_extents(1920, 1080, 110).half_width, four_three.half_width);
    EXPECT_FLOAT_EQ(camera_extents(1280, 1024, 110).half_width, four_three.half_width);
    EXPECT_NEAR(four_three.half_width, 1.428148, 1e-5); // tan 55 degrees
}

TEST(CameraFirstPerson, EyeRidesTheBodyAndTiltsDown)
{
    const float identity[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    // A body turned 90 degrees to the left about y: its -z (forward) points along world -x.
    const float yawed[9] = { 0, 0, 1, 0, 1, 0, -1, 0, 0 };
    const float at[3] = { 10, 2, -3 };
    const float s40 = (float)std::sin(40 * M_PI / 180), c40 = (float)std::cos(40 * M_PI / 180);
    struct Case {
        const float* rotation;
        float height, angle;
        float eye[3];
        float forward[3]; // the negated third column
    } cases[] = {
        { identity, 0, 0, { 10, 2.5f, -3.4f }, { 0, 0, -1 } },
        { identity, 1, 0, { 10, 3.058383f, -4.1933695f }, { 0, 0, -1 } },
        { identity, 0.5f, 0, { 10, 2.7791915f, -3.79668475f }, { 0, 0, -1 } },
        { identity, 0, 40, { 10, 2.5f, -3.4f }, { 0, -s40, -c40 } },
        { yawed, 0, 0, { 9.6f, 2.5f, -3 }, { -1, 0, 0 } },
        { yawed, 1, 40, { 10 - 1.1933695f, 3.058383f, -3 }, { -c40, -s40, 0 } },
    };
    for (const Case& c : cases) {
        float eye[3], view[9];
        camera_first_person_view(at, c.rotation, c.height, c.angle, eye, view);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(eye[i], c.eye[i], 1e-5) << "h " << c.height << " angle " << c.angle << " axis " << i;
            EXPECT_NEAR(-view[i * 3 + 2], c.forward[i], 1e-6) << "h " << c.height << " angle " << c.angle;
            EXPECT_FLOAT_EQ(view[i * 3 + 0], c.rotation[i * 3 + 0]); // the x axis stays
        }
        // Still a rotation: the up axis is a unit vector at right angles to the forward one.
        float dot = 0, len = 0;
        for (int i = 0; i < 3; ++i) {
            dot += view[i * 3 + 1] * view[i * 3 + 2];
            len += view[i * 3 + 1] * view[i * 3 + 1];
        }
        EXPECT_NEAR(dot, 0, 1e-6);
        EXPECT_NEAR(len, 1, 1e-6);
    }
}
