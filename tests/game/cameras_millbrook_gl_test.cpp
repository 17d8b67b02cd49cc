// The cameras over millbrook as mkdata writes it: random flights of the free camera under
// random controls, and the chase camera placed for random bodies in random poses, never
// come closer than 2 ft and 5 ft to the smoothed ground.
#include "game/cameras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/runtime.h"
#include "game/controls.h"
#include "game/track.h"
#include "sim/race.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/run_tool.h"
#include "terrain/terrain.h"
#include "terrain/track_list.h"

namespace {

constexpr float PI = 3.14159265f;

// The track is built and loaded once for the whole suite, and each test then starts from fresh
// race and play states. The global camera state is not reset here, so a test sets what it needs
// itself.
class CamerasOverMillbrook : public GlTest {
protected:
    static void SetUpTestSuite()
    {
        const TestDataFolders f = test_data_folders_fresh();
        const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
        ASSERT_EQ(made.code, 0) << made.err;
        ASSERT_TRUE(gl_context_open()) << gl_context_error();
        ASSERT_GE(track_list_discover(), 1);
        current_track = track_folders[track_list_find("millbrook")];
        ASSERT_EQ(track_load(), 1);
    }
    static void TearDownTestSuite()
    {
        // This runs even when an assertion ended the suite's setup early, so there may be no track
        // to free.
        if (current_track_name)
            track_free();
    }
    void SetUp() override
    {
        GlTest::SetUp();
        // A fatal failure here keeps the test body from running, which lets the tests use the
        // terrain without checking it again.
        ASSERT_NE(terrain, nullptr);
        ASSERT_NE(terrain->heights, nullptr);
        race = RaceState{};
        viewed_rider = MAX_RIDERS; // nobody to track: the free camera flies by its controls
        play = PlayState{};
        play.view_mode = VIEW_FREE;
    }
};

} // namespace

TEST_F(CamerasOverMillbrook, TheFreeCameraStaysTwoFeetOverTheGround)
{
    std::mt19937 random(2201);
    std::uniform_real_distribution<float> unit(0, 1), signed_unit(-1, 1);
    const float size = terrain->size;
    int moved = 0, low = 0;
    for (int run = 0; run < 20; run++) {
        // A reference to the global state, because control_apply_free_camera takes no argument and
        // moves that camera.
        CameraState& c = cameras;
        c = CameraState{};
        c.free_camera_position[0] = unit(random) * size;
        c.free_camera_position[2] = unit(random) * size;
        // Each flight starts 2 to 42 ft above the smoothed ground, so the rule already holds
        // before the first step.
        c.free_camera_position[1] =
            camera_ground_height(terrain, c.free_camera_position[0], c.free_camera_position[2], 10) + 2 + 40 * unit(random);
        c.camera_yaw = signed_unit(random) * PI;
        c.camera_pitch = -unit(random) * PI / 3; // mostly downward, into the ground
        for (int step = 0; step < 2000; step++) {
            // New controls are drawn every 64 steps and held in between, long enough for a flight
            // to get somewhere: 32 draws in 2000 steps.
            if (step % 64 == 0) {
                for (float& v : control_values)
                    v = 0;
                control_values[CONTROL_STEER] = signed_unit(random);
                control_values[CONTROL_SHIFT] = signed_unit(random) - 0.3f;
                control_values[CONTROL_THROTTLE] = unit(random) < 0.7f ? 1.0f : 0.0f;
                control_values[CONTROL_FRONT_BRAKE] = unit(random) < 0.2f ? 1.0f : 0.0f;
            }
            control_apply_free_camera();
            if (std::fabs(c.free_camera_speed) <= 0.0001f)
                continue;
            moved++;
            const float* p = c.free_camera_position;
            // The floor is taken under the new position, since the ground height changes as the
            // camera moves sideways.
            const float floor = camera_ground_height(terrain, p[0], p[2], 10) + 2;
            ASSERT_GE(p[1], floor - 1e-3f) << "run " << run << " step " << step;
            low += p[1] < floor + 0.01f;
        }
    }
    // More than half of the 20 x 2000 = 40000 steps must have moved and so been checked.
    EXPECT_GT(moved, 20000);
    EXPECT_GT(low, 0) << "the flights never reached the ground, so the floor went untested";
}

TEST_F(CamerasOverMillbrook, TheChaseCameraStaysFiveFeetOverTheGround)
{
    std::mt19937 random(2202);
    std::uniform_real_distribution<float> unit(0, 1), signed_unit(-1, 1);
    const float size = terrain->size;
    // In body coordinates, where forward is -z: half a foot up and half a foot ahead.
    const float centre[3] = { 0, 0.5f, -0.5f };
    int held = 0;
    for (int i = 0; i < 5000; i++) {
        CameraBody b{};
        b.position[0] = unit(random) * size;
        b.position[2] = unit(random) * size;
        // From 5 ft below the ground to 10 ft above it, so that many placements need lifting.
        b.position[1] = terrain_height_at(terrain, b.position[0], b.position[2]) - 5 + 15 * unit(random);
        // A random rotation from a random unit quaternion.
        float q[4], n = 0;
        for (float& v : q) {
            v = signed_unit(random);
            n += v * v;
        }
        n = std::sqrt(n);
        for (float& v : q)
            v /= n;
        const float w = q[0], x = q[1], y = q[2], z = q[3];
        // Row by row, with w as the scalar part. The quaternion (1, 0, 0, 0) gives the identity,
        // and w = y = 0.7071, a quarter turn about the vertical, gives rows (0, 0, 1), (0, 1, 0),
        // (-1, 0, 0).
        const float r[9] = { 1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
                             2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                             2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y) };
        for (int k = 0; k < 9; k++)
            b.rotation[k] = r[k];
        for (float& v : b.velocity)
            v = 60 * signed_unit(random);
        CameraState& c = cameras;
        // Only the orbit values are redrawn. Whatever else the camera state holds carries over
        // from one placement to the next.
        c.orbit_angle = signed_unit(random) * PI;
        c.orbit_distance = 0.25f + 30 * unit(random);
        c.orbit_height = 20 * signed_unit(random); // even below the rider
        const int local = unit(random) < 0.5f, rigid = unit(random) < 0.5f;
        float eye[3], target[3];
        camera_chase_place(terrain, &b, local, rigid, centre, &c, eye, target);
        // Measured under the eye, not under the body: the camera can stand over much higher ground
        // than the rider.
        const float floor = camera_ground_height(terrain, eye[0], eye[2], 10) + 5;
        ASSERT_GE(eye[1], floor - 1e-3f) << i;
        held += eye[1] < floor + 0.01f;
    }
    EXPECT_GT(held, 0) << "no placement needed the floor";
}
