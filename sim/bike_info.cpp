#include "sim/bike_info.h"

#include <cstring>

// The table. Row "ra250f(2009)" is the reference 250 four-stroke; every other row shares
// its geometry, wheels, suspension, rider and asset patterns. What differs:
//  - the 125 two-strokes carry a lighter frame, fork and swingarm, shift and limit speeds
//    of their own, and (except "ra125") a sixth gear;
//  - every model has its own primary ratio, sprockets and gear ratios, and a model's other
//    years repeat them;
//  - every row has its own torque curves. They are the reference curve of its engine type
//    scaled by a per-row factor of a few per cent (a later year is a little stronger), so
//    that the shape a rider feels (torque peak near 8,500 rpm for the four-strokes, a
//    narrow band near 9,500 rpm for the two-strokes, the cut above the limit speed) stays.
//    "rd250f(2007)" and its special edition "rd250f_se(2006)" share one engine.
// The two-stroke values are ours: a 125's crank is lighter (less inertia), it brakes less
// on a closed throttle, and its open-throttle curve peaks at about 57% of the 250's.
// Gear ratios fall from first to top; top gear stays near 1 so that the overall ratios of
// all rows cover the same road speeds. Rear sprockets lie in 48..52, countershafts 13
// (12 on "rc125").

namespace {

constexpr float BONE_REST[RIDER_BONES][3] = {
    { -1.456f, 0.875f, 0.01f }, { 1.456f, 0.875f, 0.01f },  // forearms
    { -0.556f, 0.875f, 0.01f }, { 0.556f, 0.875f, 0.01f },  // upper arms
    { -0.269f, -2.208f, 0.01f }, { 0.269f, -2.208f, 0.01f }, // shins
    { -0.269f, -0.88f, 0.01f }, { 0.269f, -0.88f, 0.01f },  // thighs
    { 0.0f, -0.88f, 0.01f },                                // pelvis
};

// Engine braking: 2, 1, 0, 0, then falling by 1 every second bin to -23 at 24,500 rpm.
constexpr float FOUR_STROKE_CLOSED[BIKE_TORQUE_BINS] = {
    2, 1, 0, 0, -1, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9,
    -10, -10, -11, -11, -12, -12, -13, -13, -14, -14, -15, -15, -16, -16, -17, -17, -18, -18,
    -19, -19, -20, -20, -21, -21, -22, -22, -23, -23,
};
// Cut to 0 at 14,000 rpm, above the 13,250 rpm limit, and falling past it.
constexpr float FOUR_STROKE_OPEN[BIKE_TORQUE_BINS] = {
    5, 5, 5, 5, 5, 6.4f, 7.9f, 9.4f, 10.8f, 12.3f, 13.8f, 15.3f, 16.3f, 17.76f, 19.1f, 19.9f,
    20.27f, 20.39f, 20.23f, 19.99f, 19.21f, 18.69f, 18.23f, 17.21f, 16.61f, 15.92f, 15.21f,
    13.97f, 0, -1, -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10,
    -11, -11,
};
// Half the four-stroke's engine braking.
constexpr float TWO_STROKE_CLOSED[BIKE_TORQUE_BINS] = {
    1, 0.5f, 0, 0, -0.5f, -0.5f, -1, -1, -1.5f, -1.5f, -2, -2, -2.5f, -2.5f, -3, -3, -3.5f,
    -3.5f, -4, -4, -4.5f, -4.5f, -5, -5, -5.5f, -5.5f, -6, -6, -6.5f, -6.5f, -7, -7, -7.5f,
    -7.5f, -8, -8, -8.5f, -8.5f, -9, -9, -9.5f, -9.5f, -10, -10, -10.5f, -10.5f, -11, -11,
    -11.5f, -11.5f,
};
// Little below 5,000 rpm, a band peaking at 9,500 rpm, cut at 13,500 rpm (above the 12,750
// rpm limit; "rc125" revs further and keeps its torque one bin longer).
constexpr float TWO_STROKE_OPEN[BIKE_TORQUE_BINS] = {
    1.5f, 1.5f, 1.6f, 1.8f, 2.0f, 2.3f, 2.7f, 3.2f, 3.8f, 4.5f, 5.3f, 6.2f, 7.2f, 8.2f, 9.2f,
    10.1f, 10.8f, 11.3f, 11.6f, 11.7f, 11.5f, 11.1f, 10.5f, 9.8f, 9.0f, 8.1f, 7.2f, 0, -1, -1,
    -2, -2, -3, -3, -4, -4, -5, -5, -6, -6, -7, -7, -8, -8, -9, -9, -10, -10, -11, -11,
};

constexpr BikeInfo RA250F_2009 = {
    .name = "ra250f(2009)",
    .front_axle = { 0, 1.09f, 1.11f },
    .front_ring_radius = 0.833333f, .front_tube_radius = 0.333333f, .front_ring_mass = 0.40625f,
    .front_hub_radius = 0.5f, .front_hub_mass = 0.15625f,
    .rear_axle = { 0, 1.04f, 6.0f },
    .rear_ring_radius = 0.75f, .rear_tube_radius = 0.333333f, .rear_ring_mass = 0.46875f,
    .rear_hub_radius = 0.5f, .rear_hub_mass = 0.3125f,
    .frame = { 0, 1.98f, 3.6f },
    .frame_mass = 4.24f,
    .frame_box = { 0.833333f, 1.666667f, 1.666667f },
    .steering_head = { 0, 2.9f, 2.16f },
    .swingarm = { 0, 1.34f, 4.99f },
    .swingarm_pivot = { 0, 1.58f, 4.17f },
    .lower_fork = { 0, 1.77f, 1.59f },
    .fork_leg_spacing = 0.833333f, .fork_leg_length = 3.0f, .fork_mass = 0.703125f,
    .fork_spring_min = 510.6964f, .fork_spring_max = 698.8477f,
    .fork_preload_min = 0.0f, .fork_preload_max = 0.0833333f,
    .fork_oil_level_min = 0.4166667f, .fork_oil_level_max = 0.25f,
    .fork_compression_damping = 60.0f, .fork_rebound_damping = 30.0f,
    .fork_travel = 1.0f,
    .swingarm_box_mass = 0.504375f,
    .shock_spring_min = 2217.4976f, .shock_spring_max = 4031.814f,
    .shock_preload_min = 0.0f, .shock_preload_max = 0.0275f,
    .shock_compression_damping = 800.0f, .shock_rebound_damping = 600.0f,
    .swingarm_travel = 0.55f,
    .shock_leverage_extended = 0.6153846f, .shock_leverage_compressed = 0.6153846f,
    .primary_ratio = 3.1666667f,
    .front_sprocket_teeth = 13, .rear_sprocket_teeth = 51,
    .gear_ratios = { 2.142857f, 1.75f, 1.45f, 1.2272727f, 1.0416666f, -1.0f },
    .engine_inertia = 0.0048828125f,
    .closed_throttle_torque = {}, // filled from the curves below
    .open_throttle_torque = {},
    .downshift_rpm = 8000, .upshift_rpm = 12500, .limit_rpm = 13250,
    .engine_type = BIKE_ENGINE_FOUR_STROKE,
    .rider_slide_direction = { 0, 0.0833333f, 0.0833333f },
    .rider = { 0, 4.5f, 4.12f },
    .rider_slide_lower = -0.6666667f, .rider_slide_upper = 0.5f,
    .rider_mass = 4.6875f,
    .frame_model = "@ra250f_frame.hv",
    .frame_shape = "@generic_frame.shp",
    .bike_texture = "@ra250f.png",
    .upper_fork_model = "@ra250f_fork_upper.hv",
    .upper_fork_shape = "@generic_fork_upper.shp",
    .lower_fork_model = "@ra250f_fork_lower.hv",
    .lower_fork_shape = "@generic_fork_lower.shp",
    .swingarm_model = "@ra250f_swingarm.hv",
    .swingarm_shape = "@generic_swingarm.shp",
    .front_wheel_model = "@front_wheel.hv",
    .front_wheel_shape = "@front_wheel.shp",
    .rear_wheel_model = "@rear_wheel.hv",
    .rear_wheel_shape = "@rear_wheel.shp",
    .wheels_texture = "@wheels.png",
    .head_model = "@rider_head.hv",
    .head_texture = "@rider_head.png",
    .rider_body_model = "@rider_body.hv",
    .rider_body_fp_model = "@rider_body_fp.hv",
    .rider_shape = "@generic_rider.shp",
    .rider_texture = "@rider_body.png",
    .side_plates_model = "@ra250f_side_plates.hv",
    .front_plate_model = "@ra250f_front_plate.hv",
    .rider_plate_model = "@rider_plate.hv",
    .head_pivot = { 0, 0.808383f, -0.9433694f },
    .left_shoulder = { -0.556f, 0.5803751f, -0.6545141f },
    .right_shoulder = { 0.556f, 0.5803751f, -0.6545141f },
    .left_hip = { -0.269f, -0.5708867f, 0.6706067f },
    .right_hip = { 0.269f, -0.5708867f, 0.6706067f },
    .left_grip = { -1.097f, 1.145f, 0.753f },
    .right_grip = { 1.097f, 1.145f, 0.753f },
    .left_peg = { -0.6f, -0.557f, 0.584f },
    .right_peg = { 0.6f, -0.557f, 0.584f },
    .upper_arm = 0.9f, .forearm = 1.15f, .thigh = 1.328f, .shin = 1.701f,
    .bone_rest = BONE_REST,
};

// The per-model asset names: the model's own frame, forks, swingarm and plates, and its
// default bike texture; wheels, rider and shapes are shared.
struct ModelAssets {
    const char *frame_model, *bike_texture, *upper_fork_model, *lower_fork_model,
        *swingarm_model, *side_plates_model, *front_plate_model;
};
#define RM_MODEL_ASSETS(m, texture)                                                         \
    ModelAssets { "@" m "_frame.hv", texture, "@" m "_fork_upper.hv", "@" m "_fork_lower.hv", \
                  "@" m "_swingarm.hv", "@" m "_side_plates.hv", "@" m "_front_plate.hv" }

struct Gearing {
    float primary_ratio;
    int front_teeth, rear_teeth;
    float ratios[BIKE_GEARS];
};

constexpr Gearing RA250F = { 3.1666667f, 13, 51, { 2.142857f, 1.75f, 1.45f, 1.2272727f, 1.0416666f, -1 } };
constexpr Gearing RB250F = { 3.3529412f, 13, 49, { 2.0f, 1.625f, 1.3333333f, 1.125f, 0.9545455f, -1 } };
constexpr Gearing RC250F = { 3.0434783f, 13, 50, { 2.2307692f, 1.8f, 1.4444444f, 1.2f, 1.0f, -1 } };
constexpr Gearing RD250F = { 3.2857143f, 13, 48, { 2.1428571f, 1.7777778f, 1.4705882f, 1.2380952f, 1.0434783f, -1 } };
constexpr Gearing RA125 = { 3.3157895f, 13, 50, { 2.1538462f, 1.75f, 1.4545455f, 1.25f, 1.0869565f, -1 } };
constexpr Gearing RB125 = { 3.2f, 13, 48, { 2.0f, 1.6470588f, 1.4f, 1.2222222f, 1.0869565f, 0.9583333f } };
constexpr Gearing RC125 = { 3.6315789f, 12, 49, { 2.3333333f, 1.875f, 1.5555556f, 1.3333333f, 1.1666667f, 1.0357143f } };
constexpr Gearing RD125 = { 3.2105263f, 13, 52, { 2.0833333f, 1.6875f, 1.4f, 1.2f, 1.0526316f, 0.9230769f } };
constexpr Gearing RE125 = { 3.3888889f, 13, 51, { 2.1818182f, 1.7647059f, 1.4736842f, 1.2631579f, 1.1f, 0.9655172f } };

constexpr BikeInfo make_row(const char* name, const ModelAssets& assets, const Gearing& g,
                            int engine_type, float torque_factor, int rc125_revs = 0)
{
    BikeInfo r = RA250F_2009;
    r.name = name;
    r.frame_model = assets.frame_model;
    r.bike_texture = assets.bike_texture;
    r.upper_fork_model = assets.upper_fork_model;
    r.lower_fork_model = assets.lower_fork_model;
    r.swingarm_model = assets.swingarm_model;
    r.side_plates_model = assets.side_plates_model;
    r.front_plate_model = assets.front_plate_model;
    r.primary_ratio = g.primary_ratio;
    r.front_sprocket_teeth = g.front_teeth;
    r.rear_sprocket_teeth = g.rear_teeth;
    for (int i = 0; i < BIKE_GEARS; ++i)
        r.gear_ratios[i] = g.ratios[i];
    const bool two = engine_type == BIKE_ENGINE_TWO_STROKE;
    const float* closed = two ? TWO_STROKE_CLOSED : FOUR_STROKE_CLOSED;
    const float* open = two ? TWO_STROKE_OPEN : FOUR_STROKE_OPEN;
    for (int k = 0; k < BIKE_TORQUE_BINS; ++k) {
        r.closed_throttle_torque[k] = closed[k];
        // Only the driving part of the curve scales; the cut and beyond stay as they are.
        r.open_throttle_torque[k] = open[k] > 0 ? open[k] * torque_factor : open[k];
    }
    if (two) {
        r.frame_mass = 3.65375f;
        r.fork_mass = 0.7396875f;
        r.swingarm_box_mass = 0.541875f;
        r.engine_inertia = 0.00390625f;
        r.downshift_rpm = 9400;
        r.upshift_rpm = 12000;
        r.limit_rpm = rc125_revs ? 13750 : 12750;
        if (rc125_revs) { // two bins more before the cut
            r.open_throttle_torque[27] = 6.4f * torque_factor;
            r.open_throttle_torque[28] = 5.6f * torque_factor;
            r.open_throttle_torque[29] = 0;
        }
    }
    r.engine_type = engine_type;
    return r;
}

constexpr BikeInfo with_reference_curves(BikeInfo r)
{
    for (int k = 0; k < BIKE_TORQUE_BINS; ++k) {
        r.closed_throttle_torque[k] = FOUR_STROKE_CLOSED[k];
        r.open_throttle_torque[k] = FOUR_STROKE_OPEN[k];
    }
    return r;
}

constexpr int FOUR = BIKE_ENGINE_FOUR_STROKE, TWO = BIKE_ENGINE_TWO_STROKE;

constexpr BikeInfo ROWS[BIKE_INFO_COUNT] = {
    with_reference_curves(RA250F_2009),
    make_row("rb250f(2009)", RM_MODEL_ASSETS("rb250f", "@rb250f.png"), RB250F, FOUR, 1.02f),
    make_row("rc250f(2009)", RM_MODEL_ASSETS("rc250f", "@rc250f.png"), RC250F, FOUR, 0.99f),
    make_row("rd250f(2009)", RM_MODEL_ASSETS("rd250f", "@rd250f.png"), RD250F, FOUR, 1.01f),
    make_row("ra250f(2008)", RM_MODEL_ASSETS("ra250f", "@ra250f.png"), RA250F, FOUR, 0.98f),
    make_row("rb250f(2008)", RM_MODEL_ASSETS("rb250f", "@rb250f.png"), RB250F, FOUR, 0.99f),
    make_row("rc250f(2008)", RM_MODEL_ASSETS("rc250f", "@rc250f.png"), RC250F, FOUR, 0.97f),
    make_row("rd250f(2008)", RM_MODEL_ASSETS("rd250f", "@rd250f.png"), RD250F, FOUR, 0.99f),
    make_row("ra125", RM_MODEL_ASSETS("ra125", "@ra125.png"), RA125, TWO, 0.95f),
    make_row("rb125", RM_MODEL_ASSETS("rb125", "@rb125.png"), RB125, TWO, 1.0f),
    make_row("rc125", RM_MODEL_ASSETS("rc125", "@rc125.png"), RC125, TWO, 1.03f, 1),
    make_row("rd125", RM_MODEL_ASSETS("rd125", "@rd125.png"), RD125, TWO, 0.98f),
    make_row("re125", RM_MODEL_ASSETS("re125", "@re125.png"), RE125, TWO, 1.01f),
    make_row("ra250f(2007)", RM_MODEL_ASSETS("ra250f", "@ra250f.png"), RA250F, FOUR, 0.96f),
    make_row("rb250f(2007)", RM_MODEL_ASSETS("rb250f", "@rb250f.png"), RB250F, FOUR, 0.97f),
    make_row("rc250f(2007)", RM_MODEL_ASSETS("rc250f", "@rc250f.png"), RC250F, FOUR, 0.95f),
    make_row("rd250f(2007)", RM_MODEL_ASSETS("rd250f", "@rd250f.png"), RD250F, FOUR, 0.97f),
    make_row("rd250f_se(2006)", RM_MODEL_ASSETS("rd250f", "@rd250f_se.png"), RD250F, FOUR, 0.97f),
};
#undef RM_MODEL_ASSETS

float lerp(float a, float b, float x)
{
    return a + (b - a) * x;
}

float unit_clamp(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

} // namespace

const BikeInfo* const bike_infos[BIKE_INFO_COUNT + 1] = {
    &ROWS[0], &ROWS[1], &ROWS[2], &ROWS[3], &ROWS[4], &ROWS[5], &ROWS[6], &ROWS[7], &ROWS[8],
    &ROWS[9], &ROWS[10], &ROWS[11], &ROWS[12], &ROWS[13], &ROWS[14], &ROWS[15], &ROWS[16],
    &ROWS[17], nullptr,
};

const BikeNameAlias bike_name_aliases[BIKE_NAME_ALIAS_COUNT] = {
    { "ra250f", "ra250f(2008)" },
    { "rb250f", "rb250f(2008)" },
    { "rc250f", "rc250f(2008)" },
    { "rd250f", "rd250f(2008)" },
};

const BikeInfo* bike_info_find(const char* name)
{
    for (int i = 0; bike_infos[i]; ++i)
        if (strcmp(bike_infos[i]->name, name) == 0)
            return bike_infos[i];
    return nullptr;
}

const BikeInfo* bike_info_lookup(const char* name, int* exact)
{
    const BikeInfo* found = nullptr;
    for (int i = 0; bike_infos[i]; ++i) // the last exact match wins
        if (strcmp(bike_infos[i]->name, name) == 0)
            found = bike_infos[i];
    if (exact)
        *exact = found != nullptr;
    if (found)
        return found;
    const char* pattern = strstr(name, "125") ? "125" : "250f";
    for (int i = 0; bike_infos[i]; ++i)
        if (strstr(bike_infos[i]->name, pattern))
            return bike_infos[i];
    return bike_infos[0];
}

const char* bike_info_alias(const char* name)
{
    for (const BikeNameAlias& a : bike_name_aliases)
        if (strcmp(a.old_name, name) == 0)
            return a.name;
    return name;
}

float bike_info_fork_spring_rate_kgmm(const BikeInfo* row, float x)
{
    return lerp(row->fork_spring_min, row->fork_spring_max, unit_clamp(x)) * 0.000744082f;
}

float bike_info_fork_preload_mm(const BikeInfo* row, float x)
{
    return lerp(row->fork_preload_min, row->fork_preload_max, unit_clamp(x)) * 304.8f;
}

float bike_info_fork_oil_level_mm(const BikeInfo* row, float x)
{
    return lerp(row->fork_oil_level_min, row->fork_oil_level_max, unit_clamp(x)) * 304.8f;
}

float bike_info_shock_spring_rate_kgmm(const BikeInfo* row, float x)
{
    return lerp(row->shock_spring_min, row->shock_spring_max, unit_clamp(x)) * 0.0014881639f;
}

float bike_info_shock_preload_mm(const BikeInfo* row, float x)
{
    return lerp(row->shock_preload_min, row->shock_preload_max, unit_clamp(x)) * 304.8f;
}

float bike_info_front_sprocket(const BikeInfo* row)
{
    return (float)row->front_sprocket_teeth;
}

float bike_info_rear_sprocket(const BikeInfo* row)
{
    return (float)row->rear_sprocket_teeth;
}
