// talc_audio_internal.h: the back-end table behind the audio front end, the three
// back-ends and the pieces of their set-up that tests check directly.
#pragma once
#include "platform/talc_audio.h"
#include "platform/talc_mixer.h"

// The operations of one back-end, in slot order.
struct TalcAudioBackend {
    TalcAudio (*open)(void* window);
    TalcAudio (*open_readback)(void* window, int rate, int frames_per_block);
    void (*close)(TalcAudio audio);
    int (*update)(TalcAudio audio);
    const uint8_t* (*read_back)(TalcAudio audio);
    TalcSound (*sound_create)(TalcAudio audio, int length, const uint8_t* samples, int rate);
    TalcSound (*sound_duplicate)(TalcSound sound);
    void (*sound_free)(TalcSound sound);
    int (*sound_play)(TalcSound sound);
    int (*sound_stop)(TalcSound sound);
    int (*sound_set_rate)(TalcSound sound, int rate);
    int (*sound_set_volume)(TalcSound sound, int volume);
    int (*sound_set_pan)(TalcSound sound, int pan);
    int (*sound_set_loop)(TalcSound sound, int loop);
    int (*sound_get_position)(TalcSound sound);
    int (*sound_write)(TalcSound sound, int length, const uint8_t* data, int offset);
};

// The slots a back-end has no use for: no open of that kind, an update that does nothing,
// no read-back.
TalcAudio talc_audio_backend_no_open(void* window);
TalcAudio talc_audio_backend_no_open_readback(void* window, int rate, int frames_per_block);
int talc_audio_backend_update(TalcAudio audio);
const uint8_t* talc_audio_backend_no_read_back(TalcAudio audio);

// Slots 5 to 15 over the software mixer, for the back-ends built on it. A Guard is held
// around every mixer call (the mixer lock, or nothing when the caller's thread mixes);
// mixer_of gives the open audio's mixer. The front end has checked the arguments.
template <typename Guard, TalcMixer* (*mixer_of)(TalcAudio)>
struct TalcAudioMixerSounds {
    static TalcMixerVoice* voice(TalcSound s) { return reinterpret_cast<TalcMixerVoice*>(s); }
    static TalcSound sound(TalcMixerVoice* v) { return reinterpret_cast<TalcSound>(v); }

    static TalcSound create(TalcAudio a, int length, const uint8_t* samples, int rate)
    {
        [[maybe_unused]] Guard hold;
        return sound(talc_mixer_voice_create(mixer_of(a), length, samples, rate));
    }
    static TalcSound duplicate(TalcSound s)
    {
        [[maybe_unused]] Guard hold;
        return sound(talc_mixer_voice_duplicate(voice(s)));
    }
    static void free(TalcSound s)
    {
        [[maybe_unused]] Guard hold;
        talc_mixer_voice_free(voice(s));
    }
    static int play(TalcSound s)
    {
        [[maybe_unused]] Guard hold;
        return talc_mixer_voice_play(voice(s));
    }
    static int stop(TalcSound s)
    {
        [[maybe_unused]] Guard hold;
        return talc_mixer_voice_stop(voice(s));
    }
    static int set_rate(TalcSound s, int rate)
    {
        [[maybe_unused]] Guard hold;
        return talc_mixer_voice_set_rate(voice(s), rate);
    }
    static int set_volume(TalcSound s, int volume)
    {
        [[maybe_unused]] Guard hold;
        return talc_mixer_voice_set_volume(voice(s), volume);
    }
    static int set_pan(TalcSound s, int pan)
    {
        [[maybe_unused]] Guard hold;
        return talc_mixer_voice_set_pan(voice(s), pan);
    }
    static int set_loop(TalcSound s, int loop)
    {
        [[maybe_unused]] Guard hold;
        return talc_mixer_voice_set_loop(voice(s), loop);
    }
    static int position(TalcSound s)
    {
        [[maybe_unused]] Guard hold;
        return talc_mixer_voice_position(voice(s));
    }
    static int write(TalcSound s, int length, const uint8_t* data, int offset)
    {
        [[maybe_unused]] Guard hold;
        return talc_mixer_voice_write(voice(s), length, data, offset);
    }
};

extern const TalcAudioBackend talc_audio_dsound_backend;
extern const TalcAudioBackend talc_audio_waveout_backend;
extern const TalcAudioBackend talc_audio_readback_backend;

enum {
    TALC_AUDIO_FRAGMENTS = 64,       // the queued back-end's ring
    TALC_AUDIO_MIXAHEAD_MAX = 32,    // most fragments queued at once
    TALC_AUDIO_RATE_DEFAULT = 22050,
    TALC_AUDIO_RATE_MIN = 4000,
    TALC_AUDIO_RATE_MAX = 192000,
    TALC_AUDIO_VOICES_DEFAULT = 16,
    TALC_AUDIO_MIXAHEAD_DEFAULT = 125, // milliseconds
};

const TalcAudioBackend* talc_audio_current(); // null while no audio is open

// "sound-rate" within TALC_AUDIO_RATE_MIN..MAX, else logged and the default.
int talc_audio_option_rate();
// Milliseconds of mix-ahead as queued fragments of 1/64 s: 1..32.
int talc_audio_mixahead_fragments(int milliseconds);

// Linear amplitude 0..0x7fff to hundredths of a decibel (-10000..0).
int talc_audio_millibels(int amplitude);
// The device voice's volume and pan values for a volume 0..0x7fff and pan -0x7fff..0x7fff.
void talc_audio_device_levels(int volume, int pan, int* volume_mb, int* pan_mb);
