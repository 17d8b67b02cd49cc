/*
 * Moves a bike through the sequence of timing gates, one call per tick, and uses the gate ticks to
 * learn and grade riding lines. A human's position, speed and lean are sampled into two recordings
 * that alternate by segment; at a segment end the previous segment's recording may become a shared
 * line slot. A robot at the same point has the slot it followed credited or failed through its
 * four-entry ring of slot ids. Grading lags one segment because a piece is timed both over its own
 * segment and over that segment plus the next.
 */
#include "sim/timing_progress.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/mem.h"
#include "engine/runtime.h"
#include "engine/talc_base.h"
#include "sim/autopilot.h"
#include "sim/bike.h"
#include "sim/lines.h"
#include "sim/race.h"
#include "sim/sim_body.h"
#include "sim/sim_world.h"
#include "sim/world_tick.h"
#include "terrain/timing_gates.h"

namespace {

// The five offsets from the counter a crossing is looked for at; -1 is never tried.
constexpr int GATE_OFFSETS[] = { -3, -2, 0, 1, 2 };

int tick_of(const Bike* b, int e)
{
    return timing_get_gate_tick(&b->progress, e);
}

int seg(int e)
{
    return timing_count_gates(e);
}

bool ends_segment(int e)
{
    return timing_gate_entry(e) < UNTIMED_GATE;
}

bool is_lap_end(int e)
{
    // Gate indices start at 0, so with first_lap_gates 5 and lap_gates 8 the laps end at gates 4,
    // 12 and 20.
    return lap_gates > 0 && e + 1 - first_lap_gates >= 0 && (e + 1 - first_lap_gates) % lap_gates == 0;
}

float frame_speed(const Bike* b)
{
    const dReal* v = dBodyGetLinearVel(b->bodies[BIKE_BODY_FRAME]);
    const float vx = float(v[0]), vy = float(v[1]), vz = float(v[2]);
    return std::sqrt(vx * vx + vy * vy + vz * vz);
}

bool crossed(const Bike* b, int e)
{
    int g = timing_gate_entry(e);
    // The offset only marks a gate that ends no segment; without it the entry is the index into
    // timing_gates.
    if (g >= UNTIMED_GATE)
        g -= UNTIMED_GATE;
    if (g < 0 || g >= timing_gate_count)
        return false;
    const TimingGate& gate = timing_gates[g];
    const dReal* p = dBodyGetPosition(b->bodies[BIKE_BODY_FRONT_WHEEL]);
    const float dx = float(p[0]) - gate.point[0], dz = float(p[2]) - gate.point[2];
    // The front wheel must be inside the gate's circle and on or past its plane along the
    // direction, seen from above. Height plays no part.
    return dx * dx + dz * dz <= gate.radius * gate.radius && dx * gate.direction[0] + dz * gate.direction[2] >= 0.0f;
}

GrowArray* recording(Bike* b, int parity)
{
    // The mask lets callers pass a segment number as it is: segments 3 and 5 share recording 1.
    GrowArray* a = &b->line_recordings[parity & 1];
    if (!a->data)
        talc_array_init(a, sizeof(LineSample));
    return a;
}

void empty_recordings(Bike* b)
{
    b->line_recordings[0].count = 0;
    b->line_recordings[1].count = 0;
}

// A robot's piece for segment s, by its ring entry; null when gone or never appended.
LineSlot* ring_piece(const Bike* b, int s)
{
    return lines_find_slot(lines_segment_row(s), b->followed_line_ring[s & 3]);
}

void fail_ring_piece(Bike* b, int s)
{
    if (LineSlot* slot = ring_piece(b, s))
        slot->failures += 1;
    // Zeroing the entry keeps a later failure in the same segment from counting against the piece
    // again.
    b->followed_line_ring[s & 3] = 0;
}

void clear_ring(Bike* b)
{
    memset(b->followed_line_ring, 0, sizeof b->followed_line_ring);
}

// The segment ends g0 < g1 < g2 = e and whether every gate from max(g0, 0) to e has a tick.
struct SegmentEnds {
    int g0, g1, g2;
    int t0, t1, t2;
};

SegmentEnds segment_ends(const Bike* b, int e)
{
    SegmentEnds s;
    s.g2 = e;
    s.g1 = timing_previous_segment_gate(e);
    s.g0 = s.g1 < 0 ? -1 : timing_previous_segment_gate(s.g1);
    // Without an earlier segment end the time runs from tick 0.
    s.t0 = s.g0 < 0 ? 0 : tick_of(b, s.g0);
    s.t1 = s.g1 < 0 ? 0 : tick_of(b, s.g1);
    s.t2 = tick_of(b, s.g2);
    return s;
}

bool all_ticked(const Bike* b, int from, int to)
{
    for (int i = from < 0 ? 0 : from; i <= to; ++i)
        if (tick_of(b, i) == -1)
            return false;
    return true;
}

bool same_samples(const LineSlot& slot, const LineSample* s, int n)
{
    if (slot.sample_count != n)
        return false;
    for (int i = 0; i < n; ++i) {
        const LineSample& a = slot.samples[i];
        const float dx = a.x - s[i].x, dy = a.y - s[i].y, dz = a.z - s[i].z;
        // The limits are 1/16 ft/s in speed and 1/16 ft in position, the latter squared to 1/256.
        // Lean is not compared.
        if (std::fabs(a.speed - s[i].speed) > 0.0625f || dx * dx + dy * dy + dz * dz > 0.00390625f)
            return false;
    }
    return true;
}

float seconds(int64_t ticks)
{
    return (float)(ticks * sim_step);
}

// A human rider has just ended segment s at gate e: the piece of segment s - 1 becomes a
// line slot when it is new and not too slow.
void learn(Bike* b, int e, int s)
{
    const SegmentEnds g = segment_ends(b, e);
    // A missed gate leaves a tick of -1, which would make the times below meaningless.
    if (!all_ticked(b, g.g0, g.g2))
        return;
    const int r = lines_segment_row(s - 1);
    LineSlot* row = lines_row(r);
    if (!row)
        return;
    const int parity = (s - 1) & 1;
    const GrowArray* rec = &b->line_recordings[parity];
    const int n = rec->data ? rec->count : 0;
    const LineSample* samples = n > 0 ? talc_array_items<LineSample>(rec) : nullptr;
    // With segment ends at ticks 300, 700 and 1200, time_a is 400 for the piece's own segment and
    // time_b is 900 with the next one included.
    const int time_a = g.t1 - g.t0, time_b = g.t2 - g.t0;
    if (n == 0 || (b->recording_cancel_mask & (1 << parity))) {
        if (debug_level)
            talc_log_printf("auto pilot: %d canceled\n", r);
        return;
    }
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT; ++i)
        if (same_samples(row[i], samples, n)) {
            if (debug_level)
                talc_log_printf("auto pilot: %d rejected (duplicate)\n", r);
            return;
        }
    int target = -1;
    for (int i = 0; i < LINE_SLOTS_PER_SEGMENT && target < 0; ++i)
        if (row[i].sample_count == 0)
            target = i;
    // A victim is picked only when the row has no empty slot left.
    if (target < 0)
        target = lines_pick_victim(row);
    if (target < 0)
        return;
    LineSlot* slot = &row[target];
    // An empty slot counts as having the time LINES_NO_TIME, so it takes any piece that is not
    // slower than that. Against an expected time of 1000 ticks, a time_b of 800 gives 1000 and is
    // kept, while 801 gives 1001 and is rejected.
    const int64_t expected = slot->sample_count == 0 ? (int64_t)LINES_NO_TIME * 5 / 4 : lines_expected_time(slot);
    if (expected < (int64_t)time_b * 5 / 4) {
        if (debug_level)
            talc_log_printf("auto pilot: %d rejected (too slow)\n", r);
        return;
    }
    if (debug_level)
        talc_log_printf("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n", r,
                        seconds(slot->time_a), seconds(slot->time_b), slot->tests, slot->failures,
                        slot->tests > 0 ? seconds(slot->sum_a / slot->tests) : 0.0f,
                        slot->tests > 0 ? seconds(slot->sum_b / slot->tests) : 0.0f, seconds(time_a),
                        seconds(time_b));
    // The slot needs its own samples, because the recording is emptied for the next segment as
    // soon as this returns.
    LineSample* copy = static_cast<LineSample*>(mem_alloc_or_die(sizeof(LineSample) * (size_t)n));
    memcpy(copy, samples, sizeof(LineSample) * (size_t)n);
    const int last_picked = slot->last_picked;
    lines_slot_clear(slot);
    slot->samples = copy;
    slot->sample_count = n;
    slot->time_a = time_a;
    slot->time_b = time_b;
    // The new id keeps ring entries that name the evicted piece from matching this one.
    slot->id = ++line_id_counter;
    slot->last_picked = last_picked;
}

