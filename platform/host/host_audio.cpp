/*
 * Drives SDL audio in two separate ways. The fragment queue pushes bytes with SDL_QueueAudio and
 * works out which fragments are done from the bytes written and the bytes still queued. The voice
 * device is pulled instead: SDL's audio thread calls ds_callback, which walks the device's list of
 * voices, sums the playing ones and clips the result to 8 bits. Control calls change a voice under
 * the device lock, because that thread reads the same fields. An open output holds a subsystem
 * reference, which its close gives back after closing the device.
 */
#include "platform/host/host_audio.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Each output holds one reference on SDL's audio subsystem, so the driver named by
// SDL_AUDIODRIVER is chosen afresh whenever no output is open.
bool audio_init()
{
    // The hint has to be set before SDL starts up, or SDL may already have put its own handlers on
    // the interrupt and terminate signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void audio_quit()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// SDL's own buffer: the largest power of two not above the wanted frames, so the device
// adds no more latency than one fragment of the caller. It also bounds the close: SDL's
// device thread lets about three of its buffers go by before a close returns.
Uint16 device_buffer_frames(int wanted)
{
    Uint16 frames = 64;
    // At 22050 Hz the callers want 22050 / 64 = 344 frames: 64, 128, 256 fit and 512 does not, so
    // 256. The result stays within 64..4096 whatever is asked.
    while (frames < 4096 && frames * 2 <= wanted)
        frames = Uint16(frames * 2);
    return frames;
}

} // namespace

// ---- fragment queue ----------------------------------------------------------------

struct HostWaveOut {
    SDL_AudioDeviceID device;
    uint64_t written; // bytes queued since open
};

int host_waveout_device(char* name, int name_size, int* channels)
{
    // The subsystem is held for the query alone, so no output needs to be open.
    if (!audio_init())
        return 0;
    int found = 0;
    SDL_AudioSpec spec;
    memset(&spec, 0, sizeof spec);
    char* default_name = nullptr;
    const char* shown = nullptr;
    if (SDL_GetDefaultAudioInfo(&default_name, &spec, 0) == 0) {
        shown = default_name;
        found = 1;
    } else {
        int count = SDL_GetNumAudioDevices(0);
        if (count > 0) {
            shown = SDL_GetAudioDeviceName(0, 0);
            // A failed query may leave spec half filled; zeroing it makes the channel count
            // unknown, which is reported as stereo below.
            if (SDL_GetAudioDeviceSpec(0, 0, &spec) != 0)
                memset(&spec, 0, sizeof spec);
            found = 1;
        } else if (count < 0) {
            // The driver cannot list its devices but still opens its default one.
            shown = SDL_GetCurrentAudioDriver();
            found = 1;
        }
    }
    if (found) {
        snprintf(name, size_t(name_size), "%s", shown ? shown : "audio device");
        *channels = spec.channels == 1 ? 1 : 2; // unknown counts as stereo
    }
    // The name has been copied out by now; shown may point into SDL's own memory, which need not
    // outlive audio_quit.
    SDL_free(default_name);
    audio_quit();
    return found;
}

HostWaveOut* host_waveout_open(int rate, int channels)
{
    // audio_init comes last in the test, so refused arguments take no reference that would have to
    // be given back.
    if (rate <= 0 || (channels != 1 && channels != 2) || !audio_init())
        return nullptr;
    SDL_AudioSpec want, have;
    memset(&want, 0, sizeof want);
    want.freq = rate;
    want.format = AUDIO_U8;
    want.channels = Uint8(channels);
    want.samples = device_buffer_frames(rate / 64);
    want.callback = nullptr; // fed through SDL_QueueAudio
    // With no changes allowed (the last 0), SDL converts to the hardware's format itself and the
    // byte counts keep to the format asked for.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        audio_quit();
        return nullptr;
    }
    HostWaveOut* w = new (std::nothrow) HostWaveOut();
    if (!w) {
        SDL_CloseAudioDevice(device);
        audio_quit();
        return nullptr;
    }
    w->device = device;
    w->written = 0;
    // SDL opens a device paused; without this the queue would never drain.
    SDL_PauseAudioDevice(device, 0);
    return w;
}

int host_waveout_prepare(HostWaveOut* w, HostWaveHeader* h)
{
    if (!w || !h || !h->data)
        return 0;
    h->flags = HOST_WAVE_PREPARED;
    h->end = 0;
    return 1;
}

int host_waveout_unprepare(HostWaveOut* w, HostWaveHeader* h)
{
    if (!w || !h || !(h->flags & HOST_WAVE_PREPARED))
        return 0;
    h->flags = 0;
    return 1;
}

