// The mode list and the full-screen choice over a made-up display, and the window
// procedure fed messages directly (no window, no display).
#include "platform/talc_window.h"
#include "platform/talc_window_internal.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the mode code is told about the display. Assigning {} brings back a known 1024x768x32
// current mode and an empty list, which each test using it does first because the object is
// shared.
struct FakeDisplay {
    bool have_current = true;
    HostDisplayMode current = { 1024, 768, 32, 60 };
    std::vector<HostDisplayMode> modes;
};
// Global because the two callbacks below have no parameter through which a test could pass its own
// display.
FakeDisplay fake;

int fake_current(HostDisplayMode* m)
{
    if (!fake.have_current)
        return 0;
    *m = fake.current;
    return 1;
}

// Returning 0 past the last index is how a caller counting upwards learns that the list has ended.
int fake_mode(int i, HostDisplayMode* m)
{
    if (i < 0 || i >= int(fake.modes.size()))
        return 0;
    *m = fake.modes[size_t(i)];
    return 1;
}

const TalcModeSource fake_source = { fake_current, fake_mode };

// The list carries no length: it ends at an entry whose three fields are all 0, so one that lacks
// this entry would be read past its end.
std::vector<TalcDisplayMode> as_vector(const TalcDisplayMode* list)
{
    std::vector<TalcDisplayMode> v;
    for (; list->width || list->height || list->bits; list++)
        v.push_back(*list);
    return v;
}

int count_of(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        n++;
    return n;
}

} // namespace

TEST(DisplayModes, ListSkipsOddDepthsAndRepeatsAndLogsWhatItFinds)
{
    fake = {};
    // The current mode goes in first, ahead of the listed ones. 640x480x8 at 75 Hz repeats the 60
    // Hz entry because the rate is not part of the comparison, the 4-bit mode is left out, and the
    // last entry repeats the current mode.
    fake.modes = { { 640, 480, 8, 60 }, { 640, 480, 8, 75 }, { 800, 600, 4, 60 }, { 1024, 768, 32, 60 } };
    std::string before = test_env_read_file(test_env_log_path());
    TalcDisplayMode* list = talc_modes_build(&fake_source);
    ASSERT_NE(list, nullptr);
    std::vector<TalcDisplayMode> v = as_vector(list);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].width, 1024); EXPECT_EQ(v[0].height, 768); EXPECT_EQ(v[0].bits, 32);
    EXPECT_EQ(v[1].width, 640); EXPECT_EQ(v[1].height, 480); EXPECT_EQ(v[1].bits, 8);
    free(list);
    // The log is shared with earlier tests, so only the text added since before was read is
    // counted.
    std::string log = test_env_read_file(test_env_log_path()).substr(before.size());
    EXPECT_EQ(count_of(log, "Registry mode is 1024x768x32@60hz\n"), 1);
    EXPECT_EQ(count_of(log, "Found mode 640x480x8@60hz\n"), 1);
    EXPECT_EQ(count_of(log, "Found mode 800x600x4@60hz (ignored)\n"), 1);
    EXPECT_EQ(count_of(log, "Found mode"), 2); // the repeats pass without a line
}

TEST(DisplayModes, CurrentModeOfOddDepthOrUnknownStartsTheListEmpty)
{
    fake = {};
    // A current mode of 4 bits is logged but kept out of the list, so the 640x480 mode becomes
    // entry 0. With no current mode at all, further down, even the log line is missing.
    fake.current = { 800, 600, 4, 70 };
    fake.modes = { { 640, 480, 16, 60 } };
    std::string before = test_env_read_file(test_env_log_path());
    TalcDisplayMode* list = talc_modes_build(&fake_source);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(as_vector(list).size(), 1u);
    EXPECT_EQ(list[0].width, 640);
    free(list);
    std::string log = test_env_read_file(test_env_log_path()).substr(before.size());
    EXPECT_EQ(count_of(log, "Registry mode is 800x600x4@70hz (ignored)\n"), 1);

    fake.have_current = false;
    before = test_env_read_file(test_env_log_path());
    list = talc_modes_build(&fake_source);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(as_vector(list).size(), 1u);
    free(list);
    log = test_env_read_file(test_env_log_path()).substr(before.size());
    EXPECT_EQ(count_of(log, "Registry mode"), 0);
}

