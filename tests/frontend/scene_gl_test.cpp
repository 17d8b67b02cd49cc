#include "frontend/scene.h"

#include <GL/gl.h>

#include <ode/ode.h>

#include <memory>
#include <vector>

#include "engine/runtime.h"
#include "engine/string_util.h"
#include "frontend/bike_draw.h"
#include "frontend/camera.h"
#include "game/settings.h"
#include "game/track.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "support/world_track.h"
#include "terrain/flaggers.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "terrain/track_objects.h"

namespace {
const int W = 96, H = 72;

// The views of the small world track: yaw 0 looks north (-z), negative pitch down.
void view_of(float yaw, float pitch, float view[9])
{
    const float f[3] = { std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch) };
    const float r[3] = { std::cos(yaw), 0, std::sin(yaw) };
    const float b[3] = { -f[0], -f[1], -f[2] };
    const float u[3] = { b[1] * r[2] - b[2] * r[1], b[2] * r[0] - b[0] * r[2], b[0] * r[1] - b[1] * r[0] };
    for (int i = 0; i < 3; ++i) {
        view[i * 3 + 0] = r[i];
        view[i * 3 + 1] = u[i];
        view[i * 3 + 2] = b[i];
    }
}

class WorldFrame : public GlTest {
protected:
    // Files a test adds to the track before it loads.
    virtual void add_files(const std::string&) {}
    void SetUp() override
    {
        GlTest::SetUp();
        const std::string game = test_data_folders_fresh().game;
        test_write_world_track(game, "world");
        add_files(game);
        ASSERT_EQ(track_list_discover(), 1);
        current_track = string_intern("world");
        ASSERT_EQ(track_load(), 1);
        ASSERT_TRUE(gl_context_target(W, H));
        screen_width = W;
        screen_height = H;
        race = RaceState{};
        race.race_five_second_ticks = 640;
    }
    void TearDown() override
    {
        track_free();
        settings.lens_flare.index = 1;
        GlTest::TearDown();
    }
};
} // namespace

