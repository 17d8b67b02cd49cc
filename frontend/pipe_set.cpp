#include "frontend/pipe_set.h"

#include "engine/data_name.h"
#include "engine/mem.h"
#include "engine/stream.h"
#include "engine/talc_base.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

const PipeParams PIPE_PARAMS_FOUR_STROKE = { 5.0f, std::bit_cast<float>(uint32_t(0x3F6B0FA0)), -0.85f,
                                             0, PIPE_HARMONICS - 1 };
const PipeParams PIPE_PARAMS_TWO_STROKE = { 1.75f, 0.3f, -0.75f, 0, PIPE_HARMONICS - 1 };

namespace {

const char PIPEINFO_SUFFIX[] = ".pipeinfo";

// The delay of a pipe of length feet, there and back, in whole samples toward zero. Only
// the conversion is bounded: a delay of any size still indexes the ring by its mask.
int pipe_delay_samples(double length)
{
    const double limit = double(1 << 30);
    double samples = 2.0 * PIPE_SAMPLE_RATE * length / double(SPEED_OF_SOUND);
    if (!(samples == samples))
        return 0;
    if (samples > limit)
        return 1 << 30;
    if (samples < -limit)
        return -(1 << 30);
    return int(samples);
}

} // namespace

void pipe_set_harmonics(PipeSet* set, float length1, float length2, float amplitude, int first,
                        int last)
{
    int f = first < 0 ? 0 : first > PIPE_HARMONICS - 1 ? PIPE_HARMONICS - 1 : first;
    int e = last < f ? f : last > PIPE_HARMONICS - 1 ? PIPE_HARMONICS - 1 : last;
    int n = e - f + 1;
    float m = length1 < length2 ? length1 : length2;
    if (n == 1) {
        set->delay[f] = PIPE_RING - pipe_delay_samples(length1);
        set->amplitude[f] = amplitude;
        return;
    }
    // Harmonic d hears a pipe shortened by (d + d^2/(n-1)^2) x m/n feet.
    double spread = double(n - 1) * double(n - 1);
    for (int i = f; i <= e; ++i) {
        double d = double(i - f);
        double shortened = (d + d * d / spread) * double(m) / double(n);
        set->amplitude[i] = amplitude / float(n);
        set->delay[i] = PIPE_RING - pipe_delay_samples(double(length1) - shortened);
    }
}

int pipe_params_read(const char* text, PipeParams* params, int* non_finite)
{
    *non_finite = 0;
    const char* p = text;
    float* floats[3] = { &params->length1, &params->length2, &params->amplitude };
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        float v = strtof(p, &end);
        if (end == p)
            return k;
        if (!std::isfinite(v)) {
            *non_finite = 1;
            return k;
        }
        *floats[k] = v;
        p = end;
    }
    int* ints[2] = { &params->first, &params->last };
    for (int k = 0; k < 2; ++k) {
        char* end = nullptr;
        errno = 0;
        long v = strtol(p, &end, 10);
        if (end == p)
            return 3 + k;
        // Out of range only means far outside 0..15, where the harmonics clamp anyway.
        *ints[k] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
        p = end;
    }
    return 5;
}

int pipe_set_apply_line(PipeSet* set, const char* line)
{
    if (strncmp(line, "pipe", 4) != 0)
        return 0;
    char text[PIPEINFO_LINE_SIZE];
    size_t n = strcspn(line + 4, "#");
    if (n >= sizeof text)
        n = sizeof text - 1;
    memcpy(text, line + 4, n);
    text[n] = 0;
    PipeParams p = PIPE_PARAMS_FOUR_STROKE;
    int non_finite = 0;
    int fields = pipe_params_read(text, &p, &non_finite);
    if (non_finite) {
        talc_log_printf("Ignoring pipe line with a number out of range: pipe%s\n", text);
        return 0;
    }
    if (fields < 1)
        return 0;
    pipe_set_harmonics(set, p.length1, p.length2, p.amplitude, p.first, p.last);
    return 1;
}

int pipe_set_read(PipeSet* set, Stream* s)
{
    pipe_set_harmonics(set, 1.0f, 1.0f, 0.0f, 0, PIPE_HARMONICS - 1);
    char line[PIPEINFO_LINE_SIZE];
    int applied = 0;
    while (stream_gets(s, line, sizeof line)) {
        size_t n = strlen(line);
        if (n > 0 && line[n - 1] != '\n') {
            // A line longer than the buffer: the rest of it is not a line of its own.
            int c;
            while ((c = stream_getc(s)) >= 0 && c != '\n') {
            }
        }
        applied += pipe_set_apply_line(set, line);
    }
    return applied;
}

Stream* pipe_set_open_file(const char* name, int two_stroke, char** opened_name)
{
    if (opened_name)
        *opened_name = nullptr;
    Stream* s = nullptr;
    char* candidate = nullptr;
    if (name && *name && data_name_is_safe(name)) {
        size_t len = strlen(name);
        candidate = static_cast<char*>(mem_alloc_or_die(len + sizeof PIPEINFO_SUFFIX));
        memcpy(candidate, name, len + 1);
        const char* slash = strrchr(candidate, '/');
        char* file = slash ? candidate + (slash - candidate) + 1 : candidate;
        // First the name's extension, then each '-' tag from the right, always in the file
        // part only: a folder may hold dots and dashes of its own.
        char* cut = strrchr(file, '.');
        if (cut) {
            strcpy(cut, PIPEINFO_SUFFIX);
            s = stream_open(candidate, "r");
        }
        while (!s && (cut = strrchr(file, '-')) != nullptr) {
            strcpy(cut, PIPEINFO_SUFFIX);
            s = stream_open(candidate, "r");
        }
        if (!s) {
            free(candidate);
            candidate = nullptr;
        }
    }
    if (!s) {
        const char* fallback = two_stroke ? "@default125.pipeinfo" : "@default250f.pipeinfo";
        s = stream_open(fallback, "r");
        if (s)
            candidate = mem_strdup_or_die(fallback);
    }
    if (opened_name)
        *opened_name = candidate;
    else
        free(candidate);
    return s;
}
