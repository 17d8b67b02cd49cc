// The points series screens on series held in memory, driven by synthetic keys with the
// drawing going to a sink: the list's pages and the items it skips, the series screen's
// panel and standings table, the start gates of the next moto and the buttons that do
// nothing more than close the menu or reset the points.
#include "frontend/menu_series.h"

#include "engine/sort.h"
#include "frontend/menu.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "game/menu_state.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "support/menu_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Text {
    std::string text;
    float colour[4];
};
struct Rect {
    float colour[4];
    float x0, y0, x1, y1;
};
struct Drawn {
    std::vector<Text> texts;
    std::vector<Rect> rects;
};

void sink_rect(void* user, const float* c, float x0, float y0, float x1, float y1)
{
    static_cast<Drawn*>(user)->rects.push_back({ { c[0], c[1], c[2], c[3] }, x0, y0, x1, y1 });
}

void sink_text(void* user, const float* c, float, float, float, const char* text, int)
{
    static_cast<Drawn*>(user)->texts.push_back({ text, { c[0], c[1], c[2], c[3] } });
}

const char* const moto_titles[] = { "Moto 1", "Moto 2", "Moto 3", "Moto 4", "Moto 5",
                                    "Moto 6", "Moto 7", "Moto 8", "Moto 9", "Moto 10" };

enum { LIST_BACK = 0, LIST_PREV = 1, LIST_FIRST_ROW = 2, LIST_NEXT = 22 };
enum { BACK = 0, ENTER = 1, PRACTICE = 2, RESET = 3 };

// Series in memory: titles "Series 1" ..., each with its motos; the list shows them.
struct MenuSeriesTest : ::testing::Test {
    Drawn drawn;
    MenuSink sink = { &drawn, sink_rect, sink_text };
    std::vector<PointsSeries> series;
    std::vector<std::vector<SeriesMoto>> motos;
    std::vector<std::string> titles;

    void SetUp() override
    {
        settings_reset();
        test_menu_start(MENU_SERIES_LIST, &sink, 100);
        series_active = series_moto = -1;
    }
    void TearDown() override
    {
        menu_set_sink(nullptr);
        series_list = nullptr;
        series_count = 0;
        series_active = series_moto = -1;
    }

    // count series of n opponents numbered 20, 21, ...; each of motos motos closes a round
    // when its flag in closes is set.
    void make(int count, int n = 3, const std::vector<int>& closes = { 1 })
    {
        series.assign(size_t(count), PointsSeries{});
        motos.assign(size_t(count), {});
        titles.clear();
        for (int i = 0; i < count; i++)
            titles.push_back("Series " + std::to_string(i + 1));
        for (int i = 0; i < count; i++) {
            PointsSeries& s = series[size_t(i)];
            s.title = titles[size_t(i)].c_str();
            s.opponent_count = n;
            for (int k = 0; k < n; k++)
                s.opponent_numbers[k] = 20 + k;
            std::vector<SeriesMoto>& m = motos[size_t(i)];
            m.assign(closes.size(), SeriesMoto{});
            for (size_t j = 0; j < closes.size(); j++) {
                m[j].title = moto_titles[j];
                for (int p = 0; p < MAX_RIDERS; p++) {
                    m[j].moto_points[p] = p < 10 ? 10 - p : 0;
                    m[j].round_points[p] = closes[j] ? (p < 10 ? 50 - 5 * p : 0) : 0;
                    m[j].position[p] = n;
                    m[j].round_position[p] = -1;
                }
            }
            s.moto_count = int(closes.size());
            s.motos = m.data();
        }
        series_list = series.data();
        series_count = count;
        series_menu_rows.page = 0;
        for (int k = 0; k < MENU_PAGE_ROWS; k++)
            series_menu_rows.rows[k].label = k < count ? series_list[k].title : nullptr;
        series_selected = 0;
    }
    // The positions (0-based) of the riders 0..N in moto m of series 0; it is completed.
    void finish(int m, const std::vector<int>& positions)
    {
        PointsSeries& s = series[0];
        for (size_t r = 0; r < positions.size(); r++)
            s.motos[m].position[r] = positions[r];
        s.completed = m + 1;
        series_compute_rounds(&s);
    }

    void frame(int key)
    {
        menu_state.menu_input_blocked = 0;
        if (key >= 0)
            menu_input(key);
        draw();
    }
    void draw()
    {
        drawn = Drawn{};
        menu_draw();
    }
    void highlight(int item)
    {
        menu_state.menu_highlight = item;
        draw();
    }
    // The texts drawn after the first one that starts with from, joined by '|'.
    std::string texts_from(const std::string& from) const
    {
        std::string out;
        bool on = false;
        for (const Text& t : drawn.texts) {
            on = on || t.text.rfind(from, 0) == 0;
            if (on)
                out += (out.empty() ? "" : "|") + t.text;
        }
        return out;
    }
    bool drawn_text(const std::string& s) const
    {
        for (const Text& t : drawn.texts)
            if (t.text == s)
                return true;
        return false;
    }
};

