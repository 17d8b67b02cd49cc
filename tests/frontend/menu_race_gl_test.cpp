// The race screens' start buttons and demo rows driven by synthetic keys, with the real
// race set-up on the sample data, read back by the race's state: who rides each place,
// the race's length, the time trial, demo playback and recording, and the gates the New
// Race screen shows afterwards.
#include "frontend/menu_race.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/game_clock.h"
#include "engine/msg.h"
#include "engine/udp.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/menu.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "game/demo.h"
#include "game/discovery.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/net_protocol.h"
#include "game/options.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "game/track.h"
#include "platform/talc_input.h"
#include "sim/bike.h"
#include "sim/sim_world.h"
#include "support/gl_context.h"
#include "support/menu_fixture.h"
#include "support/race_data.h"
#include "support/net_session.h"
#include "support/race_server.h"
#include "support/test_env.h"
#include "terrain/track_list.h"

namespace {

void sink_rect(void*, const float*, float, float, float, float) {}
void sink_text(void*, const float*, float, float, float, const char*, int) {}

// Item indexes on three different screens, which is why two of them share a value. Demo rows
// follow one another from PLAYBACK_FIRST_ROW.
enum { NEW_RACE_START = 1, TIME_TRIAL_START = 1, PLAYBACK_FIRST_ROW = 3 };

// The race data is opened once for the suite, while settings, gates and menu are reset for each
// test. The helpers are static because they work on the game's globals; lineup() and gates() turn
// those into strings, so one comparison covers every place.
struct MenuRaceGlTest : GlTest {
    static TestDataFolders folders;
    MenuSink sink = { nullptr, sink_rect, sink_text };

    static void SetUpTestSuite() { folders = test_race_data_open(); }
    static void TearDownTestSuite() { test_race_data_close(); }
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so its set-up surrounds everything
        // the fixture does.
        GlTest::SetUp();
        settings_reset();
        settings.track.index = track_list_find("millbrook");
        // Tests start with no riders chosen and name only the gates they need.
        for (SettingChoice& g : settings.slots)
            g.index = LINEUP_EMPTY;
        // No turn of the gates after a start unless a test asks for one.
        rotate_lineup = 0;
        test_menu_start(MENU_MAIN, &sink, 100);
    }
    void TearDown() override
    {
        menu_set_sink(nullptr);
        // Ends a recording that a test left running, for example after a failed assertion, so it
        // cannot reach the next test.
        demo_finish_recording();
        GlTest::TearDown();
    }

