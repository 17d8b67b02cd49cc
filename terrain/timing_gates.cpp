/*
 * Reads start gates, timing gates and two lap lists from one text file into track_gates, and
 * writes them back in the same section order. gates_load clears the old data, then stores start
 * gates as they are read, while checkpoints and lap lists wait in fixed buffers until both lists
 * prove usable and are copied to the heap together. Start gates also get a statue through
 * statues_add, so the terrain and the statue list must be ready before a load.
 */
#include "terrain/timing_gates.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/mem.h"
#include "engine/runtime.h"
#include "engine/save_file.h"
#include "engine/stream.h"
#include "engine/talc_base.h"
#include "terrain/track_objects.h"
#include "terrain/track_objects_internal.h"

TrackGates track_gates = {};

namespace {

const double PI = 3.14159265358979323846;

// Angles outside [-pi, pi] come back into it; x - floor(x) keeps negative ones right.
float wrap_angle(float angle)
{
    if (angle >= -PI && angle <= PI)
        return angle;
    // An angle already in range has been returned untouched, so it picks up no rounding. For 4.0
    // this gives about 1.1366 turns; the fraction 0.1366 maps to about -2.2832, which is 4.0 less
    // one full turn.
    const double turns = (angle + PI) / (2.0 * PI);
    return (float)((turns - std::floor(turns)) * 2.0 * PI - PI);
}

// Up to MAX_LAP_GATES integers; the count read and, in *timed, those below UNTIMED_GATE.
int read_lap_list(Stream* s, int* list, int* timed)
{
    int n = 0;
    *timed = 0;
    // Stops at the first text that is not an integer, such as the next key, or when the list is
    // full.
    while (n < MAX_LAP_GATES && stream_scanf(s, "%d", &list[n]) == 1) {
        *timed += list[n] < UNTIMED_GATE;
        ++n;
    }
    return n;
}

// Forces the entries onto existing gates while keeping their untimed mark. With 5 gates, -3
// becomes 0, 9 becomes 4 and 100009 becomes 100004. An entry does not change sides of
// UNTIMED_GATE, so the timed count from read_lap_list stays right. With no gates the results mean
// nothing, and gates_load returns before storing them.
void clamp_entries(int* list, int n, int gates)
{
    for (int i = 0; i < n; ++i) {
        int e = list[i] < 0 ? 0 : list[i];
        const bool untimed = e >= UNTIMED_GATE;
        // A larger multiple loses its excess here: 200003 becomes 3, and the mark put back below
        // makes it 100003.
        e %= UNTIMED_GATE;
        if (e > gates - 1)
            e = gates - 1;
        list[i] = untimed ? e + UNTIMED_GATE : e;
    }
}

// No gates at all: the storage freed, every count 0 and no flap statues.
void reset_gates()
{
    free(track_gates.timing_gates);
    free(track_gates.lap_gate_list);
    // Assigning in place keeps the address of track_gates, so the references declared in the
    // header stay valid.
    track_gates = TrackGates{};
    // Zero would be a real statue index, so the zeroed struct is not enough.
    for (int& statue : track_gates.start_gate_statues)
        statue = -1;
}

} // namespace