TEST_F(WorldFrame, StartsFromClearBuffersPastTheGroundsEdge)
{
    // Whatever an earlier frame left: red everywhere, every depth at the near plane.
    glClearColor(1, 0, 0, 1);
    glClearDepth(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1);
    // North of the ground, looking away from it and down, where the sky box has no floor.
    const float eye[3] = { 128, 30, -40 };
    float view[9];
    view_of(0, -0.7f, view);
    scene_render_world(eye, view, -1);
    const std::vector<uint8_t> p = gl_context_read_pixels(W, H);
    int red = 0, sky = 0;
    for (size_t i = 0; i < p.size(); i += 4) {
        red += p[i] > 200 && p[i + 1] < 60 && p[i + 2] < 60;
        sky += p[i] == 240 && p[i + 1] == 240 && p[i + 2] == 240;
    }
    EXPECT_EQ(red, 0);
    EXPECT_GT(sky, W * H / 8); // the sky box above the horizon
    // Below, where nothing was drawn: the clear colour and the far depth.
    const uint8_t* bottom = &p[((size_t)2 * W + W / 2) * 4];
    EXPECT_LE(bottom[0] + bottom[1] + bottom[2], 3);
    float depth = 0;
    glReadPixels(W / 2, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_FLOAT_EQ(depth, 1.0f);
    EXPECT_EQ(billboard_draw_count, 0); // the board is behind
}

TEST_F(WorldFrame, DrawsTheGroundTheBoardAndTheSunFlare)
{
    // From the south edge looking north, level: the board ahead, the sun above it.
    const float eye[3] = { 128, 6, 250 };
    float view[9];
    view_of(0, 0, view);
    scene_render_world(eye, view, -1);
    std::vector<uint8_t> p = gl_context_read_pixels(W, H);
    EXPECT_EQ(billboard_draw_count, 1);
    const LensFlare* flare = static_cast<const LensFlare*>(lens_flares.data);
    ASSERT_EQ(lens_flares.count, 1);
    EXPECT_FLOAT_EQ(flare->visibility, 1.0f);
    EXPECT_NEAR(flare->screen_y, 0.5f, 1e-5);
    // The flare's element at the sun: red added to the grey sky.
    const CameraExtents e = camera_extents(W, H, 110);
    const int sun_y = (int)((0.5f + e.half_height) / (2 * e.half_height) * H);
    const uint8_t* sun = &p[((size_t)sun_y * W + W / 2) * 4];
    EXPECT_GE(sun[0], 250);
    EXPECT_EQ(sun[1], 240);
    // The green board just below the middle, the ground at the bottom, neither grey sky.
    const uint8_t* board = &p[((size_t)(H / 2 - 3) * W + W / 2) * 4];
    EXPECT_GT(board[1], board[0] + 60);
    const uint8_t* ground = &p[((size_t)1 * W + 4) * 4];
    EXPECT_NE(ground[0], 240);
    EXPECT_LT(ground[0], 250);

    // "Enable Lens Flares" No: the same frame without the red.
    settings.lens_flare.index = 0;
    scene_render_world(eye, view, -1);
    p = gl_context_read_pixels(W, H);
    sun = &p[((size_t)sun_y * W + W / 2) * 4];
    EXPECT_EQ(sun[0], 240);
}

TEST_F(WorldFrame, SkyBoxShowsEveryFaceWithBackFacesCulled)
{
    // The game culls back faces: every face of the box must face the eye inside it.
    glEnable(GL_CULL_FACE);
    const float eye[3] = { 128, 6, 128 };
    struct Case {
        float yaw, pitch;
    } cases[] = { { 0, 1.5f }, { 0, 0.6f }, { 1.6f, 0.6f }, { 3.1f, 0.6f }, { 4.7f, 0.6f } };
    for (const Case& c : cases) {
        float view[9];
        view_of(c.yaw, c.pitch, view);
        scene_render_world(eye, view, -1);
        const std::vector<uint8_t> p = gl_context_read_pixels(W, H);
        int black = 0;
        // The upper half looks 34 degrees and more above the horizon: sky only.
        for (size_t i = p.size() / 2; i < p.size(); i += 4)
            black += p[i] + p[i + 1] + p[i + 2] < 10;
        EXPECT_EQ(black, 0) << c.yaw << " " << c.pitch;
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    }
    glDisable(GL_CULL_FACE);
}

TEST_F(WorldFrame, SkyBoxKeepsItsDepthAndStaysBehindTheGround)
{
    // Over the ground, level: the box's north face is 2886 ft ahead wherever the ground
    // leaves it showing, and what is drawn later is tested against that depth.
    const float eye[3] = { 128, 6, 128 };
    float view[9];
    view_of(0, 0, view);
    scene_render_world(eye, view, -1);
    const std::vector<uint8_t> p = gl_context_read_pixels(W, H);
    const int sky_row = H * 3 / 4, sky_column = W / 4; // up and to the left: the north face, away from the sun
    EXPECT_EQ(p[((size_t)sky_row * W + sky_column) * 4], 240);
    float sky_depth = 0, ground_depth = 0;
    glReadPixels(sky_column, sky_row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &sky_depth);
    glReadPixels(W / 2, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &ground_depth);
    const float n = CAMERA_NEAR, f = CAMERA_FAR;
    EXPECT_NEAR(sky_depth, f / (f - n) * (1 - n / 2886.0f), 1e-5);
    EXPECT_NE(p[((size_t)1 * W + W / 2) * 4], 240);
    EXPECT_LT(ground_depth, sky_depth);

    // From so far away that the ground lies beyond the box's north face, yet inside the far
    // plane: the ground is drawn over the sky all the same.
    const float far_eye[3] = { 128, 1500, 128 + 3000 };
    view_of(0, -std::atan(0.5f), view);
    scene_render_world(far_eye, view, -1);
    const std::vector<uint8_t> q = gl_context_read_pixels(W, H);
    const uint8_t* middle = &q[((size_t)(H / 2) * W + W / 2) * 4];
    EXPECT_NE(middle[0], 240);
    EXPECT_GT(middle[0] + middle[1] + middle[2], 10);
}

TEST_F(WorldFrame, LoadingScreenIsBlackWithTheTitleInTheMiddle)
{
    camera_set_perspective(W, H);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    title_texture = sky_textures[0]; // any picture will do: the grey sky
    scene_draw_loading_screen("Loading track...");
    title_texture = 0;
    const std::vector<uint8_t> p = gl_context_read_pixels(W, H);
    const uint8_t* corner = &p[((size_t)1 * W + 1) * 4];
    EXPECT_LE(corner[0] + corner[1] + corner[2], 3);
    const uint8_t* middle = &p[((size_t)(H / 2) * W + W / 2) * 4];
    EXPECT_EQ(middle[0], 240);
    // The title square's side is half the screen height: a quarter of it from the middle
    // is just inside, a little more is outside.
    const uint8_t* inside = &p[((size_t)(H / 2) * W + W / 2 + H / 4 - 2) * 4];
    const uint8_t* outside = &p[((size_t)(H / 2) * W + W / 2 + H / 4 + 2) * 4];
    EXPECT_EQ(inside[0], 240);
    EXPECT_LE(outside[0], 3);
}

namespace {
struct RiderDraw {
    int slot, mode;
    float alpha;
    GLboolean depth_writes;
};
std::vector<RiderDraw> rider_draws;

void record_rider(void*, Bike* bike, int mode, float alpha)
{
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    rider_draws.push_back({ bike->slot, mode, alpha, writes });
}
} // namespace

TEST_F(WorldFrame, RidersAreDrawnOpaqueThenFadedWithTheirModes)
{
    // Slot 0: the player, seen from inside; 3 and 5: demo ghosts at G/2 and 3G/4 feet
    // (G = 10 by default); 7: a robot beside the player.
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    std::vector<std::unique_ptr<Bike>> bikes;
    const struct { int slot; RiderKind kind; float x; } line_up[] = {
        { 0, RIDER_KIND_LOCAL, 100 }, { 3, RIDER_KIND_REMOTE, 105 }, { 5, RIDER_KIND_REMOTE, 107.5f },
        { 7, RIDER_KIND_ROBOT, 101 },
    };
    for (const auto& r : line_up) {
        bikes.push_back(std::make_unique<Bike>());
        Bike* b = bikes.back().get();
        b->slot = r.slot;
        b->bodies[BIKE_BODY_FRAME] = dBodyCreate(world);
        dBodySetPosition(b->bodies[BIKE_BODY_FRAME], r.x, 2, 100);
        race.riders[r.slot] = b;
        race.rider_kind[r.slot] = r.kind;
    }
    const SceneRiderSink sink = { nullptr, record_rider };
    scene_set_rider_sink(&sink);
    const float eye[3] = { 100, 5, 110 };
    float view[9];
    view_of(0, 0, view);
    for (int hide : { 1, 0 }) {
        settings.hide_rider.index = hide;
        rider_draws.clear();
        scene_render_world(eye, view, 0);
        const int first_person = hide ? BIKE_DRAW_FIRST_PERSON_HIDDEN : BIKE_DRAW_FIRST_PERSON;
        ASSERT_EQ(rider_draws.size(), 4u);
        const RiderDraw expected[] = {
            { 0, first_person, 1, GL_TRUE }, { 7, BIKE_DRAW_NORMAL, 1, GL_TRUE },
            { 3, BIKE_DRAW_NORMAL, 0, GL_FALSE }, // invisible: hides nothing drawn later
            { 5, BIKE_DRAW_NORMAL, 0.5f, GL_TRUE },
        };
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(rider_draws[i].slot, expected[i].slot) << i;
            EXPECT_EQ(rider_draws[i].mode, expected[i].mode) << i;
            EXPECT_FLOAT_EQ(rider_draws[i].alpha, expected[i].alpha) << i;
            EXPECT_EQ(rider_draws[i].depth_writes, expected[i].depth_writes) << i;
        }
        EXPECT_FLOAT_EQ(rider_alpha, 1.0f);
    }
    // A chase camera (-1): nobody is seen from inside.
    rider_draws.clear();
    scene_render_world(eye, view, -1);
    ASSERT_EQ(rider_draws.size(), 4u);
    EXPECT_EQ(rider_draws[0].mode, BIKE_DRAW_NORMAL);

    scene_set_rider_sink(nullptr);
    settings.hide_rider.index = 0;
    race = RaceState{};
    dWorldDestroy(world);
    dCloseODE();
}

