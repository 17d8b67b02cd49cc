#include "platform/talc_audio.h"
#include "platform/talc_audio_internal.h"
#include "platform/talc_mixer.h"

#include "engine/mem.h"
#include "engine/talc_base.h"
#include "engine/talc_base_internal.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Options and the SDL driver must be in place before the audio opens.
void use(const char* options, const char* driver, const std::string& disk_file = "")
{
    setenv("TALC_OPTIONS", options, 1);
    talc_options_reset();
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (!disk_file.empty())
        setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
}

// What the log gained since the mark.
struct LogMark {
    size_t at = test_env_read_file(test_env_log_path()).size();
    std::string since() const { return test_env_read_file(test_env_log_path()).substr(at); }
};

// A looping wave with many distinct values and none near the midpoint, so that every
// output byte of it differs from silence and from its neighbours' places.
std::vector<uint8_t> test_wave()
{
    std::vector<uint8_t> w;
    for (int k = 0; k < 100; ++k) {
        int v = (k * 37) % 240;
        w.push_back(uint8_t(v < 120 ? v : v + 16)); // 0..119 and 136..255
    }
    return w;
}

// A voice of the samples, looping from its first sample.
TalcSound play_looping(TalcAudio audio, const std::vector<uint8_t>& samples)
{
    TalcSound s = talc_sound_create(audio, int(samples.size()), samples.data(), 0);
    if (s && !(talc_sound_set_loop(s, 1) && talc_sound_play(s))) {
        talc_sound_free(s);
        return nullptr;
    }
    return s;
}

double close_ms(TalcAudio audio)
{
    auto t0 = std::chrono::steady_clock::now();
    talc_audio_close(audio);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<uint8_t> trim_silence(const std::string& bytes)
{
    size_t b = bytes.find_first_not_of(char(128));
    size_t e = bytes.find_last_not_of(char(128));
    if (b == std::string::npos)
        return {};
    return std::vector<uint8_t>(bytes.begin() + long(b), bytes.begin() + long(e) + 1);
}

// Every byte but the silent level, in order.
std::vector<uint8_t> without_silence(const std::string& bytes)
{
    std::vector<uint8_t> kept;
    std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(kept), [](char c) { return uint8_t(c) != 128; });
    return kept;
}

// A loaded machine may run the device late but never drops what it was given, so the
// tests wait for progress (at most 10 s) instead of sleeping a fixed time.
template <typename Done>
bool wait_until(Done done)
{
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Until the disk file holds at least bytes past its leading silence.
bool wait_for_sound(const std::string& file, size_t bytes)
{
    return wait_until([&] { return trim_silence(test_env_read_file(file)).size() >= bytes; });
}

// Until the voice plays somewhere else than it does now.
bool wait_for_position_change(TalcSound s)
{
    int from = talc_sound_get_position(s);
    return wait_until([&] { return talc_sound_get_position(s) != from; });
}

} // namespace

