#include "sim/lines_chain.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/mem.h"
#include "engine/runtime.h"
#include "engine/talc_base.h"
#include "sim/sim_world.h"
#include "terrain/timing_gates.h"

namespace {

constexpr int N = LINE_SLOTS_PER_SEGMENT;
constexpr int FAILURE_TICKS = 640; // 5 s: what a certain failure adds to a piece's cost

// The table row of a race segment: the first lap's rows, then the later laps' in turn.
int chain_row(int segment)
{
    if (segment >= first_lap_segments && lap_segments > 0)
        segment = first_lap_segments + (segment - first_lap_segments) % lap_segments;
    return segment;
}

const LineSlot* chain_row_slots(int segment)
{
    const int row = chain_row(segment);
    assert(row >= 0 && row < first_lap_segments + lap_segments);
    return line_slots + row * N;
}

float xz_distance_sq(const float c[3], const LineSample& s)
{
    const float dx = s.x - c[0], dz = s.z - c[2];
    return dx * dx + dz * dz;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

int bit_length(unsigned v)
{
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

} // namespace

void lines_turn_centre(const LineSample& a, const LineSample& b, const LineSample& c, float out[3])
{
    const float mx = (a.x + b.x) * 0.5f, mz = (a.z + b.z) * 0.5f;
    const float wx = (c.x - b.x) * 0.5f, wz = (c.z - b.z) * 0.5f;
    const float nx = b.z - a.z, nz = -(b.x - a.x);
    const float nw = nx * wx + nz * wz;
    float t;
    if (std::fabs(nw) <= 1e-6f)
        t = 1e6f; // a straight line: a centre far to the side
    else
        t = (wx * (b.x + wx) + wz * (b.z + wz) - (wx * mx + wz * mz)) / nw;
    out[0] = mx + t * nx;
    out[1] = a.y;
    out[2] = mz + t * nz;
}

bool lines_slots_join(const LineSlot& from, const LineSlot& to)
{
    if (from.sample_count < 3 || to.sample_count < 2)
        return false;
    const LineSample* s = from.samples;
    const int n = from.sample_count;
    float centre[3];
    lines_turn_centre(s[n - 3], s[n - 2], s[n - 1], centre);
    const float radius = std::sqrt(xz_distance_sq(centre, s[n - 1]));
    const float lo = std::max(radius - 2.5f, 0.0f);
    const float hi = radius + 2.5f;
    const LineSample& p0 = to.samples[0];
    const LineSample& p1 = to.samples[1];
    const float d0_sq = xz_distance_sq(centre, p0);
    const float d1 = std::sqrt(xz_distance_sq(centre, p1));
    return std::fabs(s[n - 1].speed) <= std::fabs(p0.speed) + 15.0f && lo * lo <= d0_sq &&
           d0_sq <= hi * hi && std::fabs(d1 - std::sqrt(d0_sq)) <= 2.0f;
}

int lines_slot_cost(const LineSlot& slot, int level)
{
    assert(level >= 0 && level <= LINES_CHAIN_EXPLORE_LEVEL);
    const int tests = slot.tests, failures = slot.failures;
    if (level == LINES_CHAIN_EXPLORE_LEVEL) {
        if (tests + failures >= 6 && failures > 4 * tests)
            return 100000;
        const int n = bit_length(static_cast<unsigned>(tests) + 4u * static_cast<unsigned>(failures));
        return n == 0 ? 0 : 1000 * (n + 4);
    }
    static const int min_tests[LINE_CHAIN_LEVELS] = {LINES_CHAIN_MIN_TESTS, LINES_CHAIN_MIN_TESTS, 1};
    static const float failure_weight[LINE_CHAIN_LEVELS] = {1.0f, 1.1428572f, 4.0f};
    if (tests < min_tests[level])
        return LINES_CHAIN_UNTESTED;
    const float p = static_cast<float>(failures) / static_cast<float>(tests + failures);
    const float cost = static_cast<float>(slot.sum_a) / static_cast<float>(tests) +
                       FAILURE_TICKS * clamp01(p * failure_weight[level]);
    return static_cast<int>(cost);
}

void lines_chain_solve(LinesChainLayer* back, LinesChainCosts costs, int first, int count, int level)
{
    assert(line_slots && count >= 1);
    for (int s = first; s < first + count; ++s) {
        const LineSlot* row = chain_row_slots(s);
        const LineSlot* next = chain_row_slots(s + 1);
        bool joins[N][N];
        int cost[N];
        for (int i = 0; i < N; ++i) {
            cost[i] = lines_slot_cost(row[i], level);
            for (int j = 0; j < N; ++j)
                joins[i][j] = lines_slots_join(row[i], next[j]);
        }
        if (s == first) {
            for (int k = 0; k < N; ++k)
                for (int j = 0; j < N; ++j)
                    costs[k][j] = joins[k][j] ? cost[k] : LINES_CHAIN_UNREACHABLE;
            continue;
        }
        LinesChainLayer& layer = back[s - first - 1];
        int fresh[N][N];
        for (int k = 0; k < N; ++k)
            for (int i = 0; i < N; ++i) {
                int best = LINES_CHAIN_UNREACHABLE, best_m = LINES_CHAIN_NONE;
                for (int m = 0; m < N; ++m) {
                    if (!joins[m][i])
                        continue;
                    const int c = cost[m] + costs[k][m];
                    if (c < best) {
                        best = c;
                        best_m = m;
                    }
                }
                fresh[k][i] = best;
                layer[k][i] = static_cast<uint8_t>(best_m);
            }
        std::memcpy(costs, fresh, sizeof fresh);
    }
}

namespace {

// The slot's id when it is trusted enough to stand in a chain, else 0.
int chain_entry(int row, int slot)
{
    if (slot < 0 || slot >= N)
        return 0;
    const LineSlot& s = line_slots[row * N + slot];
    return s.sample_count > 0 && s.tests >= LINES_CHAIN_MIN_TESTS ? s.id : 0;
}

// Walks the back pointers of a run from its last slot `end` down to row first + 1, for the
// chain that began with `start`. A slot nothing reached ends the walk: the rows before it
// get no entry, as there is no slot to name.
void chain_back_track(const LinesChainLayer* back, int* chain, int first, int count, int start, int end)
{
    int h = end;
    for (int i = count - 1; i >= 1; --i) {
        if (h < N)
            h = back[i - 1][start][h];
        chain[chain_row(first + i)] = h < N ? chain_entry(chain_row(first + i), h) : 0;
    }
}

// The start k with the smallest costs[k][column(k)], the first on ties.
template <typename Column>
int chain_cheapest_start(const LinesChainCosts costs, Column column)
{
    int best = 0;
    for (int k = 1; k < N; ++k)
        if (costs[k][column(k)] < costs[best][column(best)])
            best = k;
    return best;
}

} // namespace

void lines_analyse_level(int* chain, int level)
{
    assert(line_slots && level >= 0 && level < LINE_CHAIN_LEVELS);
    // The loader keeps timing only with a timed entry in each lap list.
    assert(first_lap_segments >= 1 && lap_segments >= 1);
    const int f_rows = first_lap_segments, l_rows = lap_segments;
    const int layers = std::max(f_rows, l_rows);
    auto* back = static_cast<LinesChainLayer*>(mem_alloc_or_die(sizeof(LinesChainLayer) * layers));
    LinesChainCosts costs;

    // The later lap: a run that ends in its own first row, so costs[k][k] closes a lap.
    lines_chain_solve(back, costs, f_rows, l_rows, level);
    const int f = chain_cheapest_start(costs, [](int k) { return k; });
    const int lap_cost = costs[f][f];
    chain_back_track(back, chain, f_rows, l_rows, f, f);
    chain[f_rows] = chain_entry(f_rows, f);

    // The first lap, joined to the later lap's first slot.
    lines_chain_solve(back, costs, 0, f_rows, level);
    const int w = chain_cheapest_start(costs, [f](int) { return f; });
    const int first_cost = costs[w][f];
    chain_back_track(back, chain, 0, f_rows, w, f);
    chain[0] = chain_entry(0, w);
    std::free(back);

    if (debug_level) {
        talc_log_printf("First lap: %f\n", first_cost * sim_step);
        talc_log_printf("Normal lap: %f\n", lap_cost * sim_step);
    }
}

void lines_analyse_all()
{
    const int rows = first_lap_segments + lap_segments;
    if (!line_slots || !line_chain || rows <= 0)
        return;
    for (int level = 0; level < LINE_CHAIN_LEVELS; ++level)
        lines_analyse_level(line_chain + level * rows, level);
}
