/*
 * Checks the mixer by comparing its output bytes exactly, and in places its level lists and stored
 * samples, with values worked out by hand. A test that listens builds a Rig, creates voices on it
 * from unsigned bytes centred on 128, sets their loop, level or rate, plays them and calls
 * block(). Voices keep their position and pending level changes from one block to the next, so the
 * order of the calls is part of what is expected. Rig does not free voices, so each test frees its
 * own.
 */
#include "platform/talc_mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A mixer with its own buffers, the way a back-end sets one up.
struct Rig {
    // The mixer points into acc and out below, so a copied Rig would still mix into the buffers of
    // the first one.
    TalcMixer m;
    std::vector<int32_t> acc;
    std::vector<uint8_t> out;
    // Both sides share acc: with 64 stereo frames the left side starts at element 0 and the right
    // at 64, and the output takes 128 interleaved bytes. A mono mixer has a null right side and
    // one byte a frame.
    Rig(int rate, int stereo, int frames, int limit)
        : acc(size_t(frames) * 2), out(size_t(frames) * (stereo ? 2 : 1))
    {
        talc_mixer_init(&m, rate, stereo, frames, limit);
        m.left = acc.data();
        m.right = stereo ? acc.data() + frames : nullptr;
        m.output = out.data();
    }
    std::vector<uint8_t> block()
    {
        talc_mixer_mix_block(&m);
        return out;
    }
    TalcMixerVoice* voice(const std::vector<uint8_t>& samples, int rate = 0)
    {
        return talc_mixer_voice_create(&m, int(samples.size()), samples.data(), rate);
    }
};

// The byte for one voice alone on a side: the signed table entry moved back to the centre. Level
// 15 with sample 60 gives 128 - 31 = 97.
uint8_t at(int level, int sample)
{
    return uint8_t(128 + talc_mixer_table_entry(level, sample));
}

std::vector<uint8_t> repeated(std::initializer_list<std::pair<int, uint8_t>> runs)
{
    std::vector<uint8_t> v;
    for (const auto& r : runs)
        v.insert(v.end(), size_t(r.first), r.second);
    return v;
}

// Stereo bytes with both sides equal.
std::vector<uint8_t> both(const std::vector<uint8_t>& mono)
{
    std::vector<uint8_t> v;
    for (uint8_t b : mono) {
        v.push_back(b);
        v.push_back(b);
    }
    return v;
}

} // namespace

TEST(Mixer, LevelsFollowVolumeAndPan)
{
    // The sides share the levels 0 to 31, so full volume at the centre gives 15 each. The 7 and 8
    // are what 0x4000 x 0x7fff / 2^26, just under 8, and 0x4000 x 0x8000 / 2^26, exactly 8, round
    // down to.
    struct Case { int stereo, volume, pan, left, right; } cases[] = {
        { 1, 0x7fff, 0, 15, 15 },
        { 1, 0x7fff, 0x7fff, 0, 31 },
        { 1, 0x7fff, -0x8000, 31, 0 },
        { 1, 0x4000, 0, 7, 8 },   // the right product has one more step
        { 1, 0, 0, 0, 0 },
        { 1, 0x12345, 0x12345, 0, 31 }, // both clamped
        { 0, 0x7fff, 0x7fff, 31, 0 },   // mono: every pan is the left side
        { 0, 0x7fff, 0, 31, 0 },
    };
    for (const Case& c : cases) {
        Rig rig(22050, c.stereo, 64, 16);
        TalcMixerVoice* v = rig.voice({ 1, 2, 3 });
        ASSERT_TRUE(v);
        talc_mixer_voice_set_volume(v, c.volume);
        talc_mixer_voice_set_pan(v, c.pan);
        EXPECT_EQ(v->side[0].target, c.left) << c.stereo << " " << c.volume << " " << c.pan;
        EXPECT_EQ(v->side[1].target, c.right) << c.stereo << " " << c.volume << " " << c.pan;
        talc_mixer_voice_free(v);
    }
}