bool same_colour(const float a[4], const float b[4])
{
    return memcmp(a, b, 4 * sizeof(float)) == 0;
}

} // namespace

TEST_F(MenuSeriesTest, TheListShowsOnlyThePageButtonsThatLeadSomewhere)
{
    const int up = menu_keys.menu_key_up, down = menu_keys.menu_key_down;
    const int enter = menu_keys.menu_key_enter;
    struct Case {
        const char* what;
        int series, page_turns; // Next Page pressed that often first
        int from, key;
        int expect;
        bool prev_shown, next_shown;
    } cases[] = {
        { "one series: Down on its title keeps it", 1, 0, LIST_FIRST_ROW, down, LIST_FIRST_ROW, false, false },
        { "one series: Up from its title skips Prev Page", 1, 0, LIST_FIRST_ROW, up, LIST_BACK, false, false },
        { "one series: Down from Back skips Prev Page", 1, 0, LIST_BACK, down, LIST_FIRST_ROW, false, false },
        { "45 series, page 1: Down from the last row reaches Next Page", 45, 0, LIST_FIRST_ROW + 19, down,
          LIST_NEXT, false, true },
        { "45 series, last page: Down from title 45 keeps it", 45, 2, LIST_FIRST_ROW + 4, down, LIST_FIRST_ROW + 4,
          true, false },
        { "45 series, last page: Up from title 41 reaches Prev Page", 45, 2, LIST_FIRST_ROW, up, LIST_PREV, true,
          false },
        { "45 series, last page: Next Page once more stays", 45, 3, LIST_FIRST_ROW, up, LIST_PREV, true, false },
        { "20 series: one page", 20, 0, LIST_FIRST_ROW + 19, down, LIST_FIRST_ROW + 19, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.series);
        menu_open(MENU_SERIES_LIST);
        for (int t = 0; t < c.page_turns; t++) {
            highlight(LIST_NEXT);
            frame(enter);
        }
        EXPECT_EQ(series_menu_rows.page, c.page_turns > 2 ? 2 : c.page_turns);
        highlight(c.from);
        frame(c.key);
        EXPECT_EQ(menu_state.menu_highlight, c.expect);
        EXPECT_EQ(menu_state.menu_screen, MENU_SERIES_LIST);
        EXPECT_EQ(drawn_text("Prev Page"), c.prev_shown);
        EXPECT_EQ(drawn_text("Next Page"), c.next_shown);
        // What is not shown cannot be hit.
        if (!c.prev_shown) {
            EXPECT_EQ(menu_button_prev_page.hit[2], -1);
        }
        if (!c.next_shown) {
            EXPECT_EQ(menu_button_next_page.hit[2], -1);
        }
        const int page = series_menu_rows.page;
        const int on_page = c.series - page * 20 < 20 ? c.series - page * 20 : 20;
        for (int k = 0; k < 20; k++) {
            const std::string title = "Series " + std::to_string(page * 20 + k + 1);
            EXPECT_EQ(drawn_text(title), k < on_page) << title;
            if (k >= on_page) {
                EXPECT_EQ(series_menu_rows.rows[k].hit[2], -1) << k;
            }
        }
    }
    // A title opens its series; Back goes to the main menu.
    make(45);
    menu_open(MENU_SERIES_LIST);
    highlight(LIST_NEXT);
    frame(enter);
    highlight(LIST_FIRST_ROW + 3);
    frame(enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_SERIES);
    EXPECT_EQ(menu_state.menu_highlight, 0);
    EXPECT_EQ(series_selected, 23);
    draw();
    EXPECT_EQ(drawn.texts[1].text, "Series 24"); // the title, after the build label
    frame(enter);                                 // Back to Points Series List
    EXPECT_EQ(menu_state.menu_screen, MENU_SERIES_LIST);
    frame(enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_MAIN);
}

