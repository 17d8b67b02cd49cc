/*
 * Mixes 8-bit voices into blocks of 8-bit output. A voice has a left and a right side, and while
 * it plays each side is linked into the list of its own level for its channel.
 * talc_mixer_mix_block walks those lists, mix_side adds the sounding ones into 32-bit sums, and
 * the sums are clipped at the end. The voice calls set fields and move list links, so what they
 * ask for is heard in the next block. Nothing here takes a lock, so a voice call must not overlap
 * a mix.
 */
#include "platform/talc_mixer.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace {

// For each level 1..31 the signed contribution of every unsigned sample, so that mixing
// is one lookup and one add. Level 0 is silence and is never looked up.
struct LevelTable {
    // The strongest entry is level 31 on sample 0: 128 * 31 / 32 = 124, so -124, which fits
    // int8_t.
    int8_t entry[TALC_MIXER_LEVELS][256];
    LevelTable()
    {
        memset(entry, 0, sizeof entry);
        for (int level = 1; level < TALC_MIXER_LEVELS; ++level)
            for (int s = 0; s < 256; ++s) {
                int d = s - 128;
                int magnitude = (d < 0 ? -d : d) * level / 32;
                entry[level][s] = int8_t(d < 0 ? -magnitude : magnitude);
            }
    }
};

const LevelTable& levels()
{
    static const LevelTable table; // built once, thread-safe, on the first use
    return table;
}

void side_link(TalcMixer* m, TalcMixerSide* s, int channel)
{
    TalcMixerSide** head = &m->lists[channel][s->target];
    s->prev = nullptr;
    s->next = *head;
    if (*head)
        (*head)->prev = s;
    *head = s;
}

// Must run before target changes, because target selects the list whose head may need replacing.
void side_unlink(TalcMixer* m, TalcMixerSide* s, int channel)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        m->lists[channel][s->target] = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
}

void voice_link(TalcMixerVoice* v)
{
    side_link(v->mixer, &v->side[0], 0);
    side_link(v->mixer, &v->side[1], 1);
}

void voice_unlink(TalcMixerVoice* v)
{
    side_unlink(v->mixer, &v->side[0], 0);
    side_unlink(v->mixer, &v->side[1], 1);
}

void voice_set_targets(TalcMixerVoice* v)
{
    // Unsigned 32-bit products: 0xffff x 0x7fff stays below 2^31, and >> 26 leaves 0..31.
    uint32_t volume = uint32_t(v->volume);
    // At volume 0x7fff, pan 0 puts both sides on level 15; pan -0x8000 puts the left on 31 and the
    // right on 0.
    v->side[0].target = int((uint32_t(0x7fff - v->pan) * volume) >> 26);
    v->side[1].target = int((volume * uint32_t(v->pan + 0x8000)) >> 26);
}

// Moves a playing voice to the lists of its new levels (at their fronts).
template <typename Change>
void voice_relevel(TalcMixerVoice* v, Change change)
{
    // The links depend on the old target, so the voice leaves its lists before the change and
    // joins the new ones after it. A stopped voice gets its new targets alone and is linked when
    // played.
    if (v->playing)
        voice_unlink(v);
    change();
    voice_set_targets(v);
    if (v->playing)
        voice_link(v);
}

struct Step {
    uint32_t whole;
    uint32_t fraction; // 2^-32 units
};

// Source samples per output frame. From 11025 to 22050 whole is 0 and fraction is 2147471550, just
// under a half: the division rounds down, so the product can't exceed 32 bits.
Step voice_step(const TalcMixerVoice* v)
{
    uint32_t out = uint32_t(v->output_rate);
    uint32_t rate = uint32_t(v->rate);
    Step s;
    s.whole = rate / out;
    s.fraction = uint32_t(uint64_t(rate % out) * uint64_t(0x80000000u / out) * 2u);
    return s;
}

// The sum of the fractions carries into the whole part: 0xC0000000 plus 0x80000000 leaves
// 0x40000000 and moves one sample further.
inline void advance(uint64_t* position, uint32_t* fraction, Step step)
{
    uint64_t f = uint64_t(*fraction) + step.fraction;
    *fraction = uint32_t(f);
    *position += step.whole + (f >> 32);
}

