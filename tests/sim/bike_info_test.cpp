/*
 * Checks the table of bikes row by row, together with the functions that search it and convert its
 * figures. The row order is pinned because an unknown name falls back to the first row that
 * matches, so moving rows would change which bike it gets. Another test walks the table to its
 * null terminator and holds each row to common ranges and orderings. The rest compare exact
 * figures, name searches and unit conversions on chosen rows. The tests only read the table, so
 * they can run in any order.
 */
#include "sim/bike_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Matches the digits anywhere in the name, so no list of models is needed. The invariants test
// uses it to split the rows into two-stroke and four-stroke bikes.
bool is_125(const BikeInfo* r)
{
    return strstr(r->name, "125") != nullptr;
}

} // namespace

TEST(BikeTable, RowsInOrderAndNullTerminated)
{
    const char* names[BIKE_INFO_COUNT] = {
        "ra250f(2009)", "rb250f(2009)", "rc250f(2009)", "rd250f(2009)", "ra250f(2008)", "rb250f(2008)",
        "rc250f(2008)", "rd250f(2008)", "ra125", "rb125", "rc125", "rd125", "re125", "ra250f(2007)",
        "rb250f(2007)", "rc250f(2007)", "rd250f(2007)", "rd250f_se(2006)",
    };
    for (int i = 0; i < BIKE_INFO_COUNT; ++i)
        EXPECT_STREQ(bike_infos[i]->name, names[i]);
    // The table holds one entry beyond the count, and the null there is what ends the walk in the
    // next test.
    EXPECT_EQ(bike_infos[BIKE_INFO_COUNT], nullptr);
}

TEST(BikeTable, EveryRowKeepsTheInvariantsTheSimulationReliesOn)
{
    for (int i = 0; bike_infos[i]; ++i) {
        const BikeInfo* r = bike_infos[i];
        SCOPED_TRACE(r->name);
        // Ratios positive and falling; a five-gear bike marks its sixth -1.
        const int gears = r->gear_ratios[5] > 0 ? 6 : 5;
        for (int g = 0; g < gears; ++g)
            EXPECT_GT(r->gear_ratios[g], 0);
        for (int g = 1; g < gears; ++g)
            EXPECT_LT(r->gear_ratios[g], r->gear_ratios[g - 1]);
        if (gears == 5) {
            EXPECT_EQ(r->gear_ratios[5], -1.0f);
        }
        // Only the 125s other than "ra125" have six gears.
        EXPECT_EQ(gears == 6, is_125(r) && strcmp(r->name, "ra125") != 0);
        // The three speeds must be strictly ordered. If the downshift speed reached the upshift
        // speed, one engine speed would call for both shifts.
        EXPECT_GT(r->limit_rpm, r->upshift_rpm);
        EXPECT_GT(r->upshift_rpm, r->downshift_rpm);
        EXPECT_GE(r->front_sprocket_teeth, 12);
        EXPECT_LE(r->front_sprocket_teeth, 13);
        EXPECT_GE(r->rear_sprocket_teeth, 48);
        EXPECT_LE(r->rear_sprocket_teeth, 52);
        // The fork's air spring divides by the air gap.
        EXPECT_GT(r->fork_oil_level_min, 0);
        EXPECT_GT(r->fork_oil_level_max, 0);
        EXPECT_GT(r->primary_ratio, 0);
        EXPECT_GT(r->engine_inertia, 0);
        // Torque to drive below the limit, none past the cut.
        const int limit_bin = (int)(r->limit_rpm / 500);
        // Torque bins are 500 rpm apart: a limit of 13250 gives 26.5, cut to bin 26, the last bin
        // at or below the limit.
        EXPECT_GT(r->open_throttle_torque[limit_bin], 0);
        EXPECT_LE(r->open_throttle_torque[BIKE_TORQUE_BINS - 1], 0);
        EXPECT_LE(r->closed_throttle_torque[BIKE_TORQUE_BINS - 1], r->closed_throttle_torque[0]);
        EXPECT_EQ(r->engine_type, is_125(r) ? BIKE_ENGINE_TWO_STROKE : BIKE_ENGINE_FOUR_STROKE);
        EXPECT_EQ(r->frame_mass, is_125(r) ? 3.65375f : 4.24f);
        EXPECT_EQ(r->limit_rpm, is_125(r) ? (strcmp(r->name, "rc125") == 0 ? 13750.0f : 12750.0f) : 13250.0f);
        // Shared geometry and rider.
        EXPECT_EQ(r->rider_mass, 4.6875f);
        EXPECT_EQ(r->front_axle[2], 1.11f);
        EXPECT_EQ(r->bone_rest, bike_infos[0]->bone_rest);
        EXPECT_STREQ(r->frame_shape, "@generic_frame.shp");
    }
}

