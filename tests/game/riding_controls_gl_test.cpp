// The riding controls on a real bike on flat ground: keys through the dispatch into the
// control rows and onto the bike, the menu holding them back, reversed steering, sticky
// sit, the clutch let out, the shift thresholds, and a ride under throttle.
#include "game/controls.h"

#include <gtest/gtest.h>

#include <ode/ode.h>

#include "engine/runtime.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "platform/talc_input.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "support/ride_fixture.h"

namespace {

// SetUp binds these codes in the settings and the tests dispatch the same ones, so binding and
// event must share one constant.
constexpr int KEY_LEFT = TALC_CODE_KEY + 0x14b, KEY_THROTTLE = TALC_CODE_KEY + 0x2d;
constexpr int KEY_CLUTCH = TALC_CODE_KEY + 0x2e, KEY_SIT = TALC_CODE_KEY + 0x1f;

// Counts calls of the time_trial_restart link. It sits at namespace scope because the lambda that
// raises it captures nothing.
int restarts = 0;

class RidingControls : public RideTest {
protected:
    Bike* bike = nullptr;

    void SetUp() override
    {
        RideTest::SetUp();
        runtime_reset();
        settings_reset();
        menu_state = MenuState{ MENU_NONE, 0, 0, nullptr, 0, 0, 0 };
        control_rows_init();
        // The bindings come after settings_reset, which would otherwise put its own values back
        // over them.
        settings.left_key.key_code = KEY_LEFT;
        settings.throttle_key.key_code = KEY_THROTTLE;
        settings.clutch_key.key_code = KEY_CLUTCH;
        settings.dab_key.key_code = KEY_SIT;
        ControlLinks l{};
        l.time_trial_restart = [] { ++restarts; };
        control_set_links(&l);
        restarts = 0;
        bike = make_bike();
        race.riders[0] = bike;
        race.rider_kind[0] = RIDER_KIND_LOCAL;
        viewed_rider = 0;
        current_track = "millbrook";
        play.view_mode = VIEW_RIDER;
        play.menu_seen = MENU_NONE;
    }
    void TearDown() override
    {
        race.riders[0] = nullptr;
        control_set_links(nullptr);
        current_track = nullptr;
        RideTest::TearDown();
    }
    // One step's input work after the events given.
    void step(std::initializer_list<std::pair<int, int>> events = {})
    {
        // Begin, dispatch, then input is the order of one step. With no events the keys keep their
        // last state, so a bare step() means that whatever was pressed earlier is still held.
        control_step_begin();
        for (const auto& [code, pressed] : events)
            control_dispatch_event(code, pressed);
        control_step_input();
    }
};

} // namespace

TEST_F(RidingControls, KeysReachTheBikeOnlyOutsideTheMenuAndSteeringMayBeReversed)
{
    menu_open(MENU_MAIN);
    play.menu_seen = MENU_MAIN;
    step({ { KEY_THROTTLE, 1 }, { KEY_LEFT, 1 } });
    EXPECT_EQ(bike->throttle, 0.0f); // held back while the menu is open offline
    menu_open(MENU_NONE);
    // No event is sent here: the throttle and left keys pressed while the menu was open still
    // count as held, so closing the menu is enough to bring them to the bike.
    step();
    EXPECT_EQ(bike->throttle, 1.0f);
    // Left is +1; Reversed Steering (Yes by default) hands the bike its negation.
    EXPECT_EQ(settings.reverse_steering.index, 1);
    EXPECT_EQ(bike->steer, -1.0f);
    settings.reverse_steering.index = 0;
    step();
    EXPECT_EQ(bike->steer, 1.0f);
    step({ { KEY_THROTTLE, 0 }, { KEY_LEFT, 0 } });
    EXPECT_EQ(bike->throttle, 0.0f);
    EXPECT_EQ(bike->steer, 0.0f);
}

