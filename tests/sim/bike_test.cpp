// The bike's record logic without OpenGL: a bare bike of row 0 with its physics bodies
// (no joints, models or textures) for the setters, shifting, timing, masses, rider frames'
// quantisation, rotation vectors, the lean angle, the foot pose and the crash limbs.
#include "sim/bike.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "sim/bike_internal.h"
#include "sim/race.h"
#include "sim/rider_pose.h"
#include "sim/sim_body.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "tools/common/terrain_fixture.h"

namespace {

constexpr float PI = 3.14159265358979323846f;

// Gives each test a zeroed bike with real physics bodies in a fresh world and a cleared race. The
// table row has to be in place before the rest pose and the default settings are worked out, since
// figures such as the final drive come from it.
struct BareBikeTest : ::testing::Test {
    Bike* b = nullptr;
    void SetUp() override
    {
        sim_world_open();
        race = RaceState{};
        // Zeroed memory matters: tests count on fields they never set, such as the crash timer and
        // the foot positions, starting at 0.
        b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
        // The row is copied, so a test can edit the bike's gear ratios without touching the shared
        // table.
        b->info = *bike_infos[0];
        for (dBodyID& body : b->bodies)
            body = dBodyCreate(ode_world);
        bike_place_at_rest(b);
        bike_init_settings(b);
    }
    void TearDown() override
    {
        // The progress data hangs off the bike, so it is released while the bike still exists. The
        // world closes last because the bodies were created in it.
        timing_progress_free(&b->progress);
        free(b);
        race = RaceState{};
        sim_world_close();
    }
    void frame_pose(const dMatrix3 r, float x = 0, float y = 0, float z = 0)
    {
        dBodySetRotation(b->bodies[BIKE_BODY_FRAME], r);
        dBodySetPosition(b->bodies[BIKE_BODY_FRAME], x, y, z);
    }
};

} // namespace

// Each numeric case feeds one setter a value, usually outside its range, and reads back what was
// stored. Out-of-range input is moved to the nearest limit rather than refused, so the previous
// value never survives a bad call.
TEST_F(BareBikeTest, SettersClampAndSetFlags)
{
    struct Case {
        const char* what;
        void (*set)(Bike*, float);
        float (*get)(const Bike*);
        float in, out;
    } cases[] = {
        { "leveling", bike_set_leveling, bike_get_leveling, 250, 200 },
        { "leveling low", bike_set_leveling, bike_get_leveling, -1, 0 },
        { "roll damping", bike_set_roll_damping, bike_get_roll_damping, 300, 200 },
        { "roll limit angle", bike_set_roll_limit_angle, bike_get_roll_limit_angle, 4, PI },
        { "roll limit factor", bike_set_roll_limit_factor, bike_get_roll_limit_factor, 65, 64 },
        { "steering damping", bike_set_steering_damping, bike_get_steering_damping, 101, 100 },
        { "steering strength", bike_set_steering_strength, bike_get_steering_strength, 50, 50 },
        { "max steering force", bike_set_max_steering_force, bike_get_max_steering_force, 2000, 1000 },
        { "direct steering", bike_set_direct_steering, bike_get_direct_steering, 1.5f, 1 },
        { "slow damping speed", bike_set_slow_damping_speed, bike_get_slow_damping_speed, -5, 0 },
        { "slow damping factor", bike_set_slow_damping_factor, bike_get_slow_damping_factor, 0.5f, 1 },
        { "slow damping factor high", bike_set_slow_damping_factor, bike_get_slow_damping_factor, 11, 10 },
        { "throttle", bike_set_throttle, bike_get_throttle, 2, 1 },
        { "clutch", bike_set_clutch, bike_get_clutch, -1, 0 },
    };
    for (const Case& c : cases) {
        c.set(b, c.in);
        EXPECT_FLOAT_EQ(c.get(b), c.out) << c.what;
    }
    // Settings without getters.
    bike_set_land_damping_falloff(b, 2);
    // The two landing settings are limited from opposite sides: the falloff may not exceed 1,
    // while the factor may not drop below 1, so 2 and 0 both end up as 1.
    bike_set_land_damping_factor(b, 0);
    bike_set_auto_clutch_rpms(b, 6000);
    bike_set_brake_torque(b, 600);
    bike_set_rear_brake_torque(b, -1);
    EXPECT_EQ(b->settings.land_damping_falloff, 1);
    EXPECT_EQ(b->settings.land_damping_factor, 1);
    EXPECT_EQ(b->settings.auto_clutch_rpms, 5000);
    EXPECT_EQ(b->settings.brake_torque, 500);
    EXPECT_EQ(b->settings.rear_brake_torque, 0);
    // 10 mph is 14.67 ft/s: below the lowest dab speed.
    bike_set_max_dab_speed(b, 10 * 22.0f / 15);
    EXPECT_EQ(b->settings.max_dab_speed, 16);
    bike_set_max_dab_speed(b, 40);
    // The upper limit is 30 ft/s, so 40 is cut to it.
    EXPECT_EQ(b->settings.max_dab_speed, 30);

    struct FlagCase { void (*set)(Bike*, int); int (*get)(const Bike*); uint8_t bit; } flags[] = {
        { bike_set_air_steering, bike_get_air_steering, BIKE_FLAG_AIR_STEERING },
        { bike_set_front_antilock, bike_get_front_antilock, BIKE_FLAG_FRONT_ANTILOCK },
        { bike_set_rear_antilock, bike_get_rear_antilock, BIKE_FLAG_REAR_ANTILOCK },
        { bike_set_auto_shift, bike_get_auto_shift, BIKE_FLAG_AUTO_SHIFT },
        { bike_set_auto_dab, bike_get_auto_dab, BIKE_FLAG_AUTO_DAB },
        { bike_set_arcade, bike_get_arcade, BIKE_FLAG_ARCADE },
    };
    // The defaults have to be checked here, before the loop below wipes the flags.
    EXPECT_EQ(b->flags, 0x0d);
    // Clearing the flags first lets the comparison with the single bit also prove that a setter
    // disturbs no other flag. The inputs 3 and 2 are binary 11 and 10: the first ends in 1 and
    // switches on, the second ends in 0 and switches off.
    for (const FlagCase& f : flags) {
        b->flags = 0;
        f.set(b, 3); // only the lowest bit counts
        EXPECT_EQ(b->flags, f.bit);
        EXPECT_EQ(f.get(b), 1);
        f.set(b, 2);
        EXPECT_EQ(b->flags, 0);
        EXPECT_EQ(f.get(b), 0);
    }
    // This setting takes two bits instead of one. Starting with all flags set shows that 2 clears
    // the engine part alone and leaves the unrelated flags standing. The later 4 has neither of
    // the two low bits, so both parts go off.
    b->flags = 0xff;
    bike_set_stop_wheelies(b, 2); // front only: the brake part
    EXPECT_EQ(b->flags, 0xff & ~BIKE_FLAG_STOP_WHEELIES_ENGINE);
    EXPECT_EQ(bike_get_stop_wheelies(b), 2);
    bike_set_stop_wheelies(b, 4);
    EXPECT_EQ(bike_get_stop_wheelies(b), 0);
}

