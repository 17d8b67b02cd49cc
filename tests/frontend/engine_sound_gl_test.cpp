// Engine sounds set up for bikes built whole from the sample data set (mkdata's output):
// the engine type and the ".pipeinfo" file the bike's graphics lead to. Needs an OpenGL
// context for the bike's textures (EGL, no display).
#include "frontend/engine_sound.h"

#include "engine/stream.h"
#include "platform/talc_audio.h"
#include "sim/bike.h"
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
        const ToolRun made = test_tool("mkdata", "'" + f.game + "'");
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
