/*
 * Ranks the riders and ends the race. race_update_classification rebuilds race.classification from
 * the bikes' gate counters, sorts it, moves the lap target of a timed race and, once every rider
 * counts as finished, runs finish_race. That adds cut penalties, measured against times taken from
 * race.classification, so the live list has to be current first; then it sorts again, writes the
 * results and records the series moto. race_results_final then blocks further updates until
 * race_reset clears it.
 */
#include "game/race_results.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime.h"
#include "engine/sort.h"
#include "engine/stream.h"
#include "game/net_client.h"
#include "game/series.h"
#include "sim/bike.h"
#include "sim/sim_world.h"
#include "terrain/timing_gates.h"

ClassificationEntry final_classification[MAX_RIDERS];
int race_results_final = 0;

static int final_count = 0; // entries of final_classification

namespace {

constexpr int ticks_per_second = 128; // 1 / sim_step

int compare_entries(const void* a, const void* b)
{
    return race_compare_classification(static_cast<const ClassificationEntry*>(a),
                                       static_cast<const ClassificationEntry*>(b));
}

ClassificationEntry entry_of(int slot, const Bike* b)
{
    const int g = bike_get_gate_counter(b);
    return ClassificationEntry{ slot, g, g > 0 ? bike_get_gate_tick(b, g - 1) : 0 };
}

// One entry per slot holding a bike, in slot order; the count.
int fill_entries(ClassificationEntry out[MAX_RIDERS])
{
    int n = 0;
    for (int m = 0; m < MAX_RIDERS; m++)
        if (race.riders[m])
            out[n++] = entry_of(m, race.riders[m]);
    return n;
}

Bike* leader_of(const ClassificationEntry* list, int count)
{
    return count > 0 ? race.riders[list[0].slot] : nullptr;
}

// A rider that is not finished counts as finished online once nothing came from it for a
// second; offline it must finish.
bool counts_as_finished(int slot)
{
    if (bike_check_finished(race.riders[slot]))
        return true;
    // The machine's own slot is exempt from the silence test, so an online race cannot end here
    // before its own rider has finished.
    if (!net_connect_address || slot == race_net.net_own_slot)
        return false;
    return (race.sim_tick - race_net.peer_last_tick[slot]) >= ticks_per_second;
}

// The best lap (from 2) of a rider and its ticks; 0 laps when at most one was completed.
int best_lap(const Bike* b, int* ticks)
{
    const int laps = bike_get_lap_and_gate(b);
    int best = 0;
    float best_time = 0;
    for (int k = 2; k <= laps; k++) {
        const float t = bike_get_lap_time(b, k);
        if (t != 0 && (best == 0 || t < best_time)) {
            best = k;
            best_time = t;
        }
    }
    if (best && ticks) {
        // A lap is timed from the last gate of the lap before: with first_lap_gates 6 and
        // lap_gates 5, lap 2 runs from gate 5 to gate 10.
        const int end = race_last_gate_of_lap(best);
        *ticks = bike_get_gate_tick(b, end) - bike_get_gate_tick(b, end - lap_gates);
    }
    return best;
}

// Clean time of one rider from gate s to gate e: every gate in between passed.
bool clean_segment(const Bike* b, int s, int e, int* ticks)
{
    // s is -1 when the run of missed gates began at gate 0; tick 0 then matches the starting value
    // of last in race_cut_penalty.
    const int start = s < 0 ? 0 : bike_get_gate_tick(b, s);
    const int end = bike_get_gate_tick(b, e);
    if (start == -1 || end == -1)
        return false;
    for (int i = s + 1; i < e; i++)
        if (bike_get_gate_tick(b, i) == -1)
            return false;
    if (end - start < 0)
        return false;
    *ticks = end - start;
    return true;
}

// Minutes, seconds and milliseconds of ticks after the gate drop, " %3d:%02d.%03d".
void format_time(char* out, int size, double seconds)
{
    const long ms = (long)(seconds * 1000);
    const long minutes = ms / 60000;
    snprintf(out, size, "%3ld:%02ld.%03ld", minutes, ms / 1000 - minutes * 60, ms % 1000);
}

void finish_race()
{
    const int live = race.classification_count;
    const int n = final_count = fill_entries(final_classification);
    for (int i = 0; i < n; i++) {
        ClassificationEntry& e = final_classification[i];
        const Bike* b = race.riders[e.slot];
        int p = race_cut_penalty(b, e.gates_passed);
        int lap_ticks = 0;
        // A penalty above the best lap is taken as lost laps: 9000 ticks against a lap of 4000
        // cost two laps and leave 1000 ticks. Without a best lap the whole penalty stays in ticks.
        if (best_lap(b, &lap_ticks))
            while (p > lap_ticks && e.gates_passed > first_lap_gates && lap_gates > 0) {
                e.gates_passed -= lap_gates;
                p -= lap_ticks;
            }
        e.last_gate_tick += p;
    }
    // Penalties change both sort keys, so the order and the leader are settled only now.
    sort_heap(final_classification, n, sizeof final_classification[0], compare_entries);
    Bike* leader = leader_of(final_classification, n);
    // Riders who went silent online do not hold up the end of the race, so the leader may be
    // unfinished; then no file is written.
    if (live > 0 && leader && bike_check_finished(leader))
        race_write_results("@results.txt", time(nullptr));
    // Set before series_record_moto, which picks the final list over the live one by this flag.
    race_results_final = 1;
    series_record_moto();
}

} // namespace

