// The real window on an X server (Xvfb): frames, hiding, mode requests, and real key
// presses and clicks injected through XTest arriving as the right events.
#include "platform/talc_input.h"
#include "platform/talc_window.h"
#include "platform/talc_window_internal.h"

#include "engine/mem.h"
#include "platform/host/host_window.h"
#include "support/test_env.h"
#include "support/x_input.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// An event without its time, so that a whole sequence can be compared with a fixed list.
struct Seen {
    int code, pressed;
    bool operator==(const Seen& o) const { return code == o.code && pressed == o.pressed; }
};

// Lets a failed comparison print codes in hexadecimal. std::dec at the end matters because the
// base would otherwise stay set for whatever is printed next.
std::ostream& operator<<(std::ostream& os, const Seen& s)
{
    return os << std::hex << "0x" << s.code << (s.pressed ? " down" : " up") << std::dec;
}

// Asks for 32 colour bits and a 16-bit depth buffer, and for no alpha, stencil or accumulation
// bits.
TalcWindow* open_window(int w, int h)
{
    return talc_window_open("window test", w, h, 32, 0, 16, 0, 0);
}

// The first frame within the time limit (the window lock is then held), or null.
TalcFrame* wait_for_frame(TalcWindow* w, int timeout_ms = 3000)
{
    // The steady clock keeps the limit right if the system time is changed, and the loop tests it
    // last, so even a limit of 0 makes one attempt. A caller that gets a frame must end it.
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        if (TalcFrame* f = talc_frame_begin(w))
            return f;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < end);
    return nullptr;
}

// A window that has drawn its first frame, or null (then nothing is left open).
TalcWindow* open_drawn_window(int width, int height)
{
    TalcWindow* w = open_window(width, height);
    if (w && !wait_for_frame(w)) {
        talc_window_close(w);
        return nullptr;
    }
    // Ends the frame that wait_for_frame left open, so the caller starts without the lock.
    if (w)
        talc_frame_end(w);
    return w;
}

// Pumps until n events have come or the time is up.
std::vector<Seen> collect(TalcWindow* w, size_t n, int timeout_ms = 3000)
{
    std::vector<Seen> v;
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Sleeps only when the queue is empty, so waiting events are taken without delay. The result
    // can be shorter than n when the time runs out, and callers compare its size or contents.
    while (v.size() < n && Clock::now() < end) {
        int code = 0, pressed = 0;
        if (talc_event_next(w, &code, &pressed))
            v.push_back({ code, pressed });
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return v;
}

// Pumps for the full 100 ms unless 1000 events come, so events still on their way from the server
// are thrown away too.
void drain(TalcWindow* w)
{
    collect(w, 1000, 100);
}

std::string window_id(TalcWindow* w)
{
    return std::to_string(host_window_system_id(talc_window_handle(w)));
}

} // namespace

