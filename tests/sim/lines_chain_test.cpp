#include "sim/lines_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sim/racing_line.h"
#include "terrain/timing_gates.h"

namespace {

constexpr int N = LINE_SLOTS_PER_SEGMENT;

// Line tables for f first-lap and l later-lap rows; the samples live in the fixture.
struct ChainTables {
    std::vector<std::vector<LineSample>> samples;
    int rows = 0;

    ChainTables(int f, int l)
    {
        first_lap_segments = f;
        lap_segments = l;
        rows = f + l;
        racing_line_tables_alloc(rows);
        samples.resize(static_cast<size_t>(rows) * N);
    }
    ~ChainTables()
    {
        for (int i = 0; i < rows * N; ++i)
            line_slots[i].samples = nullptr;
        racing_line_tables_free();
        first_lap_segments = lap_segments = 0;
    }
    LineSlot& slot(int row, int k) { return line_slots[row * N + k]; }
    // A tested piece with these samples and a mean segment time of mean ticks.
    LineSlot& fill(int row, int k, std::vector<LineSample> s, int mean, int tests = 5, int failures = 0)
    {
        samples[row * N + k] = std::move(s);
        LineSlot& slot = this->slot(row, k);
        slot.samples = samples[row * N + k].data();
        slot.sample_count = static_cast<int>(samples[row * N + k].size());
        slot.tests = tests;
        slot.failures = failures;
        slot.sum_a = mean * tests;
        slot.id = ++line_id_counter;
        return slot;
    }
};

// Three samples along +x in the lane at z, 1 ft apart, at a speed: pieces in lanes up to
// 2.5 ft apart join, farther ones do not.
std::vector<LineSample> lane(float z, float speed)
{
    return {{0, 0, z, speed, 0}, {1, 0, z, speed, 0}, {2, 0, z, speed, 0}};
}

// The cheapest chains by trying every sequence of slots over the run.
void brute_force(int first, int count, int level, LinesChainCosts out)
{
    auto row_of = [](int s) {
        return s < first_lap_segments ? s : first_lap_segments + (s - first_lap_segments) % lap_segments;
    };
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < N; ++j)
            out[k][j] = LINES_CHAIN_UNREACHABLE;
    std::vector<int> path(static_cast<size_t>(count) + 1);
    auto walk = [&](auto&& self, int depth, int sum) -> void {
        const LineSlot* row = line_slots + row_of(first + depth) * N;
        if (depth == count) {
            int& best = out[path[0]][path[count]];
            best = std::min(best, sum);
            return;
        }
        const LineSlot* next = line_slots + row_of(first + depth + 1) * N;
        for (int m = 0; m < N; ++m) {
            if (!lines_slots_join(row[path[depth]], next[m]))
                continue;
            path[depth + 1] = m;
            self(self, depth + 1, sum + lines_slot_cost(row[path[depth]], level));
        }
    };
    for (int k = 0; k < N; ++k) {
        path[0] = k;
        walk(walk, 0, 0);
    }
}

} // namespace

TEST(LinesChain, TurnCentreOfACircleAndOfAStraightLine)
{
    float c[3];
    lines_turn_centre({20, 3, 0, 0, 0}, {0, 4, 20, 0, 0}, {-20, 5, 0, 0, 0}, c);
    EXPECT_FLOAT_EQ(c[0], 0);
    EXPECT_FLOAT_EQ(c[1], 3); // a's height
    EXPECT_FLOAT_EQ(c[2], 0);
    lines_turn_centre({0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, c);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[2], -1e6f); // far to the side
}

