// The values the heads-up display shows, as pure functions over bikes without graphics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/hud.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/race_timing.h"
#include "terrain/timing_gates.h"

TEST(HudValues, TimeFormsNeedleGearLeanFpsAndMessageLines)
{
    char t[32];
    hud_format_time_tenths(t, sizeof t, 59.95f);
    EXPECT_STREQ(t, "0:59.9");
    hud_format_time_thousandths(t, sizeof t, 59.95f);
    EXPECT_STREQ(t, "0:59.950");
    hud_format_time_tenths(t, sizeof t, 60);
    EXPECT_STREQ(t, "1:00.0");
    hud_format_time_thousandths(t, sizeof t, 60);
    EXPECT_STREQ(t, "1:00.000");
    hud_format_time_thousandths(t, sizeof t, 125.5f);
    EXPECT_STREQ(t, "2:05.500");

    EXPECT_FLOAT_EQ(hud_needle_degrees(8000), 0);
    EXPECT_FLOAT_EQ(hud_needle_degrees(0), -135);
    EXPECT_FLOAT_EQ(hud_needle_degrees(16000), 135);

    int col, row;
    hud_gear_cell(5, &col, &row);
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    hud_gear_cell(0, &col, &row);
    EXPECT_EQ(col + row, 0);

    float a0, a1;
    int red;
    EXPECT_EQ(hud_lean_sector(0, &a0, &a1, &red), 0);
    EXPECT_EQ(red, 0);
    EXPECT_EQ(hud_lean_sector(0.7f, &a0, &a1, &red), 1);
    EXPECT_EQ(red, 1);
    EXPECT_NEAR(a0, 0.7f - 1.5707963f, 1e-6f);
    EXPECT_NEAR(a1, -1.5707963f, 1e-6f);
    EXPECT_LT(a0, 0); // the left side
    EXPECT_EQ(hud_lean_sector(-0.3f, &a0, &a1, &red), 1);
    EXPECT_EQ(red, 0);
    EXPECT_GT(a1, 0); // the right side

    EXPECT_EQ(hud_fps(0), 0);
    EXPECT_EQ(hud_fps(1.0f / 50), 50);

    EXPECT_EQ(hud_message_line(3, 1), 2);
    EXPECT_EQ(hud_message_line(3, 5), 998);
    EXPECT_EQ(hud_message_line(0, 1), 999);
}

TEST(HudValues, TitleTextsAndAlpha)
{
    struct Case {
        int laps, duration;
        const char* series;
        const char* line1;
        const char* line2;
    } cases[] = {
        { 2, 7680, nullptr, "millbrook", "1 minutes + 2 laps" },
        { 0, 7680 * 10, nullptr, "millbrook", "10 minutes" },
        { 6, 0, nullptr, "millbrook", "6 laps" },
        { 6, 0, "Moto 1", "Moto 1", "" },
    };
    for (const Case& c : cases) {
        char l1[64], l2[64];
        hud_title_lines(l1, l2, sizeof l1, "millbrook", c.laps, c.duration, c.series);
        EXPECT_STREQ(l1, c.line1);
        EXPECT_STREQ(l2, c.line2);
    }
    EXPECT_FLOAT_EQ(hud_title_alpha(0), 1);
    EXPECT_FLOAT_EQ(hud_title_alpha(256), 1);   // 2 s
    EXPECT_FLOAT_EQ(hud_title_alpha(320), 0.5f); // 2.5 s
    EXPECT_FLOAT_EQ(hud_title_alpha(384), 0);   // 3 s: gone
    EXPECT_FLOAT_EQ(hud_title_alpha(38400), 0);  // a time trial starts late: no title
}

namespace {

// Bikes with race progress only: numbers and gate ticks.
struct TimedBikes : ::testing::Test {
    Bike* bikes[MAX_RIDERS] = {};
    void SetUp() override { race = RaceState{}; }
    void TearDown() override
    {
        for (Bike* b : bikes)
            if (b) {
                timing_progress_free(&b->progress);
                free(b);
            }
        race = RaceState{};
    }
    // A bike in slot with gate ticks (the gate counter their count).
    Bike* make(int slot, const char* number, std::initializer_list<int> ticks)
    {
        Bike* b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
        snprintf(b->number, sizeof b->number, "%s", number);
        int e = 0;
        for (int t : ticks)
            bike_set_gate_tick(b, e++, t);
        timing_set_gate_counter(&b->progress, e);
        b->progress.gate_counter = e;
        bikes[slot] = b;
        return b;
    }
    ClassificationEntry entry(int slot) const
    {
        const Bike* b = bikes[slot];
        const int n = b->progress.gate_counter;
        return { slot, n, n > 0 ? bike_get_gate_tick(b, n - 1) : 0 };
    }
};

} // namespace

