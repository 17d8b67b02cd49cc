/*
 * Routes each audio and voice call to the back-end that is open, through its table of function
 * pointers. An open tries the back-ends in turn and records the winner with its handle; a close
 * clears that record, after which voice calls do nothing or return 0 or null. The checks made here
 * on handles, lengths and offsets are the ones the back-ends rely on. The rest is arithmetic for
 * the back-ends: options become a rate and a queue depth, and linear volume and pan become device
 * levels.
 */
#include "platform/talc_audio.h"
#include "platform/talc_audio_internal.h"

#include "engine/talc_base.h"
#include "platform/talc_fatal.h"

#include <cmath>
#include <cstdlib>

namespace {
// Set and cleared together with current_audio; this pointer alone decides whether audio counts as
// open.
const TalcAudioBackend* current = nullptr;
TalcAudio current_audio = nullptr;

// Reached only with a handle that opened, so a failed open records nothing. The hooks go in after
// both assignments, so a fatal path running from then on finds the handle to close.
TalcAudio make_current(const TalcAudioBackend* backend, TalcAudio audio)
{
    current = backend;
    current_audio = audio;
    talc_fatal_hooks_install();
    return audio;
}
} // namespace

// The fatal allocation path closes whatever audio is open before its message box.
void talc_audio_close_on_fatal()
{
    if (current)
        talc_audio_close(current_audio);
}

// ---- open and close ----------------------------------------------------------------

TalcAudio talc_audio_open(void* window)
{
    if (current)
        return nullptr;
    // When this open returns null, control falls through to the queued back-end below.
    if (talc_option_flag("dsnd", 1)) {
        if (TalcAudio a = talc_audio_dsound_backend.open(window))
            return make_current(&talc_audio_dsound_backend, a);
    }
    if (talc_option_flag("waveout", 1)) {
        if (TalcAudio a = talc_audio_waveout_backend.open(window))
            return make_current(&talc_audio_waveout_backend, a);
    }
    return nullptr;
}

TalcAudio talc_audio_open_readback(void* window, int rate, int frames_per_block)
{
    if (current)
        return nullptr;
    TalcAudio a = talc_audio_readback_backend.open_readback(window, rate, frames_per_block);
    return a ? make_current(&talc_audio_readback_backend, a) : nullptr;
}

void talc_audio_close(TalcAudio audio)
{
    if (!current || !audio)
        return;
    // The record is cleared before the back-end closes, so a fatal error during the close finds no
    // open audio and does not enter the close again.
    const TalcAudioBackend* backend = current;
    current = nullptr;
    current_audio = nullptr;
    backend->close(audio);
}

const TalcAudioBackend* talc_audio_current()
{
    return current;
}

// ---- per frame ---------------------------------------------------------------------

int talc_audio_update(TalcAudio audio)
{
    // Having no audio counts as success, with the same 1 the shared update slot returns.
    return current ? current->update(audio) : 1;
}

const uint8_t* talc_audio_read_back(TalcAudio audio)
{
    return current && audio ? current->read_back(audio) : nullptr;
}

// ---- voices ------------------------------------------------------------------------

TalcSound talc_sound_create(TalcAudio audio, int length, const uint8_t* samples, int rate)
{
    // No back-end has a use for an empty voice or a negative rate.
    if (!current || !audio || length <= 0 || rate < 0)
        return nullptr;
    return current->sound_create(audio, length, samples, rate);
}

TalcSound talc_sound_duplicate(TalcSound sound)
{
    return current && sound ? current->sound_duplicate(sound) : nullptr;
}

void talc_sound_free(TalcSound sound)
{
    if (current && sound)
        current->sound_free(sound);
}

int talc_sound_play(TalcSound sound)
{
    return current && sound ? current->sound_play(sound) : 0;
}

int talc_sound_stop(TalcSound sound)
{
    return current && sound ? current->sound_stop(sound) : 0;
}

int talc_sound_set_rate(TalcSound sound, int rate)
{
    return current && sound ? current->sound_set_rate(sound, rate) : 0;
}

int talc_sound_set_volume(TalcSound sound, int volume)
{
    return current && sound ? current->sound_set_volume(sound, volume) : 0;
}