TEST(LinesChain, JoinBoundaries)
{
    // The piece ends on a circle of radius 20 about the origin, at (-20, 0) at 30 ft/s.
    std::vector<LineSample> from = {{20, 0, 0, 30, 0}, {0, 0, 20, 30, 0}, {-20, 0, 0, 30, 0}};
    LineSlot a{};
    a.samples = from.data();
    a.sample_count = 3;
    struct Case {
        float x0, x1, speed;
        bool joins;
    } cases[] = {
        {-22.5f, -24.5f, 15, true},  // 2.5 ft outside, radius grows by 2 ft, 15 ft/s slower
        {-22.6f, -24.5f, 15, false}, // starts too far outside
        {-17.5f, -19.5f, 15, true},  // 2.5 ft inside
        {-17.4f, -19.4f, 15, false}, // too far inside
        {-22.5f, -24.6f, 15, false}, // radius changes by more than 2 ft
        {-20.0f, -18.0f, 15, true},  // shrinking by 2 ft
        {-20.0f, -20.0f, 14.5f, false}, // more than 15 ft/s slower
        {-20.0f, -20.0f, -15, true}, // an airborne start counts its speed's size
    };
    for (const Case& c : cases) {
        std::vector<LineSample> to = {{c.x0, 0, 0, c.speed, 0}, {c.x1, 0, 0, c.speed, 0}};
        LineSlot b{};
        b.samples = to.data();
        b.sample_count = 2;
        EXPECT_EQ(lines_slots_join(a, b), c.joins) << c.x0 << " " << c.x1 << " " << c.speed;
    }
    // Fewer than 3 samples join nothing; a piece of one sample cannot be joined.
    std::vector<LineSample> to = {{-20, 0, 0, 30, 0}, {-20, 0, -1, 30, 0}};
    LineSlot b{};
    b.samples = to.data();
    b.sample_count = 2;
    EXPECT_TRUE(lines_slots_join(a, b));
    a.sample_count = 2;
    EXPECT_FALSE(lines_slots_join(a, b));
    a.sample_count = 3;
    b.sample_count = 1;
    EXPECT_FALSE(lines_slots_join(a, b));
}

TEST(LinesChain, SlotCostsByLevel)
{
    struct Case {
        int tests, failures, sum_a;
        int cost[4];
    } cases[] = {
        {4, 0, 4000, {LINES_CHAIN_UNTESTED, LINES_CHAIN_UNTESTED, 1000, 1000 * (3 + 4)}},
        {0, 0, 0, {LINES_CHAIN_UNTESTED, LINES_CHAIN_UNTESTED, LINES_CHAIN_UNTESTED, 0}},
        {5, 5, 5000, {1000 + 320, 1000 + 365, 1000 + 640, 1000 * (5 + 4)}},
        {1, 5, 100, {LINES_CHAIN_UNTESTED, LINES_CHAIN_UNTESTED, 100 + 640, 100000}},
        {10, 0, 12345, {1234, 1234, 1234, 1000 * (4 + 4)}},
    };
    for (const Case& c : cases) {
        LineSlot s{};
        s.tests = c.tests;
        s.failures = c.failures;
        s.sum_a = c.sum_a;
        for (int level = 0; level < 4; ++level)
            EXPECT_EQ(lines_slot_cost(s, level), c.cost[level]) << c.tests << " " << c.failures << " " << level;
    }
}

TEST(LinesChain, SolveMatchesEveryPathTried)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        ChainTables t(2, 3);
        for (int row = 0; row < t.rows; ++row)
            for (int k = 0; k < 4; ++k) {
                const int pick = static_cast<int>(rng() % 6);
                if (pick == 0)
                    continue; // empty slot
                std::vector<LineSample> s = lane(2.0f * static_cast<float>(rng() % 4), 10.0f * (1 + rng() % 4));
                if (pick == 1)
                    s.resize(2); // starts a join but ends none
                t.fill(row, 3 * k + 1, s, 100 + static_cast<int>(rng() % 900), 1 + static_cast<int>(rng() % 8),
                       static_cast<int>(rng() % 3));
            }
        struct Run {
            int first, count;
        } runs[] = {{0, 2}, {2, 3}, {1, 4}, {3, 5}};
        for (const Run& run : runs)
            for (int level = 0; level < 4; ++level) {
                std::vector<LinesChainLayer> back(static_cast<size_t>(run.count));
                LinesChainCosts got, want;
                lines_chain_solve(back.data(), got, run.first, run.count, level);
                brute_force(run.first, run.count, level, want);
                for (int k = 0; k < N; ++k)
                    for (int j = 0; j < N; ++j)
                        ASSERT_EQ(got[k][j], want[k][j]) << round << " " << run.first << " " << level << " " << k;
            }
    }
}