int host_waveout_write(HostWaveOut* w, HostWaveHeader* h)
{
    if (!w || !h || !(h->flags & HOST_WAVE_PREPARED))
        return 0;
    if (SDL_QueueAudio(w->device, h->data, h->bytes) != 0)
        return 0;
    // end is the fragment's finishing place in the whole stream: two fragments of 256 bytes get
    // 256 and 512. A refused write leaves the count and the header as they were.
    w->written += h->bytes;
    h->end = w->written;
    h->flags = (h->flags | HOST_WAVE_QUEUED) & ~uint32_t(HOST_WAVE_DONE);
    return 1;
}

int host_waveout_done(HostWaveOut* w, HostWaveHeader* h)
{
    // A null output leaves the flags alone and reports the state found last.
    if (w && (h->flags & HOST_WAVE_QUEUED)) {
        // With 512 bytes written and 200 still queued, 312 are played: a fragment ending at 256 is
        // done, one ending at 512 is not.
        uint64_t played = w->written - SDL_GetQueuedAudioSize(w->device);
        if (played >= h->end)
            h->flags = (h->flags | HOST_WAVE_DONE) & ~uint32_t(HOST_WAVE_QUEUED);
    }
    return (h->flags & HOST_WAVE_DONE) != 0;
}

void host_waveout_reset(HostWaveOut* w)
{
    // With the queue empty every byte written so far counts as played.
    if (w)
        SDL_ClearQueuedAudio(w->device);
}

void host_waveout_close(HostWaveOut* w)
{
    if (!w)
        return;
    SDL_CloseAudioDevice(w->device);
    audio_quit();
    delete w;
}

// ---- voice-mixing device -----------------------------------------------------------

namespace {
const int DS_OUTPUT_RATE = 22050;
const int DS_CHUNK_FRAMES = 256;
} // namespace

// Sample memory shared by a voice and its duplicates. The count is changed under the device lock,
// and the release that brings it to 0 frees the memory.
struct HostDsSamples {
    int references;
    uint32_t bytes;
    uint8_t* data;
};

struct HostDsBuffer {
    HostDsound* ds;
    HostDsBuffer* next; // the device's list of voices
    HostDsSamples* samples;
    uint32_t rate;
    int frequency_control;
    int volume, pan;            // hundredths of a decibel
    int gain_left, gain_right;  // 16.16 amplitude factors from volume and pan
    uint64_t cursor;            // 32.32 sample position
    int playing, looping;
    // 1 from a granted lock to its unlock, during which the device lock stays held between calls.
    int locked;
};

struct HostDsound {
    SDL_AudioDeviceID device;
    int rate;
    HostDsBuffer* buffers;
};