// The first block reads what the fixture's setup left behind, so it must come before any setter
// call. The rest moves each adjustment to its ends and checks the physical value it is turned
// into.
TEST_F(BareBikeTest, DefaultsAndSuspensionAdjustment)
{
    EXPECT_FLOAT_EQ(b->final_drive, 51.0f / 13);
    // The default spring sits midway between the softest and stiffest, about 604.77, while the oil
    // level below starts at its setting-0 end instead of the middle.
    EXPECT_FLOAT_EQ(b->fork_spring_rate, (510.6964f + 698.8477f) / 2);
    EXPECT_EQ(b->fork_oil_level, 0.4166667f);
    EXPECT_EQ(b->rider_fore_aft_damping, 0.5f);
    EXPECT_EQ(bike_get_limit_rpm(b), 13250);
    EXPECT_EQ(bike_get_engine_type(b), BIKE_ENGINE_FOUR_STROKE);

    bike_set_fork_adjustment(b, 0.5f, 0.5f, 0, 0, 0);
    EXPECT_EQ(b->fork_compression_damping, 30);
    EXPECT_EQ(b->fork_rebound_damping, 15);
    EXPECT_EQ(b->fork_spring_rate, 510.6964f);
    EXPECT_EQ(b->fork_preload, 0);
    EXPECT_EQ(b->fork_oil_level, 0.4166667f);
    // Damping settings stop at 2. A setting of 0.5 gave 30, which is 60 per unit, so the 3 passed
    // here yields 2 * 60 = 120 and not 180.
    bike_set_fork_adjustment(b, 3, 3, 1, 1, 1);
    EXPECT_EQ(b->fork_compression_damping, 120);
    EXPECT_FLOAT_EQ(b->fork_oil_level, 0.25f);
    bike_set_shock_adjustment(b, 2, 0, 1, 1);
    EXPECT_EQ(b->shock_compression_damping, 1600);
    EXPECT_EQ(b->shock_rebound_damping, 0);
    EXPECT_FLOAT_EQ(b->shock_spring_rate, 4031.814f);
    EXPECT_FLOAT_EQ(b->shock_preload, 0.0275f);
    // The front teeth divide the rear teeth, so the floor of 3 keeps the divisor from reaching
    // zero or turning negative.
    bike_set_sprocket_adjustment(b, -20, 0); // 13 - 20 teeth: 3
    EXPECT_FLOAT_EQ(b->final_drive, 51.0f / 3);
    // Adjustments are counted from the bike's own sprockets, not from the previous call: the front
    // becomes 13 + 1 = 14 although the last call had left it at 3.
    bike_set_sprocket_adjustment(b, 1, -1);
    EXPECT_FLOAT_EQ(b->final_drive, 50.0f / 14);
    bike_set_rider_springs(b, 2, -1);
    bike_set_rider_damping(b, 0.25f, 0.75f);
    EXPECT_EQ(b->rider_vertical_spring, 1);
    EXPECT_EQ(b->rider_fore_aft_spring, 0);
    EXPECT_EQ(b->rider_vertical_damping, 0.25f);
    EXPECT_EQ(b->rider_fore_aft_damping, 0.75f);
}

