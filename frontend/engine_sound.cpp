#include "frontend/engine_sound.h"

#include "engine/listener.h"
#include "engine/rand15.h"
#include "engine/stream.h"
#include "engine/vec3.h"
#include "sim/bike.h"
#include "sim/bike_drivetrain.h"

#include <cmath>
#include <cstdint>
#include <cstring>

EngineSound engine_sounds[MAX_RIDERS];

namespace {

const int RING_MASK = ENGINE_SOUND_RING - 1;
const int PHASE_ONE = 1 << 24;     // one firing cycle
const float MIN_FIRING_HZ = 20.0f;
// Half the sample rate: the phase then never steps a whole cycle in one sample.
const float MAX_FIRING_HZ = ENGINE_SOUND_RATE / 2.0f;
const float MISFIRE_GAIN = 0.25f;
const float RING_LIMIT = 16.0f;

struct Tables {
    bool built = false;
    float four_stroke[ENGINE_WAVEFORM_SAMPLES];
    float two_stroke[ENGINE_WAVEFORM_SAMPLES];
    PipeSet pipes[2]; // four-stroke, two-stroke
};
Tables tables;

// The conversion to the voice's bytes: one buffer serves every record, so a frame allocates
// nothing.
uint8_t voice_bytes[ENGINE_SOUND_RING];

void build_tables()
{
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < ENGINE_WAVEFORM_SAMPLES; ++i) {
        double x = double(i) / (ENGINE_WAVEFORM_SAMPLES - 1);
        double burst = x < 0.25 ? std::sin(16 * pi * x) * (1 - 4 * x) : 0.0;
        tables.four_stroke[i] = float((std::fabs(std::sin(3 * pi * x + 0.5246)) - 0.5) * 0.5 + burst);
        tables.two_stroke[i] = float(x < 0.25 ? std::sin(8 * pi * x) * (1 - 4 * x) : 0.0);
    }
    struct Default {
        const float* waveform;
        float pitch, load_low, load_high, gain_closed, gain_open;
        PipeParams pipe;
    } defaults[2] = {
        { tables.four_stroke, 0.5f, -2.5f, 2.5f, 0.5f, 1.0f, PIPE_PARAMS_FOUR_STROKE },
        { tables.two_stroke, 1.0f, -3.5f, 3.5f, 0.75f, 1.0f, PIPE_PARAMS_TWO_STROKE },
    };
    for (int k = 0; k < 2; ++k) {
        const Default& d = defaults[k];
        PipeSet& set = tables.pipes[k];
        set = PipeSet{};
        set.waveform = d.waveform;
        set.pitch = d.pitch;
        set.load_low = d.load_low;
        set.load_high = d.load_high;
        set.gain_closed = d.gain_closed;
        set.gain_open = d.gain_open;
        pipe_set_harmonics(&set, d.pipe.length1, d.pipe.length2, d.pipe.amplitude, d.pipe.first, d.pipe.last);
    }
    tables.built = true;
}

int firing_step(float hz)
{
    return int(std::lround(double(hz) / ENGINE_SOUND_RATE * PHASE_ONE));
}

// v truncated toward zero into lo..hi; a value that is not a number gives lo.
int bounded_int(float v, int lo, int hi)
{
    if (!(v >= float(lo)))
        return lo;
    if (v >= float(hi))
        return hi;
    return int(v);
}

// How many samples this frame writes, measured by how far the written samples run ahead of
// the play position p. Up to 0.1 s ahead: fill up to 0.1 s. Further, up to the head start a
// fresh record has: nothing. Further still, the voice has played past what was written (a
// stall, or a rate raised by Doppler): start again 0.1 s ahead of where it plays.
int samples_due(EngineSound* es, int p)
{
    int lead = (es->write_pos - p) & RING_MASK;
    if (lead <= ENGINE_SOUND_LEAD)
        return ENGINE_SOUND_LEAD - lead;
    if (lead <= ENGINE_SOUND_FIRST_WRITE)
        return 0;
    es->write_pos = p;
    return ENGINE_SOUND_LEAD;
}

} // namespace

const PipeSet* engine_sound_default_pipe(int engine_type)
{
    if (!tables.built)
        build_tables();
    return &tables.pipes[engine_type == BIKE_ENGINE_TWO_STROKE ? 1 : 0];
}

void engine_sound_setup(EngineSound* es, TalcAudio audio, int engine_type, const char* name,
                        char** opened_name)
{
    const PipeSet* defaults = engine_sound_default_pipe(engine_type);
    es->sound = nullptr;
    if (audio) {
        memset(voice_bytes, TALC_SOUND_SILENCE, sizeof voice_bytes);
        // A streaming voice (rate 0): only such a voice accepts a rate later on every
        // back-end, and Doppler changes the rate every frame.
        es->sound = talc_sound_create(audio, ENGINE_SOUND_RING, voice_bytes, 0);
        if (es->sound) {
            talc_sound_set_rate(es->sound, ENGINE_SOUND_RATE);
            talc_sound_set_loop(es->sound, 1);
            talc_sound_set_volume(es->sound, 0);
            talc_sound_play(es->sound);
        }
    }
    memset(es->ring, 0, sizeof es->ring);
    es->gain = 0;
    es->firing_hz = 10;
    es->volume = 1.0f;
    es->write_pos = ENGINE_SOUND_FIRST_WRITE;
    es->phase = 0;
    es->pulse_count = 0;
    es->misfire = 0;
    es->pipe = *defaults;
    Stream* s = pipe_set_open_file(name, engine_type == BIKE_ENGINE_TWO_STROKE, opened_name);
    if (s) {
        pipe_set_read(&es->pipe, s);
        stream_close(s);
    }
}