TEST(Mixer, PlayingVoiceMovesToTheListsOfItsNewLevels)
{
    Rig rig(22050, 1, 64, 16);
    TalcMixerVoice* a = rig.voice({ 1, 2, 3 });
    TalcMixerVoice* b = rig.voice({ 1, 2, 3 });
    talc_mixer_voice_play(a);
    talc_mixer_voice_play(b);
    EXPECT_EQ(rig.m.lists[0][15], &b->side[0]); // newest first
    EXPECT_EQ(rig.m.lists[0][15]->next, &a->side[0]);
    // Both sides are relinked at once, before any block is mixed, and a side at level 0 stays in a
    // list. Taking out a, the tail, must leave b as the head with a null next.
    talc_mixer_voice_set_pan(a, 0x7fff);
    EXPECT_EQ(rig.m.lists[0][0], &a->side[0]);
    EXPECT_EQ(rig.m.lists[1][31], &a->side[1]);
    EXPECT_EQ(rig.m.lists[0][15], &b->side[0]);
    EXPECT_EQ(rig.m.lists[0][15]->next, nullptr);
    talc_mixer_voice_free(a);
    talc_mixer_voice_free(b);
    EXPECT_EQ(rig.m.lists[0][15], nullptr);
    EXPECT_EQ(rig.m.lists[1][31], nullptr);
}