// A running crash timer blocks the inputs that need a rider on the bike, but not all of them: the
// clutch, steering and front brake still get through, with steering clamped from -3 to -1.
TEST_F(BareBikeTest, CrashedRiderIgnoresThrottleSitBackUpAndLean)
{
    b->crash_timer = 10;
    bike_set_throttle(b, 1);
    bike_set_sit(b, 1);
    bike_set_back_up(b, 1);
    bike_set_lean(b, 1);
    bike_set_clutch(b, 1);
    bike_set_steer(b, -3);
    bike_set_front_brake(b, 0.5f);
    EXPECT_EQ(b->throttle, 0);
    EXPECT_EQ(b->sit, 0);
    EXPECT_EQ(b->back_up, 0);
    EXPECT_EQ(b->lean, 0);
    EXPECT_EQ(b->clutch, 1);
    EXPECT_EQ(b->steer, -1);
    EXPECT_EQ(b->front_brake, 0.5f);
    const int gear = b->gear;
    // An upshift is refused too, so the gear has to be the one read just before.
    bike_shift(b, 1);
    EXPECT_EQ(b->gear, gear);
}

// A shift happens when the input differs from the one remembered from the previous call. With
// inputs 1, 1 the second equals the first and does nothing; with 1, 0, 1 the zero clears the
// memory and the gear goes from 0 to 2.
TEST_F(BareBikeTest, ShiftingOncePerChangeWithinTheGearbox)
{
    struct Case { const char* what; int start, last; int inputs[4]; int n; int gear; } cases[] = {
        { "held up shifts once", 0, 0, { 1, 1 }, 2, 1 },
        { "up, release, up", 0, 0, { 1, 0, 1 }, 3, 2 },
        { "down from first stays", 0, 0, { -1 }, 1, 0 },
        { "five-gear top stays", 4, 0, { 1 }, 1, 4 },
        { "out of range ignored", 2, 0, { 2, -2 }, 2, 2 },
        { "down twice with release", 3, 0, { -1, 0, -1 }, 3, 1 },
    };
    for (const Case& c : cases) {
        // The cases share one bike, so both the gear and the remembered input must be reset, or
        // the last input of one case could swallow the first of the next.
        b->gear = c.start;
        b->last_shift_input = c.last;
        for (int i = 0; i < c.n; ++i)
            bike_shift(b, c.inputs[i]);
        EXPECT_EQ(bike_get_gear(b), c.gear) << c.what;
    }
    // Gears are counted from 0, so the top of a five-gear bike is 4. The sixth ratio is -1, and a
    // gear without a positive ratio cannot be selected.
    EXPECT_EQ(bike_gear_clamp(b, 6), 4);
    EXPECT_EQ(bike_gear_clamp(b, -3), 0);
    b->info = *bike_info_find("rb125"); // six gears
    EXPECT_EQ(bike_gear_clamp(b, 5), 5);
    b->info.gear_ratios[1] = 0; // no positive ratio above first: first gear
    // With ratios 1 to 5 all negative, the clamp finds nothing usable on the way down and ends at
    // gear 0.
    for (int g = 1; g < BIKE_GEARS; ++g)
        b->info.gear_ratios[g] = -1;
    EXPECT_EQ(bike_gear_clamp(b, 5), 0);
}

// The fraction is the share of the rider's mass that stays in the rider body; the remainder moves
// to the frame. At 1/3 the rider keeps 1.5625 and the frame gets 4.24 + 3.125 = 7.365, so the
// total does not change.
TEST_F(BareBikeTest, RiderMassDistributionKeepsSomeMassInBothBodies)
{
    bike_set_rider_mass_distribution(b, 1.0f / 3);
    dMass frame, rider;
    dBodyGetMass(b->bodies[BIKE_BODY_FRAME], &frame);
    dBodyGetMass(b->bodies[BIKE_BODY_RIDER], &rider);
    EXPECT_NEAR(frame.mass, 4.24 + 4.6875 * 2 / 3, 1e-5);
    EXPECT_NEAR(rider.mass, 4.6875 / 3, 1e-5);
    bike_set_rider_mass_distribution(b, 1);
    dBodyGetMass(b->bodies[BIKE_BODY_FRAME], &frame);
    EXPECT_NEAR(frame.mass, 4.24, 1e-5);
    // A rider of zero mass would abort the physics library: refused by our own check.
    EXPECT_DEATH(bike_set_rider_mass_distribution(b, 0), "");
    // A share above 1 would leave the frame lighter than its own mass. The death check runs the
    // call in a child process, so this test's bike is unaffected.
    EXPECT_DEATH(bike_set_rider_mass_distribution(b, 1.5f), "");
}

