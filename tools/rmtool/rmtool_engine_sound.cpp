// rmtool engine-sound: one bike's engine sound with its inputs held, recorded through the
// read-back mixer as the game records, into an 8-bit stereo WAV file.
#include "tools/rmtool/rmtool.h"

#include "frontend/engine_sound.h"
#include "platform/talc_audio.h"
#include "sim/bike_info.h"
#include "tools/common/wav_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs one engine sound with constant inputs and saves what the mixer produces as a WAV file. The
// arguments are checked first, then the bike's table row chooses the engine type and texture that
// set up the sound. Each frame steps the sound once and reads back two blocks, and the values
// printed at the end come from the last step. The constants must agree: 2 blocks of 690 frames at
// 88,320 Hz last exactly 1/64 s, one update.
const int RECORD_RATE = 88320; // what the game records at: 690 frames per 1/128 s
const int RECORD_FRAMES = 690;
const int FRAMES_PER_SECOND = 64;
const int BLOCKS_PER_FRAME = 2;

// Accepts text that is a number from start to end and lies within lo..hi, bounds included. Empty
// text, trailing characters, overflow and NaN return 0 and leave *out untouched, so a default
// stored there survives.
int number(const char* text, double lo, double hi, double* out)
{
    char* end = nullptr;
    errno = 0;
    double v = strtod(text, &end);
    if (errno || end == text || *end || !(v >= lo && v <= hi))
        return 0;
    *out = v;
    return 1;
}

void print_set(const PipeSet& pipe)
{
    printf("delays:");
    for (int d : pipe.delay)
        printf(" %d", d);
    printf("\namplitudes:");
    for (float a : pipe.amplitude)
        printf(" %g", double(a));
    printf("\n");
}

} // namespace

int rmtool_engine_sound(int argc, char** argv)
{
    if (argc != 4 && argc != 7) {
        fprintf(stderr, "usage: rmtool engine-sound BIKE RPM SECONDS OUT.wav [THROTTLE TORQUE DISTANCE]\n");
        return 1;
    }
    double rpm, seconds, throttle = 1, torque = 10, distance = 1;
    // The last three values are read only when all seven arguments are present; otherwise the
    // defaults above stand. The lower limit of 1/64 s guarantees at least one frame.
    if (!number(argv[1], 0, 100000, &rpm) || !number(argv[2], 1.0 / FRAMES_PER_SECOND, 3600, &seconds) ||
        (argc == 7 && (!number(argv[4], 0, 1, &throttle) || !number(argv[5], -1000, 1000, &torque) ||
                       !number(argv[6], 0, 100000, &distance)))) {
        fprintf(stderr, "rmtool engine-sound: RPM 0..100000, SECONDS up to 3600, THROTTLE 0..1, "
                        "TORQUE -1000..1000, DISTANCE 0..100000\n");
        return 1;
    }
    FILE* out = fopen(argv[3], "wb");
    if (!out) {
        fprintf(stderr, "rmtool engine-sound: can't write %s\n", argv[3]);
        return 1;
    }
    TalcAudio audio = talc_audio_open_readback(nullptr, RECORD_RATE, RECORD_FRAMES);
    if (!audio) {
        fprintf(stderr, "rmtool engine-sound: no audio\n");
        fclose(out);
        return 1;
    }
    // The model's row as race set-up finds it; its default bike graphics lead the search.
    int exact = 0;
    // An unknown name still yields a row, so the run goes on with that bike after a line on
    // stderr.
    const BikeInfo* row = bike_info_lookup(bike_info_alias(argv[0]), &exact);
    if (!exact)
        fprintf(stderr, "rmtool engine-sound: no bike '%s', using '%s'\n", argv[0], row->name);
    // The slot is a shared global, so it has to be released before the audio output it was set up
    // with is closed.
    EngineSound* es = &engine_sounds[0];
    char* opened = nullptr;
    // Setup hands back the name of what it opened, or leaves null when the default set is used;
    // the string is freed here after printing.
    engine_sound_setup(es, audio, row->engine_type, row->bike_texture, &opened);
    printf("pipeinfo: %s\n", opened ? opened : "none (the engine's default set)");
    free(opened);
    print_set(es->pipe);

    // The bike stands at the origin; the listener looks at it along -z from DISTANCE ft.
    float eye[12] = { 0, 0, float(distance), 1, 0, 0, 0, 1, 0, 0, 0, 1 };
    const float still[3] = { 0, 0, 0 };
    EngineSoundInput in = {};
    in.rpm = float(rpm);
    in.throttle = float(throttle);
    in.torque = float(torque);

    // Cuts to whole frames: 1.5 s gives 96, and 0.02 s gives 1.
    const long frames = long(seconds * FRAMES_PER_SECOND);
    const uint32_t block_bytes = RECORD_FRAMES * 2;
    // The header goes out first, so the data size is worked out from the frame count: 1 s is 64 x
    // 2 x 1,380 = 176,640 bytes. The loop must write exactly that much for the header to be true.
    bool ok = fwrite(wav_header(RECORD_RATE, 2, 8, uint32_t(frames * BLOCKS_PER_FRAME) * block_bytes).data(), 1,
                     44, out) == 44;
    EngineSoundFrame f = {};
    for (long i = 0; i < frames && ok; ++i) {
        // The step precedes the read-back, so both blocks of a frame carry that frame's rate,
        // volume and pan.
        engine_sound_step(es, &in, eye, still, 1.0f, &f);
        for (int b = 0; b < BLOCKS_PER_FRAME && ok; ++b)
            ok = fwrite(talc_audio_read_back(audio), 1, block_bytes, out) == block_bytes;
    }
    // Read before the release below, while the slot still holds the sound.
    printf("pulses: %d\n", es->pulse_count);
    printf("rate: %d\nvolume: %d\npan: %d\n", f.rate, f.volume, f.pan);
    engine_sound_release(es);
    talc_audio_close(audio);
    if (fclose(out) != 0)
        ok = false;
    if (!ok) {
        fprintf(stderr, "rmtool engine-sound: writing %s failed\n", argv[3]);
        return 1;
    }
    return 0;
}