namespace {

// Turns hundredths of a decibel into a 16.16 factor: 2000 of them are 20 dB, a factor of ten, so
// -2000 gives 6554. The bottom of the range is cut to exact silence, as the formula would still
// give 1 there.
int gain_of(int attenuation_mb)
{
    if (attenuation_mb <= HOST_DS_VOLUME_MIN)
        return 0;
    if (attenuation_mb >= 0)
        return 65536;
    return int(lround(65536.0 * pow(10.0, attenuation_mb / 2000.0)));
}

// Must run after each change of volume or pan, since the mixer reads only the gains. Volume -600
// with pan 1000 gives -1600 on the left and -600 on the right.
void update_gains(HostDsBuffer* b)
{
    // A pan attenuates only the far side; the volume applies to both.
    b->gain_left = gain_of(b->volume - (b->pan > 0 ? b->pan : 0));
    b->gain_right = gain_of(b->volume + (b->pan < 0 ? b->pan : 0));
}

// Adds one voice to the interleaved stereo sums, taking the nearest earlier sample without
// interpolation. The cursor must be below end on entry; set_position and the wrap below keep it
// there.
void mix_voice(HostDsBuffer* b, int32_t* acc, int frames, int output_rate)
{
    const uint8_t* data = b->samples->data;
    const uint64_t end = uint64_t(b->samples->bytes) << 32;
    // Samples to advance per output frame in 32.32: a voice at 11025 Hz on a 22050 Hz output steps
    // by one half, so each sample is used twice.
    const uint64_t step = (uint64_t(b->rate) << 32) / uint64_t(output_rate);
    const int gl = b->gain_left, gr = b->gain_right;
    uint64_t cursor = b->cursor;
    for (int f = 0; f < frames; ++f) {
        int d = int(data[cursor >> 32]) - 128;
        acc[2 * f] += (d * gl) >> 16;
        acc[2 * f + 1] += (d * gr) >> 16;
        cursor += step;
        if (cursor >= end) {
            // A voice that is not looping stops itself here and rewinds, so the next play starts
            // from the beginning.
            if (!b->looping) {
                b->playing = 0;
                cursor = 0;
                break;
            }
            // A remainder rather than one subtraction, because a step can pass a short buffer
            // several times: at 1000000 Hz it is about 45 samples. The fraction is kept, so the
            // pitch does not drift at the wrap.
            cursor %= end;
        }
    }
    b->cursor = cursor;
}

// SDL's audio thread, with the device lock held: every control call waits for it.
void SDLCALL ds_callback(void* user, Uint8* stream, int length)
{
    HostDsound* ds = static_cast<HostDsound*>(user);
    int32_t acc[2 * DS_CHUNK_FRAMES];
    // length is in bytes, and one stereo frame of 8-bit samples takes two.
    int total = length / 2;
    for (int done = 0; done < total;) {
        int frames = total - done < DS_CHUNK_FRAMES ? total - done : DS_CHUNK_FRAMES;
        memset(acc, 0, sizeof(int32_t) * size_t(2 * frames));
        for (HostDsBuffer* b = ds->buffers; b; b = b->next)
            if (b->playing)
                mix_voice(b, acc, frames, ds->rate);
        Uint8* out = stream + 2 * done;
        for (int i = 0; i < 2 * frames; ++i) {
            int v = acc[i];
            // Sums are centred on 0 and the output on 128. Two voices at 100 add up to 200,
            // clipped to 127 and written as 255.
            out[i] = Uint8((v < -128 ? -128 : v > 127 ? 127 : v) + 128);
        }
        done += frames;
    }
}

// Holds the device lock for a scope. SDL lets the thread that holds it lock again, so control
// calls also work between a buffer's lock and unlock.
struct DeviceLock {
    SDL_AudioDeviceID device;
    explicit DeviceLock(HostDsBuffer* b) : device(b->ds->device) { SDL_LockAudioDevice(device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device); }
};

// Makes a stopped voice at position 0 and full volume. It does not touch the reference count,
// which is the caller's task.
HostDsBuffer* buffer_new(HostDsound* ds, HostDsSamples* samples, uint32_t rate, int control)
{
    HostDsBuffer* b = new (std::nothrow) HostDsBuffer();
    if (!b)
        return nullptr;
    b->ds = ds;
    b->samples = samples;
    b->rate = rate;
    b->frequency_control = control;
    update_gains(b);
    // The voice is complete before it is linked, and linking takes the lock because the audio
    // thread may be walking the list.
    SDL_LockAudioDevice(ds->device);
    b->next = ds->buffers;
    ds->buffers = b;
    SDL_UnlockAudioDevice(ds->device);
    return b;
}

} // namespace

HostDsound* host_dsound_create(void*)
{
    if (!audio_init())
        return nullptr;
    HostDsound* ds = new (std::nothrow) HostDsound();
    if (!ds) {
        audio_quit();
        return nullptr;
    }
    SDL_AudioSpec want, have;
    memset(&want, 0, sizeof want);
    want.freq = DS_OUTPUT_RATE;
    want.format = AUDIO_U8;
    want.channels = 2;
    want.samples = device_buffer_frames(DS_OUTPUT_RATE / 64);
    want.callback = ds_callback;
    want.userdata = ds;
    // Set before the device is unpaused, since the callback divides by it.
    ds->rate = DS_OUTPUT_RATE;
    ds->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (ds->device == 0) {
        delete ds;
        audio_quit();
        return nullptr;
    }
    SDL_PauseAudioDevice(ds->device, 0); // the callback runs from here on
    return ds;
}

void host_dsound_release(HostDsound* ds)
{
    if (!ds)
        return;
    // Closing comes first: it ends the callbacks, which still read ds.
    SDL_CloseAudioDevice(ds->device);
    audio_quit();
    delete ds;
}

int host_dsound_output_rate(const HostDsound* ds)
{
    return ds->rate;
}

HostDsBuffer* host_dsound_buffer_create(HostDsound* ds, uint32_t bytes, uint32_t rate,
                                        int frequency_control)
{
    // An empty buffer is refused because the mixer reads a sample before it tests for the end.
    if (!ds || bytes == 0 || rate < HOST_DS_RATE_MIN || rate > HOST_DS_RATE_MAX)
        return nullptr;
    HostDsSamples* samples = new (std::nothrow) HostDsSamples();
    uint8_t* data = new (std::nothrow) uint8_t[bytes];
    if (!samples || !data) {
        delete samples;
        delete[] data;
        return nullptr;
    }
    memset(data, 128, bytes);
    // This reference belongs to the voice made next.
    samples->references = 1;
    samples->bytes = bytes;
    samples->data = data;
    HostDsBuffer* b = buffer_new(ds, samples, rate, frequency_control);
    if (!b) {
        delete[] data;
        delete samples;
    }
    return b;
}