TEST_F(BareBikeTest, WheelMassIsCentredOnTheAxle)
{
    // ODE wants a body's centre of mass at its origin, which for a wheel is the axle. The centre
    // is therefore checked before the mass is handed to a body.
    dMass m;
    bike_wheel_mass(&m, 0.833333f, 0.333333f, 0.40625f, 0.5f, 0.15625f);
    EXPECT_NEAR(m.mass, 0.40625 + 0.15625, 1e-9);
    EXPECT_EQ(m.c[0], 0);
    EXPECT_NEAR(m.c[1], 0, 1e-12);
    EXPECT_NEAR(m.c[2], 0, 1e-12);
    dBodySetMass(b->bodies[BIKE_BODY_FRONT_WHEEL], &m); // ODE aborts off-centre
    // The ring spins about x: its inertia about y and z is the same.
    EXPECT_NEAR(m.I[5], m.I[10], 1e-9);
    // ODE stores the inertia matrix in rows of four, so elements 0, 5 and 10 are the diagonal: x,
    // y and z. A ring's mass lies far from its axle, which makes the inertia about x the largest.
    EXPECT_GT(m.I[0], m.I[5]);
}

// Walks one bike through three laps of made-up gate times, then finishes it, rewinds it and tries
// to finish again. The steps build on each other: the finish needs the counter at 13, and the
// rewind needs a finished bike to undo.
TEST_F(BareBikeTest, TimingThroughTheBike)
{
    std::vector<int> list = { 0, 1, 2, 3, 4, 5, 6, 7, 8 }; // 5 gates in lap 1, then 4 a lap
    // The global points into a local vector, so it has to be cleared before the test returns.
    lap_gate_list = list.data();
    first_lap_gates = 5;
    lap_gates = 4;
    first_lap_segments = 5;
    lap_segments = 4;
    timing_gate_count = 9;
    race.gate_drop_tick = 100;
    race.race_total_laps = 3;

    // Writing past the end of the recorded ticks fills the gap with -1, the mark for a gate not
    // yet timed. Reading outside the record, before or after it, gives the same -1.
    bike_set_gate_tick(b, 10, 900); // entries 0..9 become -1
    EXPECT_EQ(bike_get_gate_tick(b, 9), -1);
    EXPECT_EQ(bike_get_gate_tick(b, 10), 900);
    EXPECT_EQ(bike_get_gate_tick(b, 11), -1);
    EXPECT_EQ(bike_get_gate_tick(b, -1), -1);
    for (int e = 0; e < 13; ++e)
        bike_set_gate_tick(b, e, 228 + 128 * e);
    // Three laps are 5 + 4 + 4 = 13 gates, and entries 0 to 12 now have ticks. The first is 128
    // ticks, one second, after the gate drop at 100, and the others follow a second apart.
    bike_set_gate_counter(b, 13);
    EXPECT_EQ(bike_get_gate_counter(b), 13);
    EXPECT_EQ(bike_get_lap_and_gate(b), 3);
    EXPECT_EQ(bike_get_gate_in_lap(b), 1);
    // Lap 1 ends at entry 4, tick 740. Less the drop at tick 100 that is 640 ticks, or 5 seconds.
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, 1), (228 + 128 * 4 - 100) / 128.0f);
    // A lap of -1 asks for the latest completed one. It runs from entry 8 to entry 12, which is
    // 512 ticks. A lap not yet ridden, such as 4 below, gives 0.
    EXPECT_FLOAT_EQ(bike_get_lap_time(b, -1), 4.0f); // lap 3: four gates of one second
    EXPECT_EQ(bike_get_lap_time(b, 4), 0);

    // Finishing: the leader is classification entry 0; this bike leads on the final gate.
    race.riders[0] = b;
    // The leader's 13 gates are the whole race distance of three laps, and the bike's own counter
    // is also 13, so both conditions for finishing are met.
    race.classification[0] = { 0, 13, 0 };
    race.classification_count = 1;
    EXPECT_EQ(bike_check_finished(b), 1);
    b->down_state = 1;
    EXPECT_EQ(bike_is_down(b), 0); // finished riders are never down
    // Lowering the counter clears finished, the down state and the later ticks.
    bike_set_gate_counter(b, 6);
    EXPECT_EQ(b->progress.finished, 0);
    EXPECT_EQ(b->down_state, 0);
    // Entry 6 held tick 996. The gate owed after the rewind has no time yet, so the old tick must
    // not remain.
    EXPECT_EQ(bike_get_gate_tick(b, 6), -1);
    b->down_state = 2;
    EXPECT_EQ(bike_is_down(b), 1);
    race.race_total_laps = RACE_LAPS_UNKNOWN; // a timed race before its laps are known
    bike_set_gate_counter(b, 13);
    EXPECT_EQ(bike_check_finished(b), 0);
    lap_gate_list = nullptr;
    timing_gate_count = first_lap_gates = lap_gates = first_lap_segments = lap_segments = 0;
}