TEST_F(MenuSeriesTest, TheSeriesScreenShowsItsNextEventAndTheStandings)
{
    // Rounds: motos 1-2, moto 3 alone, motos 4-6; riders 20, 21, 22 and the player.
    make(1, 3, { 0, 1, 1, 0, 0, 1 });
    settings.number.buffer[0] = '7', settings.number.buffer[1] = 0;
    menu_open(MENU_SERIES);
    draw();
    EXPECT_EQ(texts_from("Next Event"), "Next Event: Moto 1|No.|Total|Rd 1|Rd 2|Rd 3"
                                        "|20|0|-|-|-|21|0|-|-|-|22|0|-|-|-|7|0|-|-|-");
    // The first moto: the player won, rider 22 was third.
    finish(0, { 1, 3, 2, 0 });
    draw();
    EXPECT_EQ(texts_from("Next Event"), "Next Event: Moto 2|No.|Total|Rd 1|Rd 2|Rd 3"
                                        "|20|0|- (2-)|-|-|21|0|- (4-)|-|-|22|0|- (3-)|-|-|7|0|- (1-)|-|-");
    // The second closes round 1 (moto points 10, 9, 8, 7 for the places): totals 19, 14, 16
    // and 19 give round positions 0 (20, better in the last moto), 3 (21), 2 (22) and 1 (the
    // player), worth 50, 35, 40 and 45 points.
    finish(1, { 0, 3, 2, 1 });
    draw();
    EXPECT_EQ(texts_from("Next Event"), "Next Event: Moto 3|No.|Total|Rd 1|Rd 2|Rd 3"
                                        "|20|50|50 (2-1)|-|-|7|45|45 (1-2)|-|-|22|40|40 (3-3)|-|-|21|35|35 (4-4)|-|-");
    // A round of one moto, won by the player; 21 and 22 tie on 80 and 21 was better in it.
    finish(2, { 3, 1, 2, 0 });
    draw();
    EXPECT_EQ(texts_from("Next Event"), "Next Event: Moto 4|No.|Total|Rd 1|Rd 2|Rd 3"
                                        "|7|95|45 (1-2)|50 (1)|-|20|85|50 (2-1)|35 (4)|-|21|80|35 (4-4)|45 (2)|-"
                                        "|22|80|40 (3-3)|40 (3)|-");
    // The player's number in its own colour, the others white; the second and fourth rows on
    // a light bar, the panel and the header on dark bars.
    const float player[4] = { 0.75f, 0.75f, 1, 1 }, white[4] = { 1, 1, 1, 1 };
    for (const Text& t : drawn.texts) {
        if (t.text == "7") {
            EXPECT_TRUE(same_colour(t.colour, player));
        }
        if (t.text == "21") {
            EXPECT_TRUE(same_colour(t.colour, white));
        }
    }
    const float dark[4] = { 0, 0, 0, 0.5f }, light[4] = { 1, 1, 1, 0.25f };
    int darks = 0, lights = 0;
    for (const Rect& r : drawn.rects) {
        if (same_colour(r.colour, dark)) {
            darks++;
            EXPECT_NEAR(r.x1 - r.x0, 38 * 24, 1); // 38 menu units, 57 of the table's
        }
        if (same_colour(r.colour, light)) {
            lights++;
            EXPECT_NEAR(r.y1 - r.y0, 16, 0.5); // rows of 2/3 of a unit
        }
    }
    EXPECT_EQ(darks, 2);
    EXPECT_EQ(lights, 2);
    // "Enter Next Event" in the accent colours, their highlighted pair when highlighted.
    auto enter_box_is = [&](const MenuStyle& st) {
        for (const Rect& r : drawn.rects)
            if (same_colour(r.colour, st.box))
                return true;
        return false;
    };
    EXPECT_TRUE(enter_box_is(menu_style_accent));
    highlight(ENTER);
    EXPECT_TRUE(enter_box_is(menu_style_accent_highlight));
    EXPECT_FALSE(enter_box_is(menu_style_accent));
    // Every moto done: the panel names the series' final standings.
    finish(3, { 0, 1, 2, 3 });
    finish(4, { 0, 1, 2, 3 });
    finish(5, { 0, 1, 2, 3 });
    draw();
    EXPECT_TRUE(drawn_text("Series 1 Final Standings"));
    EXPECT_TRUE(drawn_text("50 (1-1-1)"));
}

TEST_F(MenuSeriesTest, TablesOfManyRoundsComeInBlocksOfEight)
{
    make(1, 1, std::vector<int>(10, 1));
    menu_open(MENU_SERIES);
    draw();
    EXPECT_EQ(texts_from("Next Event"), "Next Event: Moto 1|No.|Total|Rd 1|Rd 2|Rd 3|Rd 4|Rd 5|Rd 6|Rd 7|Rd 8"
                                        "|20|0|-|-|-|-|-|-|-|-|999|0|-|-|-|-|-|-|-|-"
                                        "|No.|Total|Rd 9|Rd 10|20|0|-|-|999|0|-|-");
    // Each block totals only the rounds up to its own last one: rider 20 won the first eight,
    // the player the ninth.
    make(1, 1, std::vector<int>(10, 1));
    for (int m = 0; m < 9; m++)
        finish(m, m < 8 ? std::vector<int>{ 0, 1 } : std::vector<int>{ 1, 0 });
    draw();
    std::string first, second;
    for (int k = 0; k < 8; k++) {
        first += "|50 (1)";
        second += "|45 (2)";
    }
    EXPECT_EQ(texts_from("No."), "No.|Total|Rd 1|Rd 2|Rd 3|Rd 4|Rd 5|Rd 6|Rd 7|Rd 8|20|400" + first + "|999|360"
                                     + second + "|No.|Total|Rd 9|Rd 10|20|445|45 (2)|-|999|410|50 (1)|-");
}