TEST_F(RidingControls, StickySitFlipsOnEachNewPress)
{
    settings.sticky_dab.index = 1;
    step({ { KEY_SIT, 1 } });
    EXPECT_EQ(bike->sit, 1.0f);
    for (int i = 0; i < 10; i++)
        step(); // held: stays on
    EXPECT_EQ(bike->sit, 1.0f);
    step({ { KEY_SIT, 0 } });
    EXPECT_EQ(bike->sit, 1.0f); // released: still on
    step({ { KEY_SIT, 1 } });
    EXPECT_EQ(bike->sit, 0.0f); // the next press turns it off
    // The key is still down when the setting is switched off, so sit goes from 0 back to 1 without
    // a new press.
    settings.sticky_dab.index = 0;
    step();
    EXPECT_EQ(bike->sit, 1.0f); // plain: sit while held
    step({ { KEY_SIT, 0 } });
    EXPECT_EQ(bike->sit, 0.0f);
}

TEST_F(RidingControls, TheClutchIsPulledAtOnceAndLetOutIn32Steps)
{
    step({ { KEY_CLUTCH, 1 } });
    EXPECT_EQ(bike_get_clutch(bike), 0.0f);
    step({ { KEY_CLUTCH, 0 } });
    // The step that released the clutch is the first of the 32, so the count starts at 1. The cap
    // of 100 ends the loop if the clutch never reaches 1.
    int steps = 1;
    while (bike_get_clutch(bike) < 1.0f && steps < 100) {
        step();
        steps++;
    }
    EXPECT_EQ(steps, 32);
    EXPECT_EQ(bike_get_clutch(bike), 1.0f);
}

TEST_F(RidingControls, ShiftThresholdsAndOneShiftPerChange)
{
    // The rows run in order on one bike, and each depends on the one before. A shift needs more
    // than 0.5 either way: 0.51 goes up a gear, the repeated 0.51 does nothing, and after a return
    // to 0 the 1.0 shifts again. Likewise -1.0 straight after -0.51 changes nothing.
    struct Case { float shift; int gear_change; } cases[] = {
        { 0.5f, 0 }, { 0.51f, 1 }, { 0.51f, 0 }, { 0.0f, 0 }, { 1.0f, 1 }, { 0.0f, 0 },
        { -0.5f, 0 }, { -0.51f, -1 }, { -1.0f, 0 }, { 0.0f, 0 },
    };
    int gear = bike_get_gear(bike);
    for (const Case& c : cases) {
        control_step_begin();
        control_values[CONTROL_SHIFT] = c.shift;
        control_values[CONTROL_CLUTCH] = 0;
        control_apply_riding();
        EXPECT_EQ(bike_get_gear(bike) - gear, c.gear_change) << c.shift;
        gear = bike_get_gear(bike);
    }
}

TEST_F(RidingControls, BackingUpAbortsATimeTrialAttemptWhenAsked)
{
    race.time_trial = 1;
    // Backing up must exceed 0.5 with the setting on: 0.6 restarts once, exactly 0.5 does not, and
    // with the setting off even 1.0 does not.
    struct Case { int abort_setting; float back_up; int restarts; } cases[] = {
        { 1, 0.6f, 1 }, { 1, 0.5f, 0 }, { 0, 1.0f, 0 },
    };
    for (const Case& c : cases) {
        restarts = 0;
        settings.time_trial_abort.index = c.abort_setting;
        control_values[CONTROL_BACK_UP] = c.back_up;
        control_apply_riding();
        EXPECT_EQ(restarts, c.restarts) << c.abort_setting << " " << c.back_up;
    }
}

TEST_F(RidingControls, HeldThrottleRidesTheBikeAway)
{
    const dReal* start = dBodyGetPosition(bike_get_frame_body(bike));
    // The start is copied because ODE's pointer refers to the body's live position, which changes
    // as the bike moves.
    const double z0 = start[2], x0 = start[0];
    step({ { KEY_THROTTLE, 1 } });
    for (int i = 0; i < 3 * 128; i++) {
        step();
        run(1);
    }
    const dReal* p = dBodyGetPosition(bike_get_frame_body(bike));
    EXPECT_GT(std::hypot(p[0] - x0, p[2] - z0), 10.0);
    EXPECT_GT(bike_get_speed_mph(bike), 5.0f);
}
