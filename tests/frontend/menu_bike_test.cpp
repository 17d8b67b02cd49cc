// The bike setup screens driven by synthetic keys, with the drawing going to a sink (no
// OpenGL): their items and figures, the settings each changes, which bike a change
// reaches (only the watched local rider's), and the settings file keeping what they set.
#include "frontend/menu_bike.h"

#include "engine/runtime.h"
#include "frontend/menu.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "frontend/menu_screens.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "sim/bike.h"
#include "sim/bike_info.h"
#include "sim/bike_internal.h"
#include "sim/race.h"
#include "sim/race_timing.h"
#include "sim/sim_world.h"
#include "support/data_folders.h"
#include "support/menu_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Text {
    std::string text;
    float x, y;
    float colour[4];
    int shadowed;
};

void sink_rect(void*, const float*, float, float, float, float) {}

void sink_text(void* user, const float* c, float x, float y, float, const char* text, int shadowed)
{
    static_cast<std::vector<Text>*>(user)->push_back({ text, x, y, { c[0], c[1], c[2], c[3] }, shadowed });
}

// A figure of the Suspension and Gearing screen, by its unit.
bool is_figure(const std::string& t)
{
    return t.find(" kg/mm") != std::string::npos || t.find(" mm") != std::string::npos
           || t.find(" teeth") != std::string::npos;
}

std::vector<int> rect(const int hit[4])
{
    return { hit[0], hit[1], hit[2], hit[3] };
}

enum {
    SETUP_SUSPENSION = 1, SETUP_STABILITY_SCREEN = 2, SETUP_BIKE = 3, SETUP_NAME = 4, SETUP_NUMBER = 5,
    SETUP_RIDING_GEAR = 6, SETUP_HELMET = 7, SETUP_STABILITY = 10, SETUP_AUTO_CLUTCH = 11,
    SETUP_FRONT_TORQUE = 12, SETUP_REAR_TORQUE = 13, SETUP_DAB_SPEED = 14, SETUP_ARCADE = 15,
    SETUP_STOP_WHEELIES = 18, SETUP_LEAN_INDICATOR = 23,
};

// A 1024 x 768 window on Bike Setup, bike graphics in the data folders, the settings as
// main starts them, the physics world open and no race.
struct MenuBikeTest : ::testing::Test {
    std::vector<Text> texts;
    MenuSink sink = { &texts, sink_rect, sink_text };
    TestDataFolders folders;
    std::vector<Bike*> bikes;

    void SetUp() override
    {
        folders = test_data_folders_fresh();
        for (const char* name : { "ra250f-red.png", "rb250f-blue.png", "rb250f-gold.png", "rider_head-white.png",
                                  "rider_head-black.png", "rider_body-mx.png" })
            test_env_write_file(folders.game + "/" + name, "x");
        settings_reset();
        settings_apply_stability(100);
        settings_build_variant_lists();
        sim_world_open();
        race = RaceState{};
        viewed_rider = 0;
        net_client.net_info_changed = 0;
        net_client.net_no_arcade = 0;
        test_menu_start(MENU_BIKE_SETUP, &sink, 100);
        frame(-1);
    }
    void TearDown() override
    {
        menu_set_sink(nullptr);
        for (Bike* b : bikes) {
            timing_progress_free(&b->progress);
            free(b);
        }
        race = RaceState{};
        viewed_rider = 0;
        net_client.net_info_changed = 0;
        net_client.net_no_arcade = 0;
        sim_world_close();
        settings_reset();
    }