TEST(DisplayModes, FullScreenChoiceTakesTheSmallestModeThatHoldsTheRequest)
{
    const TalcDisplayMode three[] = { { 640, 480, 16 }, { 800, 600, 16 }, { 1024, 768, 16 }, { 0, 0, 0 } };
    // Both modes have the sum 1600, but their areas are 600,000 and 640,000. A choice by area
    // would take 1000x600 in either order, so the swapped list shows that the sum decides and that
    // order breaks the tie.
    const TalcDisplayMode tie[] = { { 1000, 600, 16 }, { 800, 800, 16 }, { 0, 0, 0 } };
    const TalcDisplayMode tie_swapped[] = { { 800, 800, 16 }, { 1000, 600, 16 }, { 0, 0, 0 } };
    struct Case {
        const TalcDisplayMode* list;
        int w, h, want_w, want_h;
    } cases[] = {
        { three, 700, 500, 800, 600 },
        { three, 640, 480, 640, 480 },
        { three, 2000, 2000, 1280, 1024 }, // nothing holds it: the desktop
        { three, 1024, 100, 1024, 768 },
        { tie, 700, 500, 1000, 600 },      // equal sums: the earlier entry
        { tie_swapped, 700, 500, 800, 800 },
        { nullptr, 320, 240, 1280, 1024 },
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        talc_mode_choose(c.list, c.w, c.h, 1280, 1024, &w, &h);
        EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
    }
}

TEST(DisplayModes, DesktopSizeFallsBackTo640x480)
{
    fake = {};
    talc_display_set_source(&fake_source);
    int w = 0, h = 0;
    talc_desktop_size(&w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    fake.have_current = false;
    talc_desktop_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // The source is shared by the whole process, so it is put back before other tests ask for the
    // real modes.
    talc_display_set_source(nullptr);
}

// ---- the window procedure ---------------------------------------------------------

class WindowProcedure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mode switches also reach the host's display; keep them away from any real one.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        fake = {};
        // The current mode, 1024x768, is listed as well, so requests can be answered with a
        // smaller mode or with the desktop.
        fake.modes = { { 640, 480, 32, 60 }, { 800, 600, 32, 60 }, { 1024, 768, 32, 60 } };
        talc_display_set_source(&fake_source);
        w = talc_window_record_new("test", 320, 240, 32);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(talc_window_record_locks(w));
    }
    void TearDown() override
    {
        talc_window_record_free(w);
        talc_display_set_source(nullptr);
    }
    // Calls the procedure directly with a null host window, so its effects are complete on return.
    // The time is in milliseconds.
    intptr_t send(uint32_t kind, uint32_t p1 = 0, uint32_t p2 = 0, uint64_t t = 5000)
    {
        HostMessage m = { kind, p1, p2, t };
        return talc_window_procedure(w, nullptr, &m);
    }
    // Empties the queue, so a second call in the same test sees only what came in between.
    std::vector<TalcEvent> drain()
    {
        std::vector<TalcEvent> v;
        TalcEvent e;
        while (talc_event_ring_take(&w->queue, &e, nullptr, nullptr))
            v.push_back(e);
        return v;
    }
    TalcWindow* w = nullptr;
};

// Builds the data word of a key message with a repeat count of 1. A scan code such as 0x11C keeps
// its ninth bit, which marks an extended key, and a release sets both the released and the
// was-down bits.
uint32_t key_data(int scan, bool released = false)
{
    return (uint32_t(scan) << HOST_KEY_DATA_SCAN_SHIFT) | 1u | (released ? HOST_KEY_DATA_RELEASED | HOST_KEY_DATA_WAS_DOWN : 0);
}

TEST_F(WindowProcedure, KeysCharactersAndButtonsBecomeEventsAtTheMessageTime)
{
    EXPECT_EQ(send(HOST_MSG_KEY_DOWN, 0, key_data(0x11C), 7250), 0);
    send(HOST_MSG_CHAR, 0x10D, 1, 7250); // only the low byte is the character
    send(HOST_MSG_KEY_UP, 0, key_data(0x11C, true), 7300);
    send(HOST_MSG_LBUTTON_DOWN, 0, 0, 7400);
    send(HOST_MSG_MBUTTON_UP, 0, 0, 7400);
    send(HOST_MSG_RBUTTON_DOWN, 0, 0, 7400);
    std::vector<TalcEvent> v = drain();
    // A key's code is 0x1000 plus its scan code, so 0x11C becomes 0x111C, while a character is its
    // own code and has no release. The time 7250 ms splits into 7 s and 250,000 microseconds.
    struct Want { int code, pressed; long s, us; } want[] = {
        { 0x111C, 1, 7, 250000 }, { 0x0D, 1, 7, 250000 }, { 0x111C, 0, 7, 300000 },
        { TALC_CODE_MOUSE_LEFT, 1, 7, 400000 }, { TALC_CODE_MOUSE_MIDDLE, 0, 7, 400000 },
        { TALC_CODE_MOUSE_RIGHT, 1, 7, 400000 },
    };
    ASSERT_EQ(v.size(), std::size(want));
    for (size_t i = 0; i < v.size(); i++) {
        EXPECT_EQ(v[i].code, want[i].code) << i;
        EXPECT_EQ(v[i].pressed, want[i].pressed) << i;
        EXPECT_EQ(v[i].seconds, want[i].s) << i;
        EXPECT_EQ(v[i].microseconds, want[i].us) << i;
    }
}