// A code is the value's place in its range, scaled to the top code and rounded down. For the wheel
// angle, 0 lies halfway, 0.5 * 255 = 127.5, giving 127. Values outside, infinities, NaN and empty
// ranges must still give a code within 0 and the maximum.
TEST(RiderFrameCodes, QuantisationEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* what; double v, lo, hi; unsigned max, code; } cases[] = {
        { "steering -pi/4", -PI / 4.0, -PI / 4.0, PI / 4.0, 255, 0 },
        { "steering +pi/4", PI / 4.0, -PI / 4.0, PI / 4.0, 255, 255 },
        { "wheel angle 0", 0, -M_PI, M_PI, 255, 127 },
        { "below the range", -5, 0, 1, 255, 0 },
        { "above the range", 5, 0, 1, 0xffffff, 0xffffff },
        { "NaN: the low end", nan, -1, 1, 0xffff, 0 },
        { "+inf: the top code", inf, -1, 1, 0xffff, 0xffff },
        { "-inf: the low end", -inf, -1, 1, 0xffff, 0 },
        { "zero-width range", 3, 2, 2, 255, 0 },
        { "inverted range", 3, 4, 2, 255, 0 },
        { "floor, not rounding", 0.999, 0, 1, 255, 254 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(bike_frame_encode(c.v, c.lo, c.hi, c.max), c.code) << c.what;
    // Rounding down loses a little: code 127 decodes to -pi + 127/255 * 2 pi = -pi/255, not 0. The
    // two end codes decode exactly.
    EXPECT_NEAR(bike_frame_decode(127, -M_PI, M_PI, 255), -0.0123, 1e-4);
    EXPECT_EQ(bike_frame_decode(0, -1, 1, 0xffff), -1);
    EXPECT_EQ(bike_frame_decode(0xffff, -1, 1, 0xffff), 1);
}

TEST(RiderFrameCodes, DecodeThenEncodeGivesTheCodeOrOneBelow)
{
    // Floor is not idempotent through the decoded double: some codes come back one lower.
    struct Case { double lo, hi; unsigned max; } cases[] = {
        { -1, 1, 255 }, { -1, 1, 0xffff }, { -16, 16, 0xffff }, { -M_PI, M_PI, 255 }, { -0.55, 0, 255 },
        { 0, 4096, 0xffffff }, { -12.5, 4083.5, 0xffffff },
    };
    for (const Case& c : cases) {
        // The 24-bit ranges have over 16 million codes, so those are sampled every 4099th, about
        // 4094 codes. Smaller ranges are tried in full.
        const unsigned step = c.max > 0xffff ? 4099 : 1;
        int lower = 0;
        for (unsigned n = 0; n <= c.max; n += step) {
            const unsigned again = bike_frame_encode(bike_frame_decode(n, c.lo, c.hi, c.max), c.lo, c.hi, c.max);
            // Written as again + 1 == n because n - 1 would wrap around to a huge unsigned value
            // when n is 0.
            ASSERT_TRUE(again == n || again + 1 == n) << n << " of " << c.max;
            lower += again != n;
        }
        // Bounds how often a code slips: fewer than about a quarter of those tried. For a maximum
        // of 255 the count must stay below 255 / 4 + 1 = 64.
        EXPECT_LT(lower, (int)(c.max / step / 4 + 1));
    }
}

// Builds two orientations a known turn apart and expects the turn back as its axis times its
// angle, in world axes, whatever the starting orientation was.
TEST(RotationVector, RecoversAxisTimesAngle)
{
    const double s = 1 / std::sqrt(3.0);
    struct Case { const char* what; double axis[3]; double angle; double start_axis[3]; double start; } cases[] = {
        { "about x", { 1, 0, 0 }, 0.01, { 0, 1, 0 }, 0 },
        { "about y", { 0, 1, 0 }, -0.2, { 1, 0, 0 }, 0 },
        { "about z", { 0, 0, 1 }, 1.5, { 1, 0, 0 }, 0 },
        { "oblique", { s, -s, s }, 0.3, { 0, 0, 1 }, 0.7 },
        { "about a body column", { 0, std::cos(0.4), std::sin(0.4) }, 0.05, { 1, 0, 0 }, 0.4 },
        { "tiny", { 0, 0, 1 }, 1e-5, { 0, 1, 0 }, 2.0 },
        { "almost half a turn", { 0, 1, 0 }, 3.0, { 1, 1, 0 }, 0.3 },
    };
    for (const Case& c : cases) {
        dMatrix3 r0, turn, r1;
        dRFromAxisAndAngle(r0, c.start_axis[0], c.start_axis[1], c.start_axis[2], c.start);
        dRFromAxisAndAngle(turn, c.axis[0], c.axis[1], c.axis[2], c.angle);
        // The order of the product matters: with the turn on the left it acts about world axes,
        // while on the right it would act about the body's own. In the body-column case the axis
        // is the start orientation's second column, which therefore stays still during the turn.
        dMultiply0_333(r1, turn, r0); // a turn about a world axis
        dReal w[3];
        bike_rotation_vector(r0, r1, w);
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(std::isfinite(w[k])) << c.what;
            // The tolerance is 1% of the angle, so the tiny turn of 1e-5 is held to 1e-7 rather
            // than lost in a fixed margin.
            EXPECT_NEAR(w[k], c.axis[k] * c.angle, 0.01 * std::fabs(c.angle) + 1e-12) << c.what << " " << k;
        }
    }
    dMatrix3 r;
    dRFromAxisAndAngle(r, 1, 2, 3, 0.9);
    // Filled with 9 so that the zeros must have been written. Equal orientations define no axis,
    // and the result has to be exactly 0.
    dReal w[3] = { 9, 9, 9 };
    bike_rotation_vector(r, r, w);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 0);
}