    // A bike of the first row with the bike's own settings, in a slot of the race.
    Bike* make_bike(int slot, RiderKind kind)
    {
        Bike* b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
        b->info = *bike_infos[0];
        for (dBodyID& body : b->bodies)
            body = dBodyCreate(ode_world);
        bike_place_at_rest(b);
        bike_init_settings(b);
        race.riders[slot] = b;
        race.rider_kind[slot] = kind;
        bikes.push_back(b);
        return b;
    }
    // One frame: the key (if any) reaches the open screen, which is then drawn.
    void frame(int key)
    {
        menu_state.menu_input_blocked = 0;
        if (key >= 0)
            menu_input(key);
        texts.clear();
        menu_draw();
    }
    void on(int item, int key)
    {
        menu_state.menu_highlight = item;
        frame(key);
    }
    bool drawn(const std::string& t) const
    {
        for (const Text& x : texts)
            if (x.text == t)
                return true;
        return false;
    }
    int left() const { return menu_keys.menu_key_left; }
    int right() const { return menu_keys.menu_key_right; }
    int enter() const { return menu_keys.menu_key_enter; }
};

} // namespace

TEST_F(MenuBikeTest, ScreensLayTheirItemsOut)
{
    struct Case {
        int screen, items, item;
        std::vector<int> hit;
        const char* title;
    } cases[] = {
        { MENU_BIKE_SETUP, 24, 0, { 0, 51, 360, 75 }, "Bike Setup" },
        { MENU_BIKE_SETUP, 24, SETUP_BIKE, { 527, 96, 1015, 120 }, nullptr },
        { MENU_BIKE_SETUP, 24, SETUP_RIDING_GEAR, { 7, 207, 1015, 231 }, nullptr },
        { MENU_BIKE_SETUP, 24, SETUP_STABILITY, { 7, 351, 1015, 375 }, nullptr },
        { MENU_BIKE_SETUP, 24, SETUP_ARCADE, { 7, 528, 495, 552 }, nullptr },
        { MENU_BIKE_SETUP, 24, SETUP_LEAN_INDICATOR, { 527, 627, 1015, 651 }, nullptr },
        { MENU_SUSPENSION, 17, 0, { 0, 51, 360, 75 }, "Suspension and Gearing" },
        { MENU_SUSPENSION, 17, 3, { 0, 186, 1007, 210 }, nullptr },
        { MENU_SUSPENSION, 17, 16, { 0, 675, 1007, 699 }, nullptr },
        { MENU_STABILITY, 13, 0, { 0, 51, 360, 75 }, "Advanced Stability Setup" },
        { MENU_STABILITY, 13, 12, { 0, 483, 1007, 507 }, nullptr },
    };
    for (const Case& c : cases) {
        menu_open(c.screen);
        frame(-1);
        const MenuScreenTable* table = menu_screen_table(c.screen);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->count, c.items);
        EXPECT_EQ(rect(menu_item_hit(&table->items[c.item])), c.hit) << c.screen << " item " << c.item;
        if (c.title) {
            EXPECT_EQ(texts.at(1).text, c.title) << "after the build label";
        }
    }
    menu_open(MENU_BIKE_SETUP);
    frame(-1);
    for (const char* t : { "Bike", "ra250f(2009)", "Name", "Joe Motocross", "Number", "999", "Stability", "100.00",
                           "Max Dab Speed (MPH)", "20.00", "Stop Wheelies", "Front Brake", "Antilock" })
        EXPECT_TRUE(drawn(t)) << t;
    // Down walks all 24 items and stops at the last.
    for (int i = 0; i < 30; i++)
        frame(menu_keys.menu_key_down);
    EXPECT_EQ(menu_state.menu_highlight, 23);
}