TEST(BikeTable, ReferenceRowAndAssetPatterns)
{
    const BikeInfo* r = bike_infos[0];
    EXPECT_EQ(r->closed_throttle_torque[0], 2);
    EXPECT_EQ(r->closed_throttle_torque[4], -1);
    EXPECT_EQ(r->closed_throttle_torque[49], -23);
    EXPECT_EQ(r->open_throttle_torque[17], 20.39f);
    EXPECT_EQ(r->open_throttle_torque[27], 13.97f);
    // Bin 27 is 13500 rpm, just past this row's limit of 13250, and still has torque. Bin 28 is
    // the first without, and from bin 29 the engine drags.
    EXPECT_EQ(r->open_throttle_torque[28], 0);
    EXPECT_EQ(r->open_throttle_torque[29], -1);
    EXPECT_EQ(r->open_throttle_torque[49], -11);
    EXPECT_EQ(r->rear_sprocket_teeth, 51);
    EXPECT_STREQ(r->frame_model, "@ra250f_frame.hv");
    EXPECT_STREQ(r->rider_plate_model, "@rider_plate.hv");

    const BikeInfo* rb = bike_info_find("rb125");
    ASSERT_NE(rb, nullptr);
    EXPECT_STREQ(rb->frame_model, "@rb125_frame.hv");
    EXPECT_STREQ(rb->bike_texture, "@rb125.png");
    EXPECT_STREQ(rb->front_plate_model, "@rb125_front_plate.hv");
    EXPECT_STREQ(rb->front_wheel_model, "@front_wheel.hv");
    const BikeInfo* se = bike_info_find("rd250f_se(2006)");
    ASSERT_NE(se, nullptr);
    EXPECT_STREQ(se->frame_model, "@rd250f_frame.hv");
    EXPECT_STREQ(se->bike_texture, "@rd250f_se.png");
    // A model's years share its gearing; the special edition shares the 2007 engine.
    const BikeInfo* rd7 = bike_info_find("rd250f(2007)");
    // memcmp wants the same bits across the whole array, so a figure changed in one row but not in
    // the other fails however small the difference.
    EXPECT_EQ(memcmp(se->open_throttle_torque, rd7->open_throttle_torque, sizeof se->open_throttle_torque), 0);
    EXPECT_EQ(memcmp(bike_info_find("rb250f(2008)")->gear_ratios, bike_info_find("rb250f(2009)")->gear_ratios,
                     sizeof r->gear_ratios), 0);
    EXPECT_EQ(bike_info_find("rc125")->front_sprocket_teeth, 12);
}

TEST(BikeTable, LookupExactFallbackAndAliases)
{
    struct Case { const char* name; const char* row; int exact; } cases[] = {
        { "ra250f(2009)", "ra250f(2009)", 1 },
        { "re125", "re125", 1 },
        { "rd250f_se(2006)", "rd250f_se(2006)", 1 },
        // Unknown names: the first row holding "125" or else "250f"; row 0 holds "250f".
        { "rb250f(2010)", "ra250f(2009)", 0 },
        { "rz125", "ra125", 0 },
        { "ra250f", "ra250f(2009)", 0 },
        { "cart", "ra250f(2009)", 0 },
        { "", "ra250f(2009)", 0 },
    };
    for (const Case& c : cases) {
        // Starts at a value that is neither answer, so a lookup that leaves the flag unwritten
        // fails.
        int exact = -1;
        const BikeInfo* r = bike_info_lookup(c.name, &exact);
        EXPECT_STREQ(r->name, c.row) << c.name;
        EXPECT_EQ(exact, c.exact) << c.name;
        // bike_info_find has no fallback: it gives null for the same names where the lookup
        // settles for another row.
        EXPECT_EQ(bike_info_find(c.name) != nullptr, c.exact == 1) << c.name;
    }
    EXPECT_STREQ(bike_info_alias("ra250f"), "ra250f(2008)");
    EXPECT_STREQ(bike_info_alias("rd250f"), "rd250f(2008)");
    EXPECT_STREQ(bike_info_alias("rd250f(2009)"), "rd250f(2009)");
    EXPECT_STREQ(bike_info_alias("RA250F"), "RA250F"); // exact match only
    for (const BikeNameAlias& a : bike_name_aliases)
        EXPECT_NE(bike_info_find(a.name), nullptr) << a.name;
}

TEST(BikeTable, SuspensionMenuFigures)
{
    const BikeInfo* r = bike_infos[0];
    EXPECT_NEAR(bike_info_fork_spring_rate_kgmm(r, 0), 510.6964 * 0.000744082, 1e-5);
    EXPECT_NEAR(bike_info_fork_spring_rate_kgmm(r, 2), 698.8477 * 0.000744082, 1e-5); // clamped
    EXPECT_NEAR(bike_info_fork_preload_mm(r, 1), 0.0833333 * 304.8, 1e-3);
    // Halfway is 0.3333 ft, or 101.6 mm at 304.8 mm to the foot. The level falls from 0.4167 ft to
    // 0.25 ft as the setting rises.
    EXPECT_NEAR(bike_info_fork_oil_level_mm(r, 0.5f), (0.4166667 + 0.25) / 2 * 304.8, 1e-3);
    EXPECT_NEAR(bike_info_shock_spring_rate_kgmm(r, -1), 2217.4976 * 0.0014881639, 1e-4);
    EXPECT_NEAR(bike_info_shock_preload_mm(r, 1), 0.0275 * 304.8, 1e-3);
    EXPECT_EQ(bike_info_front_sprocket(r), 13.0f);
    EXPECT_EQ(bike_info_rear_sprocket(r), 51.0f);
}