TEST_F(BareBikeTest, RollAngleSignsAndAStraightUpBody)
{
    dBodyID frame = b->bodies[BIKE_BODY_FRAME];
    struct Case { const char* what; double axis[3]; double angle; float roll; } cases[] = {
        { "upright", { 0, 0, 1 }, 0, 0 },
        // The bike faces -z: turning about +z moves its top to -x, to its left.
        { "leaning left", { 0, 0, 1 }, 0.3, 0.3f },
        { "leaning right", { 0, 0, 1 }, -0.5, -0.5f },
        { "heading elsewhere", { 0, 1, 0 }, 1.0, 0 },
        { "nose straight up", { 1, 0, 0 }, PI / 2, 0 },
        { "nose straight down", { 1, 0, 0 }, -PI / 2, 0 },
    };
    for (const Case& c : cases) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, c.axis[0], c.axis[1], c.axis[2], c.angle);
        // The rounded PI leaves a small non-zero cosine, while this case needs true zeros.
        // Comparing floating-point values for equality works here because the table entries come
        // from the same expressions.
        if (c.angle == PI / 2 || c.angle == -PI / 2) { // exactly vertical, no rounding left
            dRSetIdentity(r);
            const double sign = c.angle > 0 ? 1 : -1;
            r[1] = 0; r[5] = 0; r[9] = sign;      // up along +-z
            r[2] = 0; r[6] = sign; r[10] = 0;     // back along +-y
        }
        dBodySetRotation(frame, r);
        const float roll = sim_body_roll_angle(frame);
        ASSERT_TRUE(std::isfinite(roll)) << c.what;
        EXPECT_NEAR(roll, c.roll, 1e-5) << c.what;
    }
}

