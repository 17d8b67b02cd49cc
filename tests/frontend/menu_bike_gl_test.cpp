// Bike Setup over a real race on the sample data: a change reaches the local rider's bike
// at once while it is watched, never a robot's, and what was only stored reaches the
// bikes of the next race.
#include "frontend/menu_bike.h"

#include <gtest/gtest.h>

#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "support/gl_context.h"
#include "support/menu_fixture.h"
#include "support/race_data.h"
#include "terrain/track_list.h"

namespace {

void sink_rect(void*, const float*, float, float, float, float) {}
void sink_text(void*, const float*, float, float, float, const char*, int) {}

enum { NEW_RACE_START = 1, SETUP_BIKE = 3, SETUP_FRONT_TORQUE = 12 };

struct MenuBikeGlTest : GlTest {
    MenuSink sink = { nullptr, sink_rect, sink_text };

    static void SetUpTestSuite() { test_race_data_open(); }
    static void TearDownTestSuite() { test_race_data_close(); }
    void SetUp() override
    {
        GlTest::SetUp();
        settings_reset();
        settings_apply_stability(100);
        settings.track.index = track_list_find("millbrook");
        for (SettingChoice& g : settings.slots)
            g.index = LINEUP_EMPTY;
        settings.slots[0].index = LINEUP_HUMAN;
        settings.slots[1].index = LINEUP_ROBOT;
        test_menu_start(MENU_MAIN, &sink, 100);
    }
    void TearDown() override
    {
        menu_set_sink(nullptr);
        GlTest::TearDown();
    }
    // A key on an item of a screen, drawn once first as a frame would.
    static void press(int screen, int item, int key)
    {
        if (menu_state.menu_screen != screen)
            menu_open(screen);
        menu_draw();
        menu_state.menu_highlight = item;
        menu_state.menu_input_blocked = 0;
        menu_input(key);
    }
    static float torque(int slot) { return race.riders[slot]->settings.brake_torque; }
};

} // namespace

TEST_F(MenuBikeGlTest, ChangesReachTheWatchedLocalBikeNowAndTheRestAtTheNextRace)
{
    press(MENU_NEW_RACE, NEW_RACE_START, menu_keys.menu_key_enter);
    ASSERT_NE(race.riders[0], nullptr);
    ASSERT_NE(race.riders[1], nullptr);
    ASSERT_EQ(race.rider_kind[0], RIDER_KIND_LOCAL);
    ASSERT_EQ(race.rider_kind[1], RIDER_KIND_ROBOT);
    ASSERT_EQ(viewed_rider, 0);
    EXPECT_FLOAT_EQ(torque(0), 250);

    press(MENU_BIKE_SETUP, SETUP_FRONT_TORQUE, menu_keys.menu_key_right);
    EXPECT_FLOAT_EQ(torque(0), 260);
    EXPECT_FLOAT_EQ(torque(1), 250) << "the robot keeps its own";

    // Watching the robot, changes are only stored; so is a new model.
    viewed_rider = 1;
    press(MENU_BIKE_SETUP, SETUP_FRONT_TORQUE, menu_keys.menu_key_right);
    press(MENU_BIKE_SETUP, SETUP_BIKE, menu_keys.menu_key_right);
    EXPECT_EQ(settings.brake_torque.value, 270);
    EXPECT_FLOAT_EQ(torque(0), 260);
    EXPECT_FLOAT_EQ(torque(1), 250);
    EXPECT_STREQ(bike_get_model_name(race.riders[0]), "ra250f(2009)");

    press(MENU_NEW_RACE, NEW_RACE_START, menu_keys.menu_key_enter);
    ASSERT_NE(race.riders[0], nullptr);
    EXPECT_FLOAT_EQ(torque(0), 270);
    EXPECT_STREQ(bike_get_model_name(race.riders[0]), "rb250f(2009)");
}
