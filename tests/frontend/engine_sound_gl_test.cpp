// Engine sounds set up for bikes built whole from the sample data set (mkdata's output):
// the engine type and the ".pipeinfo" file the bike's graphics lead to. Needs an OpenGL
// context for the bike's textures (EGL, no display).
#include "frontend/engine_sound.h"

#include "engine/listener.h"
#include "engine/rand15.h"
#include "engine/stream.h"
#include "platform/talc_audio.h"
#include "sim/bike.h"
#include "sim/bike_drivetrain.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/run_tool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct EngineSoundGlTest : GlTest {
    static void SetUpTestSuite()
    {
        const TestDataFolders f = test_data_folders_fresh();
        const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
        ASSERT_EQ(made.code, 0) << made.err;
        sim_world_open();
    }
    static void TearDownTestSuite() { sim_world_close(); }
    void SetUp() override
    {
        GlTest::SetUp();
        race = RaceState{};
    }
};

// The set a record gets from one file over its engine's defaults.
PipeSet set_from(const char* file, int engine_type)
{
    PipeSet s = *engine_sound_default_pipe(engine_type);
    Stream* st = stream_open(file, "r");
    EXPECT_NE(st, nullptr) << file;
    if (st) {
        pipe_set_read(&s, st);
        stream_close(st);
    }
    return s;
}

} // namespace

TEST_F(EngineSoundGlTest, InitTakesTheEngineAndThePipeOfTheBikesGraphics)
{
    struct Case {
        const char* model;
        const char* bike_texture; // the livery asked for, null for the model's default
        const char* name;         // handed to engine_sound_init
        const char* file;         // whose pipe lines the record holds
        int engine_type;
    } cases[] = {
        { "ra250f(2009)", nullptr, nullptr, "@ra250f.pipeinfo", BIKE_ENGINE_FOUR_STROKE },
        { "ra250f(2009)", "@ra250f-works-team.png", nullptr, "@ra250f-works.pipeinfo", BIKE_ENGINE_FOUR_STROKE },
        { "ra250f(2009)", "@ra250f-alt1.png", nullptr, "@ra250f.pipeinfo", BIKE_ENGINE_FOUR_STROKE },
        { "rb250f(2009)", nullptr, nullptr, "@default250f.pipeinfo", BIKE_ENGINE_FOUR_STROKE },
        { "ra125", nullptr, nullptr, "@ra125.pipeinfo", BIKE_ENGINE_TWO_STROKE },
        { "rb125", "@rb125-alt1.png", nullptr, "@default125.pipeinfo", BIKE_ENGINE_TWO_STROKE },
        { "rb250f(2009)", nullptr, "@rc250f.png", "@rc250f.pipeinfo", BIKE_ENGINE_FOUR_STROKE },
    };
    TalcAudio audio = talc_audio_open_readback(nullptr, 88320, 690);
    ASSERT_NE(audio, nullptr);
    for (const Case& c : cases) {
        const std::string what = std::string(c.model) + " " + (c.bike_texture ? c.bike_texture : "default");
        Bike* bike = bike_create(c.model, 0, "7", nullptr, nullptr, c.bike_texture, nullptr);
        ASSERT_NE(bike, nullptr) << what;
        EngineSound* es = &engine_sounds[0];
        engine_sound_init(es, audio, bike, c.name);
        EXPECT_NE(es->sound, nullptr) << what;
        const PipeSet want = set_from(c.file, c.engine_type);
        EXPECT_EQ(es->pipe.waveform, engine_sound_default_pipe(c.engine_type)->waveform) << what;
        EXPECT_EQ(es->pipe.pitch, want.pitch) << what;
        for (int i = 0; i < PIPE_HARMONICS; ++i) {
            EXPECT_EQ(es->pipe.delay[i], want.delay[i]) << what << " harmonic " << i;
            EXPECT_EQ(es->pipe.amplitude[i], want.amplitude[i]) << what << " harmonic " << i;
        }
        engine_sound_release(es);
        bike_destroy(bike);
    }
    talc_audio_close(audio);
}

TEST_F(EngineSoundGlTest, UpdateHearsTheBikesEngineAndItsFrameBody)
{
    // Read-back blocks of 735 frames at 44,100 Hz: a voice at the synthesis rate plays one
    // block's worth of samples per block, faster when Doppler raises its rate.
    TalcAudio audio = talc_audio_open_readback(nullptr, ENGINE_SOUND_RATE, ENGINE_SOUND_RATE / 60);
    ASSERT_NE(audio, nullptr);
    Bike* bike = bike_create("ra125", 0, "7", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bike, nullptr);
    EngineSound* es = &engine_sounds[0];
    rand15_seed(5);
    engine_sound_init(es, audio, bike, nullptr);
    bike->engine_speed = 8000 / BIKE_RPM_PER_RAD_S;
    bike_set_throttle(bike, 1);
    ASSERT_NEAR(bike_get_engine_rpm(bike), 8000, 0.5);

    // The listener 97 ft ahead of the frame body, which comes toward it at 100 ft/s.
    dBodyID frame = bike_get_frame_body(bike);
    const dReal* p = dBodyGetPosition(frame);
    const float saved_eye[12] = { listener_position[0], listener_position[1], listener_position[2] };
    listener_position[0] = float(p[0]);
    listener_position[1] = float(p[1]);
    listener_position[2] = float(p[2]) + 97;
    dBodySetLinearVel(frame, 0, 0, 100);

    for (int f = 0; f < 60; ++f) {
        talc_audio_read_back(audio);
        engine_sound_update(bike, es, 0, 1.0f);
    }
    const int pulses = es->pulse_count;
    int p0 = talc_sound_get_position(es->sound);
    talc_audio_read_back(audio);
    int moved = (talc_sound_get_position(es->sound) - p0 + ENGINE_SOUND_RING) % ENGINE_SOUND_RING;
    EXPECT_NEAR(moved, 735 / (1 - 100 / SPEED_OF_SOUND), 2) << "Doppler of the frame body";
    for (int f = 0; f < 600; ++f) {
        talc_audio_read_back(audio);
        engine_sound_update(bike, es, 0, 1.0f);
    }
    // A two-stroke fires once a revolution; the faster voice takes that many more samples,
    // so more pulses, per second of frames.
    const double want = 8000.0 / 60 * 65 / 64 / (1 - 100 / SPEED_OF_SOUND);
    EXPECT_NEAR((es->pulse_count - pulses) / 10.0, want, want * 0.02);
    EXPECT_EQ(es->gain, 1.0f) << "full throttle";

    for (int k = 0; k < 3; ++k)
        listener_position[k] = saved_eye[k];
    engine_sound_release(es);
    bike_destroy(bike);
    talc_audio_close(audio);
}
