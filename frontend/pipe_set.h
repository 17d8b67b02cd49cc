// pipe_set.h: the exhaust pipe of an engine sound as sixteen delayed echoes, set from pipe
// lines of a bike's ".pipeinfo" file (or the console). The engine sound owns the sets and
// runs the echoes (engine_sound.h); this module only computes and reads them.
#pragma once

struct Stream;

constexpr int PIPE_HARMONICS = 16;
constexpr int PIPE_RING = 32768;         // samples of the signal ring the delays index
constexpr int PIPE_SAMPLE_RATE = 44100;  // samples per second the delays are counted in
constexpr int PIPEINFO_LINE_SIZE = 1024; // bytes of one ".pipeinfo" line

constexpr float SPEED_OF_SOUND = 1140.63f; // feet per second

// Everything about one engine that shapes its sound.
struct PipeSet {
    const float* waveform; // 1,024 samples of one firing
    float pitch;           // firings per engine revolution
    float load_low, load_high;     // engine torque (lbf ft) over which misfires fade out
    float gain_closed, gain_open;  // pulse gain at closed and open throttle
    int delay[PIPE_HARMONICS];     // ring offsets: PIPE_RING minus the echo's delay in samples
    float amplitude[PIPE_HARMONICS];
};

// One pipe line: lengths in feet, an amplitude and the harmonics 0..15 it covers.
struct PipeParams {
    float length1, length2, amplitude;
    int first, last;
};

// The default pipe lines of the two engine types. The four-stroke one (its second length is
// the float 0x3F6B0FA0, a hair above 0.918207) also fills the omitted fields of a file's line.
extern const PipeParams PIPE_PARAMS_FOUR_STROKE;
extern const PipeParams PIPE_PARAMS_TWO_STROKE;

// Sets harmonics first..last (first clamped to 0..15; last taken as first when below it and
// as 15 when above 15) to echoes of a pipe of length1 feet, shortened step by step by up to
// min(length1, length2); a single harmonic is the whole pipe at amplitude. Harmonics outside
// keep their values. A length so long that its delay passes 2^30 samples counts as 2^30, and
// one that is not a number as 0.
void pipe_set_harmonics(PipeSet* set, float length1, float length2, float amplitude, int first,
                        int last);

// Reads the numbers "%f %f %f %d %d" from text into *params, as far as they go: stops at the
// first field that is not a number, or is a number but not finite (then *non_finite = 1,
// else 0). Fields not read keep what *params held. Returns the fields read, 0..5.
int pipe_params_read(const char* text, PipeParams* params, int* non_finite);

// Applies one line of a ".pipeinfo" file: text from '#' on is a comment; a line that starts
// with "pipe" followed by a number is applied, the omitted fields from PIPE_PARAMS_FOUR_STROKE
// whatever the engine.
// Returns 1 when it was a pipe line; 0 for any other line, and for one holding a number that
// is not finite (logged).
int pipe_set_apply_line(PipeSet* set, const char* line);

// Silences all sixteen harmonics, then applies every line of the stream in order, each up
// to its line feed (the part of an overlong line past PIPEINFO_LINE_SIZE - 1 bytes is
// dropped). Returns the pipe lines applied. The caller closes the stream.
int pipe_set_read(PipeSet* set, Stream* s);

// Opens the ".pipeinfo" file of a bike graphics name (a data name such as
// "@ra250f-red.png"): in the part after its last '/', everything from the last '.' and then,
// while that fails, from each last '-' is replaced by ".pipeinfo"; last comes
// "@default125.pipeinfo" (two_stroke) or "@default250f.pipeinfo". A null name, or one that
// is not a safe data name, goes straight to the default. Null when nothing opens. When
// opened_name is given it receives the name that opened, or null (mem_alloc_or_die memory;
// the caller frees it).
Stream* pipe_set_open_file(const char* name, int two_stroke, char** opened_name);
