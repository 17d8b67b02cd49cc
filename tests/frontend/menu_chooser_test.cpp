// The list chooser on a long choice, driven by synthetic keys with the drawing going to a
// sink (no OpenGL): its pages, the empty rows of the last page, Cancel and a pick.
#include "frontend/menu_chooser.h"

#include "engine/game_clock.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/menu.h"
#include "frontend/menu_input.h"
#include "frontend/menu_race.h"
#include "game/discovery.h"
#include "game/menu_state.h"
#include "game/settings.h"
#include "platform/talc_input.h"
#include "support/menu_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void sink_rect(void*, const float*, float, float, float, float) {}

void sink_text(void* user, const float*, float, float, float, const char* text, int)
{
    static_cast<std::vector<std::string>*>(user)->push_back(text);
}

// A 1024 x 768 window, the keyboard's menu keys, and a choice of 45 names.
struct ListChooserTest : ::testing::Test {
    std::vector<std::string> texts;
    MenuSink sink = { &texts, sink_rect, sink_text };
    std::vector<std::string> names;
    std::vector<const char*> name_ptrs;
    SettingChoice choice = { "Track", nullptr, 0, 7, {} };

    void SetUp() override
    {
        settings_reset();
        test_menu_start(MENU_MAIN, &sink, 100);
        for (int i = 1; i <= 45; i++)
            names.push_back("name " + std::to_string(i));
        for (const std::string& n : names)
            name_ptrs.push_back(n.c_str());
        choice.names = name_ptrs.data();
        choice.count = 45;
    }
    void TearDown() override { menu_set_sink(nullptr); }

    void frame(int key)
    {
        menu_state.menu_input_blocked = 0;
        if (key >= 0)
            menu_input(key);
        texts.clear();
        menu_draw();
    }
    bool drawn(const std::string& t) const
    {
        for (const std::string& s : texts)
            if (s == t)
                return true;
        return false;
    }
};

} // namespace

TEST_F(ListChooserTest, PagesEmptyRowsAndSkipping)
{
    menu_open(MENU_NEW_RACE);
    list_chooser_open(&choice, "Choose Track");
    EXPECT_EQ(menu_state.menu_screen, MENU_LIST_CHOOSER);
    EXPECT_EQ(menu_state.menu_highlight, 0);
    frame(-1);
    EXPECT_TRUE(drawn("Choose Track"));
    EXPECT_TRUE(drawn("name 1"));
    EXPECT_TRUE(drawn("name 20"));
    EXPECT_FALSE(drawn("name 21"));

    menu_state.menu_highlight = 22; // Next Page, twice, and once more past the end
    frame(menu_keys.menu_key_enter);
    frame(menu_keys.menu_key_enter);
    frame(menu_keys.menu_key_enter);
    EXPECT_EQ(list_chooser.list_chooser_rows.page, 2);
    EXPECT_EQ(menu_state.menu_highlight, 22);
    EXPECT_TRUE(drawn("name 41"));
    EXPECT_TRUE(drawn("name 45"));
    EXPECT_FALSE(drawn("name 40"));
    EXPECT_TRUE(drawn("Prev Page"));
    EXPECT_TRUE(drawn("Next Page"));
    for (int k = 5; k < MENU_PAGE_ROWS; k++) {
        EXPECT_EQ(list_chooser.list_chooser_rows.rows[k].label, nullptr);
        EXPECT_EQ(list_chooser.list_chooser_rows.rows[k].hit[0], -1) << k;
        EXPECT_EQ(list_chooser.list_chooser_rows.rows[k].hit[3], -1) << k;
    }
    // Up from Next Page comes back to name 45 (row 5, item 6); Down goes to Next Page.
    frame(menu_keys.menu_key_up);
    EXPECT_EQ(menu_state.menu_highlight, 6);
    frame(menu_keys.menu_key_down);
    EXPECT_EQ(menu_state.menu_highlight, 22);
    // Nothing hovers an empty row: the cursor over row 10's place keeps the highlight.
    const int* r = list_chooser.list_chooser_rows.rows[4].hit;
    menu_state.cursor_x = r[0] + 5;
    menu_state.cursor_y = r[3] + 6 * (r[3] - r[1]);
    menu_hover();
    EXPECT_EQ(menu_state.menu_highlight, 22);
    // Prev Page twice gives page 0 again, clamped.
    menu_state.menu_highlight = 1;
    for (int i = 0; i < 3; i++)
        frame(' ');
    EXPECT_EQ(list_chooser.list_chooser_rows.page, 0);
    EXPECT_TRUE(drawn("name 1"));
}

TEST_F(ListChooserTest, CancelKeepsTheIndexAndARowPicksAndReturns)
{
    for (int opener : { MENU_NEW_RACE, MENU_TIME_TRIAL }) {
        choice.index = 7;
        menu_open(opener);
        list_chooser_open(&choice, "Choose Track");
        frame(-1);
        frame(menu_keys.menu_key_enter); // Cancel
        EXPECT_EQ(menu_state.menu_screen, opener);
        EXPECT_EQ(choice.index, 7);

        list_chooser_open(&choice, "Choose Track");
        menu_state.menu_highlight = 22;
        frame(menu_keys.menu_key_enter); // page 1
        frame(-1);
        // A click on the fourth row picks page 1 x 20 + row 3.
        const int* r = list_chooser.list_chooser_rows.rows[3].hit;
        menu_state.cursor_x = (r[0] + r[2]) / 2;
        menu_state.cursor_y = (r[1] + r[3]) / 2;
        menu_hover();
        EXPECT_EQ(menu_state.menu_highlight, 5);
        frame(menu_keys.menu_key_mouse);
        EXPECT_EQ(choice.index, 23);
        EXPECT_EQ(menu_state.menu_screen, opener);
        EXPECT_EQ(menu_state.menu_highlight, 0);
        // It always opens on page 0.
        list_chooser_open(&choice, "Choose Track");
        EXPECT_EQ(list_chooser.list_chooser_rows.page, 0);
        menu_hover_reset();
    }
}