// Each column splits its rows where the screen says: the value part starts at the row's x
// plus width x split plus the border, 24 pixels a unit (no font: texts have no width).
TEST_F(MenuBikeTest, RowsSplitWhereTheirColumnsSay)
{
    struct Case {
        const char* label;
        float label_x, value_x;
    } cases[] = {
        { "Bike", 527.84f, 691.88f },           // the right column, half wide, 0.33
        { "Number", 527.84f, 691.88f },
        { "Riding Gear", 7.92f, 343.53f },      // wide, 0.33
        { "Wheel Graphics", 7.92f, 343.53f },
        { "Arcade Physics", 7.92f, 337.88f },   // the bottom half-columns, 0.67
        { "Automatic Shifting", 7.92f, 337.88f },
        { "Dab When Stopped", 527.84f, 857.80f },
        { "Lean Indicator", 527.84f, 857.80f },
    };
    for (const Case& c : cases) {
        size_t i = 0;
        while (i + 1 < texts.size() && texts[i].text != c.label)
            i++;
        ASSERT_LT(i + 1, texts.size()) << c.label;
        EXPECT_NEAR(texts[i].x, c.label_x, 0.05) << c.label;
        EXPECT_NEAR(texts[i + 1].x, c.value_x, 0.05) << c.label << ": " << texts[i + 1].text;
    }
    // The sliders split in half: the bar runs from the middle of the wide row to its end.
    for (const SettingSlider* s : { &settings.stability, &settings.max_dab_speed })
        EXPECT_EQ(std::vector<int>({ s->bar_x0, s->bar_x1 }), std::vector<int>({ 514, 1015 })) << s->label;
    for (int screen : { MENU_SUSPENSION, MENU_STABILITY }) {
        menu_open(screen);
        frame(-1);
        const MenuScreenTable* table = menu_screen_table(screen);
        for (int item = 1; item < table->count; item++) {
            const SettingSlider* s = static_cast<const SettingSlider*>(table->items[item].record);
            EXPECT_EQ(std::vector<int>({ s->bar_x0, s->bar_x1 }), std::vector<int>({ 506, 1007 })) << s->label;
        }
    }
}

TEST_F(MenuBikeTest, ButtonsOpenTheirScreens)
{
    struct Case {
        int screen, item, opens;
    } cases[] = {
        { MENU_BIKE_SETUP, 0, MENU_MAIN },
        { MENU_BIKE_SETUP, SETUP_SUSPENSION, MENU_SUSPENSION },
        { MENU_BIKE_SETUP, SETUP_STABILITY_SCREEN, MENU_STABILITY },
        { MENU_SUSPENSION, 0, MENU_BIKE_SETUP },
        { MENU_STABILITY, 0, MENU_BIKE_SETUP },
    };
    for (const Case& c : cases) {
        menu_open(c.screen);
        frame(-1);
        on(c.item, enter());
        EXPECT_EQ(menu_state.menu_screen, c.opens) << c.screen << " item " << c.item;
        EXPECT_EQ(menu_state.menu_highlight, 0);
    }
}

TEST_F(MenuBikeTest, ChangingTheBikeListsItsOwnGraphics)
{
    ASSERT_EQ(settings.bike_texture.count, 2);
    settings.bike_texture.index = 1; // "red", the ra250f's
    on(SETUP_BIKE, right());
    EXPECT_STREQ(settings_bike_names[settings.bike.index], "rb250f(2009)");
    ASSERT_EQ(settings.bike_texture.count, 3);
    EXPECT_EQ(settings.bike_texture.index, 0);
    EXPECT_STREQ(settings.bike_texture.names[0], "default");
    for (int i = 1; i < 3; i++) {
        settings.bike_texture.index = i;
        EXPECT_EQ(std::string(settings_texture_path(&settings.bike_texture)).rfind("@rb250f-", 0), 0u);
    }
    EXPECT_EQ(net_client.net_info_changed, 1);

    // A key that leaves the bike as it was does not touch its graphics.
    net_client.net_info_changed = 0;
    settings.bike_texture.index = 2;
    on(SETUP_BIKE, 'x');
    EXPECT_EQ(settings.bike_texture.index, 2);
    EXPECT_EQ(net_client.net_info_changed, 0);
    // Left from the first model wraps to the last.
    settings.bike.index = 0;
    on(SETUP_BIKE, left());
    EXPECT_STREQ(settings_bike_names[settings.bike.index], "rd125");
}

TEST_F(MenuBikeTest, NameAndNumberAreEditedAndSentAgain)
{
    settings.name.cursor = 3;
    on(SETUP_NAME, 8); // backspace
    EXPECT_STREQ(settings.name.buffer, "Jo Motocross");
    EXPECT_EQ(net_client.net_info_changed, 1);
    net_client.net_info_changed = 0;
    settings.number.cursor = 0;
    on(SETUP_NUMBER, '4');
    EXPECT_STREQ(settings.number.buffer, "499") << "the number overwrites";
    EXPECT_EQ(net_client.net_info_changed, 1);
}

