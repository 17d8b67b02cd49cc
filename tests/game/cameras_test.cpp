// The cameras: the smoothed ground height they keep above, and where the chase camera
// stands for the local rider (rigid, slow, turning into its motion, fast) and for another.
#include "game/cameras.h"

#include <gtest/gtest.h>

#include <cmath>

#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

struct Ground {
    Terrain t{};
    ~Ground() { terrain_free(&t); }
};

} // namespace

TEST(CameraGroundHeight, SlopeEdgesAndWeights)
{
    Ground slope;
    // 0.5 ft up for every foot of x, cell 2 ft, 33 x 33 samples.
    terrain_fixture_build(&slope.t, 33, 2.0f, [](int ix, int) { return 1.0f * (float)ix; });
    // A symmetric disc on a plane averages to the plane's height.
    EXPECT_NEAR(camera_ground_height(&slope.t, 32, 32, 10), 16.0f, 1e-4f);
    EXPECT_NEAR(camera_ground_height(&slope.t, 33, 31, 5), 16.5f, 1e-4f);
    // Past the edges the samples are clamped: beyond x = 0 everything reads the first column.
    EXPECT_NEAR(camera_ground_height(&slope.t, -100, 30, 10), 0.0f, 1e-6f);
    EXPECT_NEAR(camera_ground_height(&slope.t, 1000, -50, 10), 32.0f, 1e-6f);
    // Half a disc off the low edge reads higher than the plane there.
    EXPECT_GT(camera_ground_height(&slope.t, 0, 30, 10), 0.0f);

    // One raised sample next to the disc's centre: full weight inside the radius, a share
    // over the next cell, nothing beyond.
    Ground spike;
    terrain_fixture_build(&spike.t, 33, 2.0f, [](int ix, int iz) { return ix == 17 && iz == 16 ? 10.0f : 0.0f; });
    const float corner = (3.0f - std::sqrt(8.0f)) / 2; // d = 2.83 ft, r + c = 3 ft
    // r = 1: the spike 2 ft away weighs (1 + 2 - 2) / 2 = 0.5 against 1 + 4 * 0.5 + 4 corners.
    EXPECT_NEAR(camera_ground_height(&spike.t, 32, 32, 1), 5.0f / (3.0f + 4 * corner), 1e-5f);
    // r = 2.5: the spike and the other three nearest points inside the disc, then the
    // diagonals, the points 4 ft away and those 4.47 ft away in the falling cell.
    const float edge = (4.5f - std::sqrt(8.0f)) / 2;
    EXPECT_NEAR(camera_ground_height(&spike.t, 32, 32, 2.5f), 10.0f / (5.0f + 4 * edge + 4 * 0.25f + 8 * ((4.5f - std::sqrt(20.0f)) / 2)), 1e-4f);
    // Far from the spike the ground is flat.
    EXPECT_EQ(camera_ground_height(&spike.t, 10, 10, 3), 0.0f);
    // A radius that covers no cell at all reads the first sample.
    EXPECT_EQ(camera_ground_height(&spike.t, 31.5f, 29.5f, -3), 10.0f);
}