// The frame's distance from the line through a and b, measured across it; through two
// equal points, the distance to that point.
float distance_from_line(const float p[3], const LineSample& a, const LineSample& b)
{
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    float dx = p[0] - a.x, dy = p[1] - a.y, dz = p[2] - a.z;
    const float uu = ux * ux + uy * uy + uz * uz;
    if (uu > 0.0f) {
        // k is not limited to 0..1, so the line runs on beyond both samples. For a at the origin,
        // b at (10, 0, 0) and p at (4, 0, 3), k is 0.4 and the distance is 3.
        const float k = (dx * ux + dy * uy + dz * uz) / uu;
        dx -= ux * k;
        dy -= uy * k;
        dz -= uz * k;
    }
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A robot has just ended segment s at gate e: its piece of segment s - 1 passed, or the
// piece it is on failed when it left the line.
void judge(Bike* b, int e, int s)
{
    const GrowArray* line = &b->followed_line;
    const int n = line->data ? line->count : 0;
    bool on_line = false;
    if (n > 0) {
        const LineSample* samples = talc_array_items<LineSample>(line);
        const int v = (int)autopilot_line_progress(b);
        // Clamping keeps both neighbours valid at either end of the line, where they may be the
        // same sample.
        auto clamp = [n](int i) { return i < 0 ? 0 : i >= n ? n - 1 : i; };
        const LineSample& a = samples[clamp(v - 1)];
        const LineSample& c = samples[clamp(v)];
        const dReal* pos = dBodyGetPosition(b->bodies[BIKE_BODY_FRAME]);
        const float p[3] = { float(pos[0]), float(pos[1]), float(pos[2]) };
        const float fast = frame_speed(b) * 0.9375f;
        // Speeds are compared without sign because a negative one marks an airborne sample. At 32
        // ft/s fast is 30, so one of the two samples must reach 30 ft/s.
        on_line = distance_from_line(p, a, c) <= 4.0f && (fast <= std::fabs(a.speed) || fast <= std::fabs(c.speed));
    }
    if (on_line) {
        const SegmentEnds g = segment_ends(b, e);
        // A missed gate within the piece's own segment counts as leaving the line. A gate missing
        // only at g0 or in the later segment gives neither a pass nor a failure, since the times
        // cannot be measured.
        if (!all_ticked(b, g.g0 + 1, g.g1)) {
            on_line = false;
        } else if (all_ticked(b, g.g0, g.g2)) {
            if (LineSlot* slot = ring_piece(b, s - 1)) {
                const int a = g.t1 - g.t0, c = g.t2 - g.t0;
                slot->tests += 1;
                slot->minimum_a = a < slot->minimum_a ? a : slot->minimum_a;
                slot->minimum_b = c < slot->minimum_b ? c : slot->minimum_b;
                slot->sum_a += a;
                slot->sum_b += c;
            }
        }
    }
    if (!on_line) {
        // The failure goes to the piece of segment s, and the whole ring is dropped so that
        // earlier pieces are not graded on a broken run.
        fail_ring_piece(b, s);
        clear_ring(b);
    }
}

// A robot that finishes rides the rest of its line slower and slower.
void slow_down_line(Bike* b)
{
    GrowArray* line = &b->followed_line;
    const int n = line->data ? line->count : 0;
    const int v = (int)autopilot_line_progress(b);
    // This also keeps n - v above zero for the division below.
    if (v < 0 || v >= n)
        return;
    LineSample* samples = talc_array_items<LineSample>(line);
    // With four samples left the factors are 1, 0.8125, 0.625 and 0.4375, so the line never slows
    // to zero.
    for (int k = v; k < n; ++k)
        samples[k].speed *= 0.25f + 0.75f * (float)(n - k) / (float)(n - v);
}

void finish_check(Bike* b)
{
    const int counter = b->progress.gate_counter;
    if (b->progress.finished || lap_gates <= 0 || counter - first_lap_gates < 0
        || (counter - first_lap_gates) % lap_gates != 0)
        return;
    const int total = race.race_total_laps;
    // The gate index that ends the last lap: with first_lap_gates 5, lap_gates 8 and 3 laps it is
    // 4 + 16 = 20.
    const int64_t last = total == 0 ? 0 : first_lap_gates - 1 + (int64_t)lap_gates * (total - 1);
    const int leader_gates = race.classification_count > 0 ? race.classification[0].gates_passed : 0;
    const int laps = (counter - first_lap_gates) / lap_gates + 1;
    // A bike finishes at its own lap end once it has ridden all laps or the leader has passed the
    // last gate, so lapped riders finish with fewer laps.
    if (leader_gates <= last && laps < total)
        return;
    b->progress.finished = 1;
    if (b->robot.personality != 0)
        slow_down_line(b);
}

} // namespace

