// The queued back-end: the software mixer fills fragments of 1/64 s on an audio thread
// and queues at most the mix-ahead of them on the output device.
#include "platform/talc_audio_internal.h"

#include "engine/talc_base.h"
#include "platform/host/host_audio.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_thread.h"

#include <atomic>
#include <cstdlib>

namespace {

// Just under the 15.6 ms that a fragment lasts.
const uint32_t POLL_MS = 15;
const uint64_t TIMEOUT_MS = 1000;

struct WaveOutAudio {
    // Set only at the very end of a successful open; a half-built one is undone with this still 0.
    int open;
    HostWaveOut* device;
    void* block;              // the headers, then the fragments
    HostWaveHeader* headers;  // TALC_AUDIO_FRAGMENTS of them
    uint8_t* fragments;
    int fragment_bytes;
    int mixahead;             // fragments queued at most
    // One 32-bit sum per frame and side, all of the left before the right.
    int32_t* accumulators;
    TalcMutex lock;           // guards the mixer and every voice
    HostThread* thread;
    std::atomic<int> stop;    // set by the closer, cleared by the thread as it ends
    TalcMixer mixer;
};

// The only instance. Static storage starts zeroed, so release can tell which parts an unfinished
// open had reached.
WaveOutAudio wave;

TalcAudio handle() { return reinterpret_cast<TalcAudio>(&wave); }
TalcMixer* mixer_of(TalcAudio) { return &wave.mixer; }

uint8_t* fragment(int i)
{
    return wave.fragments + size_t(i) * size_t(wave.fragment_bytes);
}

// Waits for a queued fragment to finish; false when a stop was requested meanwhile.
bool wait_done(HostWaveHeader* h, int count)
{
    // Checked before any sleep, so a fragment that has already finished costs no delay.
    if (host_waveout_done(wave.device, h))
        return true;
    uint64_t deadline = host_time_ms() + TIMEOUT_MS;
    for (;;) {
        host_sleep_ms(POLL_MS);
        // Tested on every poll, so a close does not have to wait for the fragment to finish.
        if (wave.stop.load())
            return false;
        if (host_waveout_done(wave.device, h))
            return true;
        if (host_time_ms() >= deadline) {
            // The device stopped taking data: drop the queue and carry on.
            host_waveout_reset(wave.device);
            talc_log_printf("Audio thread: Timeout on fragment %d\n", count);
            // A fresh deadline means a device that stays stuck is reset and logged about once a
            // second, not at every poll.
            deadline = host_time_ms() + TIMEOUT_MS;
        }
    }
}

void audio_thread(void*)
{
    talc_log_printf("Audio thread begin\n");
    // Header i is tied to fragment i for the thread's whole life, so preparing once is enough for
    // every later pass round the ring.
    for (int i = 0; i < TALC_AUDIO_FRAGMENTS; ++i) {
        HostWaveHeader* h = &wave.headers[i];
        h->data = fragment(i);
        h->bytes = uint32_t(wave.fragment_bytes);
        h->flags = 0;
        if (!host_waveout_prepare(wave.device, h))
            talc_log_printf("Audio thread: Can't prepare header\n");
    }
    // Counts fragments handed over since the start, not those still queued. Once it reaches the
    // mix-ahead, each new fragment waits for an older one.
    int count = 0;
    for (int i = 0; !wave.stop.load(); i = (i + 1) % TALC_AUDIO_FRAGMENTS) {
        if (count >= wave.mixahead) {
            // The fragment handed over mixahead passes ago. With i = 3 and a mix-ahead of 8 it is
            // (3 + 64 - 8) % 64 = 59; adding the ring size keeps the index from going negative.
            int earlier = (i + TALC_AUDIO_FRAGMENTS - wave.mixahead) % TALC_AUDIO_FRAGMENTS;
            if (!wait_done(&wave.headers[earlier], count))
                break;
        }
        // Held for the mixing alone. Waiting and writing stay outside, so voice calls on the main
        // thread are not held up while the device plays.
        talc_mutex_lock(wave.lock);
        // The mixer writes straight into the fragment the device will play, with no copy between.
        wave.mixer.output = fragment(i);
        talc_mixer_mix_block(&wave.mixer);
        talc_mutex_unlock(wave.lock);
        if (!host_waveout_write(wave.device, &wave.headers[i]))
            talc_log_printf("Audio thread: Write error\n");
        ++count;
    }
    // A header whose preparation failed lacks the flag and is skipped.
    for (int i = 0; i < TALC_AUDIO_FRAGMENTS; ++i)
        if (wave.headers[i].flags & HOST_WAVE_PREPARED)
            host_waveout_unprepare(wave.device, &wave.headers[i]);
    talc_log_printf("Audio thread end\n");
    wave.stop.store(0); // tells the closer the thread is done with everything
}

// Frees whatever the open made, in the order the close does.
void release()
{
    // Null when the open failed before starting the thread, in which case there is nobody to wait
    // for.
    if (wave.thread) {
        // The flag works in both directions: 1 asks the thread to end, and its return to 0 is the
        // thread's answer. A thread that has barely started still sees the 1 and answers.
        wave.stop.store(1);
        while (wave.stop.load())
            host_yield();
        host_thread_join(wave.thread);
        wave.thread = nullptr;
    }
    // Only after the join, since the thread takes this lock for each fragment.
    talc_mutex_close(wave.lock);
    wave.lock = nullptr;
    // The reset comes before the block is freed, because queued fragments in it may still be
    // playing.
    if (wave.device)
        host_waveout_reset(wave.device);
    free(wave.block);
    wave.block = nullptr;
    host_waveout_close(wave.device);
    wave.device = nullptr;
    free(wave.accumulators);
    wave.accumulators = nullptr;
    wave.open = 0;
}

TalcAudio wave_open(void*)
{
    talc_log_printf("Opening waveOut audio...\n");
    if (wave.open) {
        talc_log_printf("Audio already open\n");
        return nullptr;
    }
    char name[128];
    int channels = 0;
    if (!host_waveout_device(name, int(sizeof name), &channels)) {
        talc_log_printf("No audio device\n");
        return nullptr;
    }
    talc_log_printf("Found a %s\n", name);
    // Any channel count other than 2 is treated as mono.
    int stereo = channels == 2;
    int voices = talc_option_int("sound-channels", TALC_AUDIO_VOICES_DEFAULT);
    int rate = talc_audio_option_rate();
    int mixahead = talc_audio_mixahead_fragments(
        talc_option_int("sound-mixahead", TALC_AUDIO_MIXAHEAD_DEFAULT));
    // Rounded down: 22050 / 64 gives 344 frames, so 688 bytes per stereo fragment at one byte a
    // sample.
    int frames = rate / 64;
    talc_log_printf("Waveout rate: %d\n", rate);
    talc_log_printf("Waveout channels: %d\n", voices);
    // Shows the depth after rounding, not the setting: 100 ms becomes 6 fragments and is logged as
    // 93.
    talc_log_printf("Waveout mixahead: %d\n", mixahead * 1000 / 64);

    wave.device = host_waveout_open(rate, stereo ? 2 : 1);
    if (!wave.device) {
        talc_log_printf("Can't open waveOut\n");
        // Nothing else has been made yet, so this exit needs no release, unlike the ones below.
        return nullptr;
    }
    wave.mixahead = mixahead;
    wave.fragment_bytes = frames * (stereo ? 2 : 1);
    size_t header_bytes = sizeof(HostWaveHeader) * TALC_AUDIO_FRAGMENTS;
    // A single allocation holds both parts, so one free covers them. At 688 bytes a fragment,
    // 44032 bytes follow the headers.
    wave.block = calloc(1, header_bytes + size_t(wave.fragment_bytes) * TALC_AUDIO_FRAGMENTS);
    if (!wave.block) {
        talc_log_printf("GlobalAlloc() failed\n");
        release();
        return nullptr;
    }
    wave.headers = static_cast<HostWaveHeader*>(wave.block);
    wave.fragments = static_cast<uint8_t*>(wave.block) + header_bytes;
    wave.accumulators = static_cast<int32_t*>(malloc(sizeof(int32_t) * size_t(frames) * (stereo ? 2 : 1)));
    if (!wave.accumulators) {
        talc_log_printf("malloc() failed\n");
        release();
        return nullptr;
    }
    wave.lock = talc_mutex_create();
    if (!wave.lock) {
        talc_log_printf("Can't create mutex\n");
        release();
        return nullptr;
    }
    talc_mixer_init(&wave.mixer, rate, stereo, frames, voices);
    wave.mixer.left = wave.accumulators;
    // Mono has no second half to point to, so the right side is null.
    wave.mixer.right = stereo ? wave.accumulators + frames : nullptr;
    // Cleared before the thread starts, as its loop ends at once on a nonzero value. The thread
    // comes last because it uses everything set up above.
    wave.stop.store(0);
    wave.thread = host_thread_start(audio_thread, nullptr);
    if (!wave.thread) {
        talc_log_printf("Can't create thread\n");
        release();
        return nullptr;
    }
    wave.open = 1;
    talc_log_printf("Audio opened!\n");
    return handle();
}

void wave_close(TalcAudio)
{
    if (!wave.open) {
        talc_log_printf("Can't close audio, not open\n");
        return;
    }
    talc_log_printf("Closing audio\n");
    release();
}

// Every voice operation holds the mixer lock, so no voice changes during a fragment.
struct MixerLock {
    MixerLock() { talc_mutex_lock(wave.lock); }
    // Runs as the guard leaves scope, after the mixer call's result has been taken.
    ~MixerLock() { talc_mutex_unlock(wave.lock); }
};
using Sounds = TalcAudioMixerSounds<MixerLock, mixer_of>;

} // namespace

// Both read-back slots return null, because here the audio thread runs the mixer and not the
// caller.
const TalcAudioBackend talc_audio_waveout_backend = {
    wave_open, talc_audio_backend_no_open_readback, wave_close, talc_audio_backend_update,
    talc_audio_backend_no_read_back,
    Sounds::create, Sounds::duplicate, Sounds::free, Sounds::play, Sounds::stop,
    Sounds::set_rate, Sounds::set_volume, Sounds::set_pan, Sounds::set_loop,
    Sounds::position, Sounds::write,
};