TEST(Window, OpensWithTheAskedSizeClearsAndReadsBackAPixel)
{
    TalcWindow* w = open_window(320, 240);
    ASSERT_NE(w, nullptr);
    TalcFrame* f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 320);
    EXPECT_EQ(f->height, 240);
    // Drawing goes through OpenGL, so the frame offers no pixel memory.
    EXPECT_EQ(f->pixels, nullptr);
    EXPECT_EQ(f->pitch, 0);
    glViewport(0, 0, f->width, f->height);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(160, 120, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_GE(px[0], 250);
    EXPECT_NEAR(px[1], 128, 3);
    EXPECT_LE(px[2], 5);
    // The context keeps the fixed-function pipeline the game draws with.
    glMatrixMode(GL_PROJECTION);
    // With both matrices at identity the vertices are already in clip space. The quad from -1 to 0
    // covers the lower left quarter, pixels 0 to 159 by 0 to 119, so (80, 60) turns green and
    // (240, 180) keeps the red of the clear.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(0.0f, -1.0f);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(-1.0f, 0.0f);
    glEnd();
    glReadPixels(80, 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_LE(px[0], 5);
    EXPECT_GE(px[1], 250);
    glReadPixels(240, 180, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_GE(px[0], 250);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(talc_frame_end(w), 1);
    ASSERT_NE(w->gl, nullptr);
    EXPECT_EQ(w->gl->format.colour_bits, 24); // 32 colour bits are asked as 24
    talc_window_close(w);
    // Read after the close, because the last three lines are written while the window is being
    // taken down.
    std::string log = test_env_read_file(test_env_log_path());
    for (const char* line : { "Creating window\n", "Creating OpenGL context\n", "Deleting OpenGL context\n",
                              "Destroying window\n", "Window shutdown complete\n" })
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(Window, ZeroSizeOpensAtTheDesktopSize)
{
    const TalcDisplayMode* modes = talc_display_modes();
    ASSERT_NE(modes, nullptr);
    ASSERT_GT(modes[0].width, 0); // entry 0 is the current mode
    TalcWindow* w = open_window(0, 0);
    ASSERT_NE(w, nullptr);
    TalcFrame* f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, modes[0].width);
    EXPECT_EQ(f->height, modes[0].height);
    talc_frame_end(w);
    talc_window_close(w);
}

TEST(Window, HiddenGivesNoFrameAndShownBringsFramesBack)
{
    TalcWindow* w = open_drawn_window(200, 100);
    ASSERT_NE(w, nullptr);
    host_window_show(talc_window_handle(w), HOST_SHOW_HIDE);
    EXPECT_EQ(talc_frame_begin(w), nullptr);
    // Asking again checks that a refused frame leaves the window usable; a null frame is not
    // ended.
    EXPECT_EQ(talc_frame_begin(w), nullptr);
    host_window_show(talc_window_handle(w), HOST_SHOW_NORMAL);
    TalcFrame* f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 200);
    talc_frame_end(w);
    talc_window_close(w);
}

TEST(Window, ModeRequestShowsInTheNextFrame)
{
    TalcWindow* w = open_drawn_window(320, 240);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(talc_window_request_mode(w, 400, 300, 32), 1);
    // No frame of the old size is skipped here: the first one handed out after the request must
    // already be 400x300.
    TalcFrame* f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 400);
    EXPECT_EQ(f->height, 300);
    talc_frame_end(w);
    talc_window_close(w);
}

TEST(Window, FullScreenRequestCoversTheChosenModeAndWindowedComesBack)
{
    const TalcDisplayMode* modes = talc_display_modes();
    ASSERT_NE(modes, nullptr);
    TalcWindow* w = open_drawn_window(320, 240);
    ASSERT_NE(w, nullptr);
    // The smallest listed mode that holds 300 x 200; this server lists only its own.
    int want_w = 0, want_h = 0;
    // Works out the answer separately, by the smallest sum of width and height with ties going to
    // the earlier entry. The list ends at the entry of width 0.
    for (const TalcDisplayMode* m = modes; m->width; m++)
        if (m->width >= 300 && m->height >= 200 && (!want_w || m->width + m->height < want_w + want_h)) {
            want_w = m->width;
            want_h = m->height;
        }
    ASSERT_GT(want_w, 0);
    // The last argument carries the colour bits and the full-screen flag together; the next
    // request leaves the flag out and so returns to a window.
    talc_window_request_mode(w, 300, 200, TALC_WINDOW_FULLSCREEN | 32);
    TalcFrame* f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, want_w);
    EXPECT_EQ(f->height, want_h);
    talc_frame_end(w);
    talc_window_request_mode(w, 256, 192, 32);
    f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 256);
    EXPECT_EQ(f->height, 192);
    talc_frame_end(w);
    talc_window_request_mode(w, 0, 0, TALC_WINDOW_FULLSCREEN); // the desktop as it is
    f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, modes[0].width);
    EXPECT_EQ(f->height, modes[0].height);
    talc_frame_end(w);
    talc_window_close(w);
}

TEST(Window, OpensWhenTheFormatAskedForHasNoMatchByDroppingExtras)
{
    // No visual has a 32-bit stencil or 64-bit accumulation channels; the second try
    // without stencil, accumulation and alpha still gives a window with its depth buffer.
    TalcWindow* w = talc_window_open("window test", 160, 120, 32, 8, 16, 32, 256);
    ASSERT_NE(w, nullptr);
    // The message of the failed first try is still there after the window has opened, which shows
    // that the second try was needed.
    EXPECT_NE(std::string(host_window_error()).find("window: "), std::string::npos) << "the first try failed";
    TalcFrame* f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 16);
    talc_frame_end(w);
    talc_window_close(w);
}

