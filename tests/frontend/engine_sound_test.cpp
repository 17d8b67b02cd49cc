#include "frontend/engine_sound.h"

#include "engine/rand15.h"
#include "engine/talc_base_internal.h"
#include "platform/talc_audio.h"
#include "support/data_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A listener at the origin with the identity view: right +x, up +y, looking along -z.
const float EYE[12] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 };
const float STILL[3] = { 0, 0, 0 };

// The records are large; each test makes its own on the heap.
std::unique_ptr<EngineSound> new_record()
{
    return std::make_unique<EngineSound>();
}

// Read-back audio whose block is one frame of 1/60 s at the synthesis rate, so a voice at
// 44,100 Hz plays exactly 735 samples per block.
struct FrameAudio {
    TalcAudio audio = nullptr;
    explicit FrameAudio(int rate = ENGINE_SOUND_RATE, int frames = ENGINE_SOUND_RATE / 60)
    {
        test_data_folders_fresh(); // no .pipeinfo files: the default sets
        audio = talc_audio_open_readback(nullptr, rate, frames);
    }
    ~FrameAudio() { talc_audio_close(audio); }
    void play(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            talc_audio_read_back(audio);
    }
};

EngineSoundInput engine(float rpm, float throttle = 1, float torque = 20)
{
    EngineSoundInput in = {};
    in.rpm = rpm;
    in.throttle = throttle;
    in.torque = torque;
    return in;
}

} // namespace

TEST(EngineSound, SetUpWithoutAudioIsCompleteButSilent)
{
    test_data_folders_fresh();
    auto es = new_record();
    es->ring[5] = 3;
    engine_sound_setup(es.get(), nullptr, BIKE_ENGINE_TWO_STROKE, nullptr);
    EXPECT_EQ(es->sound, nullptr);
    EXPECT_EQ(es->ring[5], 0);
    EXPECT_EQ(es->firing_hz, 10);
    EXPECT_EQ(es->volume, 1.0f);
    EXPECT_EQ(es->write_pos, 11025);
    EXPECT_EQ(es->pipe.delay[0], engine_sound_default_pipe(BIKE_ENGINE_TWO_STROKE)->delay[0]);
    EngineSoundInput in = engine(8000);
    EngineSoundFrame f = { 1, 1, 1, 1 };
    engine_sound_step(es.get(), &in, EYE, STILL, 1, &f);
    EXPECT_EQ(f.written, 0);
    EXPECT_EQ(es->write_pos, 11025);
    engine_sound_release(es.get());
    EXPECT_EQ(es->sound, nullptr);
}

TEST(EngineSound, ReleaseFreesTheVoiceOnceAndClearsTheHandle)
{
    FrameAudio a;
    ASSERT_NE(a.audio, nullptr);
    auto es = new_record();
    engine_sound_setup(es.get(), a.audio, 0, nullptr);
    ASSERT_NE(es->sound, nullptr);
    engine_sound_release(es.get());
    EXPECT_EQ(es->sound, nullptr);
    engine_sound_release(es.get()); // a slot left empty: nothing freed twice (ASan checks)
    EXPECT_EQ(es->sound, nullptr);
}