// Mixes one side into acc (null for the missing right channel of a mono mixer).
void mix_side(const TalcMixer* m, TalcMixerSide* s, int32_t* acc, bool may_sound)
{
    TalcMixerVoice* v = s->voice;
    const uint8_t* p = v->samples->data;
    const uint64_t n = v->samples->length;
    const int frames = m->frames;
    const Step step = voice_step(v);
    const LevelTable& table = levels();

    // A side over the limit and a stopped voice both aim for level 0, yet still pass through the
    // hold below before they fall silent.
    int level = may_sound && !v->ended && acc ? s->target : 0;
    int current = acc ? s->current : 0;
    uint64_t pos = s->position;
    uint32_t frac = s->fraction;
    int f = 0;

    // Hold the old level until the samples cross the midpoint, so a change or a restart
    // does not click. Held at level 0 the side only moves on (there is no table to read).
    if ((current != 0 && level != current) || v->restart) {
        const int8_t* t = current ? table.entry[current] : nullptr;
        const int sign = p[pos] & 0x80;
        while (f < frames && pos < n && (p[pos] & 0x80) == sign) {
            if (t)
                acc[f] += t[p[pos]];
            ++f;
            advance(&pos, &frac, step);
        }
        if (pos >= n) {
            pos = v->loop ? pos % n : 0;
            // A pending restart starts the voice over anyway: running out here is no end.
            if (!v->loop && !v->restart)
                v->ended = 1;
        }
    }
    // Set even when the hold filled the whole block, so a hold lasts one block at most.
    s->current = level;
    // The flag stays set, since the voice's other side may have yet to see it;
    // talc_mixer_mix_block clears it after both.
    if (v->restart) {
        pos = 0;
        frac = 0;
    }

    if (!v->ended && f < frames) {
        if (level == 0) {
            // A silent side skips the rest in one step: 100 frames at 11025 into 22050 move 50
            // samples.
            pos += uint64_t(frames - f) * uint64_t(uint32_t(v->rate)) / uint64_t(uint32_t(v->output_rate));
            if (pos >= n) {
                if (v->loop) {
                    pos %= n;
                } else {
                    v->ended = 1;
                    pos = 0;
                    frac = 0;
                }
            }
        } else if (step.whole == 1 && step.fraction == 0) {
            const int8_t* t = table.entry[level];
            while (f < frames) {
                uint64_t run = uint64_t(frames - f);
                if (run > n - pos)
                    run = n - pos;
                int32_t* a = acc + f;
                const uint8_t* q = p + pos;
                for (uint64_t k = 0; k < run; ++k)
                    a[k] += t[q[k]];
                f += int(run);
                pos += run;
                if (pos >= n) {
                    pos = 0;
                    if (!v->loop) {
                        v->ended = 1;
                        break;
                    }
                }
            }
        } else {
            // 32.32 fixed point in one word; each run stops where the data ends, so the
            // inner loop needs no bounds check.
            const int8_t* t = table.entry[level];
            const uint64_t stride = (uint64_t(step.whole) << 32) | step.fraction;
            // Creation keeps n below 2^31, so the shift fits and leaves room for at plus one
            // stride.
            const uint64_t end = n << 32;
            uint64_t at = (pos << 32) | frac;
            while (f < frames) {
                uint64_t run = uint64_t(frames - f);
                // A rate of 0 gives stride 0: the same sample is repeated for the whole block and
                // the division is avoided.
                if (stride) {
                    // Rounded up: with 3 samples left and a stride of 2, two reads are made, and
                    // the second leaves at past the end.
                    uint64_t to_end = (end - at + stride - 1) / stride;
                    if (run > to_end)
                        run = to_end;
                }
                int32_t* a = acc + f;
                for (uint64_t k = 0; k < run; ++k) {
                    a[k] += t[p[at >> 32]];
                    at += stride;
                }
                f += int(run);
                if (at >= end) {
                    if (v->loop) {
                        // A large stride can overshoot by more than one length, hence the
                        // remainder; the fraction is kept so the pitch does not drift.
                        at = (((at >> 32) % n) << 32) | (at & 0xffffffffu);
                    } else {
                        v->ended = 1;
                        at = 0;
                        break;
                    }
                }
            }
            pos = at >> 32;
            frac = uint32_t(at);
        }
    }
    s->position = uint32_t(pos);
    s->fraction = frac;
}