TEST_F(MenuSeriesTest, StandingsOrderByTotalThenByTheLatestRound)
{
    SeriesStanding rows[] = { { 0, 10, 3 }, { 1, 30, 2 }, { 2, 10, 1 }, { 3, 30, 0 }, { 4, 5, 4 } };
    sort_heap(rows, 5, sizeof rows[0], series_compare_standing);
    std::string order;
    for (const SeriesStanding& r : rows)
        order += char('0' + r.rider);
    EXPECT_EQ(order, "31204");
}

TEST_F(MenuSeriesTest, TheSlowestOfThePreviousMotoPickTheirGatesFirst)
{
    struct Case {
        const char* what;
        int opponents;
        std::vector<int> previous; // positions of riders 0..N, empty: the first moto
        std::vector<std::pair<int, int>> gates; // (gate, rider index; N: the player)
    } cases[] = {
        { "first moto of 5 opponents", 5, {}, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 } } },
        { "second moto: the player won, the opponents 2nd to 6th", 5, { 1, 2, 3, 4, 5, 0 },
          { { 6, 4 }, { 8, 3 }, { 10, 2 }, { 12, 1 }, { 14, 0 }, { 16, 5 } } },
        { "not placed counts as last, roster order among equals", 3, { 3, 3, 0, 3 },
          { { 6, 0 }, { 8, 1 }, { 10, 3 }, { 12, 2 } } },
        { "20 opponents: gates 11, 10, 12 first", 20,
          { 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 },
          { { 10, 0 }, { 9, 1 }, { 11, 2 }, { 0, 19 }, { 20, 20 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(1, c.opponents, { 1, 1 });
        if (!c.previous.empty())
            finish(0, c.previous);
        int places[MAX_RIDERS];
        series_event_line_up(&series[0], places);
        int filled = 0;
        for (int p : places)
            filled += p != LINEUP_EMPTY;
        EXPECT_EQ(filled, c.opponents + 1);
        for (auto [gate, rider] : c.gates)
            EXPECT_EQ(places[gate], rider == c.opponents ? LINEUP_HUMAN : LINEUP_SERIES_BASE + 20 + rider)
                << "gate " << gate + 1;
    }
}

TEST_F(MenuSeriesTest, ButtonsOfASeriesWithoutAnEventLeftOnlyCloseTheMenu)
{
    make(1, 3, { 1 });
    finish(0, { 0, 1, 2, 3 });
    for (int item : { ENTER, PRACTICE }) {
        SCOPED_TRACE(item);
        menu_open(MENU_SERIES);
        highlight(item);
        frame(menu_keys.menu_key_enter);
        EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
        EXPECT_EQ(series_active, -1);
        EXPECT_EQ(series[0].completed, 1);
    }
    EXPECT_EQ(series_start_event(), 0);
    // While its event is under way, Enter Next Event does nothing at all.
    series_active = 0;
    series_moto = 0;
    menu_open(MENU_SERIES);
    highlight(ENTER);
    frame(menu_keys.menu_key_enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_SERIES);
    EXPECT_EQ(series_active, 0);
}

TEST_F(MenuSeriesTest, ResetPointsStartsTheSeriesAgain)
{
    make(1, 3, { 0, 0, 1, 1 });
    finish(0, { 0, 1, 2, 3 });
    finish(1, { 0, 1, 2, 3 });
    finish(2, { 0, 1, 2, 3 });
    menu_open(MENU_SERIES);
    draw();
    EXPECT_TRUE(drawn_text("50 (1-1-1)"));
    highlight(RESET);
    frame(menu_keys.menu_key_enter);
    EXPECT_EQ(menu_state.menu_screen, MENU_SERIES);
    EXPECT_EQ(series[0].completed, 0);
    EXPECT_EQ(texts_from("Next Event"), "Next Event: Moto 1|No.|Total|Rd 1|Rd 2"
                                        "|20|0|-|-|21|0|-|-|22|0|-|-|999|0|-|-");
    int places[MAX_RIDERS];
    series_event_line_up(&series[0], places);
    EXPECT_EQ(places[3], LINEUP_HUMAN); // the first moto's gates again
}
