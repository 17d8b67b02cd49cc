/*
 * Computes the numbers and short texts of the race display from the classification, the bikes'
 * gate and lap records and plain counts, and draws nothing. Results come back by value or in the
 * caller's buffers, and nothing is kept between calls. Classification entries lead to bikes
 * through their slot, which is range-checked before it indexes the rider table. Times are held in
 * simulation ticks and become seconds through sim_step.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sim/sim_world.h"
#include "frontend/hud.h"
#include "sim/bike.h"
#include "sim/race.h"

namespace {

struct TimeParts {
    int minutes, seconds, ms;
};

// Works in whole milliseconds so that the three parts agree with each other: 83.5 s gives 83,500
// ms, hence 1 minute, 83 - 60 = 23 seconds and 500 ms.
TimeParts split_time(float seconds)
{
    const int ms = (int)(seconds * 1000);
    const int minutes = ms / 60000;
    return { minutes, ms / 1000 - 60 * minutes, ms % 1000 };
}

} // namespace

void hud_format_time_tenths(char* out, int size, float seconds)
{
    const TimeParts t = split_time(seconds);
    // The division truncates, so 999 ms prints as .9 and cannot carry into the seconds.
    snprintf(out, (size_t)size, "%d:%02d.%d", t.minutes, t.seconds, t.ms / 100);
}

void hud_format_time_thousandths(char* out, int size, float seconds)
{
    const TimeParts t = split_time(seconds);
    snprintf(out, (size_t)size, "%d:%02d.%03d", t.minutes, t.seconds, t.ms);
}

int hud_best_lap(const Bike* bike, float* seconds)
{
    const int n = bike_get_lap_and_gate(bike);
    int best = 0;
    float best_time = 0;
    for (int k = 2; k <= n; ++k) {
        const float t = bike_get_lap_time(bike, k);
        // The test for best == 0 lets the first timed lap in: best_time starts at 0, and no
        // positive time is below that.
        if (t != 0 && (best == 0 || t < best_time)) {
            best = k;
            best_time = t;
        }
    }
    if (seconds)
        *seconds = best_time;
    return best;
}

// A follower's gap is negative and the leader's positive: with ticks 1000 and 1120 at the shared
// gate, entry 0 gets 120 and entry 1 gets -120.
int hud_gap_ticks(const ClassificationEntry* entries, int count, int p, Bike* const* riders)
{
    if (count < 2 || p < 0 || p >= count)
        return 0;
    const ClassificationEntry& own = entries[p];
    const ClassificationEntry& other = entries[p == 0 ? 1 : p - 1];
    auto bike_of = [&](const ClassificationEntry& e) -> const Bike* {
        return e.slot >= 0 && e.slot < MAX_RIDERS ? riders[e.slot] : nullptr;
    };
    const Bike* own_bike = bike_of(own);
    const Bike* other_bike = bike_of(other);
    if (!own_bike || !other_bike)
        return 0;
    int own_tick, other_tick;
    if (own.gates_passed == other.gates_passed) {
        own_tick = own.last_gate_tick;
        other_tick = other.last_gate_tick;
    } else {
        // With 12 and 14 gates passed the shared gate has index 11, counting from 0. If one of the
        // two has passed none, the index is -1 and the ticks stay at -1, which ends in a gap of 0.
        const int e = (own.gates_passed < other.gates_passed ? own.gates_passed : other.gates_passed) - 1;
        own_tick = e >= 0 ? bike_get_gate_tick(own_bike, e) : -1;
        other_tick = e >= 0 ? bike_get_gate_tick(other_bike, e) : -1;
    }
    if (own_tick < 1 || other_tick < 1)
        return 0;
    return other_tick - own_tick;
}

int hud_laps_from_gates(int gates, int first_lap_gates, int lap_gates)
{
    if (gates < first_lap_gates || lap_gates <= 0)
        return 0;
    // With 10 gates in the first lap and 8 in the later ones, 10 to 17 gates give 1 lap and 18
    // give 2.
    return (gates - first_lap_gates) / lap_gates + 1;
}

void hud_title_lines(char* line1, char* line2, int size, const char* track_name, int laps,
                     int duration_ticks, const char* series_event)
{
    line2[0] = 0;
    if (series_event) {
        snprintf(line1, (size_t)size, "%s", series_event);
        return;
    }
    snprintf(line1, (size_t)size, "%s", track_name ? track_name : "");
    if (duration_ticks < 1) {
        snprintf(line2, (size_t)size, "%d laps", laps);
        return;
    }
    // Adding a half before the cast rounds to the nearest minute, so a product that lands just
    // under 10 still reads as 10.
    const int minutes = (int)(duration_ticks * sim_step / 60 + 0.5f);
    if (laps < 1)
        snprintf(line2, (size_t)size, "%d minutes", minutes);
    else
        snprintf(line2, (size_t)size, "%d minutes + %d laps", minutes, laps);
}

float hud_title_alpha(int sim_tick)
{
    const float t = sim_tick * sim_step;
    if (!(t < 3))
        return 0;
    // At 2.25 s this is 0.75; before 2 s it exceeds 1 and is clamped to opaque.
    const float a = 3 - t;
    return a < 0 ? 0 : (a > 1 ? 1 : a);
}

int hud_lapping_banner(char out[HUD_BANNER_SIZE], const ClassificationEntry* entries, int p,
                       Bike* const* riders, int first_lap_gates, int lap_gates)
{
    out[0] = 0;
    if (lap_gates <= 0 || p <= 0 || p >= MAX_RIDERS)
        return 0;
    const ClassificationEntry& own = entries[p];
    const Bike* own_bike = own.slot >= 0 && own.slot < MAX_RIDERS ? riders[own.slot] : nullptr;
    if (!own_bike)
        return 0;
    // Riders ahead count only beyond this gate total, so nobody is announced before finishing the
    // first lap's gates.
    const int m = own.gates_passed > first_lap_gates ? own.gates_passed : first_lap_gates;
    size_t used = 0;
    for (int i = 0; i < p; ++i) {
        const ClassificationEntry& e = entries[i];
        const Bike* bike = e.slot >= 0 && e.slot < MAX_RIDERS ? riders[e.slot] : nullptr;
        const int l = e.gates_passed;
        if (!bike || l <= m)
            continue;
        // The entry's last gate taken back to the rider's own lap.
        const int x = l - lap_gates * ((l - m - 1) / lap_gates + 1) - 1;
        // Example: 8 gates a lap, m = 12 and l = 19 give x = 19 - 8 - 1 = 10, the same place one
        // lap earlier. A negative tick means there is no time to compare with.
        const int t = x >= 0 ? bike_get_gate_tick(own_bike, x) : -1;
        if (t < 0 || e.last_gate_tick < t)
            continue;
        // The rider must have reached its last gate within 15 s of passing that place, and the one
        // ahead must have come through less than 3 s after it.
        if ((own.last_gate_tick - t) * sim_step > 15 || !((e.last_gate_tick - t) * sim_step < 3))
            continue;
        const int n = snprintf(out + used, HUD_BANNER_SIZE - used, " %s ", bike_get_number(bike));
        // snprintf returns the length it wanted, so a text that does not fit ends the loop before
        // used can pass the buffer's end.
        if (n < 0 || used + (size_t)n >= HUD_BANNER_SIZE)
            break;
        used += (size_t)n;
    }
    return used > 0;
}

float hud_needle_degrees(float rpm)
{
    // The factor is 0.75 / 16,000, so the scale spans three quarters of a turn and 0.375 centres
    // it: 4,000 rpm gives -67.5. Speeds outside the scale are not clamped.
    return (rpm * 0.000046875f - 0.375f) * 360;
}

void hud_gear_cell(int g, int* column, int* row)
{
    *column = g % 3;
    *row = (g / 3) % 3;
}

int hud_lean_sector(float lean, float* a0, float* a1, int* red)
{
    // The sector starts at the horizontal on the side of the lean and grows upward: 0.2 rad runs
    // from -1.37 to -1.57, and -0.2 from 1.57 to 1.37.
    const float half_pi = 1.57079632679f;
    if (lean >= 0) {
        *a0 = lean - half_pi;
        *a1 = -half_pi;
    } else {
        *a0 = half_pi;
        *a1 = half_pi + lean;
    }
    *red = std::fabs(lean) > 0.6283185f;
    return *a0 != *a1;
}

int hud_fps(float frame_time_max)
{
    // Before the first measured frame the longest frame is 0: no figure, not a division by 0.
    if (!(frame_time_max > 0))
        return 0;
    return (int)(1 / frame_time_max);
}

int hud_penalty(const ClassificationEntry& entry, const Bike* bike, int first_lap_gates, int lap_gates,
                int* laps_off, float* seconds)
{
    // Both outputs are cleared first, so the early returns leave them at 0.
    if (laps_off)
        *laps_off = 0;
    if (seconds)
        *seconds = 0;
    const int counter = bike ? bike_get_gate_counter(bike) : 0;
    // Without a gate passed there is no own tick: its unknown (-1) value must not read as
    // a tick before the entry's.
    if (counter < 1)
        return 0;
    const int own = bike_get_gate_tick(bike, counter - 1);
    if (own < 0 || !(own < entry.last_gate_tick))
        return 0;
    if (laps_off)
        *laps_off = bike_get_lap_and_gate(bike) - hud_laps_from_gates(entry.gates_passed, first_lap_gates, lap_gates);
    if (seconds)
        *seconds = (entry.last_gate_tick - own) * sim_step;
    return 1;
}

int hud_message_line(int next, int i)
{
    // The remainder takes the sign of next - i: next 3 and i 5 give -2, which the next line turns
    // into 998.
    const int k = (next - i) % HUD_MESSAGE_LINES;
    return k < 0 ? k + HUD_MESSAGE_LINES : k;
}
