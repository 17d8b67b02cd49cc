/*
 * Reads the flaggers file in order: the start flagger, the lap flagger, then track flaggers until
 * a record fails to parse. Each gets a billboard showing its first board, and its other textures
 * are loaded for later use. A broken part ends the reading but leaves the earlier ones in force,
 * and a new load resets all three globals first.
 */
#include "terrain/flaggers.h"

#include <cstring>

#include "engine/stream.h"
#include "engine/texture.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"
#include "terrain/track_objects_internal.h"

// The same reset values are written out again in flaggers_free; keep the two in step.
StartFlagger start_flagger = { -1, {}, {}, {}, 1.0f };
LapFlagger lap_flagger = { -1, {} };
GrowArray track_flaggers = {};

namespace {

typedef char FlaggerName[TRACK_OBJECT_NAME_MAX + 1];

// Reads count texture names; the number read.
int read_names(Stream* s, FlaggerName* names, int count)
{
    for (int i = 0; i < count; ++i)
        if (stream_scanf(s, " %1023s ", names[i]) != 1)
            return i;
    return count;
}

// With 10 gates, 12 becomes 9 and -5 becomes -1; with no gates at all, every index becomes -1.
int clamp_gate(int g)
{
    if (g < -1)
        return -1;
    return g > timing_gate_count - 1 ? timing_gate_count - 1 : g;
}

} // namespace

void flaggers_load(const char* path)
{
    flaggers_free();
    talc_array_init(&track_flaggers, sizeof(Flagger));
    Stream* s = stream_open(path, "rb");
    if (!s)
        return;
    // The numbers and all five names are read before anything is added, so a damaged start record
    // leaves no billboard behind.
    float a[3], b[3], size, aspect, walk;
    FlaggerName names[START_FLAGGER_BOARDS];
    if (stream_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &a[0], &a[1], &a[2], &b[0], &b[1],
                     &b[2], &size, &aspect, &walk) != 9 ||
        read_names(s, names, START_FLAGGER_BOARDS) != START_FLAGGER_BOARDS) {
        stream_close(s);
        return;
    }
    start_flagger.billboard = billboards_add(a[0], a[1], a[2], size, aspect, names[0]);
    for (int i = 0; i < START_FLAGGER_BOARDS; ++i)
        start_flagger.boards[i] = texture_load_checked(names[i]);
    memcpy(start_flagger.a, a, sizeof a);
    memcpy(start_flagger.b, b, sizeof b);
    start_flagger.walk_time = walk;

    // a, size, aspect and names are reused from here on; the start flagger has its own copies by
    // now.
    if (stream_scanf(s, " [ %f %f %f ] %f %f ", &a[0], &a[1], &a[2], &size, &aspect) != 5 ||
        read_names(s, names, LAP_FLAGGER_BOARDS) != LAP_FLAGGER_BOARDS) {
        stream_close(s);
        return;
    }
    lap_flagger.billboard = billboards_add(a[0], a[1], a[2], size, aspect, names[0]);
    for (int i = 0; i < LAP_FLAGGER_BOARDS; ++i)
        lap_flagger.boards[i] = texture_load_checked(names[i]);

    int gates[FLAGGER_GATES];
    while (stream_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &a[0], &a[1], &a[2], &size, &aspect,
                        &gates[0], &gates[1], &gates[2], &gates[3]) == 9) {
        if (read_names(s, names, 1) != 1)
            break;
        Flagger f;
        f.billboard = billboards_add(a[0], a[1], a[2], size, aspect, names[0]);
        // A negative index means no billboard was added, so there is no texture to take over.
        f.normal_texture = f.billboard >= 0 ? billboard_at(f.billboard)->texture : 0;
        if (read_names(s, names + 1, 1) != 1)
            break; // the board stands, but without a warning it is no flagger
        f.warning_texture = texture_load_checked(names[1]);
        for (int i = 0; i < FLAGGER_GATES; ++i)
            f.gates[i] = clamp_gate(gates[i]);
        talc_array_append(&track_flaggers, &f);
    }
    stream_close(s);
}

void flaggers_free()
{
    start_flagger = StartFlagger{ -1, {}, {}, {}, 1.0f };
    lap_flagger = LapFlagger{ -1, {} };
    talc_array_free(&track_flaggers);
}
