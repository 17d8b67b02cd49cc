// The read-back back-end: the software mixer run by the caller, one block per call, for
// recording the sound; nothing reaches a device and nothing is locked.
#include "platform/talc_audio_internal.h"
#include "platform/talc_mixer.h"

#include "engine/talc_base.h"

#include <cassert>
#include <cstdlib>
#include <new>

namespace {

struct ReadbackAudio {
    TalcMixer mixer;
    uint8_t* buffer; // left and right accumulators, then the block's output bytes
};

ReadbackAudio* audio_of(TalcAudio a) { return reinterpret_cast<ReadbackAudio*>(a); }
TalcMixerVoice* voice_of(TalcSound s) { return reinterpret_cast<TalcMixerVoice*>(s); }
TalcSound sound_of(TalcMixerVoice* v) { return reinterpret_cast<TalcSound>(v); }

TalcAudio rb_open(void*)
{
    return nullptr;
}

TalcAudio rb_open_readback(void*, int rate, int frames)
{
    assert(rate > 0 && frames > 0);
    talc_log_printf("Opening readback audio...\n");
    ReadbackAudio* a = new (std::nothrow) ReadbackAudio();
    uint8_t* buffer = static_cast<uint8_t*>(malloc(size_t(frames) * 10));
    if (!a || !buffer) {
        talc_log_printf("Malloc failed\n");
        delete a;
        free(buffer);
        return nullptr;
    }
    talc_mixer_init(&a->mixer, rate, 1, frames,
                    talc_option_int("sound-channels", TALC_AUDIO_VOICES_DEFAULT));
    a->buffer = buffer;
    a->mixer.left = reinterpret_cast<int32_t*>(buffer);
    a->mixer.right = a->mixer.left + frames;
    a->mixer.output = buffer + size_t(frames) * 8;
    talc_log_printf("Audio opened!\n");
    return reinterpret_cast<TalcAudio>(a);
}

void rb_close(TalcAudio audio)
{
    ReadbackAudio* a = audio_of(audio);
    free(a->buffer);
    delete a;
}

int rb_update(TalcAudio)
{
    return 1;
}

const uint8_t* rb_read_back(TalcAudio audio)
{
    ReadbackAudio* a = audio_of(audio);
    talc_mixer_mix_block(&a->mixer);
    return a->mixer.output;
}

TalcSound rb_sound_create(TalcAudio audio, int length, const uint8_t* samples, int rate)
{
    if (length <= 0 || rate < 0)
        return nullptr;
    return sound_of(talc_mixer_voice_create(&audio_of(audio)->mixer, length, samples, rate));
}

TalcSound rb_sound_duplicate(TalcSound s) { return sound_of(talc_mixer_voice_duplicate(voice_of(s))); }
void rb_sound_free(TalcSound s) { talc_mixer_voice_free(voice_of(s)); }
int rb_sound_play(TalcSound s) { return talc_mixer_voice_play(voice_of(s)); }
int rb_sound_stop(TalcSound s) { return talc_mixer_voice_stop(voice_of(s)); }
int rb_sound_set_rate(TalcSound s, int r) { return talc_mixer_voice_set_rate(voice_of(s), r); }
int rb_sound_set_volume(TalcSound s, int v) { return talc_mixer_voice_set_volume(voice_of(s), v); }
int rb_sound_set_pan(TalcSound s, int p) { return talc_mixer_voice_set_pan(voice_of(s), p); }
int rb_sound_set_loop(TalcSound s, int l) { return talc_mixer_voice_set_loop(voice_of(s), l); }
int rb_sound_get_position(TalcSound s) { return talc_mixer_voice_position(voice_of(s)); }

int rb_sound_write(TalcSound s, int length, const uint8_t* data, int offset)
{
    if (length <= 0 || offset < 0)
        return length == 0;
    return talc_mixer_voice_write(voice_of(s), length, data, offset);
}

} // namespace

const TalcAudioBackend talc_audio_readback_backend = {
    rb_open, rb_open_readback, rb_close, rb_update, rb_read_back,
    rb_sound_create, rb_sound_duplicate, rb_sound_free, rb_sound_play, rb_sound_stop,
    rb_sound_set_rate, rb_sound_set_volume, rb_sound_set_pan, rb_sound_set_loop,
    rb_sound_get_position, rb_sound_write,
};