TEST_F(MenuBikeTest, GraphicsChoicesOpenTheChooserOrStep)
{
    const int click = menu_keys.menu_key_mouse;
    struct Case {
        int item;
        SettingChoice* choice;
        const char* title;
    } cases[] = {
        { SETUP_RIDING_GEAR, &settings.rider_texture, "Choose Riding Gear" },
        { SETUP_HELMET, &settings.head_texture, "Choose Helmet" },
        { 8, &settings.bike_texture, "Choose Bike Graphics" },
        { 9, &settings.wheel_texture, "Choose Wheel Graphics" },
    };
    for (const Case& c : cases) {
        for (int key : { enter(), int(' '), click }) {
            menu_open(MENU_BIKE_SETUP);
            frame(-1);
            net_client.net_info_changed = 0;
            // A click far from every item: a highlighted graphics choice takes it anyway.
            menu_state.cursor_x = 1020;
            menu_state.cursor_y = 760;
            on(c.item, key);
            EXPECT_EQ(menu_state.menu_screen, MENU_LIST_CHOOSER) << c.title << " key " << key;
            EXPECT_STREQ(list_chooser.list_chooser_title.label, c.title);
            EXPECT_EQ(list_chooser.list_chooser_choice, c.choice);
            EXPECT_EQ(list_chooser.list_chooser_return, MENU_BIKE_SETUP);
            EXPECT_EQ(net_client.net_info_changed, 1);
        }
    }
    // Helmet has "default", "black" and "white": right and left step with wrap, in place.
    menu_open(MENU_BIKE_SETUP);
    frame(-1);
    ASSERT_EQ(settings.head_texture.count, 3);
    net_client.net_info_changed = 0;
    on(SETUP_HELMET, left());
    EXPECT_EQ(settings.head_texture.index, 2);
    on(SETUP_HELMET, right());
    EXPECT_EQ(settings.head_texture.index, 0);
    EXPECT_EQ(menu_state.menu_screen, MENU_BIKE_SETUP);
    EXPECT_EQ(net_client.net_info_changed, 1);
    // Elsewhere a click outside every item activates nothing.
    menu_state.cursor_x = 1020;
    menu_state.cursor_y = 760;
    on(SETUP_BIKE, click);
    EXPECT_EQ(settings.bike.index, 0);
    EXPECT_EQ(menu_state.menu_screen, MENU_BIKE_SETUP);
}

TEST_F(MenuBikeTest, StabilityRewritesThePresetsOnlyWhenItsWholeValueChanges)
{
    Bike* b = make_bike(0, RIDER_KIND_LOCAL);
    on(SETUP_STABILITY, left());
    EXPECT_EQ(settings.stability.value, 99);
    // Level 4.95 of the presets.
    EXPECT_DOUBLE_EQ(settings.roll_damping.value, 79.75);
    EXPECT_NEAR(settings.direct_steering.value, 0.05, 1e-9);
    EXPECT_DOUBLE_EQ(settings.roll_limit_angle.value, 35);
    EXPECT_FLOAT_EQ(b->settings.roll_damping, 79.75f);
    EXPECT_FLOAT_EQ(b->settings.direct_steering, 0.05f);

    // A click that leaves Stability at 99 keeps an advanced value set by hand, and still
    // hands the settings to the bike.
    settings.roll_damping.value = 10;
    const SettingSlider& s = settings.stability;
    menu_state.cursor_x = s.bar_x0 + int((s.bar_x1 - s.bar_x0) * 0.99);
    menu_state.cursor_y = (s.hit[1] + s.hit[3]) / 2;
    on(SETUP_STABILITY, menu_keys.menu_key_mouse);
    EXPECT_EQ(settings.stability.value, 99);
    EXPECT_EQ(settings.roll_damping.value, 10);
    EXPECT_FLOAT_EQ(b->settings.roll_damping, 10);
}