TEST(Window, ThreadedOptionIsReadAndLoggedAndTheWindowStaysOnThisThread)
{
    // This style runs the test program again for the statement, so options already read in this
    // process are not inherited as they would be by a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: the window options are read by the first open of a process.
    EXPECT_EXIT(
        {
            setenv("TALC_OPTIONS", "[errorbox:no][threaded:yes]", 1);
            TalcWindow* w = open_window(160, 120);
            if (!w || !wait_for_frame(w))
                exit(3);
            talc_frame_end(w);
            talc_window_close(w);
            std::string log = test_env_read_file(test_env_log_path());
            if (log.find(" threaded: [on]\n") != std::string::npos
                && log.find("Message processing thread not available") != std::string::npos)
                fprintf(stderr, "threaded noted\n");
            exit(0);
        },
        ::testing::ExitedWithCode(0), "threaded noted");
}

TEST(Window, FatalPathClosesTheOpenWindowAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Code 3 for a missing window stays distinct from the 1 that the fatal path must give. A close
    // that waited for the frame to end would hang here, since nothing ends it.
    EXPECT_EXIT(
        {
            TalcWindow* w = open_window(160, 120);
            if (!w) {
                fprintf(stderr, "no window: %s\n", host_window_error());
                exit(3);
            }
            wait_for_frame(w); // in the middle of a frame: the window lock is held
            mem_fatal();
        },
        ::testing::ExitedWithCode(1), "Out of virtual memory");
}

// ---- real input -------------------------------------------------------------------

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp at once with w still null.
        if (!x_input_available())
            GTEST_SKIP() << "needs xdotool and an X server";
        w = open_drawn_window(320, 240);
        ASSERT_NE(w, nullptr);
        // Injected keys go to the focused window, so the focus must have arrived before a test
        // types. The drain then removes whatever the change of focus queued.
        ASSERT_TRUE(x_input_xdotool({ "windowfocus", "--sync", window_id(w) }));
        drain(w);
    }
    void TearDown() override
    {
        // GoogleTest runs this after a skip or a failed SetUp as well, when there may be no window
        // to close.
        if (w)
            talc_window_close(w);
    }
    TalcWindow* w = nullptr;
};

TEST_F(WindowInput, KeysArriveAsScanCodesWithTheirCharacters)
{
    ASSERT_TRUE(x_input_xdotool({ "key", "a", "n", "m", "KP_Enter", "Return", "BackSpace", "Escape", "Tab", "Up" }));
    // Each key gives its press, then its character if it has one, then its release. The two Enter
    // keys differ only in the extended bit, 0x111C against 0x101C, and share character 13; Up has
    // no character.
    std::vector<Seen> want = {
        { 0x101E, 1 }, { 'a', 1 }, { 0x101E, 0 },
        { 0x1031, 1 }, { 'n', 1 }, { 0x1031, 0 },
        { 0x1032, 1 }, { 'm', 1 }, { 0x1032, 0 },
        { 0x111C, 1 }, { 13, 1 }, { 0x111C, 0 },
        { 0x101C, 1 }, { 13, 1 }, { 0x101C, 0 },
        { 0x100E, 1 }, { 8, 1 }, { 0x100E, 0 },
        { 0x1001, 1 }, { 27, 1 }, { 0x1001, 0 },
        { 0x100F, 1 }, { 9, 1 }, { 0x100F, 0 },
        { 0x1148, 1 }, { 0x1148, 0 },
    };
    EXPECT_EQ(collect(w, want.size()), want);
    // Waits a little longer to catch a repeated or stray event that the exact comparison above
    // would not have collected.
    EXPECT_TRUE(collect(w, 1, 150).empty());
    // The keys' names agree with the codes the keyboard gives.
    EXPECT_STREQ(talc_key_name(w, 0x1031), "N");
    EXPECT_STREQ(talc_key_name(w, 0x1032), "M");
}

TEST_F(WindowInput, AltF4QueuesCloseAndF10AloneNothing)
{
    ASSERT_TRUE(x_input_xdotool({ "key", "F10", "alt+F4", "b" }));
    // Close is stamped when it is handled, so it may sort after the keys typed with it;
    // F4's release may come after Alt's, as a plain key.
    std::vector<Seen> got = collect(w, 5);
    // Four events are certain, the close and three for b. The fifth is the release of F4 if it
    // arrives as a plain key; if not, collect waits out its limit and returns four.
    std::vector<Seen> rest;
    int closes = 0;
    for (const Seen& s : got) {
        if (s.code == TALC_CODE_CLOSE) {
            closes++;
            EXPECT_EQ(s.pressed, 1);
        } else if (!(s == Seen{ 0x103E, 0 })) {
            // Only the close and the release of F4 are taken out, so what remains must still be in
            // typing order.
            rest.push_back(s);
        }
        EXPECT_NE(s.code, 0x1044) << "F10 is a system key";
        EXPECT_NE(s.code, 0x1038) << "Alt is a system key";
    }
    EXPECT_EQ(closes, 1);
    std::vector<Seen> typed = { { 0x1030, 1 }, { 'b', 1 }, { 0x1030, 0 } };
    EXPECT_EQ(rest, typed);
    // The window stays open and keeps drawing.
    TalcFrame* f = wait_for_frame(w);
    ASSERT_NE(f, nullptr);
    talc_frame_end(w);
}