TEST_F(WindowProcedure, SystemKeysGiveNothing)
{
    send(HOST_MSG_SYS_KEY_DOWN, 0, key_data(0x44));               // F10
    send(HOST_MSG_SYS_KEY_UP, 0, key_data(0x44, true));
    send(HOST_MSG_SYS_KEY_DOWN, 0, key_data(0x38) | HOST_KEY_DATA_ALT); // Alt
    send(HOST_MSG_SYS_CHAR, 'x');
    EXPECT_TRUE(drain().empty());
}

TEST_F(WindowProcedure, CloseGivesOneCloseEventAndTheWindowStays)
{
    long s0, us0;
    talc_time_now(&s0, &us0);
    // The message time of 1 ms would give 0 seconds, so the check against s0 can tell the two
    // clocks apart.
    EXPECT_EQ(send(HOST_MSG_CLOSE, 0, 0, 1), 0);
    std::vector<TalcEvent> v = drain();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].code, TALC_CODE_CLOSE);
    EXPECT_EQ(v[0].pressed, 1);
    EXPECT_GE(v[0].seconds, s0); // stamped now, not with the message's time
    EXPECT_EQ(w->close_flag, 0);

    // Once closing, messages only get the default handling.
    send(TALC_MSG_CLOSE);
    EXPECT_EQ(w->close_flag, 1);
    send(HOST_MSG_CLOSE);
    send(HOST_MSG_KEY_DOWN, 0, key_data(0x1E));
    EXPECT_TRUE(drain().empty());
}

TEST_F(WindowProcedure, PrivateRequestsSwitchFullScreenAndBack)
{
    // These private messages pack the width in the high half and the height in the low half, the
    // reverse of HOST_MSG_SIZE. The request for 700x500 is answered with 800x600, the smallest
    // listed mode that holds it.
    send(TALC_MSG_FULLSCREEN, 0, (700u << 16) | 500u);
    EXPECT_TRUE(w->mode_flags & TALC_MODE_FULLSCREEN);
    EXPECT_EQ(w->mode_width, 800);
    EXPECT_EQ(w->mode_height, 600);
    EXPECT_EQ(w->suspended, 0);

    send(TALC_MSG_FULLSCREEN, 0, 0); // 0 x 0: the desktop
    EXPECT_EQ(w->mode_width, 1024);
    EXPECT_EQ(w->mode_height, 768);

    send(TALC_MSG_WINDOWED, 0, (400u << 16) | 300u);
    EXPECT_FALSE(w->mode_flags & TALC_MODE_FULLSCREEN);
    EXPECT_EQ(w->suspended, 0);
    EXPECT_TRUE(drain().empty());
}

TEST_F(WindowProcedure, SizeMoveSuspendsAndSizeUpdatesOnlyWithAContext)
{
    send(HOST_MSG_ENTER_SIZE_MOVE);
    EXPECT_EQ(w->suspended, 1);
    send(HOST_MSG_EXIT_SIZE_MOVE);
    EXPECT_EQ(w->suspended, 0);

    send(HOST_MSG_SIZE, 0, (480u << 16) | 640u);
    EXPECT_EQ(w->client_width, 320); // no OpenGL record yet
    TalcGl gl = {};
    w->gl = &gl;
    send(HOST_MSG_SIZE, 0, (480u << 16) | 640u);
    EXPECT_EQ(w->client_width, 640);
    EXPECT_EQ(w->client_height, 480);
    // gl is a local and dies before TearDown frees the window record, so the record must let go of
    // it here.
    w->gl = nullptr;
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("WM_SIZE message 640x480\n"), std::string::npos);

    EXPECT_EQ(send(HOST_MSG_ERASE_BACKGROUND), 1);
    EXPECT_EQ(send(HOST_MSG_SYS_COMMAND, HOST_COMMAND_SCREEN_SAVE), 0);
}

TEST_F(WindowProcedure, LosingFocusWhileFullScreenLeavesItUnsuspended)
{
    send(TALC_MSG_FULLSCREEN, 0, (640u << 16) | 480u);
    // The first parameter is 0 for losing the focus and 1 for gaining it; neither may change the
    // mode chosen above.
    send(HOST_MSG_ACTIVATE, 0);
    EXPECT_EQ(w->suspended, 0);
    send(HOST_MSG_ACTIVATE, 1);
    EXPECT_TRUE(w->mode_flags & TALC_MODE_FULLSCREEN);
    EXPECT_EQ(w->mode_width, 640);
    EXPECT_EQ(w->mode_height, 480);
}