namespace {
// The world track with two timed gates on every lap, a start, a lap and a track flagger
// (watching gate 1) off to the west, and boards of their own.
class TimedWorldFrame : public WorldFrame {
protected:
    void add_files(const std::string& game) override
    {
        const char* boards[] = { "s0", "s1", "s2", "s3", "s4", "l0", "l1", "l2", "l3", "normal", "warn" };
        for (int i = 0; i < 11; ++i)
            test_env_write_file(game + "/world/" + boards[i] + ".ppm", test_ppm_4x4(10 * i, 0, 0));
        test_env_write_file(game + "/world/timing_gates",
                            "checkpoints:\n10 [128 0 200] [0 0 -1]\n10 [128 0 50] [0 0 -1]\n"
                            "firstlap:\n0 1\nnormallap:\n0 1\n");
        test_env_write_file(game + "/world/flaggers",
                            "[-100 0 120] [-100 0 140] 6 0.5 1 @world/s0.ppm @world/s1.ppm @world/s2.ppm "
                            "@world/s3.ppm @world/s4.ppm\n"
                            "[-100 0 100] 6 0.5 @world/l0.ppm @world/l1.ppm @world/l2.ppm @world/l3.ppm\n"
                            "[-100 0 80] 6 0.5 1 -1 -1 -1 @world/normal.ppm @world/warn.ppm\n");
    }
};
} // namespace