TEST(EngineSound, WritesUpToATenthOfASecondAheadOfThePlayPosition)
{
    FrameAudio a;
    auto es = new_record();
    engine_sound_setup(es.get(), a.audio, 0, nullptr);
    EngineSoundInput in = engine(3000);
    EngineSoundFrame f;

    // A fresh record starts 11,025 samples ahead: nothing until the voice is within 0.1 s.
    // The mixer holds the first block while it starts the voice, so that takes 10 blocks
    // of 735 samples: at 6,615 samples played the lead is exactly 0.1 s.
    engine_sound_step(es.get(), &in, EYE, STILL, 1, &f);
    EXPECT_EQ(f.written, 0);
    int total = 0;
    for (int frame = 1; frame <= 10; ++frame) {
        a.play(1);
        engine_sound_step(es.get(), &in, EYE, STILL, 1, &f);
        total += f.written;
    }
    EXPECT_EQ(total, 0);
    for (int frame = 0; frame < 20; ++frame) {
        a.play(1);
        engine_sound_step(es.get(), &in, EYE, STILL, 1, &f);
        EXPECT_EQ(f.written, 735) << frame;
    }
    int lead = (es->write_pos - talc_sound_get_position(es->sound) + ENGINE_SOUND_RING) % ENGINE_SOUND_RING;
    EXPECT_EQ(lead, ENGINE_SOUND_LEAD);

    // A stall of one second: the voice ran past the written samples; start again 0.1 s ahead.
    a.play(60);
    engine_sound_step(es.get(), &in, EYE, STILL, 1, &f);
    EXPECT_EQ(f.written, ENGINE_SOUND_LEAD);
    a.play(1);
    engine_sound_step(es.get(), &in, EYE, STILL, 1, &f);
    EXPECT_EQ(f.written, 735);

    // Doppler raises the rate: the voice plays more per frame, the frame writes more, but
    // never more than 0.1 s.
    EngineSoundInput fast = engine(3000);
    fast.position[2] = -100;
    fast.velocity[2] = 500; // toward the listener
    for (int frame = 0; frame < 30; ++frame) {
        a.play(1);
        engine_sound_step(es.get(), &fast, EYE, STILL, 1, &f);
        EXPECT_GT(f.rate, ENGINE_SOUND_RATE);
        EXPECT_LE(f.written, ENGINE_SOUND_LEAD);
    }
    EXPECT_GT(f.written, 735);
    engine_sound_release(es.get());
}

TEST(EngineSound, TheVoicePlaysAtTheSynthesisRate)
{
    // A streaming voice takes its rate: one second of read-back at 88,320 frames per second
    // moves the play position 44,100 samples (modulo the ring).
    FrameAudio a(88320, 690);
    auto es = new_record();
    engine_sound_setup(es.get(), a.audio, 0, nullptr);
    EngineSoundInput in = engine(3000);
    engine_sound_step(es.get(), &in, EYE, STILL, 1, nullptr);
    a.play(1);
    int p0 = talc_sound_get_position(es->sound);
    a.play(128);
    int moved = (talc_sound_get_position(es->sound) - p0 + ENGINE_SOUND_RING) % ENGINE_SOUND_RING;
    EXPECT_NEAR(moved, 44100 - ENGINE_SOUND_RING, 2);
    engine_sound_release(es.get());
}

TEST(EngineSound, DeviceVoicesAcceptARate)
{
    // The sound device's voices take a rate only when made as streaming voices.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TALC_OPTIONS", "[errorbox:no]", 1);
    talc_options_reset();
    test_data_folders_fresh();
    TalcAudio audio = talc_audio_open(nullptr);
    if (!audio)
        GTEST_SKIP() << "no sound device here";
    auto es = new_record();
    engine_sound_setup(es.get(), audio, 0, nullptr);
    ASSERT_NE(es->sound, nullptr);
    EXPECT_EQ(talc_sound_set_rate(es->sound, 48000), 1);
    engine_sound_release(es.get());
    talc_audio_close(audio);
}

TEST(EngineSound, PulsesFollowTheEngineSpeed)
{
    struct Case { int engine_type; float rpm; double per_second; } cases[] = {
        { 0, 0, 20 },  // held at 20 Hz
        { BIKE_ENGINE_TWO_STROKE, 0, 20 },
        { 0, 8000, 8000 * 0.5 / 60 * 65 / 64 },
        { BIKE_ENGINE_TWO_STROKE, 8000, 8000 * 1.0 / 60 * 65 / 64 },
        { 0, 3000, 3000 * 0.5 / 60 * 65 / 64 },
        { 0, std::numeric_limits<float>::quiet_NaN(), 20 }, // counts as 0
        { 0, std::numeric_limits<float>::infinity(), 20 },
        { BIKE_ENGINE_TWO_STROKE, 1e9f, 22050 }, // capped: a pulse every second sample
    };
    for (const Case& c : cases) {
        FrameAudio a;
        auto es = new_record();
        rand15_seed(99);
        engine_sound_setup(es.get(), a.audio, c.engine_type, nullptr);
        EngineSoundInput in = engine(c.rpm);
        // Ten seconds of 1/60 s frames after the first second.
        for (int frame = 0; frame < 60; ++frame) {
            a.play(1);
            engine_sound_step(es.get(), &in, EYE, STILL, 1, nullptr);
        }
        int before = es->pulse_count;
        for (int frame = 0; frame < 600; ++frame) {
            a.play(1);
            engine_sound_step(es.get(), &in, EYE, STILL, 1, nullptr);
        }
        double rate = (es->pulse_count - before) / 10.0;
        EXPECT_NEAR(rate, c.per_second, c.per_second * 0.02) << c.engine_type << " " << c.rpm;
        EXPECT_LT(es->phase, 1 << 24);
        engine_sound_release(es.get());
    }
}

