// host_audio.h: the two sound outputs the platform audio back-ends are written against,
// over SDL audio: a queue of 8-bit PCM fragments that play in order (each with a done
// flag), and a device that mixes looping 8-bit mono voice buffers itself.
// Every call belongs to one thread at a time; the caller does the locking it needs.
#pragma once
#include <cstdint>

// ---- fragment queue ----------------------------------------------------------------

enum {
    HOST_WAVE_PREPARED = 1,
    HOST_WAVE_QUEUED = 2,
    HOST_WAVE_DONE = 4, // set once the device has taken every byte of a queued fragment
};

struct HostWaveOut;

// One fragment of unsigned 8-bit frames (channels interleaved). The caller owns the bytes;
// they are copied when written, so the buffer may be refilled as soon as it is done.
struct HostWaveHeader {
    uint8_t* data;
    uint32_t bytes;
    uint32_t flags;   // HOST_WAVE_*
    uint64_t end;     // the queue's byte count once this fragment has played (host's own)
};

// The default output device: its name and its channel count (1 or 2). 0 when there is none.
int host_waveout_device(char* name, int name_size, int* channels);

// Unsigned 8-bit PCM at rate frames per second, 1 or 2 channels; null when refused.
HostWaveOut* host_waveout_open(int rate, int channels);
int  host_waveout_prepare(HostWaveOut* w, HostWaveHeader* h);   // 1 on success
int  host_waveout_unprepare(HostWaveOut* w, HostWaveHeader* h); // 1 on success
// Queues a prepared fragment behind those written before; clears its done flag.
int  host_waveout_write(HostWaveOut* w, HostWaveHeader* h);
// Refreshes and returns the done flag of a written fragment (1 = played or reset).
int  host_waveout_done(HostWaveOut* w, HostWaveHeader* h);
// Drops everything queued; every written fragment counts as done afterwards.
void host_waveout_reset(HostWaveOut* w);
void host_waveout_close(HostWaveOut* w); // null is ignored

// ---- voice-mixing device -----------------------------------------------------------

enum {
    HOST_DS_LOST = -1, // the buffer's memory was lost and must be restored (never on SDL)
    HOST_DS_FAILED = 0,
    HOST_DS_OK = 1,
};

enum {
    HOST_DS_VOLUME_MIN = -10000, // hundredths of a decibel; 0 is full volume
    HOST_DS_PAN_LEFT = -10000,   // right side silent
    HOST_DS_PAN_RIGHT = 10000,   // left side silent
    HOST_DS_RATE_MIN = 100,
    HOST_DS_RATE_MAX = 1000000,
};

struct HostDsound;
struct HostDsBuffer;

// The default device mixing into 22,050 Hz unsigned 8-bit stereo. window is the game's
// window or null (SDL needs none). Null when no device opens.
HostDsound* host_dsound_create(void* window);
// Frees the device; its buffers must have been released before.
void host_dsound_release(HostDsound* ds);
int  host_dsound_output_rate(const HostDsound* ds); // frames per second of the mix

// A looping-capable voice of bytes unsigned 8-bit mono samples at rate (HOST_DS_RATE_MIN..
// HOST_DS_RATE_MAX), silent (128), stopped at position 0, volume 0, pan 0. The rate can be
// changed later only with frequency_control set. Null when refused.
HostDsBuffer* host_dsound_buffer_create(HostDsound* ds, uint32_t bytes, uint32_t rate,
                                        int frequency_control);
// A second voice playing the same sample memory, with its own cursor and controls.
HostDsBuffer* host_dsound_buffer_duplicate(HostDsBuffer* b);
void host_dsound_buffer_release(HostDsBuffer* b); // the memory goes with its last voice

// Grants write access to bytes of the samples from offset, as one region or, past the
// end, two (the second from the start). The device does not read the buffer until unlock.
int host_dsound_buffer_lock(HostDsBuffer* b, uint32_t offset, uint32_t bytes,
                            uint8_t** part1, uint32_t* bytes1, uint8_t** part2, uint32_t* bytes2);
int host_dsound_buffer_unlock(HostDsBuffer* b);
int host_dsound_buffer_restore(HostDsBuffer* b);

int host_dsound_buffer_set_position(HostDsBuffer* b, uint32_t offset);
int host_dsound_buffer_play(HostDsBuffer* b, int looping);
int host_dsound_buffer_stop(HostDsBuffer* b);
int host_dsound_buffer_set_frequency(HostDsBuffer* b, uint32_t rate);
int host_dsound_buffer_set_volume(HostDsBuffer* b, int volume_mb); // HOST_DS_VOLUME_MIN..0
int host_dsound_buffer_set_pan(HostDsBuffer* b, int pan_mb);       // -10000..10000
int host_dsound_buffer_position(HostDsBuffer* b, uint32_t* play_offset);