TEST_F(TimedWorldFrame, FlaggersFollowTheRaceAndWarnOfAFallenRider)
{
    ASSERT_EQ(timing_gate_count, 2);
    ASSERT_GE(start_flagger.billboard, 0);
    ASSERT_EQ(track_flaggers.count, 1);
    const Flagger& warner = static_cast<const Flagger*>(track_flaggers.data)[0];
    Bike rider = {};
    rider.slot = 4;
    race.riders[4] = &rider;
    race.rider_kind[4] = RIDER_KIND_ROBOT;
    race.classification_count = 1;
    race.classification[0] = { 4, 1, 100 }; // passed gate 0: owes gate 1 next
    race.race_total_laps = 3;
    race.race_halfway_lap = 1;
    race.sim_tick = 7 * 128; // the walk of 1 s after the countdown's 5 s + 1 s is over
    const float eye[3] = { 128, 6, 250 };
    float view[9];
    view_of(0, 0, view);

    scene_render_world(eye, view, -1);
    EXPECT_EQ(billboard_at(start_flagger.billboard)->texture, start_flagger.boards[4]);
    EXPECT_FLOAT_EQ(billboard_at(start_flagger.billboard)->z, 140);
    EXPECT_EQ(billboard_at(lap_flagger.billboard)->texture, lap_flagger.boards[1]); // the next gate ends lap 1
    EXPECT_EQ(billboard_at(warner.billboard)->texture, warner.normal_texture);
    EXPECT_EQ(timing_gates[1].flagged, 0);

    rider.down_state = 1; // down: the flagger at gate 1 warns
    scene_render_world(eye, view, -1);
    EXPECT_EQ(timing_gates[1].flagged, 1);
    EXPECT_EQ(timing_gates[0].flagged, 0);
    EXPECT_EQ(billboard_at(warner.billboard)->texture, warner.warning_texture);

    rider.progress.finished = 1; // a finished rider is no longer down
    scene_render_world(eye, view, -1);
    EXPECT_EQ(billboard_at(warner.billboard)->texture, warner.normal_texture);
    race = RaceState{};
}
