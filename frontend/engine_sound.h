// engine_sound.h: every bike's engine heard through a looping 8-bit voice whose samples are
// synthesised here each frame: one firing waveform per ignition at a rate that follows the
// engine, random misfires, the pipe's sixteen echoes (pipe_set.h), then rate, volume and
// pan from the listener (Doppler, distance, side). The platform audio owns the voices; this
// module owns the 40 records and frees a voice only through engine_sound_release.
// Main thread only.
#pragma once
#include "frontend/pipe_set.h"
#include "platform/talc_audio.h"
#include "sim/bike_info.h"
#include "sim/race.h"

struct Bike;

constexpr int ENGINE_SOUND_RING = PIPE_RING; // samples of the signal, and bytes of the voice
constexpr int ENGINE_SOUND_RATE = PIPE_SAMPLE_RATE;
constexpr int ENGINE_WAVEFORM_SAMPLES = 1024;
constexpr int ENGINE_SOUND_LEAD = 4410;      // samples written ahead of the play position (0.1 s)
constexpr int ENGINE_SOUND_FIRST_WRITE = 11025; // where a fresh record starts writing

struct EngineSound {
    TalcSound sound;  // null when audio is off or the voice could not be made
    PipeSet pipe;
    float ring[ENGINE_SOUND_RING]; // the synthesised signal, indexed modulo its length
    float gain;       // loudness of the current firing pulse
    float firing_hz;  // current firing frequency
    float volume;     // the record's own factor: 1, or 0 to mute the rider
    int write_pos;    // next ring index to synthesise
    int phase;        // of one firing cycle, in 2^-24
    int pulse_count;  // firing pulses so far
    int misfire;      // 1 while the current pulse misfires
};

extern EngineSound engine_sounds[MAX_RIDERS]; // one per rider slot

// What the synthesis reads of a bike each frame.
struct EngineSoundInput {
    float rpm;          // engine speed, revolutions per minute
    float throttle;     // 0..1
    float torque;       // engine torque, lbf ft
    float position[3];  // the frame body's position, feet
    float velocity[3];  // and velocity, feet per second
};

// What one frame did, for the probe and the tests.
struct EngineSoundFrame {
    int written;              // samples synthesised and written to the voice
    int rate, volume, pan;    // handed to the voice
};

// ---- set-up ------------------------------------------------------------------------

// The waveform tables and the two default pipe sets, built on the first call.
const PipeSet* engine_sound_default_pipe(int engine_type);

// Sets up the record for an engine of engine_type (BIKE_ENGINE_TWO_STROKE, else a
// four-stroke) whose ".pipeinfo" file is found from name
// (a bike graphics name; null for the default file). With audio a voice of silence is made,
// set looping at volume 0 and started; without audio, or when that fails, the sound stays
// null and everything else is still set up. The record's old voice must already be released.
// When opened_name is given it receives the file that was read (see pipe_set_open_file).
void engine_sound_setup(EngineSound* es, TalcAudio audio, int engine_type, const char* name,
                        char** opened_name = nullptr);

// engine_sound_setup for a bike as it is built (race set-up, the time-trial ghost): its
// engine type, and its ".pipeinfo" file found from name or, when name is null, from the
// name its bike graphics were loaded under. audio is the game's open audio, or null.
void engine_sound_init(EngineSound* es, TalcAudio audio, const Bike* bike, const char* name);

// ---- per frame ---------------------------------------------------------------------

// Synthesises count samples from write_pos on (the voice is not touched).
void engine_sound_synthesise(EngineSound* es, int count, float rpm, float throttle, float torque);

// One frame of the record's voice: the samples that keep the written part up to 0.1 s ahead
// of the play position, then rate, volume and pan for a listener at listener_position (the
// eye, then the 3 x 3 view matrix row by row) moving at listener_velocity. master_volume is
// the caller's scale (0..1). Does nothing without a voice. out may be null.
void engine_sound_step(EngineSound* es, const EngineSoundInput* in,
                       const float listener_position[12], const float listener_velocity[3],
                       float master_volume, EngineSoundFrame* out);

// engine_sound_step for a bike, once a frame for every slot with a bike whose record has a
// voice: the bike's engine speed, throttle and engine torque and its frame body's position
// and velocity, heard from listener_position moving at listener_velocity (the last drawn
// view). slot is the bike's rider slot.
void engine_sound_update(const Bike* bike, EngineSound* es, int slot, float master_volume);

// ---- free --------------------------------------------------------------------------

// Frees the record's voice and clears the handle; a record without one is left alone, so
// releasing twice is harmless. Call it for every record before audio closes.
void engine_sound_release(EngineSound* es);