TEST(Mixer, TableEntries)
{
    // The entries equal level x (sample - 128) / 32 rounded toward zero: level 1 with 95 is -33 /
    // 32, so -1, where rounding down would give -2.
    struct Case { int level, sample, entry; } cases[] = {
        { 16, 255, 63 }, { 16, 0, -64 }, { 16, 129, 0 }, { 16, 128, 0 }, { 16, 127, 0 },
        { 31, 0, -124 }, { 31, 255, 123 }, { 1, 255, 3 }, { 1, 95, -1 }, { 15, 60, -31 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(talc_mixer_table_entry(c.level, c.sample), c.entry) << c.level << " " << c.sample;
}

TEST(Mixer, VoiceLimitOfOneSoundsOnlyTheLeftSideOfTheNewestVoice)
{
    Rig rig(22050, 1, 8, 1);
    TalcMixerVoice* older = rig.voice(std::vector<uint8_t>(16, 200));
    TalcMixerVoice* newer = rig.voice(std::vector<uint8_t>(16, 60));
    for (TalcMixerVoice* v : { older, newer }) {
        talc_mixer_voice_set_loop(v, 1);
        talc_mixer_voice_play(v);
    }
    // A fresh voice holds at level 0 while its first samples keep their sign: all 16 here.
    EXPECT_EQ(rig.block(), std::vector<uint8_t>(16, 128));
    // The limit counts sides rather than voices: the left side of the newest voice takes the one
    // place, so its right side stays at 128. This block sounds although no sample has crossed 128,
    // so the hold does not outlast the block it began in.
    std::vector<uint8_t> expect;
    for (int f = 0; f < 8; ++f) {
        expect.push_back(at(15, 60));
        expect.push_back(128);
    }
    EXPECT_EQ(rig.block(), expect);
    talc_mixer_voice_free(older);
    talc_mixer_voice_free(newer);
}

TEST(Mixer, LevelChangeWaitsForTheSamplesToCrossTheMidpoint)
{
    Rig rig(22050, 1, 20, 16);
    TalcMixerVoice* v = rig.voice(repeated({ { 8, 200 }, { 8, 50 } }));
    talc_mixer_voice_set_loop(v, 1);
    talc_mixer_voice_play(v);
    // First play: 8 silent frames of hold, then the samples from the start.
    EXPECT_EQ(rig.block(), both(repeated({ { 8, 128 }, { 8, at(15, 200) }, { 4, at(15, 50) } })));
    talc_mixer_voice_set_volume(v, 0);
    // The last four low samples still sound; the crossing to 200 silences the voice.
    EXPECT_EQ(rig.block(), both(repeated({ { 4, at(15, 50) }, { 16, 128 } })));
    EXPECT_EQ(rig.block(), std::vector<uint8_t>(40, 128));
    // A voice at level 0 keeps moving: 12 + 20 + 20 = 52 samples, which wraps to position 4.
    EXPECT_EQ(talc_mixer_voice_position(v), (12 + 20 + 20) % 16);
    talc_mixer_voice_free(v);
}

TEST(Mixer, FourFullScaleVoicesClip)
{
    Rig rig(22050, 1, 6, 16);
    std::vector<TalcMixerVoice*> voices;
    // At level 15 a voice adds 59 for sample 255 and takes away 60 for 0. Four of them reach 128 +
    // 236 = 364 and 128 - 240 = -112, which must clip to 255 and 0 rather than wrap in a byte; two
    // would still fit.
    for (int i = 0; i < 4; ++i) {
        voices.push_back(rig.voice({ 255, 0 }));
        talc_mixer_voice_set_loop(voices.back(), 1);
        talc_mixer_voice_play(voices.back());
    }
    EXPECT_EQ(rig.block(), both({ 128, 255, 0, 255, 0, 255 }));
    EXPECT_EQ(rig.block(), both({ 0, 255, 0, 255, 0, 255 }));
    for (TalcMixerVoice* v : voices)
        talc_mixer_voice_free(v);
}

TEST(Mixer, OneShotVoiceEndsInTheSecondBlockAndIsUnlinked)
{
    Rig rig(22050, 0, 64, 16);
    std::vector<uint8_t> samples;
    for (int k = 0; k < 100; ++k)
        samples.push_back(k % 2 ? 60 : 200);
    TalcMixerVoice* v = rig.voice(samples);
    talc_mixer_voice_play(v);
    EXPECT_EQ(talc_mixer_voice_position(v), 0);

    std::vector<uint8_t> first(1, 128); // one frame of hold before the first crossing
    for (int k = 0; k < 63; ++k)
        first.push_back(at(31, samples[size_t(k)]));
    EXPECT_EQ(rig.block(), first);
    EXPECT_TRUE(v->playing);
    EXPECT_EQ(talc_mixer_voice_position(v), 63);

    std::vector<uint8_t> second;
    for (int k = 63; k < 100; ++k)
        second.push_back(at(31, samples[size_t(k)]));
    // The first block played 63 samples, so 37 are left and the last 27 frames must be silent.
    second.resize(64, 128);
    EXPECT_EQ(rig.block(), second);
    EXPECT_FALSE(v->playing);
    EXPECT_EQ(rig.m.lists[0][31], nullptr);
    EXPECT_EQ(rig.m.lists[1][0], nullptr);
    EXPECT_EQ(talc_mixer_voice_position(v), 0);
    EXPECT_EQ(rig.block(), std::vector<uint8_t>(64, 128));
    talc_mixer_voice_free(v);
}

TEST(Mixer, RunningOutDuringTheFirstHoldStillPlaysTheVoice)
{
    // Every sample has the same sign, so the hold of the first play reaches the end of
    // the data; the pending restart must start the voice over instead of ending it.
    Rig rig(22050, 0, 8, 16);
    TalcMixerVoice* v = rig.voice({ 200, 210, 220, 230 });
    talc_mixer_voice_play(v);
    EXPECT_EQ(rig.block(), repeated({ { 4, 128 }, { 1, at(31, 200) }, { 1, at(31, 210) },
                                      { 1, at(31, 220) }, { 1, at(31, 230) } }));
    EXPECT_FALSE(v->playing);
    talc_mixer_voice_free(v);
}

TEST(Mixer, StoppedVoiceFallsSilentAtTheCrossingAndIsUnlinked)
{
    Rig rig(22050, 0, 8, 16);
    // The first block ends after sample 6. The second plays sample 7 and then goes silent at the
    // end of the data, although sample 0 lies on the same side of 128.
    TalcMixerVoice* v = rig.voice({ 60, 200, 200, 200, 60, 60, 60, 60 });
    talc_mixer_voice_set_loop(v, 1);
    talc_mixer_voice_play(v);
    rig.block(); // one frame of hold, then samples 0..6
    talc_mixer_voice_stop(v);
    EXPECT_EQ(rig.block(), repeated({ { 1, at(31, 60) }, { 7, 128 } }));
    EXPECT_FALSE(v->playing);
    EXPECT_EQ(rig.m.lists[0][31], nullptr);
    talc_mixer_voice_free(v);
}

TEST(Mixer, SilentVoiceStillAdvancesByItsRate)
{
    Rig rig(22050, 1, 64, 16);
    std::vector<uint8_t> samples(1000, 200);
    // One sample on the other side of 128 ends the hold after a single frame; without it the hold
    // would fill the block.
    samples[0] = 60;
    TalcMixerVoice* v = rig.voice(samples);
    talc_mixer_voice_set_loop(v, 1);
    talc_mixer_voice_set_rate(v, 44100);
    talc_mixer_voice_set_volume(v, 0);
    talc_mixer_voice_play(v);
    EXPECT_EQ(rig.block(), std::vector<uint8_t>(128, 128));
    EXPECT_EQ(talc_mixer_voice_position(v), 63 * 2); // one frame of hold, then 63 x 2
    for (int i = 0; i < 8; ++i)
        rig.block();
    // 126 + 1024 = 1150 wraps to 150. Skipping silent voices would make them come back at the
    // wrong place when their volume rises.
    EXPECT_EQ(talc_mixer_voice_position(v), (126 + 8 * 128) % 1000);

    // At two billion samples a second a block's advance is far past 2^32 before it wraps:
    // one frame of hold, then 63 x 2e9 / 22050, then 64 x 2e9 / 22050.
    talc_mixer_voice_set_rate(v, 2000000000);
    talc_mixer_voice_play(v);
    rig.block();
    EXPECT_EQ(talc_mixer_voice_position(v), 5714285 % 1000);
    rig.block();
    EXPECT_EQ(talc_mixer_voice_position(v), (5714285 + 5804988) % 1000);
    talc_mixer_voice_free(v);
}

TEST(Mixer, WriteWrapsAtTheEndOfTheSamples)
{
    Rig rig(22050, 1, 64, 16);
    TalcMixerVoice* ring = rig.voice(std::vector<uint8_t>(32768, 128));
    const uint8_t ten[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    // Three bytes fit before the end and seven go to positions 0 to 6; the neighbours at 7 and
    // 32764 must keep their 128.
    talc_mixer_voice_write(ring, 10, ten, 32768 - 3);
    const uint8_t* s = ring->samples->data;
    EXPECT_EQ(std::vector<uint8_t>(s + 32765, s + 32768), std::vector<uint8_t>({ 1, 2, 3 }));
    EXPECT_EQ(std::vector<uint8_t>(s, s + 8), std::vector<uint8_t>({ 4, 5, 6, 7, 8, 9, 10, 128 }));
    EXPECT_EQ(s[32764], 128);

    // A run longer than the samples: only its tail lands, each byte where it would have.
    TalcMixerVoice* small = rig.voice(std::vector<uint8_t>(8, 0));
    std::vector<uint8_t> run;
    for (int j = 0; j < 20; ++j)
        run.push_back(uint8_t(j));
    talc_mixer_voice_write(small, 20, run.data(), 2);
    const uint8_t* t = small->samples->data;
    // Byte j belongs at (2 + j) % 8. The last eight are 12 to 19, so 12 lands at position 6, 14 at
    // 0 and 19 at 5.
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(t[p], 12 + (p + 8 - 6) % 8) << p;
    talc_mixer_voice_free(ring);
    talc_mixer_voice_free(small);
}

TEST(Mixer, VoiceAtHalfTheOutputRatePlaysEachSampleTwice)
{
    Rig rig(22050, 0, 8, 16);
    TalcMixerVoice* v = rig.voice({ 10, 20, 30, 40 }, 11025);
    ASSERT_TRUE(v);
    // 4 x 22050 / 11025 = 8: the samples are resampled once, at creation, and playback then takes
    // one stored sample a frame.
    ASSERT_EQ(v->samples->length, 8u);
    EXPECT_EQ(std::vector<uint8_t>(v->samples->data, v->samples->data + 8),
              std::vector<uint8_t>({ 10, 10, 20, 20, 30, 30, 40, 40 }));
    talc_mixer_voice_set_loop(v, 1);
    talc_mixer_voice_play(v);
    EXPECT_EQ(rig.block(), std::vector<uint8_t>(8, 128)); // all below 128: a whole block of hold
    EXPECT_EQ(rig.block(), std::vector<uint8_t>({ at(31, 10), at(31, 10), at(31, 20), at(31, 20),
                                                  at(31, 30), at(31, 30), at(31, 40), at(31, 40) }));
    talc_mixer_voice_free(v);
}

TEST(Mixer, EmptyVoicesAreRefusedAndDuplicatesShareSamples)
{
    Rig rig(22050, 1, 64, 16);
    uint8_t one = 5;
    EXPECT_EQ(talc_mixer_voice_create(&rig.m, 0, &one, 0), nullptr);
    EXPECT_EQ(talc_mixer_voice_create(&rig.m, 1, &one, 44100), nullptr); // resampled to 0

    TalcMixerVoice* v = rig.voice({ 1, 2, 3, 4 });
    talc_mixer_voice_set_pan(v, 0x7fff);
    talc_mixer_voice_play(v);
    // A duplicate takes over the levels but not the playing state, and counts as a second owner of
    // the samples. Freeing v must therefore leave the data for d, which the write below relies on.
    TalcMixerVoice* d = talc_mixer_voice_duplicate(v);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->samples, v->samples);
    EXPECT_EQ(d->samples->references, 2);
    EXPECT_FALSE(d->playing);
    EXPECT_EQ(d->side[1].target, 31);
    talc_mixer_voice_free(v);
    const uint8_t nine = 9;
    talc_mixer_voice_write(d, 1, &nine, 3);
    EXPECT_EQ(d->samples->data[3], 9);
    EXPECT_EQ(d->samples->references, 1);
    talc_mixer_voice_free(d);
}

TEST(Mixer, FractionalStepUsesTheFixedPointFractionOfTheOutputRate)
{
    // 33,075 / 22,050 is 1 + 11025 x floor(2^31 / 22050) x 2 / 2^32, a little under 1.5,
    // so the third frame still reads sample 2.
    Rig rig(22050, 0, 8, 16);
    std::vector<uint8_t> samples(100);
    // Sample 0 alone is above 128, which ends the hold after one frame; every other value is its
    // own index, so the output shows which position was read.
    for (int k = 0; k < 100; ++k)
        samples[size_t(k)] = uint8_t(k ? k : 200);
    TalcMixerVoice* v = rig.voice(samples);
    talc_mixer_voice_set_rate(v, 33075);
    talc_mixer_voice_set_loop(v, 1);
    talc_mixer_voice_play(v);
    std::vector<uint8_t> expect(1, 128);
    // The positions are 0 and then just under 1.5, 3, 4.5, 6, 7.5 and 9, cut to whole samples. The
    // seventh step leaves the voice just under 10.5.
    for (int pos : { 0, 1, 2, 4, 5, 7, 8 })
        expect.push_back(at(31, samples[size_t(pos)]));
    EXPECT_EQ(rig.block(), expect);
    EXPECT_EQ(talc_mixer_voice_position(v), 10);

    // Near the end of a looping voice the position wraps and keeps its fraction.
    for (int i = 0; i < 8; ++i)
        rig.block();
    int before = talc_mixer_voice_position(v);
    rig.block();
    int after = talc_mixer_voice_position(v);
    EXPECT_LT(after, 100);
    // Eight steps come to just under 12, here from about 6.5 to about 18.5. Adding 100 keeps the
    // difference positive if the voice wraps between the two readings.
    EXPECT_EQ((after - before + 100) % 100, 12);
    talc_mixer_voice_free(v);
}

TEST(Mixer, ResampledLengthDoesNotOverflow)
{
    // 100,000 x 192,000 is past 2^32: the new length needs the 64-bit product.
    Rig rig(192000, 1, 64, 16);
    std::vector<uint8_t> samples(100000);
    for (size_t k = 0; k < samples.size(); ++k)
        samples[k] = uint8_t(k);
    TalcMixerVoice* v = rig.voice(samples, 44100);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->samples->length, 435374u);
    // The last stored sample comes from 435,373 x 100,000 / 435,374 = 99,999, the last one given,
    // so the resampling stays inside the source. This index needs 64 bits too, hence the ull.
    EXPECT_EQ(v->samples->data[435373], samples[435373ull * 100000 / 435374]);
    talc_mixer_voice_free(v);
}