inline uint8_t to_output(int32_t a)
{
    // A sum of 0 gives 128, 200 is held at 127 and gives 255, and -300 gives 0.
    return uint8_t((a < -128 ? -128 : a > 127 ? 127 : a) + 128);
}

} // namespace

void talc_mixer_init(TalcMixer* m, int rate, int stereo, int frames, int voice_limit)
{
    assert(rate > 0 && frames > 0);
    memset(m, 0, sizeof *m);
    m->rate = rate;
    m->stereo = stereo != 0;
    m->frames = frames;
    m->voice_limit = voice_limit;
    m->bits = 8;
}

int talc_mixer_table_entry(int level, int sample)
{
    assert(level >= 1 && level < TALC_MIXER_LEVELS && sample >= 0 && sample < 256);
    return levels().entry[level][sample];
}

// Copies the samples, converted to the mixer's rate, so the caller keeps its own buffer. A rate of
// 0 means they are taken as they are. Null comes back for no samples, for a converted length of 0
// or beyond int, and when memory runs out.
TalcMixerVoice* talc_mixer_voice_create(TalcMixer* m, int length, const uint8_t* samples, int rate)
{
    assert(length >= 0 && rate >= 0);
    if (length <= 0)
        return nullptr;
    uint64_t new_length = uint64_t(length);
    if (rate > 0)
        new_length = uint64_t(length) * uint64_t(m->rate) / uint64_t(rate);
    if (new_length == 0 || new_length > 0x7fffffffu)
        return nullptr;
    TalcMixerVoice* v = static_cast<TalcMixerVoice*>(calloc(1, sizeof(TalcMixerVoice)));
    TalcMixerSamples* block = static_cast<TalcMixerSamples*>(malloc(sizeof(TalcMixerSamples)));
    uint8_t* data = static_cast<uint8_t*>(malloc(size_t(new_length)));
    if (!v || !block || !data) {
        free(v);
        free(block);
        free(data);
        return nullptr;
    }
    if (rate > 0 && new_length != uint64_t(length)) {
        for (uint64_t k = 0; k < new_length; ++k)
            data[k] = samples[k * uint64_t(length) / new_length];
    } else {
        memcpy(data, samples, size_t(length));
    }
    levels();
    block->references = 1;
    block->length = uint32_t(new_length);
    block->data = data;
    v->samples = block;
    v->mixer = m;
    v->output_rate = m->rate;
    v->rate = m->rate;
    v->volume = TALC_MIXER_VOLUME_MAX;
    v->stereo = m->stereo;
    v->pan = v->stereo ? 0 : TALC_MIXER_PAN_MIN;
    v->side[0].voice = v->side[1].voice = v;
    voice_set_targets(v);
    return v;
}

TalcMixerVoice* talc_mixer_voice_duplicate(TalcMixerVoice* source)
{
    TalcMixerVoice* v = static_cast<TalcMixerVoice*>(malloc(sizeof(TalcMixerVoice)));
    if (!v)
        return nullptr;
    *v = *source;
    // The copy shares the sample data, so talc_mixer_voice_write on either is heard in both. It
    // starts stopped and unlinked with the source's rate, volume, pan and loop.
    v->samples->references++;
    v->playing = v->restart = v->ended = 0;
    for (TalcMixerSide& s : v->side) {
        s.prev = s.next = nullptr;
        s.voice = v;
        s.current = 0;
    }
    return v;
}

void talc_mixer_voice_free(TalcMixerVoice* v)
{
    if (!v)
        return;
    if (v->playing)
        voice_unlink(v);
    if (--v->samples->references == 0) {
        free(v->samples->data);
        free(v->samples);
    }
    free(v);
}

int talc_mixer_voice_play(TalcMixerVoice* v)
{
    v->restart = 1;
    v->ended = 0;
    // A voice that already plays is linked; linking it twice would break the lists, so it just
    // restarts.
    if (!v->playing) {
        v->playing = 1;
        voice_link(v);
    }
    return 1;
}

int talc_mixer_voice_stop(TalcMixerVoice* v)
{
    // The voice stays linked until the next block has let it go silent; talc_mixer_mix_block then
    // unlinks it.
    v->ended = 1;
    return 1;
}

int talc_mixer_voice_set_rate(TalcMixerVoice* v, int rate)
{
    if (rate < 0)
        return 0;
    v->rate = rate;
    return 1;
}