int timing_previous_segment_gate(int e)
{
    if (!lap_gate_list || first_lap_segments + lap_segments <= 0)
        return -1;
    // The search starts below e, so a segment end at e itself is not returned.
    for (int i = e - 1; i >= 0; --i)
        if (ends_segment(i))
            return i;
    return -1;
}

void timing_progress_step(Bike* b)
{
    if (timing_gate_count == 0 || !lap_gate_list || lap_gates <= 0 || b->progress.finished)
        return;
    const int tick = race.sim_tick;
    const bool human = b->robot.personality == 0;
    const dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    int counter = b->progress.gate_counter;

    if (tick % TIMING_SAMPLE_TICKS == 0 && human) {
        const dReal* p = dBodyGetPosition(frame);
        float speed = frame_speed(b);
        // With neither wheel on the ground the speed is stored negative, which keeps the airborne
        // state in the sample without another field.
        if (b->front_contact.depth <= 0.0f && b->rear_contact.depth <= 0.0f)
            speed = -speed;
        const LineSample sample = { float(p[0]), float(p[1]), float(p[2]), speed, sim_body_roll_angle(frame) };
        talc_array_append(recording(b, seg(counter)), &sample);
    }

    // The first two seconds after the gate drop are exempt, as bikes are still getting up to
    // speed.
    if (b->down_state == 0 && tick * sim_step > race.gate_drop_tick * sim_step + 2.0 && frame_speed(b) < 5.0f)
        b->down_state = 1;

    // State 1 lasts for this one pass; state 2 keeps the failure from being counted on each tick
    // the bike stays down.
    if (b->down_state == 1) {
        b->down_state = 2;
        if (!human) {
            fail_ring_piece(b, seg(counter));
            // A gate of -1 was never passed, so it is not a recent one.
            const int previous = tick_of(b, counter - 1);
            // A fall less than 128 ticks after a gate is also blamed on the piece that led up to
            // it.
            if (counter >= 1 && previous != -1 && (tick - previous) * sim_step < 1.0)
                fail_ring_piece(b, seg(counter - 1));
            clear_ring(b);
        }
    }

    int taken = -1, offset = 0;
    bool gap = false;
    for (int off : GATE_OFFSETS) {
        const int e = counter + off;
        if (e < 0)
            continue;
        if (tick_of(b, e) == -1)
            gap = true;
        const bool hit = crossed(b, e);
        // An earlier gate is taken again only if it, or one tried before it, has no tick.
        // Otherwise a bike still standing in a passed gate would be set back.
        if (hit && (off >= 0 || gap)) {
            taken = e;
            offset = off;
            break;
        }
        // An unpassed lap end stops the search, so the gates beyond it cannot be reached by
        // skipping it.
        if (!hit && is_lap_end(e) && tick_of(b, e) == -1)
            return;
    }
    if (taken < 0)
        return;

    const int e = taken;
    // This uses the counter before it moves, so the cancelled recording is that of the segment in
    // which the bike was down.
    if (b->down_state != 0)
        b->recording_cancel_mask |= 1 << (seg(counter) & 1);
    b->progress.gate_counter = counter = e;
    timing_set_gate_tick(&b->progress, e, tick);

    if (ends_segment(e)) {
        const int s = seg(e);
        if (human && offset != 0) {
            empty_recordings(b); // nothing is learnt from a lap with a skipped or re-taken gate
        } else if (human && s > 0 && line_slots) {
            learn(b, e, s);
            // Segment s + 1 reuses the recording of s - 1, so it may be emptied only after learn
            // has read it. For s = 4 that is recording 1.
            const int next = (s + 1) & 1;
            recording(b, next)->count = 0;
            b->recording_cancel_mask &= ~(1 << next);
        } else if (!human && s >= 1 && line_slots) {
            judge(b, e, s);
            empty_recordings(b);
        }
    }
    // finish_check expects the number of gates passed, so the counter must move beyond e first.
    b->progress.gate_counter = e + 1;
    finish_check(b);
    world_tick_hooks().update_classification();
    b->down_state = 0;
}