TEST_F(TimedBikes, GapsCompareWithTheRiderAheadOrTheSecond)
{
    make(0, "1", { 100, 200, 300 });
    make(1, "2", { 110, 230 });
    const ClassificationEntry e[2] = { entry(0), entry(1) };
    EXPECT_EQ(hud_gap_ticks(e, 2, 0, bikes), 30);  // leader: positive, at gate 1
    EXPECT_EQ(hud_gap_ticks(e, 2, 1, bikes), -30); // second: negative
    EXPECT_EQ(hud_gap_ticks(e, 1, 0, bikes), 0);   // one rider
    make(2, "3", { 100, 200, 340 });
    const ClassificationEntry same[2] = { entry(0), entry(2) };
    EXPECT_EQ(hud_gap_ticks(same, 2, 1, bikes), -40); // same gates: the last-gate ticks
}

TEST_F(TimedBikes, BestLapSkipsLapOneAndZeroTimesAndTiesToTheEarlier)
{
    // One gate per lap; lap 1 (100 ticks from the drop) is the shortest but never counts,
    // laps 3 and 4 tie at 300 ticks, lap 6 has no time.
    timing_gate_count = 1;
    first_lap_gates = 1;
    lap_gates = 1;
    race.gate_drop_tick = 0;
    Bike* b = make(0, "7", { 100, 500, 800, 1100, 1500, 1500 });
    float t = -1;
    EXPECT_EQ(hud_best_lap(b, &t), 3);
    EXPECT_FLOAT_EQ(t, 300.0f / 128);
    Bike* one = make(1, "8", { 20 });
    EXPECT_EQ(hud_best_lap(one, &t), 0);
    EXPECT_EQ(t, 0);
    timing_gate_count = 0;
    first_lap_gates = lap_gates = 0;
}

TEST_F(TimedBikes, LappingBannerWithinItsLimitsAndPenaltiesOnlyAfterAGate)
{
    first_lap_gates = 2;
    lap_gates = 2;
    // The leader (number 11) has run one lap more and has just reached gate 3, which the
    // lapped rider (22) passed at tick 1000 (gate 1). The banner shows while the lapped rider
    // passed that gate at most 15 s ago and the leader came within 3 s of it.
    struct Case {
        int own_last, leader_last;
        bool shown;
    } cases[] = {
        { 1000 + 15 * 128, 1000 + 2 * 128, true },
        { 1000 + 15 * 128 + 1, 1000 + 2 * 128, false },
        { 1000 + 100, 1000 + 3 * 128, false },
        { 1000 + 100, 999, false },
    };
    for (const Case& c : cases) {
        for (Bike*& b : bikes)
            if (b) {
                timing_progress_free(&b->progress);
                free(b);
                b = nullptr;
            }
        make(0, "11", { 100, 600, 900, c.leader_last });
        make(1, "22", { 300, 1000, c.own_last });
        const ClassificationEntry e[2] = { entry(0), entry(1) };
        char banner[HUD_BANNER_SIZE];
        EXPECT_EQ(hud_lapping_banner(banner, e, 1, bikes, first_lap_gates, lap_gates), c.shown ? 1 : 0)
            << c.own_last << " " << c.leader_last;
        EXPECT_STREQ(banner, c.shown ? " 11 " : "");
    }

    // 39 riders ahead with 7-character numbers all fit.
    for (Bike*& b : bikes)
        if (b) {
            timing_progress_free(&b->progress);
            free(b);
            b = nullptr;
        }
    ClassificationEntry many[MAX_RIDERS];
    for (int i = 0; i < 39; ++i) {
        char n[8];
        snprintf(n, sizeof n, "%07d", i);
        make(i, n, { 100, 600, 900, 1200 });
        many[i] = entry(i);
    }
    make(39, "x", { 300, 1000, 1100 });
    many[39] = entry(39);
    char banner[HUD_BANNER_SIZE];
    EXPECT_EQ(hud_lapping_banner(banner, many, 39, bikes, 2, 2), 1);
    EXPECT_EQ(strlen(banner), 39u * 9);

    // Penalties: a bike whose own last tick is earlier than the entry's was penalized; one
    // that passed no gate never is.
    int laps = -1;
    float secs = -1;
    ClassificationEntry late = entry(0);
    late.last_gate_tick += 256;
    EXPECT_EQ(hud_penalty(late, bikes[0], 2, 2, &laps, &secs), 1);
    EXPECT_FLOAT_EQ(secs, 2);
    EXPECT_EQ(hud_penalty(entry(0), bikes[0], 2, 2, &laps, &secs), 0);
    Bike* none = static_cast<Bike*>(calloc(1, sizeof(Bike)));
    const ClassificationEntry unplaced = { 0, 0, 500 };
    EXPECT_EQ(hud_penalty(unplaced, none, 2, 2, &laps, &secs), 0);
    EXPECT_EQ(secs, 0);
    free(none);
    first_lap_gates = lap_gates = 0;
}
