/*
 * Keeps recent packed frames for each rider slot in a ring and works out the frame for a requested
 * tick. A push advances newest and writes there, so walking back from newest meets older and older
 * ticks; frame_history_at depends on that, and so on ticks being pushed in rising order. Between
 * two stored ticks, frame_lerp blends the packed fields.
 */
#include "game/frame_history.h"

#include <cmath>
#include <cstring>

RiderFrameHistory frame_history;

namespace {

// Static storage starts as zeros, which would read as frames stored for tick 0, so start-up marks
// the entries empty.
struct HistoryInit {
    HistoryInit() { frame_history_clear(); }
} history_init;

unsigned get(const uint8_t* in, int bytes)
{
    unsigned code = 0;
    for (int i = 0; i < bytes; ++i)
        code |= (unsigned)in[i] << (8 * i);
    return code;
}

void put(uint8_t* out, unsigned code, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = (uint8_t)(code >> (8 * i));
}

double clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// A plain field of `bytes` bytes whose code over `max` is a fraction 0..1.
void lerp_field(const uint8_t* a, const uint8_t* b, double t, uint8_t* out, int bytes, unsigned max)
{
    const double va = get(a, bytes) / (double)max, vb = get(b, bytes) / (double)max;
    put(out, (unsigned)std::floor(clamp01(va + t * (vb - va)) * max), bytes);
}

// Four 16-bit components over -1..1, along the shorter way, normalised.
void lerp_quaternion(const uint8_t* a, const uint8_t* b, double t, uint8_t* out)
{
    double qa[4], qb[4], q[4], dot = 0, length = 0;
    for (int i = 0; i < 4; i++) {
        qa[i] = 2.0 * get(a + 2 * i, 2) / 65535.0 - 1;
        qb[i] = 2.0 * get(b + 2 * i, 2) / 65535.0 - 1;
        dot += qa[i] * qb[i];
    }
    for (int i = 0; i < 4; i++) {
        // q and -q are the same rotation, so a negative dot flips b's sign before blending.
        q[i] = qa[i] + t * ((dot < 0 ? -qb[i] : qb[i]) - qa[i]);
        length += q[i] * q[i];
    }
    length = std::sqrt(length);
    for (int i = 0; i < 4; i++) {
        double c = length > 0 ? q[i] / length : q[i];
        // Rounding may leave c just below -1, whose floored code would be negative and not fit an
        // unsigned.
        c = c < -1 ? -1 : (c > 1 ? 1 : c);
        put(out + 2 * i, (unsigned)std::floor((c + 1) * 0.5 * 0xFFFF), 2);
    }
}

// A wheel turns forward unless it went back by less than an eighth of a turn.
void lerp_wheel(uint8_t a, uint8_t b, double t, uint8_t* out)
{
    double va = a / 255.0, vb = b / 255.0;
    if (vb - va > 7.0 / 8)
        vb -= 1;
    else if (vb - va < -1.0 / 8)
        va -= 1;
    // From 250 to 5, va becomes -5/255; a quarter of the way gives -2.5/255, which wraps to
    // 252.5/255 and is stored as 252.
    double v = va + t * (vb - va);
    if (v < 0)
        v += 1;
    *out = (uint8_t)std::floor(clamp01(v) * 255);
}

} // namespace

void frame_history_clear()
{
    for (int s = 0; s < MAX_RIDERS; s++) {
        for (FrameHistoryEntry& e : frame_history.entries[s])
            e.tick = -1;
        frame_history.newest[s] = 0;
    }
}

void frame_history_push(int slot, int tick, const uint8_t frame[RIDER_FRAME_SIZE])
{
    if (slot < 0 || slot >= MAX_RIDERS)
        return;
    int& newest = frame_history.newest[slot];
    if (frame_history.entries[slot][newest].tick == tick)
        return;
    // Once the ring is full this overwrites the oldest frame. The first push after a clear lands
    // in entry 1, leaving entry 0 empty until the ring wraps.
    newest = (newest + 1) % FRAME_HISTORY_ENTRIES;
    frame_history.entries[slot][newest].tick = tick;
    memcpy(frame_history.entries[slot][newest].frame, frame, RIDER_FRAME_SIZE);
}