TEST_F(MenuBikeTest, StarOnStabilityOpensTheAdvancedScreen)
{
    on(SETUP_AUTO_CLUTCH, '*');
    EXPECT_EQ(menu_state.menu_screen, MENU_BIKE_SETUP);
    EXPECT_EQ(settings.auto_clutch_rpms.value, 5000);
    on(SETUP_STABILITY, '*');
    EXPECT_EQ(menu_state.menu_screen, MENU_STABILITY);
    EXPECT_EQ(menu_state.menu_highlight, 0);
    EXPECT_EQ(settings.stability.value, 100);
}

TEST_F(MenuBikeTest, ChangesReachOnlyTheWatchedLocalBike)
{
    Bike* local = make_bike(0, RIDER_KIND_LOCAL);
    Bike* robot = make_bike(3, RIDER_KIND_ROBOT);
    Bike* remote = make_bike(5, RIDER_KIND_REMOTE);
    struct Case {
        int viewed;
        Bike* touched; // null: none
    } cases[] = {
        { 0, local }, { 3, nullptr }, { 5, nullptr }, { 7, nullptr } /* an empty slot */,
        { MAX_RIDERS, nullptr },
    };
    float torque = 250;
    for (const Case& c : cases) {
        viewed_rider = c.viewed;
        on(SETUP_FRONT_TORQUE, right());
        torque += 10;
        EXPECT_EQ(settings.brake_torque.value, torque) << "the setting is stored whoever is watched";
        for (Bike* b : { local, robot, remote })
            EXPECT_FLOAT_EQ(b->settings.brake_torque, b == local ? 260 : 250) << "viewed " << c.viewed;
    }
    EXPECT_EQ(menu_bike_watched_local(), nullptr);
    viewed_rider = 0;
    EXPECT_EQ(menu_bike_watched_local(), local);

    // The other sliders, with their conversions.
    on(SETUP_REAR_TORQUE, left());
    on(SETUP_AUTO_CLUTCH, left());
    settings.max_dab_speed.value = 16;
    on(SETUP_DAB_SPEED, left());
    EXPECT_FLOAT_EQ(local->settings.rear_brake_torque, 240);
    EXPECT_FLOAT_EQ(local->settings.auto_clutch_rpms, 4900);
    EXPECT_FLOAT_EQ(local->settings.max_dab_speed, 22) << "15 MPH";
}

TEST_F(MenuBikeTest, AssistChoicesReachTheBike)
{
    Bike* b = make_bike(0, RIDER_KIND_LOCAL);
    struct Case {
        int item, key;
        uint8_t flag;
        bool on;
    } cases[] = {
        { SETUP_ARCADE, 'x', BIKE_FLAG_ARCADE, true },
        { SETUP_ARCADE, ' ', BIKE_FLAG_ARCADE, false },
        { SETUP_ARCADE, ' ', BIKE_FLAG_ARCADE, true },
        { 16, ' ', BIKE_FLAG_FRONT_ANTILOCK, false },  // Front Brake: Normal
        { 17, ' ', BIKE_FLAG_REAR_ANTILOCK, true },    // Rear Brake: Antilock
        { 19, ' ', BIKE_FLAG_AUTO_SHIFT, false },
        { 20, ' ', BIKE_FLAG_AUTO_DAB, false },
    };
    for (const Case& c : cases) {
        on(c.item, c.key);
        EXPECT_EQ((b->flags & c.flag) != 0, c.on) << "item " << c.item;
    }
    // No, Yes, Front Only are the bike's modes 0, 3 and 2.
    on(SETUP_STOP_WHEELIES, ' ');
    EXPECT_EQ(bike_get_stop_wheelies(b), 3);
    on(SETUP_STOP_WHEELIES, ' ');
    EXPECT_EQ(bike_get_stop_wheelies(b), 2);
    on(SETUP_STOP_WHEELIES, ' ');
    EXPECT_EQ(bike_get_stop_wheelies(b), 0);
    // A server that forbids arcade physics keeps it off, whatever the choice.
    net_client.net_no_arcade = 1;
    settings.arcade.index = 0;
    on(SETUP_ARCADE, ' ');
    EXPECT_EQ(settings.arcade.index, 1);
    EXPECT_FALSE(b->flags & BIKE_FLAG_ARCADE);
    // Watching a robot, a choice changes only the setting.
    Bike* robot = make_bike(2, RIDER_KIND_ROBOT);
    const uint8_t flags = robot->flags;
    viewed_rider = 2;
    on(17, ' ');
    EXPECT_EQ(settings.rear_brake.index, 0);
    EXPECT_EQ(robot->flags, flags);
    EXPECT_TRUE(b->flags & BIKE_FLAG_REAR_ANTILOCK);
}

