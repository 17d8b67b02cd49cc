// bench_audio: how fast the software mixer turns engine-like voices into output.
// Prints seconds of 22,050 Hz stereo output mixed per second of processor time.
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

} // namespace

int main()
{
    printf("mix_40_voices_realtime: %.0f x\n", realtime_factor(16));
    printf("mix_40_voices_all_sides_realtime: %.0f x\n", realtime_factor(80));
    return 0;
}