void frame_history_at(int slot, int tick, uint8_t out[RIDER_FRAME_SIZE])
{
    memset(out, 0, RIDER_FRAME_SIZE);
    if (slot < 0 || slot >= MAX_RIDERS)
        return;
    const FrameHistoryEntry* ring = frame_history.entries[slot];
    const int newest = frame_history.newest[slot];
    int b = -1;
    for (int k = 0; k < FRAME_HISTORY_ENTRIES; k++) {
        // newest - k can be negative and % would keep the sign, hence the added ring size.
        const int i = (newest - k + FRAME_HISTORY_ENTRIES) % FRAME_HISTORY_ENTRIES;
        // An empty entry's -1 also counts as older, so a tick before the oldest frame stops at the
        // gap below it.
        if (ring[i].tick < tick) {
            b = i;
            break;
        }
    }
    const FrameHistoryEntry* B = b >= 0 ? &ring[b] : nullptr;
    const FrameHistoryEntry* C = b >= 0 ? &ring[(b + 1) % FRAME_HISTORY_ENTRIES] : nullptr;
    // Nothing stored at or after the tick while the newest is known: the newest frame is
    // the closest there is (the ring entry after it is the oldest, or empty).
    if (B && b == newest && B->tick != -1) {
        memcpy(out, B->frame, RIDER_FRAME_SIZE);
        return;
    }
    if (!B || (B->tick == -1 && C->tick == -1)) {
        if (race.riders[slot])
            bike_pack_frame(race.riders[slot], out);
        return;
    }
    // With ticks 10 and 14 stored, tick 12 blends at 2/4 = 0.5. B is older than tick and C newer,
    // so the divisor is positive.
    if (B->tick != -1 && C->tick > tick && B->tick < C->tick) {
        frame_lerp(B->frame, C->frame, (float)(tick - B->tick) / (float)(C->tick - B->tick), out);
        return;
    }
    // In the same ring, tick 14 copies its own frame; tick 5 finds the gap as B and copies the
    // frame of 10.
    if (C->tick == tick || (B->tick == -1 && C->tick > tick)) {
        memcpy(out, C->frame, RIDER_FRAME_SIZE);
        return;
    }
    if (C->tick > tick)
        memcpy(out, B->frame, RIDER_FRAME_SIZE);
}

void frame_lerp(const uint8_t a[RIDER_FRAME_SIZE], const uint8_t b[RIDER_FRAME_SIZE], float t,
                uint8_t out[RIDER_FRAME_SIZE])
{
    for (int i = 0; i < 3; i++)
        lerp_field(a + 3 * i, b + 3 * i, t, out + 3 * i, 3, 0xFFFFFF);
    lerp_quaternion(a + 9, b + 9, t, out + 9);
    for (int i = 17; i < 20; i++)
        lerp_field(a + i, b + i, t, out + i, 1, 0xFF);
    for (int i = 0; i < 3; i++)
        lerp_field(a + 20 + 2 * i, b + 20 + 2 * i, t, out + 20 + 2 * i, 2, 0xFFFF);
    lerp_quaternion(a + 26, b + 26, t, out + 26);
    lerp_wheel(a[34], b[34], t, out + 34);
    lerp_wheel(a[35], b[35], t, out + 35);
    const int low_a = a[36] & 15, low_b = b[36] & 15;
    // Only the low four bits are blended, 3 to 8 at 0.5 giving 5; the high four stay a's
    // throughout.
    out[36] = (uint8_t)((a[36] & 0xF0) | ((int)(low_a + t * (low_b - low_a)) & 15));
    lerp_field(a + 37, b + 37, t, out + 37, 2, 0xFFFF);
}