int race_compare_classification(const ClassificationEntry* a, const ClassificationEntry* b)
{
    if (a->gates_passed != b->gates_passed)
        return a->gates_passed > b->gates_passed ? -1 : 1;
    if (a->last_gate_tick != b->last_gate_tick)
        return a->last_gate_tick < b->last_gate_tick ? -1 : 1;
    // Slots differ, so no two entries tie and the heap sort, which is not stable, still gives one
    // fixed order.
    return a->slot < b->slot ? -1 : a->slot > b->slot;
}

int race_laps_of_gates(int g)
{
    if (timing_gate_count == 0 || lap_gates <= 0 || g < first_lap_gates)
        return 0;
    // With first_lap_gates 6 and lap_gates 5, 5 gates give 0 laps, 6 to 10 give 1 and 11 give 2.
    return (g - first_lap_gates) / lap_gates + 1;
}

int race_last_gate_of_lap(int n)
{
    return first_lap_gates + (n - 1) * lap_gates - 1;
}

void race_update_classification()
{
    if (race_results_final)
        return;
    RaceState& r = race;
    r.classification_count = fill_entries(r.classification);
    sort_heap(r.classification, r.classification_count, sizeof r.classification[0], compare_entries);
    const int leader_laps = r.classification_count > 0 ? race_laps_of_gates(r.classification[0].gates_passed) : 0;

    while (r.race_halfway_lap == RACE_LAPS_UNKNOWN && r.sim_tick >= r.race_duration_ticks / 2)
        r.race_halfway_lap = leader_laps + 1;
    if (r.sim_tick >= r.race_duration_ticks) {
        if (r.race_total_laps == RACE_LAPS_UNKNOWN) {
            // The leader finishes the lap under way and then rides race_laps more: 7 laps done and
            // race_laps 2 give 10.
            r.race_total_laps = leader_laps + r.race_laps + 1;
        } else {
            // o ends the lap that was under way when time ran out (10 - 2 = lap 8). A rider whose
            // tick there lies inside the duration had completed that lap in time, so the total
            // grows by one, and the next call tests the following lap. With a duration of 0 the
            // test on t cannot hold and the total stays.
            const int o = r.race_total_laps == r.race_laps ? 0 : race_last_gate_of_lap(r.race_total_laps - r.race_laps);
            for (int i = 0; i < r.classification_count; i++) {
                const int t = bike_get_gate_tick(r.riders[r.classification[i].slot], o);
                if (t > 0 && t < r.race_duration_ticks) {
                    r.race_total_laps++;
                    break;
                }
            }
        }
    }
    // With no riders at all the loop falls through and the race ends at once.
    for (int i = 0; i < r.classification_count; i++)
        if (!counts_as_finished(r.classification[i].slot))
            return;
    finish_race();
}

int race_typical_segment_ticks(int s, int e)
{
    long long sum = 0;
    int count = 0;
    for (int i = 0; i < race.classification_count; i++) {
        const Bike* b = race.riders[race.classification[i].slot];
        if (!b)
            continue;
        int ticks = 0;
        if (s < first_lap_gates || lap_gates <= 0) {
            if (clean_segment(b, s, e, &ticks)) {
                sum += ticks;
                count++;
            }
            continue;
        }
        // Later segments are moved back to the first lap that has them, then tried lap by lap:
        // with first_lap_gates 6 and lap_gates 5, gates 17 to 19 become 7 to 9, then 12 to 14, and
        // so on up to the rider's gate counter.
        const int s0 = first_lap_gates + (s - first_lap_gates) % lap_gates;
        long long laps_sum = 0;
        int laps = 0;
        for (int ls = s0, le = e - (s - s0); le < bike_get_gate_counter(b); ls += lap_gates, le += lap_gates)
            if (clean_segment(b, ls, le, &ticks)) {
                laps_sum += ticks;
                laps++;
            }
        // A rider whose every lap of the segment missed a gate has no time to give.
        if (laps > 0 && laps_sum / laps >= 0) {
            // A rider counts once, with the average of the clean laps, so riding more laps does
            // not weigh more.
            sum += laps_sum / laps;
            count++;
        }
    }
    return count ? (int)(sum / count) : 60 * ticks_per_second;
}

