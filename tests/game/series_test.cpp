// Points series: series files, standings files, round positions and recording a moto.
#include "game/series.h"

#include "support/data_folders.h"
#include "support/test_env.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fields are text so that a case can write a number the loader must refuse, such as "-1" laps.
// The defaults make a valid moto, which is what {} gives in the cases.
struct MotoText {
    std::string title = "\"Moto one\"", track = "millbrook";
    std::string minutes = "5", laps = "2";
    int round_first = 0; // first round-points value
};

// Moto points 25 for a win down to 0, round points from round_first.
std::string series_text(const std::string& title, const std::string& n_and_skill,
                        const std::string& numbers, const std::vector<MotoText>& motos,
                        const std::string& m = "")
{
    // The count line normally holds the number of motos; a non-empty m replaces it, so that "-1"
    // or "1001" can stand there with no motos after it.
    std::string t = title + "\n" + n_and_skill + "\n" + numbers + "\n"
                  + (m.empty() ? std::to_string(motos.size()) : m) + "\n";
    for (const MotoText& moto : motos) {
        t += moto.title + " " + moto.track + " " + moto.minutes + " " + moto.laps + "\n";
        for (int i = 0; i < 40; i++)
            t += std::to_string(i < 25 ? 25 - i : 0) + " ";
        // Forty round points, of which just the first can be non-zero. A non-zero value there
        // marks the moto that closes a round.
        t += "\n" + std::to_string(moto.round_first);
        for (int i = 1; i < 40; i++)
            t += " 0";
        t += "\n";
    }
    return t;
}

class SeriesTest : public ::testing::Test {
protected:
    TestDataFolders folders;
    void SetUp() override
    {
        folders = test_data_folders_fresh();
        // An empty terrain.hf is enough for track discovery to list millbrook, the track the motos
        // name by default.
        test_env_write_file(folders.game + "/millbrook/terrain.hf", "");
    }
    void TearDown() override { series_free_all(); }
    // Writes the files (name -> text) into the game folder and loads every series.
    void load(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& f : files)
            test_env_write_file(folders.game + "/" + f.first, f.second);
        // Tracks are discovered before the series are loaded, because a series whose moto names an
        // unknown track is dropped.
        ASSERT_GE(track_list_discover(), 1);
        series_load_all();
    }
};

