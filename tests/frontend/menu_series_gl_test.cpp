// The sample points series chosen from the main menu and its motos started from the
// series screen through the real race set-up on millbrook, read back by who rides each
// start place, the race's length, the standings file and what the screen shows.
#include "frontend/menu_series.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/msg.h"
#include "engine/udp.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/net_protocol.h"
#include "game/race_results.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "sim/bike.h"
#include "support/gl_context.h"
#include "support/menu_fixture.h"
#include "support/race_data.h"
#include "support/net_session.h"
#include "support/race_server.h"
#include "support/test_env.h"
#include "terrain/track_list.h"

namespace {

std::vector<std::string> texts;
void sink_rect(void*, const float*, float, float, float, float) {}
void sink_text(void*, const float*, float, float, float, const char* text, int)
{
    texts.push_back(text);
}

enum { MAIN_POINTS_SERIES = 2, LIST_FIRST_ROW = 2, ENTER = 1, PRACTICE = 2 };

struct MenuSeriesGlTest : GlTest {
    static TestDataFolders folders;
    MenuSink sink = { nullptr, sink_rect, sink_text };

    static void SetUpTestSuite() { folders = test_race_data_open(); }
    static void TearDownTestSuite()
    {
        series_free_all();
        test_race_data_close();
    }
    void SetUp() override
    {
        GlTest::SetUp();
        settings_reset();
        std::remove((folders.user + "/millbrook.series_standings").c_str());
        series_load_all();
        test_menu_start(MENU_MAIN, &sink, 100);
    }
    void TearDown() override
    {
        menu_set_sink(nullptr);
        GlTest::TearDown();
    }

    // Enter on an item of the open screen, drawn once first as a frame would.
    static void press(int item)
    {
        texts.clear();
        menu_draw();
        menu_state.menu_highlight = item;
        menu_state.menu_input_blocked = 0;
        menu_input(menu_keys.menu_key_enter);
    }
    static void open_the_cup()
    {
        press(MAIN_POINTS_SERIES);
        ASSERT_EQ(menu_state.menu_screen, MENU_SERIES_LIST);
        press(LIST_FIRST_ROW);
        ASSERT_EQ(menu_state.menu_screen, MENU_SERIES);
        ASSERT_EQ(series_selected, 0);
    }
    // The number of each start place's rider, "h" for the local one, "." when empty.
    static std::vector<std::string> places()
    {
        std::vector<std::string> p;
        for (int m = 0; m < MAX_RIDERS; m++)
            p.push_back(!race.riders[m] ? "."
                        : race.rider_kind[m] == RIDER_KIND_LOCAL ? "h"
                                                                 : bike_get_number(race.riders[m]));
        return p;
    }
    static std::string standings() { return test_env_read_file(folders.user + "/millbrook.series_standings"); }
    static bool shown(const std::string& s)
    {
        texts.clear();
        menu_draw();
        for (const std::string& t : texts)
            if (t == s)
                return true;
        return false;
    }
};
TestDataFolders MenuSeriesGlTest::folders;

TEST_F(MenuSeriesGlTest, TheCupsMotosRaceFromTheSeriesScreenAndFillItsStandings)
{
    ASSERT_EQ(series_count, 1);
    open_the_cup();
    EXPECT_TRUE(shown("Millbrook Cup"));
    EXPECT_TRUE(shown("Next Event: Moto 1"));
    // The first moto: the roster in gates 1 to 7, the player in gate 8.
    settings.track.index = -1;
    press(ENTER);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    EXPECT_EQ(series_active, 0);
    EXPECT_EQ(series_moto, 0);
    EXPECT_EQ(settings.track.index, track_list_find("millbrook"));
    EXPECT_EQ(race.race_duration_ticks, 5 * 60 * 128);
    EXPECT_EQ(race.race_laps, 2);
    EXPECT_EQ(race.time_trial, 0);
    std::vector<std::string> want(MAX_RIDERS, ".");
    const char* const roster[] = { "22", "31", "44", "52", "67", "83", "95" };
    for (int i = 0; i < 7; i++)
        want[size_t(i)] = roster[i];
    want[7] = "h";
    EXPECT_EQ(places(), want);
    // While it is under way the same button does nothing.
    menu_open(MENU_SERIES);
    press(ENTER);
    EXPECT_EQ(menu_state.menu_screen, MENU_SERIES);
    // The race ends at its start: the robots placed in their order, the player unplaced.
    series_record_moto();
    EXPECT_EQ(series_active, -1);
    ASSERT_EQ(series_list[0].completed, 1);
    std::istringstream line(standings());
    std::vector<int> finish(8);
    for (int& f : finish)
        line >> f;
    ASSERT_TRUE(line);
    EXPECT_EQ(finish[7], 8);
    EXPECT_TRUE(shown("Next Event: Moto 2"));
    EXPECT_FALSE(shown("- (8-)")); // a round of three motos shows "-" until all three are in

    // A practice of the second moto is not recorded.
    press(PRACTICE);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    EXPECT_EQ(series_active, -1);
    series_record_moto();
    EXPECT_EQ(series_list[0].completed, 1);

    // The second moto: the slowest pick first, from gate 7 every second gate; the
    // unplaced player first of all, the winner of the first moto last (gate 21).
    menu_open(MENU_SERIES);
    press(ENTER);
    want.assign(MAX_RIDERS, ".");
    want[6] = "h";
    for (int i = 0; i < 7; i++)
        want[size_t(8 + 2 * (6 - (finish[size_t(i)] - 1)))] = roster[i];
    EXPECT_EQ(places(), want);
    EXPECT_EQ(series_moto, 1);

    // A new race from elsewhere abandons the moto: it is recorded all the same.
    menu_open(MENU_NEW_RACE);
    press(1); // Start
    EXPECT_EQ(series_active, -1);
    EXPECT_EQ(series_list[0].completed, 2);

    // The third moto closes the round: final standings with the three places of each rider.
    menu_open(MENU_SERIES);
    press(ENTER);
    series_record_moto();
    EXPECT_EQ(series_list[0].completed, 3);
    menu_open(MENU_SERIES);
    EXPECT_TRUE(shown("Millbrook Cup Final Standings"));
    EXPECT_TRUE(shown("Rd 1"));
    int with_places = 0;
    for (const std::string& t : texts)
        with_places += t.find(" (") != std::string::npos && t.find("-") != std::string::npos;
    EXPECT_EQ(with_places, 8);
    // Nothing is left to enter; Reset Points starts the cup again from its first moto.
    press(ENTER);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    EXPECT_EQ(series_active, -1);
    menu_open(MENU_SERIES);
    press(3);
    EXPECT_EQ(series_list[0].completed, 0);
    EXPECT_TRUE(shown("Next Event: Moto 1"));
}

TEST_F(MenuSeriesGlTest, EnteringAnEventLeavesTheServerFirst)
{
    RaceServer server;
    ASSERT_EQ(race_server_open(&server), 1);
    ASSERT_EQ(net_session_pretend_joined(&server), 1);
    open_the_cup();
    press(ENTER);
    race_server_step(&server);
    const std::vector<RaceServerReceived> got = race_server_received(&server, NET_MSG_DISCONNECT);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{ 15, 3, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A }));
    EXPECT_EQ(race_net.net_socket, -1);
    EXPECT_EQ(series_active, 0);
    EXPECT_NE(race.riders[7], nullptr);
    series_active = series_moto = -1;
    race_server_close(&server);
}

} // namespace
