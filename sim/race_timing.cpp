/*
 * Turns a rider's gate counter and stored gate ticks into laps, lap times and the finish. Race
 * gate indices run once through the first first_lap_gates entries of lap_gate_list, then cycle
 * through the next lap_gates entries for each later lap. The queries rest on that layout and on
 * the tick list, which may be shorter than the counter.
 */
#include "sim/race_timing.h"

#include <cassert>

#include "sim/sim_world.h"
#include "terrain/timing_gates.h"

int time_trial_last_lap = 0;
int time_trial_best_lap = 0;

namespace {

// Race gate index of the end of the last completed lap, for a counter >= first_lap_gates.
int last_lap_end(int counter)
{
    // With first_lap_gates 10 and lap_gates 8 the laps end at indices 9, 17 and 25; counter 27
    // gives 9 + (17 / 8) * 8 = 25.
    return first_lap_gates - 1 + ((counter - first_lap_gates) / lap_gates) * lap_gates;
}

} // namespace

int timing_gate_entry(int e)
{
    assert(e >= 0 && lap_gate_list && lap_gates > 0); // only on a track with timing
    if (e < first_lap_gates)
        return lap_gate_list[e];
    return lap_gate_list[first_lap_gates + (e - first_lap_gates) % lap_gates];
}

int timing_count_gates(int n)
{
    if (n <= 0 || !lap_gate_list)
        return 0;
    // Within the first lap, or on a track without later laps, the entries are counted one by one
    // and n is capped at the first lap.
    if (n < first_lap_gates || lap_gates <= 0) {
        const int m = n < first_lap_gates ? n : first_lap_gates;
        int timed = 0;
        for (int e = 0; e < m; ++e)
            timed += lap_gate_list[e] < UNTIMED_GATE;
        return timed;
    }
    // Whole laps come from the stored segment counts; only the gates of the unfinished lap need a
    // look at the list.
    const int rest = n - first_lap_gates;
    int timed = first_lap_segments + (rest / lap_gates) * lap_segments;
    for (int e = 0; e < rest % lap_gates; ++e)
        timed += lap_gate_list[first_lap_gates + e] < UNTIMED_GATE;
    return timed;
}

int timing_get_gate_counter(const RaceProgress* p)
{
    return p->gate_counter;
}

void timing_set_gate_counter(RaceProgress* p, int n)
{
    if (n < p->gate_counter)
        p->finished = 0;
    // Ticks past the new counter go, so a gate that is to be passed again reads as unknown; a
    // negative n empties the list.
    if (p->gate_ticks.count > n)
        p->gate_ticks.count = n < 0 ? 0 : n;
    p->gate_counter = n;
}

int timing_get_gate_tick(const RaceProgress* p, int e)
{
    if (e < 0 || e >= p->gate_ticks.count)
        return -1;
    return *talc_array_at<int>(&p->gate_ticks, e);
}

void timing_set_gate_tick(RaceProgress* p, int e, int tick)
{
    if (e < 0)
        return;
    if (!p->gate_ticks.data && !talc_array_init(&p->gate_ticks, sizeof(int)))
        return;
    const int unknown = -1;
    while (p->gate_ticks.count <= e)
        if (!talc_array_append(&p->gate_ticks, &unknown))
            return;
    *talc_array_at<int>(&p->gate_ticks, e) = tick;
}

int timing_get_lap_and_gate(const RaceProgress* p)
{
    if (timing_gate_count == 0 || lap_gates <= 0 || p->gate_counter < first_lap_gates)
        return 0;
    return (p->gate_counter - first_lap_gates) / lap_gates + 1;
}

int timing_get_gate_in_lap(const RaceProgress* p)
{
    if (timing_gate_count == 0 || lap_gates <= 0)
        return 0;
    if (p->gate_counter < first_lap_gates)
        return p->gate_counter;
    return (p->gate_counter - first_lap_gates) % lap_gates + 1;
}

float timing_get_lap_time(const RaceProgress* p, int k, int gate_drop_tick)
{
    if (timing_gate_count == 0)
        return 0.0f;
    const int n = timing_get_lap_and_gate(p);
    if (k < 0)
        k = n;
    if (k < 1 || k > n)
        return 0.0f;
    // With 10 first-lap and 8 later gates, lap 2 ends at index 17 and starts at 9, the end of lap
    // 1. Lap 1 has no gate before it and starts at the gate drop.
    const int end_index = first_lap_gates - 1 + (k - 1) * lap_gates;
    const int start = k == 1 ? gate_drop_tick : timing_get_gate_tick(p, end_index - lap_gates);
    const int end = timing_get_gate_tick(p, end_index);
    if (end_index < 0 || start == -1 || end == -1)
        return 0.0f;
    return (float)((end - start) * sim_step);
}

int timing_check_finished(RaceProgress* p, const RaceProgress* leader, int race_total_laps)
{
    if (p->finished)
        return 1;
    if (!leader || lap_gates <= 0)
        return 0;
    const int f = race_total_laps == 0 ? 0 : first_lap_gates - 1 + (race_total_laps - 1) * lap_gates;
    if (!(leader->gate_counter > f))
        return 0;
    const int t = timing_get_gate_tick(leader, f);
    if (t == -1)
        return 0;
    // A lapped rider is judged by the last lap end he reached: if the leader finished at tick
    // 50,000 and that lap end was at 49,000, he rides on to his next one. Before the first lap end
    // gate 0 stands in, and an unknown tick of -1 fails the test below.
    const int i = p->gate_counter >= first_lap_gates ? last_lap_end(p->gate_counter) : 0;
    const int h = timing_get_gate_tick(p, i);
    if (h < t)
        return 0;
    p->finished = 1;
    return 1;
}

void timing_progress_free(RaceProgress* p)
{
    talc_array_free(&p->gate_ticks);
    p->gate_ticks = GrowArray{};
    p->gate_counter = 0;
    p->finished = 0;
}