TEST_F(ListChooserTest, AnEmptyChoiceSkipsToThePageButtons)
{
    choice.count = 0;
    list_chooser_open(&choice, "Choose");
    frame(-1);
    frame(menu_keys.menu_key_down);
    frame(menu_keys.menu_key_down);
    EXPECT_EQ(menu_state.menu_highlight, 22);
    frame(menu_keys.menu_key_up);
    EXPECT_EQ(menu_state.menu_highlight, 1);
    frame(menu_keys.menu_key_enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_LIST_CHOOSER);
}

TEST(RotateLineUp, EveryGateKeptForAnyTurn)
{
    for (int turn : { 0, 1, 41, -1 }) {
        int places[SETTINGS_GATES];
        for (int i = 0; i < SETTINGS_GATES; i++)
            places[i] = 100 + i;
        rotate_line_up(places, turn);
        const int t = ((turn % 40) + 40) % 40;
        for (int i = 0; i < SETTINGS_GATES; i++)
            EXPECT_EQ(places[(i + t) % 40], 100 + i) << "turn " << turn << " entry " << i;
    }
}

TEST_F(ListChooserTest, TrackOpensTheChooserFromNewRaceAndTimeTrial)
{
    settings.track = choice;
    for (int opener : { MENU_NEW_RACE, MENU_TIME_TRIAL }) {
        menu_open(opener);
        frame(-1);
        menu_state.menu_highlight = 2;
        frame(menu_keys.menu_key_right);
        EXPECT_EQ(settings.track.index, 8);
        frame(' ');
        EXPECT_EQ(menu_state.menu_screen, MENU_LIST_CHOOSER);
        frame(menu_keys.menu_key_enter); // Cancel
        EXPECT_EQ(menu_state.menu_screen, opener);
        settings.track.index = 7;
    }
}

TEST_F(ListChooserTest, PlaybackRaceListKeepsItsPageBetweenVisits)
{
    demo_names = name_ptrs.data();
    demo_paths = name_ptrs.data();
    demo_count = 25;
    demo_menu_rows.page = 0;
    menu_page_fill(&demo_menu_rows, demo_names, demo_count);
    menu_open(MENU_PLAYBACK);
    frame(-1);
    EXPECT_TRUE(drawn("Playback Race"));
    EXPECT_TRUE(drawn("Playback Only"));
    EXPECT_TRUE(drawn("name 20"));
    menu_state.menu_highlight = 1; // the mode steps like any choice
    frame(menu_keys.menu_key_right);
    EXPECT_EQ(settings.playback_mode.index, 1);
    EXPECT_EQ(menu_state.menu_screen, MENU_PLAYBACK);
    menu_state.menu_highlight = 23; // Next Page: names 21..25
    frame(' ');
    EXPECT_EQ(demo_menu_rows.page, 1);
    EXPECT_EQ(menu_state.menu_highlight, 23);
    EXPECT_TRUE(drawn("name 25"));
    EXPECT_FALSE(drawn("name 20"));
    EXPECT_EQ(demo_menu_rows.rows[5].label, nullptr);
    EXPECT_EQ(demo_menu_rows.rows[5].hit[0], -1);
    frame(menu_keys.menu_key_up); // past the empty rows to name 25 (row 4, item 7)
    EXPECT_EQ(menu_state.menu_highlight, 7);
    menu_state.menu_highlight = 0;
    frame(menu_keys.menu_key_enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_MAIN);
    menu_open(MENU_PLAYBACK);
    frame(-1);
    EXPECT_EQ(demo_menu_rows.page, 1);
    EXPECT_TRUE(drawn("name 21"));
    demo_count = 0;
}

TEST_F(ListChooserTest, TrackKeysOpenTheChooserOrStepWithWrap)
{
    struct Case { int key; int from; int screen; int index; } cases[] = {
        { menu_keys.menu_key_enter, 7, MENU_LIST_CHOOSER, 7 },
        { menu_keys.menu_key_keypad_enter, 7, MENU_LIST_CHOOSER, 7 },
        { ' ', 7, MENU_LIST_CHOOSER, 7 },
        { menu_keys.menu_key_mouse, 7, MENU_LIST_CHOOSER, 7 }, // the cursor is outside every item
        { menu_keys.menu_key_right, 44, -1, 0 },
        { menu_keys.menu_key_left, 0, -1, 44 },
    };
    settings.track = choice;
    for (int opener : { MENU_NEW_RACE, MENU_TIME_TRIAL })
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "opener " << opener << " key " << c.key);
            ASSERT_NE(c.key, 0);
            menu_open(opener);
            frame(-1);
            menu_state.cursor_x = menu_state.cursor_y = 2;
            menu_state.menu_highlight = 2;
            settings.track.index = c.from;
            frame(c.key);
            EXPECT_EQ(menu_state.menu_screen, c.screen < 0 ? opener : c.screen);
            EXPECT_EQ(settings.track.index, c.index);
            if (c.screen == MENU_LIST_CHOOSER) {
                EXPECT_EQ(list_chooser.list_chooser_return, opener);
            }
        }
}