TEST_F(SeriesTest, SeriesFilesParseOrAreDropped)
{
    const std::string long_word(1024, 'x');
    std::string numbers39;
    for (int i = 0; i < 39; i++)
        numbers39 += std::to_string(20 + i) + " ";
    // A row with kept 0 must leave the list empty, and its later numbers are not checked. Two
    // limits are tried from both sides: 39 opponents, who with the player fill the 40 points
    // places, pass and 40 do not; 279620 minutes pass and 279621 do not. A moto count of 0 is
    // valid. "cut short" keeps 60 characters, which end after the sixth moto-points value, 20.
    struct Case { const char* what; std::string text; int kept, skill, n, m, last_number = 0; } cases[] = {
        { "plain", series_text("Cup", "3 Novice", "20 41 57", { {} }), 1, 0, 3, 1, 57 },
        { "quoted title", series_text("\"Summer Cup\"", "1 Amateur", "20", { {}, {} }), 1, 1, 1, 2, 20 },
        { "Pro gives Expert", series_text("Cup", "2 Pro", "20 21", { {} }), 1, 2, 2, 1, 21 },
        { "39 opponents", series_text("Cup", "39 Expert", numbers39, { {} }), 1, 2, 39, 1, 58 },
        { "unknown track", series_text("Cup", "1 Expert", "20", { MotoText{ "m", "nowhere" } }), 0, 0, 0, 0 },
        { "negative N", series_text("Cup", "-1 Expert", "", { {} }), 0, 0, 0, 0 },
        { "40 opponents", series_text("Cup", "40 Expert", "", { {} }), 0, 0, 0, 0 },
        { "negative M", series_text("Cup", "1 Expert", "20", {}, "-1"), 0, 0, 0, 0 },
        { "M over the cap", series_text("Cup", "1 Expert", "20", {}, "1001"), 0, 0, 0, 0 },
        { "no motos", series_text("Cup", "1 Expert", "20", {}), 1, 2, 1, 0, 20 },
        { "negative minutes", series_text("Cup", "1 Expert", "20", { MotoText{ "m", "millbrook", "-1" } }), 0, 0, 0, 0 },
        { "longest minutes", series_text("Cup", "1 Expert", "20", { MotoText{ "m", "millbrook", "279620" } }), 1, 2, 1, 1, 20 },
        { "minutes past an int", series_text("Cup", "1 Expert", "20", { MotoText{ "m", "millbrook", "279621" } }), 0, 0, 0, 0 },
        { "negative laps", series_text("Cup", "1 Expert", "20", { MotoText{ "m", "millbrook", "1", "-1" } }), 0, 0, 0, 0 },
        { "a word too long", series_text(long_word, "1 Expert", "20", { {} }), 0, 0, 0, 0 },
        { "cut short", series_text("Cup", "1 Expert", "20", { {} }).substr(0, 60), 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        series_free_all();
        // Fresh folders keep the previous case's files out of this one, so the terrain file has to
        // be written again.
        folders = test_data_folders_fresh();
        test_env_write_file(folders.game + "/millbrook/terrain.hf", "");
        load({ { "a.series", c.text } });
        ASSERT_EQ(series_count, c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(series_list[0].skill, c.skill);
        EXPECT_EQ(series_list[0].opponent_count, c.n);
        EXPECT_EQ(series_list[0].moto_count, c.m);
        EXPECT_EQ(series_list[0].completed, 0);
        if (c.n > 0) {
            EXPECT_EQ(series_list[0].opponent_numbers[c.n - 1], c.last_number);
        }
        EXPECT_STREQ(series_list[0].standings, "@a.series_standings");
    }
    EXPECT_EQ(series_active, -1);
    EXPECT_EQ(series_moto, -1);
}

TEST_F(SeriesTest, AWonMotoWritesItsStandingsLineAndReloads)
{
    load({ { "cup.series", series_text("\"Millbrook Cup\"", "3 Amateur", "20 41 57", { {}, {}, {} }) } });
    ASSERT_EQ(series_count, 1);
    EXPECT_STREQ(series_menu_rows.rows[0].label, "Millbrook Cup");
    PointsSeries* s = &series_list[0];
    // The second field marks the player's row; in that row the third is 1 here and 0 when the moto
    // was abandoned.
    const SeriesPlacing won[] = {
        { "7", 1, 1 }, { "20", 0, 0 }, { "41", 0, 0 }, { "57", 0, 0 },
    };
    ASSERT_EQ(series_record_placings(s, won, 4), 1);
    // Columns follow the series' opponents 20, 41, 57 and then the player, with places counted
    // from 1. The win gives the player 1 and the opponents 2, 3 and 4.
    EXPECT_EQ(test_env_read_file(folders.user + "/cup.series_standings"), "2 3 4 1 \n");
    EXPECT_EQ(s->completed, 1);

    // An abandoned moto: the opponents in their current order, the player not placed
    // (position N), an opponent missing from the classification not placed either.
    const SeriesPlacing abandoned[] = { { "57", 0, 0 }, { "7", 1, 0 }, { "20", 0, 0 } };
    ASSERT_EQ(series_record_placings(s, abandoned, 3), 1);
    // The player's row is skipped in the count: 57 gets 1 and 20 gets 2, though it is third in the
    // array. The absent 41 and the player both get 4, the last place. The new line goes after the
    // first moto's.
    EXPECT_EQ(test_env_read_file(folders.user + "/cup.series_standings"),
              "2 3 4 1 \n2 4 1 4 \n");

    // After a restart the standings come back.
    series_load_all();
    ASSERT_EQ(series_count, 1);
    // The reload rebuilds the list, so the pointer is taken again. In memory places count from 0:
    // the file's 2 4 1 4 is held as 1, 3, 0, 3.
    s = &series_list[0];
    EXPECT_EQ(s->completed, 2);
    EXPECT_EQ(s->motos[1].position[0], 1);
    EXPECT_EQ(s->motos[1].position[2], 0);
    EXPECT_EQ(s->motos[1].position[3], 3);
}

TEST_F(SeriesTest, RoundPositionsAfterTheRoundsLastMotoWithTiesByItsPositions)
{
    MotoText closing;
    closing.round_first = 5;
    load({ { "r.series", series_text("Round", "2 Expert", "20 21", { {}, {}, closing }) },
           // Moto points 25, 24, 23...: after three motos riders 0 and 1 tie on totals.
           { "r.series_standings", "1 2 3 \n2 1 3 \n2 1 3 \n" } });
    ASSERT_EQ(series_count, 1);
    const PointsSeries& s = series_list[0];
    ASSERT_EQ(s.completed, 3);
    // Motos without round points keep -1; the round spans all three motos and is settled at the
    // third.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(s.motos[0].round_position[i], -1);
        EXPECT_EQ(s.motos[1].round_position[i], -1);
    }
    // Totals: rider 0: 25 + 24 + 24 = 73, rider 1: 24 + 25 + 25 = 74, player 23 * 3.
    EXPECT_EQ(s.motos[2].round_position[1], 0);
    EXPECT_EQ(s.motos[2].round_position[0], 1);
    EXPECT_EQ(s.motos[2].round_position[2], 2);

    series_free_all();
    folders = test_data_folders_fresh();
    test_env_write_file(folders.game + "/millbrook/terrain.hf", "");
    // Equal totals (rider 0: 25 + 24, rider 1: 24 + 25): the better place in the round's
    // last moto comes first.
    MotoText second = closing;
    load({ { "t.series", series_text("Tie", "1 Expert", "20", { {}, second }) },
           { "t.series_standings", "1 2 \n2 1 \n" } });
    ASSERT_EQ(series_count, 1);
    // With a single opponent, index 1 is the player, who won the second moto.
    EXPECT_EQ(series_list[0].motos[1].round_position[1], 0);
    EXPECT_EQ(series_list[0].motos[1].round_position[0], 1);
}

TEST_F(SeriesTest, StandingsStopAtABadPositionAndAfterTheLastMoto)
{
    // Each line needs N + 1 = 2 places, each 1 or 2, and completed counts the good lines before
    // the first bad one, up to the two motos. In "position 0" the first line still counts; in
    // "position N + 2" the 3 spoils the first line, so nothing does; in "cut short" the lone 2 is
    // not a full line.
    struct Case { const char* what; const char* standings; int completed; } cases[] = {
        { "two motos", "1 2 \n2 1 \n", 2 },
        { "position 0", "1 2 \n0 1 \n", 1 },
        { "position N + 2", "3 1 \n", 0 },
        { "cut short", "1 2 \n2", 1 },
        { "more lines than motos", "1 2 \n2 1 \n1 2 \n1 2 \n", 2 },
        { "not a number", "1 x \n", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        series_free_all();
        folders = test_data_folders_fresh();
        test_env_write_file(folders.game + "/millbrook/terrain.hf", "");
        load({ { "s.series", series_text("S", "1 Expert", "20", { {}, {} }) },
               { "s.series_standings", c.standings } });
        ASSERT_EQ(series_count, 1);
        EXPECT_EQ(series_list[0].completed, c.completed);
    }
}

} // namespace