TEST(EngineSound, MisfiresAndJitterComeFromTheDraws)
{
    // Each pulse draws twice: the misfire (against the load), then the jitter of the rate.
    const PipeSet* four = engine_sound_default_pipe(0);
    struct Case { const char* what; float torque; } cases[] = {
        { "full torque: never", 20 },
        { "at load_high: never", four->load_high },
        { "at load_low: every non-zero draw", four->load_low },
        { "below load_low", -30 },
        { "half way: when the draw is above one half", 0 },
    };
    for (const Case& c : cases) {
        test_data_folders_fresh();
        auto es = new_record();
        engine_sound_setup(es.get(), nullptr, 0, nullptr);
        std::vector<int> draws;
        rand15_seed(4242);
        for (int k = 0; k < 400; ++k)
            draws.push_back(rand15_next());
        rand15_seed(4242);
        const float rpm = 6000, throttle = 0.5f;
        int seen = 0, misfires = 0;
        float e = (c.torque - four->load_low) / (four->load_high - four->load_low);
        e = e < 0 ? 0 : e > 1 ? 1 : e;
        for (int k = 0; k < 44100 * 4 && seen < 150; ++k) {
            int pulses = es->pulse_count;
            engine_sound_synthesise(es.get(), 1, rpm, throttle, c.torque);
            if (es->pulse_count == pulses)
                continue;
            int misfire_draw = draws[size_t(2 * seen)], jitter_draw = draws[size_t(2 * seen + 1)];
            EXPECT_EQ(es->misfire, e < float(misfire_draw) / 32767 ? 1 : 0) << c.what << " pulse " << seen;
            float hz = rpm * ((float(jitter_draw) / 32767 + 32) / 32) * four->pitch / 60;
            EXPECT_EQ(es->firing_hz, hz) << c.what << " pulse " << seen;
            EXPECT_EQ(es->gain, 0.75f) << "half way between closed and open throttle";
            misfires += es->misfire;
            ++seen;
        }
        EXPECT_EQ(seen, 150) << c.what;
        if (e >= 1) {
            EXPECT_EQ(misfires, 0) << c.what;
        }
        if (e <= 0) {
            EXPECT_EQ(misfires, seen) << c.what << " (no zero draw in this run)";
        }
    }
}

TEST(EngineSound, AMisfireIsAQuarterPulse)
{
    // With no echoes the ring holds the pulse itself: min(gain, 0.25) while misfiring.
    test_data_folders_fresh();
    auto quiet = new_record();
    auto loud = new_record();
    for (EngineSound* es : { quiet.get(), loud.get() }) {
        engine_sound_setup(es, nullptr, 0, nullptr);
        pipe_set_harmonics(&es->pipe, 1, 1, 0, 0, 15);
    }
    rand15_seed(1);
    engine_sound_synthesise(quiet.get(), 44100, 8000, 1, -30);
    rand15_seed(1);
    engine_sound_synthesise(loud.get(), 44100, 8000, 1, 30);
    float peak_quiet = 0, peak_loud = 0;
    for (int i = 0; i < ENGINE_SOUND_RING; ++i) { // all of it written after the first pulse
        peak_quiet = std::max(peak_quiet, std::fabs(quiet->ring[i]));
        peak_loud = std::max(peak_loud, std::fabs(loud->ring[i]));
    }
    EXPECT_GT(peak_loud, 0.5f);
    EXPECT_NEAR(peak_quiet / peak_loud, 0.25f, 0.01f);
}