TEST_F(WindowInput, ClicksArriveAsMouseButtonsAndTheCursorAxesFollowThePointer)
{
    TalcAxis* x = talc_axis_open(w, "cursor-x");
    // The second axis is opened by its other spelling, where index 1 stands for y, as the reading
    // of 30 below confirms.
    TalcAxis* y = talc_axis_open(w, "cursor.axis[1]");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(x_input_xdotool({ "mousemove", "--window", window_id(w), "--sync", "40", "30" }));
    ASSERT_TRUE(x_input_xdotool({ "click", "1", "click", "3", "click", "2" }));
    // X numbers the middle button 2 and the right one 3, so the clicks 1, 3, 2 arrive as left,
    // right, middle.
    std::vector<Seen> want = {
        { TALC_CODE_MOUSE_LEFT, 1 }, { TALC_CODE_MOUSE_LEFT, 0 },
        { TALC_CODE_MOUSE_RIGHT, 1 }, { TALC_CODE_MOUSE_RIGHT, 0 },
        { TALC_CODE_MOUSE_MIDDLE, 1 }, { TALC_CODE_MOUSE_MIDDLE, 0 },
    };
    EXPECT_EQ(collect(w, want.size()), want);
    EXPECT_EQ(talc_axis_read(x), 40);
    EXPECT_EQ(talc_axis_read(y), 30);
    talc_axis_close(x);
    talc_axis_close(y);
}

TEST_F(WindowInput, TheCursorAxesFollowAPointerMovedWithoutAnyClick)
{
    TalcAxis* x = talc_axis_open(w, "cursor-x");
    TalcAxis* y = talc_axis_open(w, "cursor-y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // xdotool warps the pointer: the menus' hover and clicks must see it where it went.
    const int places[][2] = { { 40, 30 }, { 250, 180 }, { 7, 220 } };
    for (const auto& p : places) {
        ASSERT_TRUE(x_input_xdotool({ "mousemove", "--window", window_id(w), "--sync", std::to_string(p[0]),
                                      std::to_string(p[1]) }));
        // -1 matches none of the places, so the loop pumps at least once before the values are
        // compared. Cursor axes give a position, so reading them repeatedly loses nothing.
        int got_x = -1, got_y = -1;
        auto end = Clock::now() + std::chrono::seconds(3);
        while ((got_x != p[0] || got_y != p[1]) && Clock::now() < end) {
            drain(w);
            got_x = talc_axis_read(x);
            got_y = talc_axis_read(y);
        }
        EXPECT_EQ(got_x, p[0]);
        EXPECT_EQ(got_y, p[1]);
    }
    talc_axis_close(x);
    talc_axis_close(y);
}

TEST_F(WindowInput, PointerMotionReachesTheMouseAxisOnce)
{
    ASSERT_TRUE(x_input_xdotool({ "mousemove", "--window", window_id(w), "--sync", "100", "100" }));
    // Pumps the move to the starting point now, so that it is not counted with the nine pixels
    // below.
    drain(w);
    TalcAxis* x = talc_axis_open(w, "mouse-x");
    ASSERT_NE(x, nullptr);
    talc_axis_read(x); // forget any motion before the axis was watched
    ASSERT_TRUE(x_input_xdotool({ "mousemove_relative", "--sync", "9", "0" }));
    // Each read of a mouse axis gives the motion since the last one and uses it up, so parts that
    // arrive separately are summed. Motion delivered twice would show as more than 9, or as a rest
    // in the final read.
    int moved = 0;
    auto end = Clock::now() + std::chrono::seconds(3);
    while (moved < 9 && Clock::now() < end) {
        drain(w); // the window's pump hands the motion to the device
        moved += talc_axis_read(x);
    }
    EXPECT_EQ(moved, 9);
    drain(w);
    EXPECT_EQ(talc_axis_read(x), 0);
    talc_axis_close(x);
}
