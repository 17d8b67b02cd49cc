// bench_audio: how fast the software mixer turns engine-like voices into output, and how
// fast the engine sounds of a full gate are synthesised, streamed and read back.
#include "frontend/engine_sound.h"
#include "platform/talc_audio.h"
#include "platform/talc_mixer.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// 40 looping 32,768-byte rings at engine-like rates (two samples per frame and more),
// spread over volume and pan, mixed with the given voice limit.
double realtime_factor(int voice_limit)
{
    const int rate = 22050, frames = rate / 64, voices = 40;
    std::vector<int32_t> acc(2 * frames);
    std::vector<uint8_t> out(2 * frames);
    TalcMixer m;
    talc_mixer_init(&m, rate, 1, frames, voice_limit);
    m.left = acc.data();
    m.right = acc.data() + frames;
    m.output = out.data();

    std::vector<uint8_t> ring(32768);
    unsigned x = 12345;
    for (uint8_t& b : ring) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    std::vector<TalcMixerVoice*> v;
    for (int i = 0; i < voices; ++i) {
        TalcMixerVoice* voice = talc_mixer_voice_create(&m, int(ring.size()), ring.data(), 0);
        talc_mixer_voice_set_loop(voice, 1);
        talc_mixer_voice_set_rate(voice, 30000 + 1700 * i);
        talc_mixer_voice_set_volume(voice, 0x7fff - 600 * i);
        talc_mixer_voice_set_pan(voice, -0x7000 + 0x700 * i);
        talc_mixer_voice_play(voice);
        v.push_back(voice);
    }
    unsigned sink = 0;
    long blocks = 0;
    double t0 = cpu_seconds(), t = t0;
    while (t - t0 < 1.0) {
        for (int i = 0; i < 64; ++i) {
            talc_mixer_mix_block(&m);
            sink += out[size_t(i)];
        }
        blocks += 64;
        t = cpu_seconds();
    }
    for (TalcMixerVoice* voice : v)
        talc_mixer_voice_free(voice);
    if (sink == 1u) // keeps the output alive
        fprintf(stderr, " ");
    double mixed = double(blocks) * frames / rate;
    return mixed / (t - t0);
}

// 40 engines at 8000 rpm around a listener, in frames of 1/60 s: each engine's update
// (synthesis, the write into its voice, rate, volume, pan), then the frame's read-back
// block at the recording rate. Sets the seconds of sound per processor second and the
// processor time of one frame.
void engine_sounds_40(double* realtime, double* frame_us)
{
    const int fps = 60, rate = 88320;
    TalcAudio audio = talc_audio_open_readback(nullptr, rate, rate / fps);
    for (int i = 0; i < MAX_RIDERS; ++i)
        engine_sound_setup(&engine_sounds[i], audio, i % 5 == 0 ? BIKE_ENGINE_TWO_STROKE : 0, nullptr);
    const float eye[12] = { 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    const float still[3] = { 0, 0, 0 };
    EngineSoundInput in[MAX_RIDERS] = {};
    for (int i = 0; i < MAX_RIDERS; ++i) {
        in[i].rpm = 8000;
        in[i].throttle = 1;
        in[i].torque = float(i % 8) - 2; // some misfiring
        in[i].position[0] = float(i % 8) * 6 - 21;
        in[i].position[2] = -float(i / 8) * 10 - 3;
        in[i].velocity[2] = float(i % 3) * 40 - 40;
    }
    unsigned sink = 0;
    long frames = 0;
    double t0 = cpu_seconds(), t = t0;
    while (t - t0 < 1.0) {
        for (int k = 0; k < 30; ++k) {
            for (int i = 0; i < MAX_RIDERS; ++i)
                engine_sound_step(&engine_sounds[i], &in[i], eye, still, 1.0f, nullptr);
            sink += talc_audio_read_back(audio)[k];
        }
        frames += 30;
        t = cpu_seconds();
    }
    for (EngineSound& es : engine_sounds)
        engine_sound_release(&es);
    talc_audio_close(audio);
    if (sink == 1u)
        fprintf(stderr, " ");
    *realtime = double(frames) / fps / (t - t0);
    *frame_us = (t - t0) / double(frames) * 1e6;
}

} // namespace

int main()
{
    printf("mix_40_voices_realtime: %.0f x\n", realtime_factor(16));
    printf("mix_40_voices_all_sides_realtime: %.0f x\n", realtime_factor(80));
    double realtime = 0, frame_us = 0;
    engine_sounds_40(&realtime, &frame_us);
    printf("engine_sound_40_realtime: %.1f x\n", realtime);
    printf("engine_sound_frame_40: %.0f us\n", frame_us);
    return 0;
}
