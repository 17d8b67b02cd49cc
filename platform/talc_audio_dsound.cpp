// The device back-end: one device voice per sound, mixed by the sound device itself.
#include "platform/talc_audio_internal.h"

#include "platform/host/host_audio.h"

#include <cstring>
#include <new>

namespace {

const int DEFAULT_RATE = 22050; // for streaming voices, until their rate is set

// The back-end's own copy of the samples, shared with duplicates, refills a lost buffer.
struct DsCopy {
    // One for each voice using these samples; the last voice freed takes them with it.
    int references;
    uint32_t length;
    uint8_t* samples;
};

struct DsAudio {
    HostDsound* device;
};

struct DsSound {
    HostDsBuffer* buffer;
    DsCopy* copy;
    // Volume and pan are both kept because the device volume is worked out from the two together.
    int volume, pan, loop;
};

// The opaque handles are simply the addresses of these records, so the conversions cost nothing
// and check nothing.
DsAudio* audio_of(TalcAudio a) { return reinterpret_cast<DsAudio*>(a); }
DsSound* sound_of(TalcSound s) { return reinterpret_cast<DsSound*>(s); }
TalcSound handle_of(DsSound* s) { return reinterpret_cast<TalcSound>(s); }

void copy_drop(DsCopy* c)
{
    if (--c->references == 0) {
        delete[] c->samples;
        delete c;
    }
}

// Copies bytes of data into the buffer from offset (one or two locked regions).
int buffer_fill(HostDsBuffer* b, uint32_t offset, uint32_t bytes, const uint8_t* data)
{
    uint8_t *p1 = nullptr, *p2 = nullptr;
    // A region running past the buffer's end comes back in two parts, n1 bytes up to the end and
    // n2 from the start. p2 stays null when one part is enough.
    uint32_t n1 = 0, n2 = 0;
    int rc = host_dsound_buffer_lock(b, offset, bytes, &p1, &n1, &p2, &n2);
    if (rc != HOST_DS_OK)
        return rc;
    memcpy(p1, data, n1);
    if (p2)
        memcpy(p2, data + n1, n2);
    return host_dsound_buffer_unlock(b);
}

// After a lost buffer: its memory back, then the samples from the copy.
void buffer_refill(DsSound* s)
{
    host_dsound_buffer_restore(s->buffer);
    buffer_fill(s->buffer, 0, s->copy->length, s->copy->samples);
}

TalcAudio ds_open(void* window)
{
    HostDsound* device = host_dsound_create(window);
    if (!device)
        return nullptr;
    DsAudio* a = new (std::nothrow) DsAudio();
    if (!a) {
        host_dsound_release(device);
        return nullptr;
    }
    a->device = device;
    return reinterpret_cast<TalcAudio>(a);
}

void ds_close(TalcAudio audio)
{
    DsAudio* a = audio_of(audio);
    host_dsound_release(a->device);
    delete a;
}

TalcSound ds_sound_create(TalcAudio audio, int length, const uint8_t* samples, int rate)
{
    DsSound* s = new (std::nothrow) DsSound();
    DsCopy* c = new (std::nothrow) DsCopy();
    uint8_t* bytes = new (std::nothrow) uint8_t[size_t(length)];
    // The three allocations are checked together; deleting a null pointer does nothing, so
    // whichever ones succeeded are given back.
    if (!s || !c || !bytes) {
        delete s;
        delete c;
        delete[] bytes;
        return nullptr;
    }
    memcpy(bytes, samples, size_t(length));
    // The new voice holds the only reference, so copy_drop on the failure path below frees both
    // the record and its bytes.
    c->references = 1;
    c->length = uint32_t(length);
    c->samples = bytes;
    s->copy = c;
    s->volume = TALC_SOUND_VOLUME_MAX;
    s->pan = 0;
    s->loop = 0;
    // Only a streaming voice (rate 0) gets a rate control.
    s->buffer = host_dsound_buffer_create(audio_of(audio)->device, uint32_t(length),
                                          uint32_t(rate ? rate : DEFAULT_RATE), rate == 0);
    // A voice must start with its samples in the buffer, so a failed first fill fails the whole
    // creation.
    if (!s->buffer || buffer_fill(s->buffer, 0, c->length, c->samples) != HOST_DS_OK) {
        host_dsound_buffer_release(s->buffer);
        copy_drop(c);
        delete s;
        return nullptr;
    }
    return handle_of(s);
}

TalcSound ds_sound_duplicate(TalcSound sound)
{
    DsSound* from = sound_of(sound);
    // Copying the record carries over volume, pan, loop and the shared samples; the buffer pointer
    // is replaced next.
    DsSound* s = new (std::nothrow) DsSound(*from);
    if (!s)
        return nullptr;
    s->buffer = host_dsound_buffer_duplicate(from->buffer);
    if (!s->buffer) {
        delete s;
        return nullptr;
    }
    // Counted only once the new buffer exists, which is why the failure paths above delete the
    // record without dropping a reference.
    s->copy->references++;
    return handle_of(s);
}

void ds_sound_free(TalcSound sound)
{
    DsSound* s = sound_of(sound);
    host_dsound_buffer_release(s->buffer);
    copy_drop(s->copy);
    delete s;
}

int ds_sound_play(TalcSound sound)
{
    DsSound* s = sound_of(sound);
    // Rewinding first makes a play start from the first sample even after a stop partway through.
    host_dsound_buffer_set_position(s->buffer, 0);
    int rc = host_dsound_buffer_play(s->buffer, s->loop);
    // The refill does not start the voice. This call reports 0, and the sound is heard only if the
    // caller plays it again.
    if (rc == HOST_DS_LOST) {
        buffer_refill(s);
        return 0;
    }
    return rc == HOST_DS_OK;
}

int ds_sound_stop(TalcSound sound)
{
    return host_dsound_buffer_stop(sound_of(sound)->buffer) == HOST_DS_OK;
}

int ds_sound_set_rate(TalcSound sound, int rate)
{
    // The cast below would turn -1 into 4294967295.
    if (rate < 0)
        return 0;
    return host_dsound_buffer_set_frequency(sound_of(sound)->buffer, uint32_t(rate)) == HOST_DS_OK;
}

// Both levels are sent whichever one changed, since moving the pan also changes the device volume.
// The second is sent even if the first fails.
int send_levels(DsSound* s)
{
    int volume_mb, pan_mb;
    talc_audio_device_levels(s->volume, s->pan, &volume_mb, &pan_mb);
    int ok_volume = host_dsound_buffer_set_volume(s->buffer, volume_mb) == HOST_DS_OK;
    int ok_pan = host_dsound_buffer_set_pan(s->buffer, pan_mb) == HOST_DS_OK;
    return ok_volume && ok_pan;
}

int ds_sound_set_volume(TalcSound sound, int volume)
{
    DsSound* s = sound_of(sound);
    // The limit keeps the level product within an int: at most 32767 * 32767.
    s->volume = volume < 0 ? 0 : volume > TALC_SOUND_VOLUME_MAX ? TALC_SOUND_VOLUME_MAX : volume;
    return send_levels(s);
}

int ds_sound_set_pan(TalcSound sound, int pan)
{
    DsSound* s = sound_of(sound);
    // The left limit -0x8000 becomes -0x7fff, giving both sides the same range, as
    // talc_audio_device_levels expects.
    s->pan = pan < -0x7fff ? -0x7fff : pan > 0x7fff ? 0x7fff : pan;
    return send_levels(s);
}

int ds_sound_set_loop(TalcSound sound, int loop)
{
    sound_of(sound)->loop = loop != 0; // takes effect at the next play
    return 1;
}

int ds_sound_get_position(TalcSound sound)
{
    uint32_t play = 0;
    // A failed query gives 0, which looks the same as a voice at its start.
    if (host_dsound_buffer_position(sound_of(sound)->buffer, &play) != HOST_DS_OK)
        return 0;
    return int(play);
}

int ds_sound_write(TalcSound sound, int length, const uint8_t* data, int offset)
{
    DsSound* s = sound_of(sound);
    uint32_t position, count;
    // The copy is updated before the device buffer, so a refill after a loss already includes the
    // new bytes. Duplicates share the copy, so their refills pick them up too.
    talc_mixer_ring_write(s->copy->samples, s->copy->length, uint32_t(length), data,
                          uint32_t(offset), &position, &count);
    // Skips the leading bytes that did not land: with 100 bytes of samples and a run of 250, count
    // is 100 and the source starts at data + 150.
    int rc = buffer_fill(s->buffer, position, count, data + (uint32_t(length) - count));
    if (rc == HOST_DS_LOST) {
        buffer_refill(s);
        return 0;
    }
    return rc == HOST_DS_OK;
}

} // namespace

// Initialised by position, so the order here must follow the fields of TalcAudioBackend.
const TalcAudioBackend talc_audio_dsound_backend = {
    ds_open, talc_audio_backend_no_open_readback, ds_close, talc_audio_backend_update,
    talc_audio_backend_no_read_back,
    ds_sound_create, ds_sound_duplicate, ds_sound_free, ds_sound_play, ds_sound_stop,
    ds_sound_set_rate, ds_sound_set_volume, ds_sound_set_pan, ds_sound_set_loop,
    ds_sound_get_position, ds_sound_write,
};
