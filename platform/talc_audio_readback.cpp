// The read-back back-end: the software mixer run by the caller, one block per call, for
// recording the sound; nothing reaches a device and nothing is locked.
#include "platform/talc_audio_internal.h"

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
TalcMixer* mixer_of(TalcAudio a) { return &audio_of(a)->mixer; }

// Everything runs on the caller's thread: nothing to lock.
struct NoLock {};
using Sounds = TalcAudioMixerSounds<NoLock, mixer_of>;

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

const uint8_t* rb_read_back(TalcAudio audio)
{
    ReadbackAudio* a = audio_of(audio);
    talc_mixer_mix_block(&a->mixer);
    return a->mixer.output;
}

} // namespace

const TalcAudioBackend talc_audio_readback_backend = {
    talc_audio_backend_no_open, rb_open_readback, rb_close, talc_audio_backend_update, rb_read_back,
    Sounds::create, Sounds::duplicate, Sounds::free, Sounds::play, Sounds::stop,
    Sounds::set_rate, Sounds::set_volume, Sounds::set_pan, Sounds::set_loop,
    Sounds::position, Sounds::write,
};