TEST_F(MenuBikeTest, AdvancedSlidersCallTheirSetters)
{
    Bike* b = make_bike(0, RIDER_KIND_LOCAL);
    menu_open(MENU_STABILITY);
    frame(-1);
    struct Case {
        int item;
        float BikeSettings::*field;
        double value;  // after one step right from the value set first
        float reached; // on the bike
    } cases[] = {
        { 1, &BikeSettings::leveling, 21, 21 },
        { 2, &BikeSettings::roll_damping, 81, 81 },
        { 3, &BikeSettings::roll_limit_angle, 45, 0.785398f }, // degrees to radians
        { 4, &BikeSettings::roll_limit_factor, 33, 33 },
        { 5, &BikeSettings::steering_damping, 46, 46 },
        { 6, &BikeSettings::steering_strength, 76, 76 },
        { 7, &BikeSettings::max_steering_force, 405, 405 },
        { 8, &BikeSettings::direct_steering, 0.125, 0.125f },
        { 9, &BikeSettings::slow_damping_speed, 41, 41 },
        { 10, &BikeSettings::slow_damping_factor, 2.25, 2.25f },
        { 11, &BikeSettings::land_damping_falloff, 0.3125, 0.3125f },
        { 12, &BikeSettings::land_damping_factor, 2.25, 2.25f },
    };
    settings.roll_limit_angle.value = 44;
    for (const Case& c : cases) {
        on(c.item, right());
        const SettingSlider* s = static_cast<const SettingSlider*>(menu_screen_table(MENU_STABILITY)->items[c.item].record);
        EXPECT_DOUBLE_EQ(s->value, c.value) << s->label;
        EXPECT_NEAR(b->settings.*c.field, c.reached, 1e-6) << s->label;
    }
    EXPECT_EQ(settings.stability.value, 100) << "the advanced sliders leave Stability alone";
}

TEST_F(MenuBikeTest, SuspensionShowsWhatItsSlidersStandFor)
{
    const BikeInfo* row = bike_info_find("ra250f(2009)");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(menu_bike_setting_row(), row);
    settings.fork_spring_rate_adjustment.value = 25;
    settings.shock_preload_adjustment.value = 100;
    settings.front_sprocket_adjustment.value = -2;
    settings.rear_sprocket_adjustment.value = 1;
    menu_open(MENU_SUSPENSION);
    frame(-1);
    char want[64];
    snprintf(want, sizeof want, "%.3f kg/mm", bike_info_fork_spring_rate_kgmm(row, 0.25f));
    struct Case {
        int item;
        std::string text;
    } cases[] = {
        { 3, want },
        { 10, "11.00 teeth" },
        { 11, "52.00 teeth" },
    };
    for (const Case& c : cases) {
        char text[64];
        ASSERT_EQ(menu_suspension_value_text(c.item, text, sizeof text), 1);
        EXPECT_EQ(text, c.text);
        EXPECT_TRUE(drawn(c.text)) << c.text;
    }
    snprintf(want, sizeof want, "%.2f mm", bike_info_shock_preload_mm(row, 1));
    EXPECT_TRUE(drawn(want)) << want;
    int figures = 0;
    for (const Text& t : texts) {
        if (!is_figure(t.text))
            continue;
        figures++;
        // Centred over the bar (the text has no width without a font), grey, no shadow.
        EXPECT_NEAR(t.x, 20.998335f * 1.5f * 24, 1) << t.text;
        EXPECT_EQ(t.colour[0], 0.5f);
        EXPECT_EQ(t.colour[3], 0.8f);
        EXPECT_EQ(t.shadowed, 0);
    }
    EXPECT_EQ(figures, 7);
    for (int item : { 0, 1, 2, 6, 7, 12, 16 }) {
        char text[64];
        EXPECT_EQ(menu_suspension_value_text(item, text, sizeof text), 0) << item;
    }

    // A Bike setting that names no model shows no figures.
    static const char* const unknown[] = { "rx450f" };
    settings.bike.names = unknown;
    settings.bike.count = 1;
    settings.bike.index = 0;
    EXPECT_EQ(menu_bike_setting_row(), nullptr);
    frame(-1);
    for (const Text& t : texts)
        EXPECT_FALSE(is_figure(t.text)) << t.text;
    EXPECT_TRUE(drawn("Fork Spring Rate"));
    settings.bike = SettingChoice{ "Bike", settings_bike_names, SETTINGS_BIKES, 0, {} };
}

