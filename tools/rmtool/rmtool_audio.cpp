// rmtool tone: a looping square voice through the audio output, recorded through the
// read-back mixer or played on the sound device.
#include "tools/rmtool/rmtool.h"

#include "engine/talc_base.h"
#include "platform/talc_audio.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Makes a square tone and either writes it to a file as raw sample blocks or plays it for a given
// time. rmtool_tone checks the arguments, then picks record when an output path is given and play
// otherwise. Both open an audio output, get their looping voice from tone_voice, and free the
// voice before closing the output. The three constants belong together: 690 x 128 = 88,320, so
// changing one alone would make the recorded length wrong.
const int RECORD_RATE = 88320;  // what the game records at: 690 frames per 1/128 s
const int RECORD_FRAMES = 690;
const int BLOCKS_PER_SECOND = 128;

// One period of 100 samples: 50 high, 50 low. Played at hz x 100 samples per second.
TalcSound tone_voice(TalcAudio audio, int hz)
{
    uint8_t period[100];
    for (int k = 0; k < 100; ++k)
        period[k] = k < 50 ? 255 : 0;
    TalcSound s = talc_sound_create(audio, 100, period, 0);
    if (!s)
        return nullptr;
    // One period is 100 samples, so the rate sets the pitch: 440 Hz plays at 44,000 samples per
    // second, and the 10,000 Hz limit gives 1,000,000.
    talc_sound_set_rate(s, hz * 100);
    talc_sound_set_volume(s, TALC_SOUND_VOLUME_MAX);
    talc_sound_set_pan(s, 0);
    talc_sound_set_loop(s, 1);
    talc_sound_play(s);
    return s;
}

int record(int hz, double seconds, const char* out_path)
{
    FILE* out = fopen(out_path, "wb");
    if (!out) {
        fprintf(stderr, "rmtool tone: can't write %s\n", out_path);
        return 1;
    }
    TalcAudio audio = talc_audio_open_readback(nullptr, RECORD_RATE, RECORD_FRAMES);
    TalcSound s = audio ? tone_voice(audio, hz) : nullptr;
    // A null voice stands for either failure here, since tone_voice isn't called without an
    // output.
    if (!s) {
        fprintf(stderr, "rmtool tone: no audio\n");
        talc_audio_close(audio);
        fclose(out);
        return 1;
    }
    // The fraction is cut off: 0.5 s gives 64 blocks, and anything under 1/128 s gives none and
    // leaves an empty file.
    long blocks = long(seconds * BLOCKS_PER_SECOND);
    bool ok = true;
    for (long i = 0; i < blocks && ok; ++i) {
        const uint8_t* block = talc_audio_read_back(audio);
        // A block is 690 x 2 = 1,380 bytes; a short write ends the loop through ok.
        ok = fwrite(block, 1, RECORD_FRAMES * 2, out) == RECORD_FRAMES * 2;
    }
    talc_sound_free(s);
    talc_audio_close(audio);
    // Closing flushes what stdio still buffers, so a full disk may show up only here.
    if (fclose(out) != 0)
        ok = false;
    if (!ok) {
        fprintf(stderr, "rmtool tone: writing %s failed\n", out_path);
        return 1;
    }
    return 0;
}

int play(int hz, double seconds)
{
    TalcAudio audio = talc_audio_open(nullptr);
    if (!audio) {
        fprintf(stderr, "rmtool tone: no sound device\n");
        return 1;
    }
    TalcSound s = tone_voice(audio, hz);
    if (!s) {
        fprintf(stderr, "rmtool tone: can't make the voice\n");
        talc_audio_close(audio);
        return 1;
    }
    // The voice loops without end, so this sleep alone decides how long it sounds.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    talc_sound_free(s);
    talc_audio_close(audio);
    return 0;
}

} // namespace

int rmtool_tone(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: rmtool tone HZ SECONDS [OUT]\n");
        return 1;
    }
    char* end = nullptr;
    errno = 0;
    long hz = strtol(argv[0], &end, 10);
    // Empty text passes the *end test but reads as 0, which the lower bound rejects.
    if (errno || *end || hz < 1 || hz > 10000) {
        fprintf(stderr, "rmtool tone: HZ must be a whole number from 1 to 10000\n");
        return 1;
    }
    double seconds = strtod(argv[1], &end);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (*end || !(seconds > 0 && seconds <= 3600)) {
        fprintf(stderr, "rmtool tone: SECONDS must be above 0 and at most 3600\n");
        return 1;
    }
    return argc == 3 ? record(int(hz), seconds, argv[2]) : play(int(hz), seconds);
}