TEST(EngineSound, ListenerSetsRateVolumeAndPan)
{
    const float c = SPEED_OF_SOUND;
    struct Case {
        const char* what;
        float position[3], velocity[3], listener_velocity[3];
        float master, record_volume;
        int rate, volume, pan;
    } cases[] = {
        { "at the bike", { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 1, 1, 44100, 32767, 0 },
        { "within 1/32 ft", { 0.02f, 0, 0 }, { 500, 0, 0 }, { 0, 0, 0 }, 1, 1, 44100, 32767, 0 },
        { "49 ft ahead: half", { 0, 0, -49 }, { 0, 0, 0 }, { 0, 0, 0 }, 1, 1, 44100, 16383, 0 },
        { "1 ft ahead: full", { 0, 0, -1 }, { 0, 0, 0 }, { 0, 0, 0 }, 1, 1, 44100, 32767, 0 },
        { "to the left", { -10, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 1, 1, 44100, 27593, -32767 },
        { "to the right", { 10, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 1, 1, 44100, 27593, 32767 },
        { "ahead and right", { 3, 0, -4 }, { 0, 0, 0 }, { 0, 0, 0 }, 1, 1, 44100, 30246, 19660 },
        { "approaching", { 0, 0, -97 }, { 0, 0, 100 }, { 0, 0, 0 }, 1, 1, int(44100 / (1 - 100 / c)), 10922, 0 },
        { "receding", { 0, 0, -97 }, { 0, 0, -100 }, { 0, 0, 0 }, 1, 1, int(44100 / (1 + 100 / c)), 10922, 0 },
        { "listener closing", { 0, 0, -97 }, { 0, 0, 0 }, { 0, 0, -100 }, 1, 1, int(44100 * (1 + 100 / c)), 10922, 0 },
        { "closing at 0.9 of the speed of sound", { 0, 0, -97 }, { 0, 0, 0.9f * c }, { 0, 0, 0 }, 1, 1, 5512, 10922, 0 },
        { "closing at 0.85 of the speed of sound", { 0, 0, -97 }, { 0, 0, 0.85f * c }, { 0, 0, 0 }, 1, 1, 294000, 10922, 0 },
        { "crossing: no Doppler", { 0, 0, -49 }, { 300, 0, 0 }, { 0, 0, 0 }, 1, 1, 44100, 16383, 0 },
        { "master half", { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 0.5f, 1, 44100, 16383, 0 },
        { "muted rider", { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 1, 0, 44100, 0, 0 },
        { "master above 1 clamps", { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 3, 1, 44100, 32767, 0 },
    };
    FrameAudio a;
    for (const Case& k : cases) {
        auto es = new_record();
        engine_sound_setup(es.get(), a.audio, 0, nullptr);
        es->volume = k.record_volume;
        EngineSoundInput in = engine(3000);
        for (int i = 0; i < 3; ++i) {
            in.position[i] = k.position[i];
            in.velocity[i] = k.velocity[i];
        }
        EngineSoundFrame f;
        engine_sound_step(es.get(), &in, EYE, k.listener_velocity, k.master, &f);
        EXPECT_NEAR(f.rate, k.rate, 1) << k.what;
        EXPECT_NEAR(f.volume, k.volume, 1) << k.what;
        EXPECT_NEAR(f.pan, k.pan, 1) << k.what;
        engine_sound_release(es.get());
    }
}

TEST(EngineSound, PanFollowsTheViewsRightAxis)
{
    // The view turned half round (looking along +z): its right axis is -x, so a bike at
    // +x is on the left. In the mixed output only the left side sounds.
    const float turned[12] = { 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, -1 };
    FrameAudio a(88320, 690);
    auto es = new_record();
    engine_sound_setup(es.get(), a.audio, 0, nullptr);
    EngineSoundInput in = engine(8000);
    in.position[0] = 1;
    EngineSoundFrame f;
    long left = 0, right = 0;
    for (int frame = 0; frame < 64; ++frame) {
        engine_sound_step(es.get(), &in, turned, STILL, 1, &f);
        for (int b = 0; b < 2; ++b) {
            const uint8_t* block = talc_audio_read_back(a.audio);
            for (int k = 0; k < 690; ++k) {
                left += std::abs(block[2 * k] - 128);
                right += std::abs(block[2 * k + 1] - 128);
            }
        }
    }
    EXPECT_EQ(f.pan, -32767);
    EXPECT_GT(left, 10000);
    EXPECT_EQ(right, 0);
    engine_sound_release(es.get());
}