// Puts the bike on level ground and checks where each foot goes as the lean, the foot-down amount
// and the crash timer change. The global terrain is swapped for a flat one and has to be put back
// at the end.
TEST_F(BareBikeTest, FootPoseCases)
{
    Terrain* const saved = terrain;
    static Terrain flat;
    terrain_fixture_build(&flat, 129, 2.0f, [](int, int) { return 10.0f; });
    terrain = &flat;
    bike_translate(b, 100, 10, 100); // standing on the ground at y = 10

    struct Case {
        const char* what;
        float roll, forward_speed, foot_down;
        int crash_timer;
        float left_weight, right_weight;
        bool left_on_ground, right_on_ground;
    } cases[] = {
        { "stopped upright, foot down", 0, 0, 1, 0, 1, 1, true, true },
        { "on the pegs", 0, 0, 0, 0, 0, 0, false, false },
        { "leaning left: the left foot", 0.2f, 0, 1, 0, 1, 0, true, false },
        { "leaning left at speed", 0.2f, 40, 1, 0, 1, 0, true, false },
        { "leaning right: the right foot", -0.2f, 0, 1, 0, 0, 1, false, true },
        { "half down", 0, 0, 0.5f, 0, 0.5f, 0.5f, false, false },
    };
    for (const Case& c : cases) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, c.roll);
        // The pose uses both bodies, so the rider is leaned along with the frame.
        for (dBodyID body : { b->bodies[BIKE_BODY_FRAME], b->bodies[BIKE_BODY_RIDER] })
            dBodySetRotation(body, r);
        dBodySetLinearVel(b->bodies[BIKE_BODY_FRAME], 0, 0, -c.forward_speed);
        b->foot_down = c.foot_down;
        b->crash_timer = c.crash_timer;
        // The weights start at -1, which is no valid answer, so a weight left unwritten shows up.
        float left[3], right[3], lw = -1, rw = -1;
        rider_pose_feet(b, left, &lw, right, &rw);
        EXPECT_EQ(lw, c.left_weight) << c.what;
        EXPECT_EQ(rw, c.right_weight) << c.what;
        // A foot on the ground is held 0.125 ft above it, hence 10.125. Comparing the two booleans
        // also fails a foot that is at that height when it should be on its peg.
        EXPECT_EQ(std::fabs(left[1] - 10.125f) < 1e-4f, c.left_on_ground) << c.what;
        EXPECT_EQ(std::fabs(right[1] - 10.125f) < 1e-4f, c.right_on_ground) << c.what;
    }

    // Half down: halfway between the peg and the ground point.
    dMatrix3 upright;
    dRSetIdentity(upright);
    for (dBodyID body : { b->bodies[BIKE_BODY_FRAME], b->bodies[BIKE_BODY_RIDER] })
        dBodySetRotation(body, upright);
    dBodySetLinearVel(b->bodies[BIKE_BODY_FRAME], 0, 0, 0);
    b->crash_timer = 0;
    float peg[3], ground[3], half[3], other[3];
    b->foot_down = 0;
    // Callers that need only positions may pass null for the weights.
    rider_pose_feet(b, peg, nullptr, other, nullptr);
    b->foot_down = 1;
    rider_pose_feet(b, ground, nullptr, other, nullptr);
    b->foot_down = 0.5f;
    rider_pose_feet(b, half, nullptr, other, nullptr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(half[k], (peg[k] + ground[k]) / 2, 1e-4) << k;

    // Crashed: at 128 and above both feet are at the crash limb points; from 64 down the
    // pull is 1/128.
    const float limb_l[3] = { 90, 11, 95 }, limb_r[3] = { 91, 12, 96 };
    memcpy(b->left_foot_position, limb_l, sizeof limb_l);
    memcpy(b->right_foot_position, limb_r, sizeof limb_r);
    // The crash timer divided by 128 gives the pull toward the limb points, capped at 1, so 512
    // and 128 give the same pose. This also overrides the foot-down value of 0.5 still set from
    // above.
    for (int timer : { 512, 128 }) {
        b->crash_timer = timer;
        float l[3], r[3], lw = 0, rw = 0;
        rider_pose_feet(b, l, &lw, r, &rw);
        EXPECT_EQ(lw, 1);
        EXPECT_EQ(rw, 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(l[k], limb_l[k]) << timer;
            EXPECT_FLOAT_EQ(r[k], limb_r[k]) << timer;
        }
    }
    // With no foot down, the blend below starts from the pegs and not from the ground.
    b->foot_down = 0;
    for (int timer : { 64, 10 }) {
        b->crash_timer = timer;
        float l[3], r[3];
        rider_pose_feet(b, l, nullptr, r, nullptr);
        // The crash pose of the pegs moved 1/128 of the way toward the limb point.
        const float w = (float)timer / 128, a = 0.5f * std::fmax(0.0f, std::fmin(1.0f, 2 * (w - 0.5f)));
        // At timer 64, w is 0.5, so a is 0, bb is 1 and kk is 0.667: the peg point moves up 1.75
        // ft and back 0.667 ft. At timer 10, w is 0.078 and the moves shrink to about 0.27 ft and
        // 0.10 ft.
        const float bb = std::fmin(1.0f, 2 * w), kk = std::fmin(1.0f, 4 * w / 3);
        dVector3 p;
        dBodyGetRelPointPos(b->bodies[BIKE_BODY_FRAME], b->info.left_peg[0] - a, b->info.left_peg[1] + 1.75f * bb,
                            b->info.left_peg[2] + kk, p);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(l[k], p[k] + (limb_l[k] - p[k]) / 128, 1e-4) << timer;
    }
    terrain_free(&flat);
    terrain = saved;
}