    // Enter on an item of a screen, drawn once first as a frame would.
    static void press(int screen, int item)
    {
        menu_open(screen);
        menu_draw();
        menu_state.menu_highlight = item;
        menu_state.menu_input_blocked = 0;
        menu_input(menu_keys.menu_key_enter);
    }
    // One character for each start place: '.' empty, 'h' local rider, 'r' robot, 'd' any other
    // kind, which in these tests is a rider from a demo. The kind is read only where a rider
    // exists.
    static std::string lineup()
    {
        std::string s;
        for (int m = 0; m < MAX_RIDERS; m++)
            s += !race.riders[m] ? '.' : race.rider_kind[m] == RIDER_KIND_LOCAL ? 'h'
                 : race.rider_kind[m] == RIDER_KIND_ROBOT ? 'r' : 'd';
        return s;
    }
    // One digit for each gate setting, such as '1' for a human and '2' for a robot. This is what
    // the screen shows, whereas lineup() is what the race runs.
    static std::string gates()
    {
        std::string s;
        for (const SettingChoice& g : settings.slots)
            s += char('0' + g.index);
        return s;
    }
    // Builds the expected value for lineup(): {0,'h'} and {1,'r'} give "hr" followed by rest up to
    // MAX_RIDERS characters. Indexes count from 0 and must be below MAX_RIDERS.
    static std::string places(std::initializer_list<std::pair<int, char>> set, char rest = '.')
    {
        std::string s(MAX_RIDERS, rest);
        for (auto [i, c] : set)
            s[i] = c;
        return s;
    }
    // 1 when text was posted after the last "mark" message.
    static bool posted_since_mark(const std::string& text)
    {
        // Goes from the newest message backwards. Adding MESSAGE_LINES before the subtraction
        // keeps the index from going negative when message_next is small. Reaching "mark" first
        // means the text is older or absent.
        for (int n = 1; n < MESSAGE_LINES; n++) {
            std::string m = message_ring.message_lines[(message_ring.message_next + MESSAGE_LINES - n) % MESSAGE_LINES];
            if (!m.empty() && m.back() == '\n')
                m.pop_back();
            if (m == "mark")
                return false;
            if (m == text)
                return true;
        }
        return false;
    }
    // Two robots recorded for a second, copied to a second demo; the Playback Race list names
    // both ("default", "other").
    static void record_two_demos()
    {
        settings.slots[0].index = settings.slots[1].index = LINEUP_ROBOT;
        settings.record.index = 1;
        press(MENU_NEW_RACE, NEW_RACE_START);
        ASSERT_NE(demo.demo_recording, nullptr);
        // The race is not simulated: the tick is advanced by hand and a frame written for each of
        // ticks 1 to 127, just under a second at 128 ticks a second.
        for (int t = 1; t < 128; t++) {
            race.sim_tick++;
            demo_write_frames();
        }
        // The recording is closed before the file is read back, so the copy holds all of it.
        demo_finish_recording();
        const std::string recorded = test_env_read_file(folders.user + "/demos/default.qbdemo");
        ASSERT_FALSE(recorded.empty());
        test_env_write_file(folders.user + "/demos/other.qbdemo", recorded);
        // Static, because demo_paths and demo_names keep pointing at these arrays after the
        // function returns.
        static const char* paths[] = { "demos/default.qbdemo", "demos/other.qbdemo" };
        static const char* names[] = { "default", "other" };
        demo_paths = paths;
        demo_names = names;
        demo_count = 2;
        // The first page is chosen before the rows are filled, which puts "default" in row 0 and
        // "other" in row 1.
        demo_menu_rows.page = 0;
        menu_page_fill(&demo_menu_rows, demo_names, demo_count);
        settings.record.index = 0;
    }
};
TestDataFolders MenuRaceGlTest::folders;

