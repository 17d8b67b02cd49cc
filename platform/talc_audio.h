// talc_audio.h: the platform library's sound output. One back-end is open at a time:
// device voices mixed by the sound device, the software mixer feeding a fragment queue
// from an audio thread, or the same mixer run on demand for recording (read-back).
// Every call comes from the main thread; voices must be freed before their audio closes.
#pragma once
#include <cstdint>

struct TalcAudioRecord;
struct TalcSoundRecord;
typedef TalcAudioRecord* TalcAudio; // null = no audio
typedef TalcSoundRecord* TalcSound; // null = no voice

enum {
    TALC_SOUND_VOLUME_MAX = 0x7fff,
    TALC_SOUND_PAN_LEFT = -0x8000,
    TALC_SOUND_PAN_RIGHT = 0x7fff,
    TALC_SOUND_SILENCE = 128, // the unsigned 8-bit midpoint
};

// ---- open and close ----------------------------------------------------------------

// window: the game's window record, or null; nothing here needs it. Null when audio is
// already open or no back-end opens.
TalcAudio talc_audio_open(void* window);
// Stereo read-back at rate with blocks of frames_per_block frames; null when audio is
// already open or memory is short.
TalcAudio talc_audio_open_readback(void* window, int rate, int frames_per_block);
void talc_audio_close(TalcAudio audio);

// ---- per frame ---------------------------------------------------------------------

int talc_audio_update(TalcAudio audio); // 1
// Read-back only: mixes one block and returns frames_per_block x 2 bytes (unsigned 8-bit,
// left then right), valid until the next call or the close. Null for the other back-ends.
const uint8_t* talc_audio_read_back(TalcAudio audio);

// ---- voices ------------------------------------------------------------------------

// length unsigned 8-bit mono samples at rate samples per second; rate 0 makes a streaming
// voice whose rate is set afterwards. Starts at volume 0x7fff, pan 0, not looping, stopped.
TalcSound talc_sound_create(TalcAudio audio, int length, const uint8_t* samples, int rate);
TalcSound talc_sound_duplicate(TalcSound sound); // shares the samples
void talc_sound_free(TalcSound sound);
int  talc_sound_play(TalcSound sound);                // from the first sample; 1 or 0
int  talc_sound_stop(TalcSound sound);
int  talc_sound_set_rate(TalcSound sound, int rate);  // samples per second
int  talc_sound_set_volume(TalcSound sound, int volume); // 0..0x7fff
int  talc_sound_set_pan(TalcSound sound, int pan);       // -0x8000 left .. 0x7fff right
int  talc_sound_set_loop(TalcSound sound, int loop);
int  talc_sound_get_position(TalcSound sound);       // play offset in bytes
// Copies length bytes into the samples from offset (below their length), wrapping at the
// end; of a run longer than the samples only the last that many bytes land.
int  talc_sound_write(TalcSound sound, int length, const uint8_t* data, int offset);
