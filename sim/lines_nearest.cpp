#include "sim/lines_nearest.h"

#include "engine/vec3.h"
#include "sim/bike.h"
#include "sim/racing_line.h"
#include "terrain/timing_gates.h"

namespace {

// The table row of a race segment: the first lap's rows, then the later laps' repeating.
int segment_row(int segment)
{
    if (segment >= first_lap_segments && lap_segments > 0)
        segment = first_lap_segments + (segment - first_lap_segments) % lap_segments;
    return segment;
}

// The segment's slot with samples and the smallest first time (slot 0 unless a later one
// beats it), or null when the row is outside the table.
const LineSlot* best_slot(int segment)
{
    const int row = segment_row(segment);
    if (!line_slots || row < 0 || row >= first_lap_segments + lap_segments)
        return nullptr;
    const LineSlot* slots = line_slots + row * LINE_SLOTS_PER_SEGMENT;
    const LineSlot* best = &slots[0];
    for (int i = 1; i < LINE_SLOTS_PER_SEGMENT; ++i)
        if (slots[i].sample_count > 0 && (best->sample_count == 0 || slots[i].time_a < best->time_a))
            best = &slots[i];
    return best;
}

void sample_point(const LineSample& s, float out[3])
{
    out[0] = s.x;
    out[1] = s.y;
    out[2] = s.z;
}

// The point of the timing gate the bike owes next; the frame's position without timing.
void gate_point(const Bike* bike, float out[3])
{
    int entry = timing_gate_count > 0 ? timing_gate_entry(bike->progress.gate_counter) : -1;
    if (entry >= UNTIMED_GATE)
        entry -= UNTIMED_GATE;
    if (entry >= 0 && entry < timing_gate_count) {
        for (int k = 0; k < 3; ++k)
            out[k] = timing_gates[entry].point[k];
        return;
    }
    const dReal* p = dBodyGetPosition(bike->bodies[BIKE_BODY_FRAME]);
    for (int k = 0; k < 3; ++k)
        out[k] = float(p[k]);
}

} // namespace

void lines_nearest_point(const Bike* bike, int depth, float out[3])
{
    if (bike->robot.personality != 0) {
        const GrowArray& line = bike->followed_line;
        const int i = bike->robot.followed_cursor;
        if (i >= 0 && i < line.count)
            sample_point(static_cast<const LineSample*>(line.data)[i], out);
        else
            gate_point(bike, out);
        return;
    }
    const int segment = timing_count_gates(bike->progress.gate_counter) + depth;
    const LineSlot* best = best_slot(segment);
    if (!best || best->sample_count < 2 || depth > 1) {
        gate_point(bike, out);
        return;
    }
    const dReal* fp = dBodyGetPosition(bike->bodies[BIKE_BODY_FRAME]);
    const float p[3] = { float(fp[0]), float(fp[1]), float(fp[2]) };
    int m = 0;
    float nearest = 0.0f;
    for (int i = 0; i < best->sample_count; ++i) {
        const LineSample& s = best->samples[i];
        const float d[3] = { s.x - p[0], s.y - p[1], s.z - p[2] };
        const float dd = vec3_dot(d, d);
        if (i == 0 || dd < nearest) {
            nearest = dd;
            m = i;
        }
    }
    if (m == best->sample_count - 1) {
        lines_nearest_point(bike, depth + 1, out);
        return;
    }
    const int j = m + 4; // one second ahead at four samples a second
    if (j < best->sample_count) {
        sample_point(best->samples[j], out);
        return;
    }
    const LineSlot* next = best_slot(segment + 1);
    if (!next || next->sample_count == 0) {
        gate_point(bike, out);
        return;
    }
    const int k = j - best->sample_count;
    sample_point(next->samples[k < next->sample_count - 1 ? k : next->sample_count - 1], out);
}