TEST(LinesChain, LevelPicksTheCheapestLapAndItsLeadIn)
{
    // Rows: 0 (first lap), then 1, 2 (later lap). Lanes 0 and 10 never meet.
    ChainTables t(1, 2);
    const int a0 = t.fill(0, 3, lane(0, 20), 500).id;
    const int b0 = t.fill(0, 4, lane(10, 20), 100).id; // cheap, but leads into the dear lap
    const int a1 = t.fill(1, 0, lane(0, 20), 300).id;
    const int a2 = t.fill(2, 7, lane(0, 20), 300).id;
    t.fill(1, 1, lane(10, 20), 900);
    t.fill(2, 2, lane(10, 20), 900);
    int chain[3] = {-1, -1, -1};
    lines_analyse_level(chain, 0);
    EXPECT_EQ(chain[0], a0);
    EXPECT_EQ(chain[1], a1);
    EXPECT_EQ(chain[2], a2);
    (void)b0;

    // Fewer than 5 tests keep a piece out of the chain at every level, level 2 included.
    for (int k : {7, 2}) {
        t.slot(2, k).tests = 4;
        t.slot(2, k).sum_a = 4 * 300;
    }
    for (int level = 0; level < 3; ++level) {
        lines_analyse_level(chain, level);
        EXPECT_EQ(chain[2], 0) << level;
    }
}

TEST(LinesChain, EqualLapsTakeTheLowestSlot)
{
    ChainTables t(1, 1);
    t.fill(0, 0, lane(0, 20), 100);
    const int low = t.fill(1, 5, lane(0, 20), 400).id;
    t.fill(1, 9, lane(20, 20), 400);
    int chain[2] = {};
    lines_analyse_level(chain, 0);
    EXPECT_EQ(chain[1], low);
}

TEST(LinesChain, ARowOfShortPiecesBreaksEveryChain)
{
    ChainTables t(1, 3);
    for (int row = 0; row < t.rows; ++row)
        for (int k = 0; k < 3; ++k) {
            std::vector<LineSample> s = lane(0, 20);
            if (row == 2)
                s.resize(2);
            t.fill(row, k, s, 100);
        }
    LinesChainLayer back[3];
    LinesChainCosts costs;
    lines_chain_solve(back, costs, 1, 3, 0);
    for (int k = 0; k < N; ++k)
        for (int j = 0; j < N; ++j)
            EXPECT_EQ(costs[k][j], LINES_CHAIN_UNREACHABLE);
    // The back-tracking meets "none" and writes zeros instead of reading past the row.
    int chain[4] = {-1, -1, -1, -1};
    lines_analyse_level(chain, 0);
    EXPECT_EQ(chain[2], 0);
    EXPECT_EQ(chain[3], 0);
}

TEST(LinesChain, AnalyseAllFillsEachLevel)
{
    ChainTables t(1, 1);
    t.fill(0, 0, lane(0, 20), 100);
    const LineSlot& tried = t.fill(1, 0, lane(0, 20), 100, 2);   // only level 2 trusts 2 tests
    const LineSlot& proven = t.fill(1, 1, lane(2, 20), 900, 6);
    lines_analyse_all();
    EXPECT_EQ(line_chain[0 * 2 + 1], proven.id);
    EXPECT_EQ(line_chain[1 * 2 + 1], proven.id);
    EXPECT_EQ(line_chain[2 * 2 + 1], 0); // level 2 takes the twice-tested piece but names no id
    (void)tried;
}