int talc_sound_set_pan(TalcSound sound, int pan)
{
    return current && sound ? current->sound_set_pan(sound, pan) : 0;
}

int talc_sound_set_loop(TalcSound sound, int loop)
{
    return current && sound ? current->sound_set_loop(sound, loop) : 0;
}

int talc_sound_get_position(TalcSound sound)
{
    return current && sound ? current->sound_get_position(sound) : 0;
}

int talc_sound_write(TalcSound sound, int length, const uint8_t* data, int offset)
{
    if (!current || !sound || length < 0 || offset < 0)
        return 0;
    // Writing nothing to a valid voice succeeds without reaching the back-end.
    return length == 0 || current->sound_write(sound, length, data, offset);
}

// ---- what back-ends share ----------------------------------------------------------

TalcAudio talc_audio_backend_no_open(void*)
{
    return nullptr;
}

TalcAudio talc_audio_backend_no_open_readback(void*, int, int)
{
    return nullptr;
}

int talc_audio_backend_update(TalcAudio)
{
    return 1;
}

const uint8_t* talc_audio_backend_no_read_back(TalcAudio)
{
    return nullptr;
}

// ---- set-up helpers ----------------------------------------------------------------

int talc_audio_option_rate()
{
    // 0 would divide by zero in the mixer, and SDL would open at some other rate than
    // the mixer's for values outside what devices take.
    int rate = talc_option_int("sound-rate", TALC_AUDIO_RATE_DEFAULT);
    // A value out of range becomes the default, not the nearest limit: 3999 gives 22050, not 4000.
    if (rate < TALC_AUDIO_RATE_MIN || rate > TALC_AUDIO_RATE_MAX) {
        talc_log_printf("unrecognized setting for %s\n", "sound-rate");
        rate = TALC_AUDIO_RATE_DEFAULT;
    }
    return rate;
}

int talc_audio_mixahead_fragments(int milliseconds)
{
    // The wide type keeps the product from overflowing for large settings. 125 ms gives 8000 /
    // 1000 = 8 fragments; 15 ms gives 0, which is raised to 1.
    long long fragments = (long long)milliseconds * 64 / 1000;
    if (fragments < 1)
        return 1;
    if (fragments > TALC_AUDIO_MIXAHEAD_MAX)
        return TALC_AUDIO_MIXAHEAD_MAX;
    return int(fragments);
}

namespace {
// 2000 log10(i / 1024) for i = 0..1024, with -10000 standing for silence at 0.
struct MillibelTable {
    // One entry beyond 1023, so that interpolating from the last step can still read its upper
    // neighbour.
    int entry[1025];
    MillibelTable()
    {
        // Set by hand because log10(0) has no finite value; entry 1 is already -6020.
        entry[0] = -10000;
        for (int i = 1; i < 1024; ++i)
            entry[i] = int(2000.0 * log10(i / 1024.0)); // truncated toward zero
        entry[1024] = 0;
    }
};
} // namespace

int talc_audio_millibels(int amplitude)
{
    static const MillibelTable table;
    if (amplitude < 0)
        return -10000;
    if (amplitude > 0x7fff)
        return 0;
    const int* t = table.entry;
    // The upper ten bits pick the entry and the lower five interpolate to the next. Amplitude 16
    // lies halfway between -10000 and -6020: -10000 + (3980 * 16 >> 5) = -8010.
    int i = amplitude >> 5;
    return t[i] + ((t[i + 1] - t[i]) * (amplitude & 31) >> 5);
}

void talc_audio_device_levels(int volume, int pan, int* volume_mb, int* pan_mb)
{
    // A centred voice plays at half amplitude on both sides, a fully panned one at full
    // amplitude on its side only.
    *pan_mb = pan < 0 ? talc_audio_millibels(0x7fff + pan) : -talc_audio_millibels(0x7fff - pan);
    // Distance from the centre raises the overall level. At volume 0x7fff, pan 0 gives amplitude
    // 16383, or -603, with a device pan of 0; pan 0x7fff gives 32766, or 0, with a device pan of
    // 10000.
    int magnitude = pan < 0 ? -pan : pan;
    *volume_mb = talc_audio_millibels((magnitude / 2 + 0x4000) * volume / 0x8000);
}