int talc_mixer_voice_set_volume(TalcMixerVoice* v, int volume)
{
    if (volume < 0)
        volume = 0;
    if (volume > TALC_MIXER_VOLUME_MAX)
        volume = TALC_MIXER_VOLUME_MAX;
    voice_relevel(v, [&] { v->volume = volume; });
    return 1;
}

int talc_mixer_voice_set_pan(TalcMixerVoice* v, int pan)
{
    if (pan < TALC_MIXER_PAN_MIN)
        pan = TALC_MIXER_PAN_MIN;
    if (pan > TALC_MIXER_PAN_MAX)
        pan = TALC_MIXER_PAN_MAX;
    if (!v->stereo)
        pan = TALC_MIXER_PAN_MIN; // all of a mono mix is the left side
    voice_relevel(v, [&] { v->pan = pan; });
    return 1;
}

int talc_mixer_voice_set_loop(TalcMixerVoice* v, int loop)
{
    v->loop = loop != 0;
    return 1;
}

int talc_mixer_voice_position(const TalcMixerVoice* v)
{
    return v->playing && !v->restart ? int(v->side[0].position) : 0;
}

// When data exceeds the ring, only its last n bytes are kept, at the place they would have
// reached. With n 8, length 10 and offset 3, count is 8, position is 5, and the copy puts 3 bytes
// at the end and 5 at the start.
void talc_mixer_ring_write(uint8_t* ring, uint32_t n, uint32_t length, const uint8_t* data,
                           uint32_t offset, uint32_t* position, uint32_t* count)
{
    assert(n > 0);
    *count = length < n ? length : n;
    *position = uint32_t((uint64_t(offset) + (length - *count)) % n);
    const uint8_t* from = data + (length - *count);
    uint32_t first = n - *position < *count ? n - *position : *count;
    memcpy(ring + *position, from, first);
    memcpy(ring, from + first, *count - first);
}

int talc_mixer_voice_write(TalcMixerVoice* v, int length, const uint8_t* data, int offset)
{
    assert(length >= 0 && offset >= 0);
    uint32_t position, count;
    talc_mixer_ring_write(v->samples->data, v->samples->length, uint32_t(length), data,
                          uint32_t(offset), &position, &count);
    return 1;
}

void talc_mixer_mix_block(TalcMixer* m)
{
    const int frames = m->frames;
    int32_t* right = m->stereo ? m->right : nullptr;
    memset(m->left, 0, sizeof(int32_t) * size_t(frames));
    if (right)
        memset(right, 0, sizeof(int32_t) * size_t(frames));

    // Loudest first, one left side then one right side, so the limit drops the quietest.
    int budget = m->voice_limit;
    for (int level = TALC_MIXER_LEVELS - 1; level >= 0; --level) {
        TalcMixerSide* l = m->lists[0][level];
        TalcMixerSide* r = m->lists[1][level];
        while (l || r) {
            if (l) {
                // Each side that sounds uses one unit, so a stereo voice may use two. Sides on
                // level 0 cost nothing but are still mixed, which moves their positions.
                bool may = level >= 1 && budget > 0;
                budget -= may;
                mix_side(m, l, m->left, may);
                l = l->next;
            }
            if (r) {
                bool may = level >= 1 && budget > 0;
                budget -= may;
                mix_side(m, r, right, may);
                r = r->next;
            }
        }
    }

    for (int level = 0; level < TALC_MIXER_LEVELS; ++level) {
        for (TalcMixerSide* s = m->lists[0][level]; s;) {
            TalcMixerSide* next = s->next;
            TalcMixerVoice* v = s->voice;
            v->restart = 0;
            // A silent side advances by a rounded amount, so the right position is taken from the
            // left to keep the two together.
            v->side[1].position = s->position;
            v->side[1].fraction = s->fraction;
            // Ended voices leave their lists here, after the mixing walks, and next was saved
            // because unlinking clears the link.
            if (v->ended) {
                v->ended = 0;
                v->playing = 0;
                voice_unlink(v);
            }
            s = next;
        }
    }

    if (right) {
        for (int f = 0; f < frames; ++f) {
            m->output[2 * f] = to_output(m->left[f]);
            m->output[2 * f + 1] = to_output(right[f]);
        }
    } else {
        for (int f = 0; f < frames; ++f)
            m->output[f] = to_output(m->left[f]);
    }
}