void engine_sound_init(EngineSound* es, TalcAudio audio, const Bike* bike, const char* name)
{
    engine_sound_setup(es, audio, bike_get_engine_type(bike), name ? name : bike_get_bike_texture_name(bike));
}

void engine_sound_synthesise(EngineSound* es, int count, float rpm, float throttle, float torque)
{
    if (!std::isfinite(rpm))
        rpm = 0;
    const PipeSet& pipe = es->pipe;
    float* ring = es->ring;
    int step = firing_step(es->firing_hz);
    int i = es->write_pos & RING_MASK;
    for (int k = 0; k < count; ++k) {
        // The echoes of earlier output; any delay reads inside the ring through the mask.
        float s = 0;
        for (int j = 0; j < PIPE_HARMONICS; ++j)
            s += pipe.amplitude[j] * ring[(i + pipe.delay[j]) & RING_MASK];
        float c = es->misfire ? MISFIRE_GAIN : 1.0f;
        s += (es->gain < c ? es->gain : c) * pipe.waveform[(es->phase >> 14) & (ENGINE_WAVEFORM_SAMPLES - 1)];
        // Written so that a sum that is not a number lands on the lower limit, not in the ring.
        ring[i] = s > RING_LIMIT ? RING_LIMIT : s >= -RING_LIMIT ? s : -RING_LIMIT;
        es->phase += step;
        if (es->phase > PHASE_ONE - 1) {
            es->phase -= PHASE_ONE;
            es->gain = pipe.gain_closed + (pipe.gain_open - pipe.gain_closed) * throttle;
            es->pulse_count += 1;
            float e = (torque - pipe.load_low) / (pipe.load_high - pipe.load_low);
            e = e < 0 ? 0 : e > 1 ? 1 : e;
            // Misfires with probability 1 - e: often at low or negative torque.
            es->misfire = e < float(rand15_next()) / float(RAND15_MAX) ? 1 : 0;
            float jitter = (float(rand15_next()) / float(RAND15_MAX) + 32) / 32;
            float hz = rpm * jitter * pipe.pitch / 60;
            es->firing_hz = hz < MIN_FIRING_HZ ? MIN_FIRING_HZ : hz > MAX_FIRING_HZ ? MAX_FIRING_HZ : hz;
            step = firing_step(es->firing_hz);
        }
        i = (i + 1) & RING_MASK;
    }
    es->write_pos = i;
}

void engine_sound_step(EngineSound* es, const EngineSoundInput* in,
                       const float listener_position[12], const float listener_velocity[3],
                       float master_volume, EngineSoundFrame* out)
{
    EngineSoundFrame frame = {};
    if (!es->sound) {
        if (out)
            *out = frame;
        return;
    }
    int p = talc_sound_get_position(es->sound) & RING_MASK;
    int n = samples_due(es, p);
    if (n > 0) {
        int from = es->write_pos;
        engine_sound_synthesise(es, n, in->rpm, in->throttle, in->torque);
        for (int k = 0; k < n; ++k) {
            float v = std::round(127 * es->ring[(from + k) & RING_MASK] + 127);
            voice_bytes[k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        talc_sound_write(es->sound, n, voice_bytes, from);
    }
    frame.written = n;

    const float* eye = listener_position;
    float d[3];
    vec3_sub(d, eye, in->position);
    float d2 = vec3_dot(d, d);
    float dist = std::sqrt(d2);
    float factor = 1;
    float side = 0;
    if (d2 >= 1.0f / 1024) {
        float u[3] = { d[0] / dist, d[1] / dist, d[2] / dist };
        float S = 1 - vec3_dot(in->velocity, u) / SPEED_OF_SOUND;
        float G = 1 - vec3_dot(listener_velocity, u) / SPEED_OF_SOUND;
        // The floor of 0.125 also covers a source closing at or above the speed of sound.
        factor = 8 * S >= G ? G / S : 0.125f;
        const float right[3] = { eye[3], eye[6], eye[9] };
        side = -vec3_dot(u, right);
    }
    frame.rate = bounded_int(factor * ENGINE_SOUND_RATE, 100, 1000000);
    talc_sound_set_rate(es->sound, frame.rate);
    float a = 1 + (dist - 1) / 48; // full within 1 ft, half at 49 ft
    if (a < 1)
        a = 1;
    frame.volume = bounded_int(master_volume * es->volume * float(TALC_SOUND_VOLUME_MAX) / a, 0,
                               TALC_SOUND_VOLUME_MAX);
    talc_sound_set_volume(es->sound, frame.volume);
    frame.pan = bounded_int(side * float(TALC_SOUND_VOLUME_MAX), -TALC_SOUND_VOLUME_MAX, TALC_SOUND_VOLUME_MAX);
    talc_sound_set_pan(es->sound, frame.pan);
    if (out)
        *out = frame;
}

void engine_sound_update(const Bike* bike, EngineSound* es, [[maybe_unused]] int slot, float master_volume)
{
    EngineSoundInput in;
    in.rpm = bike_get_engine_rpm(bike);
    in.throttle = bike_get_throttle(bike);
    in.torque = bike_get_engine_torque(bike);
    dBodyID frame = bike_get_frame_body(bike);
    const dReal* p = dBodyGetPosition(frame);
    const dReal* v = dBodyGetLinearVel(frame);
    for (int k = 0; k < 3; ++k) {
        in.position[k] = float(p[k]);
        in.velocity[k] = float(v[k]);
    }
    engine_sound_step(es, &in, listener_position, listener_velocity, master_volume, nullptr);
}

void engine_sound_release(EngineSound* es)
{
    if (es->sound)
        talc_sound_free(es->sound);
    es->sound = nullptr;
}