HostDsBuffer* host_dsound_buffer_duplicate(HostDsBuffer* source)
{
    if (!source)
        return nullptr;
    HostDsBuffer* b = buffer_new(source->ds, source->samples, source->rate,
                                 source->frequency_control);
    if (!b)
        return nullptr;
    DeviceLock hold(b);
    // Counted only once the new voice exists, so a failed duplicate leaves the source unchanged.
    // Position and play state are not copied.
    source->samples->references++;
    b->volume = source->volume;
    b->pan = source->pan;
    update_gains(b);
    return b;
}

void host_dsound_buffer_release(HostDsBuffer* b)
{
    if (!b)
        return;
    HostDsound* ds = b->ds;
    SDL_LockAudioDevice(ds->device);
    // Walking the links themselves lets the first voice be taken out like any other.
    for (HostDsBuffer** at = &ds->buffers; *at; at = &(*at)->next)
        if (*at == b) {
            *at = b->next;
            break;
        }
    if (--b->samples->references == 0) {
        delete[] b->samples->data;
        delete b->samples;
    }
    SDL_UnlockAudioDevice(ds->device);
    // Once unlinked, the voice is out of the audio thread's reach and can go after the unlock.
    delete b;
}

int host_dsound_buffer_lock(HostDsBuffer* b, uint32_t offset, uint32_t bytes,
                            uint8_t** part1, uint32_t* bytes1, uint8_t** part2, uint32_t* bytes2)
{
    uint32_t size = b->samples->bytes;
    if (b->locked || offset >= size || bytes == 0 || bytes > size)
        return HOST_DS_FAILED;
    SDL_LockAudioDevice(b->ds->device); // held until unlock
    b->locked = 1;
    // With 1000 samples, offset 900 and 300 bytes, the first part is the 100 at the end and the
    // second the 200 from the start.
    uint32_t first = size - offset < bytes ? size - offset : bytes;
    *part1 = b->samples->data + offset;
    *bytes1 = first;
    *part2 = bytes > first ? b->samples->data : nullptr;
    *bytes2 = bytes - first;
    return HOST_DS_OK;
}

int host_dsound_buffer_unlock(HostDsBuffer* b)
{
    // Without a granted lock there is no device lock to give back.
    if (!b->locked)
        return HOST_DS_FAILED;
    b->locked = 0;
    SDL_UnlockAudioDevice(b->ds->device);
    return HOST_DS_OK;
}

int host_dsound_buffer_restore(HostDsBuffer*)
{
    return HOST_DS_OK; // SDL never takes a buffer's memory away
}

int host_dsound_buffer_set_position(HostDsBuffer* b, uint32_t offset)
{
    if (offset >= b->samples->bytes)
        return HOST_DS_FAILED;
    DeviceLock hold(b);
    b->cursor = uint64_t(offset) << 32;
    return HOST_DS_OK;
}

// Playing continues from the cursor, so a stopped voice resumes where it was unless its position
// is set first.
int host_dsound_buffer_play(HostDsBuffer* b, int looping)
{
    DeviceLock hold(b);
    b->looping = looping != 0;
    b->playing = 1;
    return HOST_DS_OK;
}

int host_dsound_buffer_stop(HostDsBuffer* b)
{
    DeviceLock hold(b);
    b->playing = 0;
    return HOST_DS_OK;
}

int host_dsound_buffer_set_frequency(HostDsBuffer* b, uint32_t rate)
{
    if (!b->frequency_control || rate < HOST_DS_RATE_MIN || rate > HOST_DS_RATE_MAX)
        return HOST_DS_FAILED;
    DeviceLock hold(b);
    b->rate = rate;
    return HOST_DS_OK;
}

int host_dsound_buffer_set_volume(HostDsBuffer* b, int volume_mb)
{
    if (volume_mb < HOST_DS_VOLUME_MIN || volume_mb > 0)
        return HOST_DS_FAILED;
    DeviceLock hold(b);
    b->volume = volume_mb;
    update_gains(b);
    return HOST_DS_OK;
}

int host_dsound_buffer_set_pan(HostDsBuffer* b, int pan_mb)
{
    if (pan_mb < HOST_DS_PAN_LEFT || pan_mb > HOST_DS_PAN_RIGHT)
        return HOST_DS_FAILED;
    DeviceLock hold(b);
    b->pan = pan_mb;
    update_gains(b);
    return HOST_DS_OK;
}

// The next sample to be mixed, which runs ahead of what is heard by SDL's buffering.
int host_dsound_buffer_position(HostDsBuffer* b, uint32_t* play_offset)
{
    DeviceLock hold(b);
    *play_offset = uint32_t(b->cursor >> 32);
    return HOST_DS_OK;
}