// Steps the loose feet of a thrown rider and checks the limits on them in turn: the ground below,
// the leg's reach from the hip, and a plane one foot under the hip.
TEST_F(BareBikeTest, CrashLimbsFallLandAndStayWithinReach)
{
    Terrain* const saved = terrain;
    static Terrain flat;
    terrain_fixture_build(&flat, 129, 2.0f, [](int, int) { return 0.0f; });
    terrain = &flat;
    bike_translate(b, 100, -2.5f, 100); // hips 1.43 ft above the ground

    // Seated: only foot down falls, 4 a second.
    b->foot_down = 1;
    // With the crash timer at 0 the step leaves the foot positions alone, so they keep the zeros
    // of the fresh bike.
    bike_crash_limbs_step(b);
    EXPECT_FLOAT_EQ(b->foot_down, 1 - 4.0f / 128);
    EXPECT_EQ(b->left_foot_position[0], 0);

    // Thrown: the feet start under the hips and fall to the ground.
    b->crash_timer = BIKE_CRASH_TICKS;
    dVector3 hip;
    // Hips are given in the rider body's coordinates, so they are turned into world coordinates
    // before the feet are placed under them.
    dBodyGetRelPointPos(b->bodies[BIKE_BODY_RIDER], b->info.left_hip[0], b->info.left_hip[1], b->info.left_hip[2], hip);
    const float start[3] = { (float)hip[0], (float)hip[1] - 1.5f, (float)hip[2] };
    memcpy(b->left_foot_position, start, sizeof start);
    memcpy(b->right_foot_position, start, sizeof start);
    b->right_foot_position[0] += 0.538f;
    // 256 steps are two seconds, enough for the feet to settle. Foot down, at 0.96875 after the
    // first step, loses 4/128 a step, reaches 0 after 31 more and must then stay there.
    for (int i = 0; i < 256; ++i)
        bike_crash_limbs_step(b);
    EXPECT_NEAR(b->left_foot_position[1], 0.25f, 1e-5); // resting 0.25 ft above the ground
    EXPECT_LE(std::fabs(b->left_foot_velocity[1]), 32.0f / 128); // at most one step of gravity
    EXPECT_EQ(b->foot_down, 0);
    // A foot thrown far away comes back to thigh + shin from its hip (then onto the plane a
    // foot below the hip, which only moves it along the rider's down axis).
    b->left_foot_position[0] = (float)hip[0] + 20;
    b->left_foot_position[1] = (float)hip[1] - 1;
    // Without sideways speed, the sideways change in the next step comes from the reach limit
    // alone.
    b->left_foot_velocity[0] = 0;
    bike_crash_limbs_step(b);
    dBodyGetRelPointPos(b->bodies[BIKE_BODY_RIDER], b->info.left_hip[0], b->info.left_hip[1], b->info.left_hip[2], hip);
    // The foot is 20 ft to the side and 1 ft down, sqrt(401) ft from the hip. Pulling it in along
    // that line to the leg's length leaves a sideways part of length * 20 / sqrt(401).
    EXPECT_NEAR(b->left_foot_position[0] - (float)hip[0], (b->info.thigh + b->info.shin) * 20 / std::sqrt(401.0f), 1e-3);
    // A foot above that plane is put back onto it.
    b->left_foot_position[1] = (float)hip[1] + 0.5f;
    b->left_foot_position[0] = (float)hip[0];
    bike_crash_limbs_step(b);
    // The foot started 1.5 ft above the plane. The plane is about 0.43 ft above the ground, higher
    // than the 0.25 ft resting height, so ground contact does not affect this result.
    EXPECT_NEAR(b->left_foot_position[1], (float)hip[1] - 1, 1e-4f);
    terrain_free(&flat);
    terrain = saved;
}

// A variant name is the base name without its extension, then a dash and the tag, then the given
// extension. The tag is the text between the first two dashes of the texture's file name:
// "@ra250f-red-x.png" holds "red", so "@ra250f_frame.hv" becomes "@ra250f_frame-red.hv". An empty
// tag counts, leaving a bare dash.
TEST(BikeVariants, NamesFromTheTextureTag)
{
    struct Case { const char* base; const char* path; const char* ext; const char* out; } cases[] = {
        { "@ra250f_frame.hv", "@ra250f-red-x.png", ".hv", "@ra250f_frame-red.hv" },
        { "@ra250f_frame.hv", "@liveries/ra250f-red-x.png", ".hv", "@ra250f_frame-red.hv" },
        { "@ra250f.png", "@ra250f-works-team.png", ".foo", "@ra250f-works.foo" },
        { "@ra250f_frame.hv", "@ra250f-alt1.png", ".hv", "" },      // one dash: no variant
        { "@ra250f_frame.hv", "@ra250f.png", ".hv", "" },
        { "@ra250f_frame.hv", "@a-b/ra250f-c.png", ".hv", "" },     // dashes of the folder do not count
        { "@noextension", "@ra250f-red-x.png", ".hv", "" },
        { "@dir.v2/frame", "@ra250f-red-x.png", ".hv", "" },       // the dot must follow the last '/'
        { "@ra250f_frame.hv", "@ra250f--x.png", ".hv", "@ra250f_frame-.hv" },
    };
    for (const Case& c : cases) {
        // The old content shows that a refused name also empties the buffer, so a caller never
        // sees leftovers.
        char out[64] = "junk";
        const int ok = bike_variant_name(out, sizeof out, c.base, c.path, c.ext);
        EXPECT_STREQ(out, c.out) << c.base << " " << c.path;
        EXPECT_EQ(ok, c.out[0] != '\0') << c.base << " " << c.path;
    }
    char small[8];
    // The full name needs 21 bytes with its terminator. When the buffer is too small the call
    // fails and leaves an empty string, not a shortened name that could point to another file.
    EXPECT_EQ(bike_variant_name(small, sizeof small, "@ra250f_frame.hv", "@ra250f-red-x.png", ".hv"), 0);
    EXPECT_STREQ(small, "");
}