void gates_load(const char* path, Ripemd160State* digest)
{
    // Clearing first means that the early returns below cannot leave the previous track's gates
    // behind.
    reset_gates();
    if (digest)
        track_hash_file(digest, path);
    Stream* s = stream_open(path, "rb");
    if (!s)
        return;
    char key[81] = "";
    if (stream_scanf(s, " %80s ", key) != 1) {
        stream_close(s);
        return;
    }
    if (strcmp(key, "startinggate:") == 0) {
        float p[3], angle;
        // An entry with a number beyond float range (an infinite angle wraps to NaN) ends
        // the list like one that does not read.
        while (start_gate_count < MAX_START_GATES &&
               stream_scanf(s, " [ %f %f %f ] %f ", &p[0], &p[1], &p[2], &angle) == 4 &&
               track_all_finite(p, 3) && track_all_finite(&angle, 1)) {
            const int j = start_gate_count++;
            angle = wrap_angle(angle);
            memcpy(start_gate_positions[j], p, sizeof p);
            start_gate_angles[j] = angle;
            // The flap stands 3 ft back along the gate's heading (sin, cos): a gate at x 10, z 50
            // with angle 0 gets its statue at x 10, z 47. A failed add stores -1, the value for no
            // statue.
            start_gate_statues[j] = statues_add(p[0] - 3.0f * std::sin(angle), p[1],
                                                p[2] - 3.0f * std::cos(angle), angle,
                                                "@startgate.hv", "@startgate.ppm", "@startgate.shp");
        }
        // Emptied so that a failed read cannot leave the old key to be compared again.
        key[0] = '\0';
        stream_scanf(s, " %80s ", key);
    }
    if (strcmp(key, "checkpoints:") != 0) {
        stream_close(s);
        return;
    }
    // Static storage keeps this large table off the stack; only the accepted part is copied out,
    // and the next load overwrites it.
    static TimingGate gates[MAX_TIMING_GATES];
    int gate_count = 0;
    while (gate_count < MAX_TIMING_GATES) {
        TimingGate* g = &gates[gate_count];
        memset(g, 0, sizeof *g);
        if (stream_scanf(s, "%f [ %f %f %f ] [ %f %f %f ] ", &g->radius, &g->point[0], &g->point[1],
                         &g->point[2], &g->direction[0], &g->direction[1], &g->direction[2]) != 7 ||
            !track_all_finite(&g->radius, 1) || !track_all_finite(g->point, 3) ||
            !track_all_finite(g->direction, 3))
            break; // unreadable, or a number beyond float range
        ++gate_count;
    }
    int first[MAX_LAP_GATES], later[MAX_LAP_GATES];
    int first_count = 0, later_count = 0, first_timed = 0, later_timed = 0;
    key[0] = '\0';
    stream_scanf(s, " %80s ", key);
    if (strcmp(key, "firstlap:") == 0) {
        first_count = read_lap_list(s, first, &first_timed);
        key[0] = '\0';
        stream_scanf(s, " %80s ", key);
    }
    if (strcmp(key, "normallap:") == 0)
        later_count = read_lap_list(s, later, &later_timed);
    stream_close(s);

    clamp_entries(first, first_count, gate_count);
    clamp_entries(later, later_count, gate_count);
    // Both lists need at least one timed entry, so a list made only of untimed gates turns timing
    // off as an empty one does.
    if (gate_count < 1 || first_count < 1 || later_count < 1 || first_timed < 1 || later_timed < 1)
        return; // no timing; the start gates stay

    timing_gates = static_cast<TimingGate*>(mem_alloc_or_die(sizeof(TimingGate) * (size_t)gate_count));
    memcpy(timing_gates, gates, sizeof(TimingGate) * (size_t)gate_count);
    // One block holds both lists, so a single free releases them and the later laps begin at index
    // first_lap_gates.
    lap_gate_list = static_cast<int*>(mem_alloc_or_die(sizeof(int) * (size_t)(first_count + later_count)));
    memcpy(lap_gate_list, first, sizeof(int) * (size_t)first_count);
    memcpy(lap_gate_list + first_count, later, sizeof(int) * (size_t)later_count);
    timing_gate_count = gate_count;
    first_lap_gates = first_count;
    lap_gates = later_count;
    first_lap_segments = first_timed;
    lap_segments = later_timed;
    if (debug_level)
        talc_log_printf("Found %d timing gates, first lap has %d gates, normal lap has %d\n",
                        gate_count, first_count, later_count);
}

// The sections must go out in the order gates_load expects them. Once a write fails, ok stays 0
// and skips the remaining output, and track_save_finish receives it to settle the result.
int gates_save()
{
    SaveFile save;
    if (!track_save_open(&save, "timing_gates"))
        return 0;
    Stream* s = save.stream;
    int ok = 1;
    if (start_gate_count > 0) {
        ok = ok && stream_printf(s, "startinggate:\n") > 0;
        for (int i = 0; i < start_gate_count && ok; ++i)
            ok = stream_printf(s, "[%f %f %f]", start_gate_positions[i][0], start_gate_positions[i][1],
                               start_gate_positions[i][2]) > 0 &&
                 stream_printf(s, " %f\n", start_gate_angles[i]) > 0;
    }
    if (timing_gate_count > 0) {
        ok = ok && stream_printf(s, "checkpoints:\n") > 0;
        for (int i = 0; i < timing_gate_count && ok; ++i) {
            const TimingGate* g = &timing_gates[i];
            ok = stream_printf(s, "%f ", g->radius) > 0 &&
                 stream_printf(s, "[%f %f %f]", g->point[0], g->point[1], g->point[2]) > 0 &&
                 stream_printf(s, " ") > 0 &&
                 stream_printf(s, "[%f %f %f]", g->direction[0], g->direction[1], g->direction[2]) > 0 &&
                 stream_printf(s, "\n") > 0;
        }
    }
    // Without timing the list pointer is null, so no offset is taken from it, and the zero counts
    // skip both sections.
    const struct { const char* key; const int* list; int count; } lists[2] = {
        { "firstlap:\n", lap_gate_list, first_lap_gates },
        { "normallap:\n", lap_gate_list ? lap_gate_list + first_lap_gates : nullptr, lap_gates },
    };
    for (const auto& l : lists) {
        if (l.count <= 0)
            continue;
        ok = ok && stream_printf(s, "%s", l.key) > 0;
        for (int i = 0; i < l.count && ok; ++i)
            ok = stream_printf(s, "%d ", l.list[i]) > 0;
        ok = ok && stream_printf(s, "\n") > 0;
    }
    return track_save_finish(&save, ok, "timing_gates");
}

// May be called with nothing loaded, since freeing null does nothing.
void gates_free()
{
    reset_gates();
}
