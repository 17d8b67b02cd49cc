// talc_mixer.h: the software mixer behind the queued and read-back sound outputs: voices
// of unsigned 8-bit mono samples mixed a block at a time into 8-bit mono or stereo, with
// volume and pan quantised to 32 levels per side and level changes held to zero crossings.
// It takes no lock: the audio back-end serialises every call.
#pragma once
#include <cstdint>

enum {
    TALC_MIXER_LEVELS = 32,
    TALC_MIXER_VOLUME_MAX = 0x7fff,
    TALC_MIXER_PAN_MIN = -0x8000,
    TALC_MIXER_PAN_MAX = 0x7fff,
};

struct TalcMixerVoice;

// One side (left or right) of a voice: its place in the level lists and in the samples.
struct TalcMixerSide {
    TalcMixerSide* prev;
    TalcMixerSide* next;
    TalcMixerVoice* voice;
    uint32_t position; // index into the samples, below their length
    uint32_t fraction; // of a sample, in 2^-32
    int target;        // level 0..31 from volume and pan; the list it sits in
    int current;       // level being played
};

// The samples shared by a voice and its duplicates.
struct TalcMixerSamples {
    int references;
    uint32_t length;
    uint8_t* data;
};

struct TalcMixer;

struct TalcMixerVoice {
    TalcMixerSide side[2]; // left, right
    TalcMixer* mixer;
    int output_rate;
    int rate;    // samples per second
    int volume;  // 0..0x7fff
    int pan;     // -0x8000 (left) .. 0x7fff (right)
    int loop, playing, stereo, restart, ended;
    TalcMixerSamples* samples;
};

// The back-end owns the buffers and points the mixer at them before each block.
struct TalcMixer {
    uint8_t* output;  // frames x (stereo ? 2 : 1) bytes, left first when stereo
    int32_t* left;    // frames accumulators (the only ones when mono)
    int32_t* right;   // frames accumulators when stereo, else null
    int voice_limit;  // most sides that sound in one block
    int stereo;
    int rate;         // output frames per second, above 0
    int frames;       // per block
    int bits;         // output sample width: 8
    TalcMixerSide* lists[2][TALC_MIXER_LEVELS]; // by target level, newest first
};

// ---- set-up ------------------------------------------------------------------------

// Clears the record and sets its format; the buffers stay null for the caller to set.
void talc_mixer_init(TalcMixer* m, int rate, int stereo, int frames, int voice_limit);

// The signed contribution of sample (0..255) at level (1..31).
int talc_mixer_table_entry(int level, int sample);

// ---- voices ------------------------------------------------------------------------

// Copies length samples; a rate above 0 resamples them to the output rate now, 0 takes
// them as they are. Null for no samples or no memory.
TalcMixerVoice* talc_mixer_voice_create(TalcMixer* m, int length, const uint8_t* samples, int rate);
TalcMixerVoice* talc_mixer_voice_duplicate(TalcMixerVoice* v); // shares the samples
void talc_mixer_voice_free(TalcMixerVoice* v);

int talc_mixer_voice_play(TalcMixerVoice* v); // (re)starts from the first sample
int talc_mixer_voice_stop(TalcMixerVoice* v); // falls silent in the next block
int talc_mixer_voice_set_rate(TalcMixerVoice* v, int rate);
int talc_mixer_voice_set_volume(TalcMixerVoice* v, int volume);
int talc_mixer_voice_set_pan(TalcMixerVoice* v, int pan);
int talc_mixer_voice_set_loop(TalcMixerVoice* v, int loop);
int talc_mixer_voice_position(const TalcMixerVoice* v); // byte offset being played
// Copies length bytes into the samples from offset, wrapping at their end; of a longer
// run only the last length-of-the-samples bytes land, each where it would have.
int talc_mixer_voice_write(TalcMixerVoice* v, int length, const uint8_t* data, int offset);

// That write into any ring of n bytes (the device voices keep such a copy too): sets
// where it began and how many bytes, taken from the end of the data, landed.
void talc_mixer_ring_write(uint8_t* ring, uint32_t n, uint32_t length, const uint8_t* data,
                           uint32_t offset, uint32_t* position, uint32_t* count);

// ---- mixing ------------------------------------------------------------------------

void talc_mixer_mix_block(TalcMixer* m); // one block of m->frames into m->output