int race_cut_penalty(const Bike* b, int gates)
{
    int p = 0, last = 0, missed = 0;
    for (int i = 0; i < gates; i++) {
        const int t = bike_get_gate_tick(b, i);
        if (t == -1) {
            missed++;
            continue;
        }
        // Gate 3 at tick 1000, gate 4 missed, gate 5 at 1200: if 3 to 5 typically takes 500 ticks,
        // the limit is 628, the gap 200 and the penalty 428. Gates missed at the very end cost
        // nothing, since no later gate closes the run.
        if (missed >= 1) {
            const int typical = race_typical_segment_ticks(i - missed - 1, i) + ticks_per_second;
            if (t - last < typical)
                p += typical - (t - last);
        }
        missed = 0;
        last = t;
    }
    return p;
}

int race_write_results(const char* name, time_t date)
{
    Stream* f = stream_open(name, "wb");
    if (!f)
        return 0;
    const RaceState& r = race;
    stream_printf(f, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", r.race_duration_ticks * sim_step, r.race_laps,
                  current_track ? current_track : "", (long)date);
    stream_printf(f, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap",
                  "Best Time");
    const int count = final_count;
    for (int i = 0; i < count; i++) {
        const ClassificationEntry& e = final_classification[i];
        Bike* b = race.riders[e.slot];
        if (!b || !bike_check_finished(b))
            continue;
        char total[64], lap[64];
        // last_gate_tick already holds the penalty and gates_passed the lost laps, so these
        // columns show the result after cuts; the gate table below keeps the raw ticks.
        format_time(total, sizeof total, (e.last_gate_tick - r.gate_drop_tick) * sim_step);
        const int best = best_lap(b, nullptr);
        format_time(lap, sizeof lap, best ? bike_get_lap_time(b, best) : 0.0);
        stream_printf(f, "%4s | %12s | %4d | %s | %4d | %s\r\n", bike_get_number(b), bike_get_model_name(b),
                      race_laps_of_gates(e.gates_passed), total, best, lap);
    }
    for (int i = 0; i < count; i++) {
        const ClassificationEntry& e = final_classification[i];
        Bike* b = race.riders[e.slot];
        if (!b || !bike_check_finished(b))
            continue;
        const int gates = bike_get_gate_counter(b);
        stream_printf(f, "\r\n%d\r\n", gates);
        for (int g = 0; g < gates; g++) {
            const int t = bike_get_gate_tick(b, g);
            if (t == -1)
                stream_printf(f, "%8d", -1);
            else
                stream_printf(f, "%8.3f", (t - r.gate_drop_tick) * sim_step);
            const bool lap_end = race_laps_of_gates(g + 1) != race_laps_of_gates(g);
            if (lap_end || g == gates - 1)
                stream_puts(f, "\r\n");
            else
                stream_putc(f, ' ');
        }
    }
    return stream_close(f);
}

void series_record_moto()
{
    // The range tests come first because series_active indexes the list. A moto that does not
    // match the series' completed count is dropped, not recorded.
    if (series_active < 0 || series_active >= series_count || series_list[series_active].completed != series_moto) {
        series_active = -1;
        series_moto = -1;
        return;
    }
    const ClassificationEntry* list = race_results_final ? final_classification : race.classification;
    SeriesPlacing order[MAX_RIDERS];
    int n = 0;
    // finish_race fills the final list in the same call that last set classification_count, so
    // this count fits either list.
    for (int i = 0; i < race.classification_count; i++) {
        Bike* b = race.riders[list[i].slot];
        if (!b)
            continue;
        SeriesPlacing& p = order[n++];
        p.number = bike_get_number(b);
        p.local = race.rider_kind[list[i].slot] == RIDER_KIND_LOCAL;
        p.local_placed = race_results_final
                      || (bike_check_finished(b) && race_cut_penalty(b, bike_get_gate_counter(b)) == 0);
    }
    series_record_placings(&series_list[series_active], order, n);
}