TEST_F(MenuBikeTest, SuspensionSlidersReachTheLocalBike)
{
    Bike* b = make_bike(0, RIDER_KIND_LOCAL);
    menu_open(MENU_SUSPENSION);
    frame(-1);
    const float spring = b->fork_spring_rate;
    on(3, right()); // Fork Spring Rate 51
    EXPECT_GT(b->fork_spring_rate, spring);
    on(1, left()); // Fork Compression Damping 49
    EXPECT_FLOAT_EQ(b->fork_compression_damping, b->info.fork_compression_damping * 0.99f);
    on(16, right()); // Rider Mass Distribution 0.34
    EXPECT_EQ(settings.rider_mass_distribution.value, double(float(0.34)));

    Bike* robot = make_bike(1, RIDER_KIND_ROBOT);
    const float robot_spring = robot->fork_spring_rate;
    viewed_rider = 1;
    on(3, right());
    EXPECT_EQ(settings.fork_spring_rate_adjustment.value, 52);
    EXPECT_EQ(robot->fork_spring_rate, robot_spring);
}

TEST_F(MenuBikeTest, TheSettingsFileKeepsWhatTheScreensSet)
{
    on(SETUP_BIKE, right());       // rb250f(2009)
    on(8, right());                // its first graphics after "default"
    const std::string graphics = settings.bike_texture.names[settings.bike_texture.index];
    settings.number.cursor = 0;
    on(SETUP_NUMBER, '7');
    on(SETUP_STABILITY, left());   // 99
    on(SETUP_STOP_WHEELIES, ' ');
    on(SETUP_STOP_WHEELIES, ' ');  // Front Only
    on(SETUP_FRONT_TORQUE, left());
    menu_open(MENU_SUSPENSION);
    frame(-1);
    on(10, left());                // one tooth fewer
    menu_open(MENU_STABILITY);
    frame(-1);
    on(2, left());                 // Roll Damping by hand after the preset
    const Settings before = settings;
    ASSERT_EQ(config_write(), 1);

    settings_reset();
    settings_apply_stability(100);
    settings_build_variant_lists();
    config_read();
    EXPECT_EQ(settings.bike.index, before.bike.index);
    EXPECT_EQ(settings.bike_texture.names[settings.bike_texture.index], graphics);
    EXPECT_STREQ(settings.number.buffer, "799");
    EXPECT_EQ(settings.stability.value, 99);
    EXPECT_EQ(settings.roll_damping.value, before.roll_damping.value);
    EXPECT_DOUBLE_EQ(settings.roll_damping.value, 78.75);
    EXPECT_NEAR(settings.direct_steering.value, 0.05, 1e-6);
    EXPECT_EQ(settings.stop_wheelies.index, 2);
    EXPECT_EQ(settings.brake_torque.value, 240);
    EXPECT_EQ(settings.front_sprocket_adjustment.value, -1);
}