TEST_F(MenuRaceGlTest, NewRaceStartsWhatTheScreenShows)
{
    struct Case {
        const char* what;
        std::function<void()> set;
        std::string lineup;
        // Ticks are minutes * 60 * 128, so 2 minutes give 15360 and 0 minutes give 0. Laps are 5
        // where a case leaves the default.
        int ticks, laps, recording;
    } cases[] = {
        { "human at gate 1, robots at gates 2 and 3",
          [] {
              settings.slots[0].index = LINEUP_HUMAN;
              settings.slots[1].index = settings.slots[2].index = LINEUP_ROBOT;
          },
          places({ { 0, 'h' }, { 1, 'r' }, { 2, 'r' } }), 0, 5, 0 },
        { "every gate empty: one robot in place 1", [] {}, places({ { 0, 'r' } }), 0, 5, 0 },
        { "minutes 0 and laps 5", [] { settings.slots[4].index = LINEUP_HUMAN; }, places({ { 4, 'h' } }), 0, 5, 0 },
        { "minutes 2", [] { settings.minutes.value = 2; settings.slots[0].index = LINEUP_HUMAN; },
          places({ { 0, 'h' } }), 15360, 5, 0 },
        { "laps 3 and Record Demo Yes",
          [] {
              settings.laps.value = 3;
              settings.record.index = 1;
              settings.slots[39].index = LINEUP_ROBOT_4STROKE;
          },
          places({ { 39, 'r' } }), 0, 3, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes only a few settings, so those of the case before have to go first.
        settings_reset();
        settings.track.index = track_list_find("millbrook");
        for (SettingChoice& g : settings.slots)
            g.index = LINEUP_EMPTY;
        c.set();
        // Taken before the start, to be compared with the gates afterwards.
        const std::string shown = gates();
        press(MENU_NEW_RACE, NEW_RACE_START);
        EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
        EXPECT_EQ(lineup(), c.lineup);
        EXPECT_EQ(race.race_duration_ticks, c.ticks);
        EXPECT_EQ(race.race_laps, c.laps);
        EXPECT_EQ(race.time_trial, 0);
        EXPECT_EQ(race.sim_tick, 0);
        EXPECT_EQ(demo.demo_recording != nullptr, c.recording == 1);
        EXPECT_EQ(demo.demo_playback, nullptr);
        EXPECT_EQ(gates(), shown); // no turn: the screen keeps its gates
        // Without this the recording of one case would still be open when the next one checks for
        // none.
        demo_finish_recording();
    }
}

TEST_F(MenuRaceGlTest, TheLineUpTurnsAfterTheStartAndKeepsEveryGate)
{
    // The turn, then the gate where each of the three riders is expected. A rider goes from gate g
    // to (g + turn) modulo 40: turn 41 acts like 1 and takes gate 39 to 80 % 40 = 0, and turn -1
    // takes gate 0 to 39.
    struct Case { int turn; int human, robot, four; } cases[] = {
        { 0, 0, 1, 39 },
        { 1, 1, 2, 0 },
        { 41, 1, 2, 0 },
        { -1, 39, 0, 38 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        // The case before left its riders in turned gates, so every case sets them out afresh.
        for (SettingChoice& g : settings.slots)
            g.index = LINEUP_EMPTY;
        settings.slots[0].index = LINEUP_HUMAN;
        settings.slots[1].index = LINEUP_ROBOT;
        settings.slots[39].index = LINEUP_ROBOT_4STROKE;
        rotate_lineup = c.turn;
        press(MENU_NEW_RACE, NEW_RACE_START);
        // The race ran the gates as shown before the turn.
        EXPECT_EQ(lineup(), places({ { 0, 'h' }, { 1, 'r' }, { 39, 'r' } }));
        std::string want(SETTINGS_GATES, '0');
        want[c.human] = '1';
        want[c.robot] = '2';
        want[c.four] = '4';
        EXPECT_EQ(gates(), want);
        // The line-up kept for the next race has to turn together with the settings, gate by gate.
        for (int i = 0; i < SETTINGS_GATES; i++)
            EXPECT_EQ(line_up[i], settings.slots[i].index) << i;
    }
}

TEST_F(MenuRaceGlTest, TimeTrialRunsAThousandLapsAloneFromAFlyingStart)
{
    settings.slots[3].index = LINEUP_ROBOT; // the gates play no part
    press(MENU_TIME_TRIAL, TIME_TRIAL_START);
    EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
    EXPECT_EQ(race.time_trial, 1);
    // Laps and duration are the time trial's own: the settings still hold their defaults here, and
    // those give 5 laps in a New Race.
    EXPECT_EQ(race.race_laps, 1000);
    EXPECT_EQ(race.race_duration_ticks, 0);
    // 38400 ticks are 300 seconds at 128 a second, so the clock does not begin at 0 as it does in
    // a New Race.
    EXPECT_EQ(race.sim_tick, 38400);
    EXPECT_EQ(lineup(), places({ { 0, 'h' } }));
    EXPECT_EQ(demo.demo_recording, nullptr);
}

TEST_F(MenuRaceGlTest, PlaybackRowsWatchOrRaceAgainstTheirDemo)
{
    record_two_demos();
    // Row 0 is the demo that recording would write to, row 1 a copy under another name. Demo
    // riders keep places 0 and 1 when the player has a gate of their own; without one the player
    // takes place 0 and they move to 1 and 2.
    struct Case {
        const char* what;
        int row, race_against, record;
        int human_gate; // -1: none
        std::string lineup;
        int recording;
        bool refused; // the message that recording is off
    } cases[] = {
        { "watched", 0, 0, 1, 4, places({ { 0, 'd' }, { 1, 'd' } }), 0, false },
        { "raced against, no Human gate: place 1", 1, 1, 0, -1, places({ { 0, 'h' }, { 1, 'd' }, { 2, 'd' } }), 0,
          false },
        { "raced against from gate 7", 1, 1, 0, 6, places({ { 0, 'd' }, { 1, 'd' }, { 6, 'h' } }), 0, false },
        { "raced against the recorded demo: no recording", 0, 1, 1, 6, places({ { 0, 'd' }, { 1, 'd' }, { 6, 'h' } }),
          0, true },
        { "raced against another demo: recorded", 1, 1, 1, 6, places({ { 0, 'd' }, { 1, 'd' }, { 6, 'h' } }), 1,
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Robots in all the other gates show that playback ignores them: no expected line-up
        // contains an 'r'.
        for (SettingChoice& g : settings.slots)
            g.index = LINEUP_ROBOT;
        if (c.human_gate >= 0)
            settings.slots[c.human_gate].index = LINEUP_HUMAN;
        settings.playback_mode.index = c.race_against;
        settings.record.index = c.record;
        // Separates the cases, so a refusal posted by an earlier one is not taken for this one's.
        msg_post("mark");
        press(MENU_PLAYBACK, PLAYBACK_FIRST_ROW + c.row);
        EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
        EXPECT_NE(demo.demo_playback, nullptr);
        EXPECT_EQ(demo_file_arg, nullptr);
        EXPECT_EQ(lineup(), c.lineup);
        EXPECT_EQ(race.time_trial, 0);
        // The watched case has Record Demo on too, yet it neither records nor posts the refusal.
        EXPECT_EQ(demo.demo_recording != nullptr, c.recording == 1);
        EXPECT_EQ(posted_since_mark("Can't record and play from same file - recording disabled"), c.refused);
        // Ends the recording before the next case, which may play the file it was written to.
        demo_finish_recording();
    }
}

TEST_F(MenuRaceGlTest, EveryStartLeavesTheServerFirst)
{
    // Done before any server exists, because making the demos starts a race of its own.
    record_two_demos();
    struct Case { const char* what; int screen, item; } cases[] = {
        { "New Race", MENU_NEW_RACE, NEW_RACE_START },
        { "Time Trial", MENU_TIME_TRIAL, TIME_TRIAL_START },
        { "Playback Race", MENU_PLAYBACK, PLAYBACK_FIRST_ROW },
    };
    settings.slots[0].index = LINEUP_HUMAN;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, since every start ends the session it was given.
        RaceServer server;
        ASSERT_EQ(race_server_open(&server), 1);
        ASSERT_EQ(net_session_pretend_joined(&server), 1);
        msg_post("mark");
        press(c.screen, c.item);
        // The server takes in what the client sent only when stepped, so this comes between the
        // key press and reading the messages.
        race_server_step(&server);
        const std::vector<RaceServerReceived> got = race_server_received(&server, NET_MSG_DISCONNECT);
        // Exactly one goodbye. The assertion stops the test on any other count, so got[0] exists
        // below.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].bytes, (std::vector<uint8_t>{ 15, 3, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A }));
        EXPECT_TRUE(posted_since_mark("Disconnecting"));
        EXPECT_EQ(race_net.net_socket, -1);
        // Slots run from 0 to MAX_RIDERS - 1, so this value stands for having no slot.
        EXPECT_EQ(race_net.net_own_slot, MAX_RIDERS);
        // The race itself is one of our own.
        EXPECT_EQ(menu_state.menu_screen, MENU_NONE);
        // Each of the three starts fills the first place, with the player or with a rider from the
        // demo.
        EXPECT_NE(race.riders[0], nullptr);
        race_server_close(&server);
    }
}

} // namespace