TEST(AudioLevels, MillibelsAndDeviceVolumeAndPan)
{
    struct Case { int amplitude, mb; } cases[] = {
        { 0x7fff, 0 }, { 0x4000, -602 }, { 0x3fff, -603 }, { 0, -10000 },
        { -1, -10000 }, { 0x8000, 0 }, { 32, -6020 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(talc_audio_millibels(c.amplitude), c.mb) << c.amplitude;

    struct Levels { int volume, pan, volume_mb, pan_mb; } levels[] = {
        { 0x7fff, 0, -603, 0 },
        { 0x7fff, -0x7fff, 0, -10000 },
        { 0x7fff, 0x7fff, 0, 10000 },
        { 0, 0, -10000, 0 },
    };
    for (const Levels& l : levels) {
        int volume_mb = 1, pan_mb = 1;
        talc_audio_device_levels(l.volume, l.pan, &volume_mb, &pan_mb);
        EXPECT_EQ(volume_mb, l.volume_mb) << l.volume << " " << l.pan;
        EXPECT_EQ(pan_mb, l.pan_mb) << l.volume << " " << l.pan;
    }
}

TEST(AudioOpen, BackEndFollowsTheOptionsAndOnlyOneOpens)
{
    struct Case { const char* options; const TalcAudioBackend* backend; } cases[] = {
        { "[errorbox:no]", &talc_audio_dsound_backend },
        { "[waveout:no]", &talc_audio_dsound_backend },
        { "[dsnd:no]", &talc_audio_waveout_backend },
        { "[dsnd:no][waveout:no]", nullptr },
    };
    for (const Case& c : cases) {
        use(c.options, "dummy");
        TalcAudio audio = talc_audio_open(nullptr);
        EXPECT_EQ(talc_audio_current(), c.backend) << c.options;
        if (!audio)
            continue;
        EXPECT_EQ(talc_audio_open(nullptr), nullptr) << c.options;
        EXPECT_EQ(talc_audio_open_readback(nullptr, 88320, 690), nullptr) << c.options;
        EXPECT_EQ(talc_audio_current(), c.backend) << c.options;
        EXPECT_EQ(talc_audio_read_back(audio), nullptr) << c.options;
        EXPECT_EQ(talc_audio_update(audio), 1);
        talc_audio_close(audio);
        EXPECT_EQ(talc_audio_current(), nullptr);
    }
}

TEST(AudioOpen, QueuedOutputSettingsFromTheOptions)
{
    EXPECT_EQ(talc_audio_mixahead_fragments(1000), 32);
    EXPECT_EQ(talc_audio_mixahead_fragments(5), 1);
    EXPECT_EQ(talc_audio_mixahead_fragments(125), 8);
    EXPECT_EQ(talc_audio_mixahead_fragments(-40), 1);
    EXPECT_EQ(talc_audio_mixahead_fragments(2000000000), 32);

    struct Case { const char* options; std::vector<std::string> lines; } cases[] = {
        { "[dsnd:no][sound-mixahead:1000]", { "Waveout mixahead: 500\n", "Waveout rate: 22050\n" } },
        { "[dsnd:no][sound-mixahead:5][sound-channels:3]",
          { "Waveout mixahead: 15\n", "Waveout channels: 3\n" } },
        { "[dsnd:no][sound-rate:44100]", { "Waveout rate: 44100\n", "Waveout mixahead: 125\n" } },
        { "[dsnd:no][sound-rate:0]",
          { "unrecognized setting for sound-rate\n", "Waveout rate: 22050\n" } },
        { "[dsnd:no][sound-rate:500000]",
          { "unrecognized setting for sound-rate\n", "Waveout rate: 22050\n" } },
    };
    for (const Case& c : cases) {
        use(c.options, "dummy");
        LogMark mark;
        TalcAudio audio = talc_audio_open(nullptr);
        ASSERT_TRUE(audio) << c.options;
        std::string log = mark.since();
        for (const std::string& line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << c.options << ": " << line << log;
        EXPECT_NE(log.find("Audio opened!\n"), std::string::npos) << log;
        talc_audio_close(audio);
        log = mark.since();
        EXPECT_NE(log.find("Audio thread end\n"), std::string::npos) << log;
    }
}

TEST(AudioReadBack, BlocksOf690FramesAt88320Hz)
{
    use("[errorbox:no]", "dummy");
    TalcAudio audio = talc_audio_open_readback(nullptr, 88320, 690);
    ASSERT_TRUE(audio);
    EXPECT_EQ(talc_audio_current(), &talc_audio_readback_backend);
    EXPECT_EQ(talc_audio_open(nullptr), nullptr);

    std::vector<uint8_t> square(50, 255);
    square.resize(100, 0);
    TalcSound s = talc_sound_create(audio, 100, square.data(), 0);
    ASSERT_TRUE(s);
    talc_sound_set_rate(s, 88320);
    talc_sound_set_volume(s, 0x7fff);
    talc_sound_set_pan(s, 0);
    talc_sound_set_loop(s, 1);
    talc_sound_play(s);

    // 50 frames of hold on the first play, then the square from its start at level 15.
    std::vector<uint8_t> expect(100, 128);
    while (expect.size() < 3 * 1380) {
        size_t k = (expect.size() / 2 - 50) % 100;
        uint8_t v = k < 50 ? 128 + 59 : 128 - 60;
        expect.push_back(v);
        expect.push_back(v);
    }
    std::vector<uint8_t> got;
    for (int block = 0; block < 3; ++block) {
        const uint8_t* b = talc_audio_read_back(audio);
        ASSERT_TRUE(b);
        got.insert(got.end(), b, b + 1380);
        EXPECT_EQ(talc_sound_get_position(s), (690 * (block + 1) - 50) % 100);
    }
    EXPECT_EQ(got, expect);
    talc_sound_free(s);
    talc_audio_close(audio);
    EXPECT_EQ(talc_audio_current(), nullptr);
}

TEST(AudioEndToEnd, QueuedOutputReachesTheDeviceAsMixed)
{
    std::string file = test_env_make_folder("wave") + "/out.raw";
    // The deepest mix-ahead: the audio thread can fall half a second behind before the
    // device runs dry and pads with silence.
    use("[dsnd:no][sound-mixahead:1000]", "disk", file);
    TalcAudio audio = talc_audio_open(nullptr);
    ASSERT_TRUE(audio);
    ASSERT_EQ(talc_audio_current(), &talc_audio_waveout_backend);
    std::vector<uint8_t> wave = test_wave();
    TalcSound s = play_looping(audio, wave);
    ASSERT_TRUE(s);
    const size_t enough = 22050 * 2 * 4 / 10; // 0.4 s
    EXPECT_TRUE(wait_for_sound(file, enough));
    EXPECT_TRUE(wait_for_position_change(s));
    EXPECT_LT(talc_sound_get_position(s), int(wave.size()));
    talc_sound_free(s);
    talc_audio_close(audio);

    // The same voice through a mixer of our own gives the bytes the device must have had.
    const int frames = 22050 / 64;
    std::vector<int32_t> acc(2 * frames);
    std::vector<uint8_t> block(2 * frames);
    TalcMixer m;
    talc_mixer_init(&m, 22050, 1, frames, 16);
    m.left = acc.data();
    m.right = acc.data() + frames;
    m.output = block.data();
    TalcMixerVoice* v = talc_mixer_voice_create(&m, int(wave.size()), wave.data(), 0);
    talc_mixer_voice_set_loop(v, 1);
    talc_mixer_voice_play(v);
    std::string mixed;
    for (int i = 0; i < 128; ++i) {
        talc_mixer_mix_block(&m);
        mixed.append(block.begin(), block.end());
    }
    talc_mixer_voice_free(v);

    // A device that ran dry on a loaded machine pads with silence between blocks; the
    // voice never mixes to the silent level itself, so every silent byte is padding.
    std::vector<uint8_t> heard = without_silence(test_env_read_file(file));
    std::vector<uint8_t> expect = without_silence(mixed);
    std::vector<uint8_t> mixed_core = trim_silence(mixed);
    ASSERT_EQ(std::count(mixed_core.begin(), mixed_core.end(), 128), 0);
    EXPECT_GE(heard.size(), enough);
    ASSERT_LE(heard.size(), expect.size());
    size_t first_difference = 0;
    while (first_difference < heard.size() && heard[first_difference] == expect[first_difference])
        ++first_difference;
    EXPECT_EQ(first_difference, heard.size()) << "of " << heard.size() << " bytes";
}

TEST(AudioEndToEnd, DeviceVoicesReachTheDeviceSampleForSample)
{
    std::string file = test_env_make_folder("dsound") + "/out.raw";
    use("[errorbox:no]", "disk", file);
    TalcAudio audio = talc_audio_open(nullptr);
    ASSERT_TRUE(audio);
    ASSERT_EQ(talc_audio_current(), &talc_audio_dsound_backend);
    std::vector<uint8_t> wave = test_wave();
    std::vector<uint8_t> ring(wave.size(), 128);
    TalcSound s = talc_sound_create(audio, int(ring.size()), ring.data(), 0);
    ASSERT_TRUE(s);
    // Streamed in the way the engine sound does it: one write that wraps at the end.
    std::vector<uint8_t> rotated;
    for (size_t j = 0; j < wave.size(); ++j)
        rotated.push_back(wave[(30 + j) % wave.size()]);
    EXPECT_TRUE(talc_sound_write(s, int(rotated.size()), rotated.data(), 30));
    // The device mixes at 22,050 Hz: this rate steps one sample per frame, and full pan
    // right plays the samples unchanged on the right and nothing on the left.
    EXPECT_TRUE(talc_sound_set_rate(s, 22050));
    EXPECT_TRUE(talc_sound_set_volume(s, 0x7fff));
    EXPECT_TRUE(talc_sound_set_pan(s, 0x7fff));
    talc_sound_set_loop(s, 1);
    EXPECT_TRUE(talc_sound_play(s));
    const size_t enough = 22050 * 4 / 10; // frames: 0.4 s
    EXPECT_TRUE(wait_for_sound(file, 2 * enough));
    EXPECT_TRUE(wait_for_position_change(s));
    talc_sound_free(s);
    talc_audio_close(audio);

    std::string bytes = test_env_read_file(file);
    ASSERT_EQ(bytes.size() % 2, 0u);
    size_t frames = bytes.size() / 2;
    size_t first = 0;
    while (first < frames && uint8_t(bytes[2 * first + 1]) == 128)
        ++first;
    size_t last = frames;
    while (last > first && uint8_t(bytes[2 * last - 1]) == 128)
        --last;
    EXPECT_GE(last - first, enough - 1);
    size_t wrong = 0;
    for (size_t f = first; f < last; ++f) {
        wrong += uint8_t(bytes[2 * f]) != 128;
        wrong += uint8_t(bytes[2 * f + 1]) != wave[(f - first) % wave.size()];
    }
    EXPECT_EQ(wrong, 0u) << "of " << last - first << " frames";
}

TEST(AudioClose, ReturnsPromptlyWhileAVoicePlays)
{
    // A close waits for the audio thread and the device, never for what is queued (here a
    // whole second of it). A loaded machine can hold up any one close, so the best of three
    // tries counts, against a bound well under the queued second.
    struct Case { const char* options; const TalcAudioBackend* backend; } cases[] = {
        { "[errorbox:no]", &talc_audio_dsound_backend },
        { "[dsnd:no][sound-mixahead:1000]", &talc_audio_waveout_backend },
    };
    std::vector<uint8_t> wave = test_wave();
    for (const Case& c : cases) {
        double best = 1e9;
        for (int attempt = 0; attempt < 3 && best >= 400.0; ++attempt) {
            use(c.options, "disk", test_env_make_folder("close") + "/out.raw");
            TalcAudio audio = talc_audio_open(nullptr);
            ASSERT_TRUE(audio) << c.options;
            ASSERT_EQ(talc_audio_current(), c.backend) << c.options;
            TalcSound s = play_looping(audio, wave);
            ASSERT_TRUE(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            talc_sound_free(s);
            best = std::min(best, close_ms(audio));
        }
        EXPECT_LT(best, 400.0) << c.options;
    }
}

TEST(AudioThreads, VoiceCallsWhileTheDeviceMixes)
{
    // Every voice call races the thread that mixes (the audio thread, or the device's own
    // callback). Each round pauses after a different call for longer than a fragment, so
    // under a thread sanitizer a call that skips the lock meets a mix it is not ordered with.
    std::vector<uint8_t> wave = test_wave();
    const int calls = 12;
    for (const char* options : { "[errorbox:no]", "[dsnd:no][sound-mixahead:5]" }) {
        use(options, "dummy");
        TalcAudio audio = talc_audio_open(nullptr);
        ASSERT_TRUE(audio) << options;
        TalcSound ring = play_looping(audio, wave);
        ASSERT_TRUE(ring);
        for (int i = 0; i < 2 * calls; ++i) {
            int call = 0;
            auto then = [&] {
                if (call++ == i % calls)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            };
            TalcSound s = talc_sound_create(audio, int(wave.size()), wave.data(), 0);
            ASSERT_TRUE(s) << options;
            then();
            EXPECT_TRUE(talc_sound_set_loop(s, i % 3 != 0));
            then();
            EXPECT_TRUE(talc_sound_play(s));
            then();
            EXPECT_TRUE(talc_sound_set_rate(s, 8000 + 700 * i));
            then();
            EXPECT_TRUE(talc_sound_set_volume(s, (i * 1597) & 0x7fff));
            then();
            EXPECT_TRUE(talc_sound_set_pan(s, (i * 5231) % 0xfffe - 0x7fff));
            then();
            TalcSound twin = talc_sound_duplicate(s);
            ASSERT_TRUE(twin) << options;
            then();
            EXPECT_TRUE(talc_sound_play(twin));
            then();
            EXPECT_TRUE(talc_sound_write(ring, 37, wave.data(), (i * 7) % int(wave.size())));
            then();
            int position = talc_sound_get_position(ring);
            EXPECT_GE(position, 0);
            EXPECT_LT(position, int(wave.size()));
            then();
            EXPECT_TRUE(talc_sound_stop(s));
            then();
            talc_sound_free(s);
            then();
            talc_sound_free(twin);
        }
        talc_sound_free(ring);
        talc_audio_close(audio);
    }
}

TEST(AudioDevice, OnlyStreamingVoicesChangeRateAndDuplicatesOutliveTheOriginal)
{
    use("[errorbox:no]", "dummy");
    TalcAudio audio = talc_audio_open(nullptr);
    ASSERT_TRUE(audio);
    std::vector<uint8_t> silence(64, 128);
    TalcSound s = talc_sound_create(audio, 64, silence.data(), 0);
    ASSERT_TRUE(s);
    TalcSound fixed = talc_sound_create(audio, 64, silence.data(), 11025);
    ASSERT_TRUE(fixed);
    // Only a streaming voice has a rate control on the device.
    EXPECT_TRUE(talc_sound_set_rate(s, 44100));
    EXPECT_FALSE(talc_sound_set_rate(fixed, 44100));
    TalcSound twin = talc_sound_duplicate(s);
    ASSERT_TRUE(twin);
    talc_sound_free(s);
    talc_sound_free(fixed);
    EXPECT_TRUE(talc_sound_play(twin));
    talc_sound_free(twin);
    talc_audio_close(audio);
}

TEST(AudioFatal, OutOfMemoryClosesTheOpenAudio)
{
    use("[dsnd:no][errorbox:no]", "dummy");
    LogMark mark;
    EXPECT_EXIT(
        {
            if (talc_audio_open(nullptr))
                mem_fatal();
            exit(3);
        },
        testing::ExitedWithCode(1), "Out of virtual memory");
    std::string log = mark.since();
    size_t opened = log.find("Audio opened!\n");
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_NE(log.find("Closing audio\n", opened), std::string::npos) << log;
    EXPECT_NE(log.find("Audio thread end\n", opened), std::string::npos) << log;
}