TEST(ChaseCamera, PlacementForTheLocalRiderAndOthers)
{
    const float centre[3] = { 0, 0, 0 };
    // A body at (100, 10, 100) facing -z (the identity rotation).
    struct Case {
        const char* what;
        float vx, vz;
        int local, rigid;
        float eye_dx, eye_dz; // eye - target, horizontal
    } cases[] = {
        { "standing: behind the heading", 0, 0, 1, 0, 0, 10 },
        { "rigid at speed: still behind the heading", 30, 0, 1, 1, 0, 10 },
        { "10 ft/s: still the heading", 10, 0, 1, 0, 0, 10 },
        { "20 ft/s sideways: half way to the motion", 20, 0, 1, 0, -10 * 10 / std::sqrt(100.25f),
          10 * 0.5f / std::sqrt(100.25f) },
        { "30 ft/s: behind the motion", 30, 0, 1, 0, -10, 0 },
        { "another rider: the orbit", 30, 0, 0, 0, 7, 0 },
    };
    for (const Case& c : cases) {
        CameraState s;
        s.orbit_angle = 3.14159265f / 2;
        s.orbit_distance = 7;
        s.orbit_height = 3;
        const CameraBody b = { { 100, 10, 100 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, { c.vx, 0, c.vz } };
        float eye[3], target[3];
        camera_chase_place(nullptr, &b, c.local, c.rigid, centre, &s, eye, target);
        EXPECT_NEAR(eye[0] - target[0], c.eye_dx, 1e-4f) << c.what;
        EXPECT_NEAR(eye[2] - target[2], c.eye_dz, 1e-4f) << c.what;
        EXPECT_NEAR(eye[1] - target[1], c.local ? 5.0f : 3.0f, 1e-5f) << c.what;
    }
}

TEST(ChaseCamera, AimPointGroundAndAVerticalHeading)
{
    Ground hill;
    terrain_fixture_build(&hill.t, 65, 4.0f, [](int, int) { return 40.0f; });
    CameraState s;
    // The aim point is in body coordinates: a body turned half round puts it behind.
    const float centre[3] = { 0, 2.5f, 0.5f };
    const CameraBody turned = { { 100, 41, 100 }, { -1, 0, 0, 0, 1, 0, 0, 0, -1 }, { 0, 0, 0 } };
    float eye[3], target[3];
    camera_chase_place(&hill.t, &turned, 1, 0, centre, &s, eye, target);
    EXPECT_NEAR(target[1], 43.5f, 1e-5f);
    EXPECT_NEAR(target[2], 99.5f, 1e-5f);
    EXPECT_NEAR(eye[2], 89.5f, 1e-4f); // facing +z now, so the camera is at -z
    EXPECT_NEAR(eye[1], 48.5f, 1e-4f);
    // Low over the hill the camera keeps 5 ft over the ground.
    const CameraBody low = { { 100, 30, 100 }, { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, { 0, 0, 0 } };
    camera_chase_place(&hill.t, &low, 1, 0, centre, &s, eye, target);
    EXPECT_NEAR(eye[1], 45.0f, 1e-4f);
    // The forward axis straight up with no speed: the last direction is kept.
    const CameraBody up = { { 100, 41, 100 }, { 1, 0, 0, 0, 0, -1, 0, 1, 0 }, { 0, 0, 0 } };
    camera_chase_place(&hill.t, &up, 1, 0, centre, &s, eye, target);
    EXPECT_TRUE(std::isfinite(eye[0]) && std::isfinite(eye[2]));
    EXPECT_NEAR(std::hypot(eye[0] - target[0], eye[2] - target[2]), 10.0f, 1e-4f);
    EXPECT_NEAR(eye[2] - target[2], 10.0f, 1e-4f);
}

TEST(Cameras, LookAtAndFreeViewAreRotations)
{
    const float eye[3] = { 0, 10, 0 }, target[3] = { 10, 0, 10 };
    float view[9];
    camera_look_at(eye, target, view);
    // The third column is the backward axis.
    const float l = std::sqrt(300.0f);
    EXPECT_NEAR(view[2], -10 / l, 1e-5f);
    EXPECT_NEAR(view[5], 10 / l, 1e-5f);
    EXPECT_NEAR(view[8], -10 / l, 1e-5f);
    EXPECT_NEAR(view[3], 0, 1e-6f); // right stays horizontal: no roll
    CameraState s;
    s.camera_yaw = 0.3f;
    s.camera_pitch = -0.2f;
    camera_free_view(&s, view);
    float d[3];
    camera_free_direction(&s, d);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(view[i * 3 + 2], -d[i], 1e-5f);
    EXPECT_NEAR(view[3], 0, 1e-6f);
}
