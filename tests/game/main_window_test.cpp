// The game itself under the test's X server, driven by XTest keys as a player drives it:
// a race on millbrook seen from the chase camera and left through the menus, the main menu
// over the title screen left by closing the window, an online race left the same way (the
// server hears the disconnect), video frames into a reader that stops, and the sound
// recording's exits. Every run is windowed at 640 x 480 with a fresh user folder.
#include "game/net_protocol.h"
#include "support/race_server.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "support/x_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The sample data set, written once for the process.
const std::string& sample_game()
{
    static std::string folder;
    if (folder.empty()) {
        folder = test_env_make_folder("window-game");
        const ToolRun made = test_tool("mkdata", "'" + folder + "' --no-lines");
        EXPECT_EQ(made.code, 0) << made.err;
    }
    return folder;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Mean colour of the rectangle of fractions [x0, x1) x [y0, y1) of the picture.
    void mean(double x0, double y0, double x1, double y1, double out[3]) const
    {
        out[0] = out[1] = out[2] = 0;
        long n = 0;
        for (int y = int(y0 * height); y < int(y1 * height); y++)
            for (int x = int(x0 * width); x < int(x1 * width); x++, n++)
                for (int k = 0; k < 3; k++)
                    out[k] += rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(k)];
        for (int k = 0; k < 3; k++)
            out[k] /= n > 0 ? double(n) : 1.0;
    }
};

// A P6 picture of width x height at the start of bytes; false when the header differs.
bool read_p6(const std::string& bytes, size_t at, int width, int height, Picture* p)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    if (bytes.compare(at, header.size(), header) != 0)
        return false;
    const size_t n = size_t(width) * size_t(height) * 3;
    if (bytes.size() < at + header.size() + n)
        return false;
    p->width = width;
    p->height = height;
    p->rgb.assign(bytes.begin() + long(at + header.size()), bytes.begin() + long(at + header.size() + n));
    return true;
}

class GameWindow : public ::testing::Test {
protected:
    std::string dir, user, log, window;
    int pid = 0;

    void SetUp() override
    {
        if (!x_input_available())
            GTEST_SKIP() << "needs xdotool and an X server";
        ASSERT_FALSE(sample_game().empty());
        dir = test_env_make_folder("game-window");
        user = dir + "/share/Rutmoor";
        log = dir + "/log.txt";
        test_env_write_file(user + "/config", "video_mode=Windowed\n");
    }
    void TearDown() override
    {
        if (pid > 0)
            x_input_wait(pid, 1); // a run the test gave up on is killed
    }

    std::vector<std::string> environment() const
    {
        // The window's own leak check is the window tests'; here only the game counts.
        return { "QB_HOME=" + sample_game(), "XDG_DATA_HOME=" + dir + "/share", "HOME=" + dir,
                 "TALC_LOGFILE=" + log, "SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=detect_leaks=0" };
    }

    // Starts the game and waits for its window, focused; false when it never showed.
    bool start(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = { test_program("rutmoor"), "--width", "640", "--height", "480" };
        argv.insert(argv.end(), args.begin(), args.end());
        pid = x_input_spawn(argv, dir + "/out", dir + "/err", environment());
        if (pid <= 0 || !wait_log("Start-up done", 60))
            return false;
        const ToolRun found = test_run("xdotool search --sync --onlyvisible --name '^Rutmoor$' 2>/dev/null | head -n 1");
        window = found.out.substr(0, found.out.find('\n'));
        return !window.empty() && x_input_xdotool({ "windowfocus", "--sync", window });
    }

    // Waits up to seconds for a line holding text in the game's log.
    bool wait_log(const std::string& text, double seconds) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (std::chrono::steady_clock::now() < end) {
            if (test_env_read_file(log).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Keys one at a time, each given time to reach its own frame (a screen that opens
    // ignores the rest of the frame that opened it).
    void keys(const std::vector<std::string>& names) const
    {
        for (const std::string& k : names) {
            ASSERT_TRUE(x_input_xdotool({ "key", "--clearmodifiers", k })) << k;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }

    // The window's contents as the X server holds them.
    Picture capture() const
    {
        const std::string path = dir + "/capture.ppm";
        test_run("import -window " + window + " -depth 8 'ppm:" + path + "' 2>/dev/null");
        Picture p;
        EXPECT_TRUE(read_p6(test_env_read_file(path), 0, 640, 480, &p)) << "no 640x480 capture";
        return p;
    }

    // Esc opens the main menu, Quit is its last item, and the quit screen ends on a key.
    void quit_through_the_menu() const { keys({ "Escape", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return", "space" }); }

    int wait_exit()
    {
        const int rc = x_input_wait(pid, 30000);
        pid = 0;
        return rc;
    }

    // The settings the run wrote back: windowed at the window's size.
    void expect_settings_written() const
    {
        const std::string config = test_env_read_file(user + "/config");
        EXPECT_NE(config.find("xres=640\n"), std::string::npos) << config;
        EXPECT_NE(config.find("yres=480\n"), std::string::npos) << config;
        EXPECT_NE(config.find("video_mode=Windowed\n"), std::string::npos) << config;
    }

    // The lines appear in the log in this order.
    void expect_log_order(const std::vector<std::string>& lines) const
    {
        const std::string text = test_env_read_file(log);
        size_t at = 0;
        for (const std::string& line : lines) {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << " after byte " << at;
            if (found != std::string::npos)
                at = found + line.size();
        }
    }
};

TEST_F(GameWindow, ARaceOnMillbrookSeenFromTheChaseCameraThenQuitFromTheMenu)
{
    ASSERT_TRUE(start({ "--track", "millbrook", "--nosound" }));
    // Esc closes the main menu that start-up opened over the race; Tab: the chase view.
    keys({ "Escape", "Tab" });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Picture p = capture();
    double sky[3], ground[3];
    p.mean(0, 0, 1, 0.2, sky);
    p.mean(0, 0.7, 1, 1, ground);
    // Sky over the track, and the ground the rider of gate 1 stands on below it.
    EXPECT_GT(sky[2], sky[0] + 30) << sky[0] << " " << sky[1] << " " << sky[2];
    EXPECT_GT(ground[1], ground[2]) << ground[0] << " " << ground[1] << " " << ground[2];
    EXPECT_LT(ground[2], sky[2] - 30);
    // The Screenshot key saves the same view into the user's folder.
    keys({ "s" });
    EXPECT_TRUE(wait_log("Saved \"screenshot001.png\"", 10));
    const std::string shot = dir + "/shot.ppm";
    test_run("convert '" + user + "/screenshot001.png' -depth 8 'ppm:" + shot + "'");
    Picture saved;
    ASSERT_TRUE(read_p6(test_env_read_file(shot), 0, 640, 480, &saved));
    saved.mean(0, 0, 1, 0.2, sky);
    saved.mean(0, 0.7, 1, 1, ground);
    EXPECT_GT(sky[2], sky[0] + 30) << sky[0] << " " << sky[1] << " " << sky[2];
    EXPECT_GT(ground[1], ground[2]) << ground[0] << " " << ground[1] << " " << ground[2];

    quit_through_the_menu();
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
    expect_settings_written();
    expect_log_order({ "Start-up done", "Deallocating bikes", "Finished deallocating bikes", "Deallocating track",
                       "Destroying window", "Shut down" });
}

// The game as scripts/run starts it: New Race with Gate 1 Human and Gate 2 Robot, Start, a
// ride on millbrook with the default keys once the gate drops, then Esc and Quit.
TEST_F(GameWindow, ANewRaceRiddenWithTheDefaultKeysThenQuit)
{
    ASSERT_TRUE(start({ "--nosound" }));
    // Main menu: New Race. Its items: Back, Start, Track, Record Demo, Robot Skill, Minutes,
    // Laps, then Gate 1, Gate 2, ...; Right steps a gate Empty, Human, Robot.
    keys({ "Return" });
    keys({ "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Right", "Down", "Right", "Right" });
    keys({ "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Return" });
    EXPECT_TRUE(wait_log("texture memory used", 30)) << "no race was set up";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Picture at_gate = capture();
    double sky[3];
    at_gate.mean(0, 0, 1, 0.15, sky);
    EXPECT_GT(sky[2], sky[0] + 30) << "not the rider's view of the track";

    // Once the gate has dropped (13 to 15 s after the start), throttle, steering a little.
    std::this_thread::sleep_for(std::chrono::seconds(16));
    const Picture dropped = capture();
    ASSERT_TRUE(x_input_xdotool({ "keydown", "x" }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    keys({ "Left", "Right" });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(x_input_xdotool({ "keyup", "x" }));
    const Picture riding = capture();
    // The rider has left the gate: the view is another (standing still it stays the same).
    double changed = 0;
    for (size_t i = 0; i < riding.rgb.size() && i < dropped.rgb.size(); i++)
        changed += std::abs(int(riding.rgb[i]) - int(dropped.rgb[i]));
    EXPECT_GT(changed / double(riding.rgb.size() + 1), 10.0) << "the view did not move";

    quit_through_the_menu();
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
    expect_settings_written();
    const std::string config = test_env_read_file(user + "/config");
    EXPECT_NE(config.find("slot00=Human\n"), std::string::npos) << config;
    EXPECT_NE(config.find("slot01=Robot\n"), std::string::npos) << config;
}

TEST_F(GameWindow, TheMainMenuOverTheTitleAndClosingTheWindowAsksFirst)
{
    // A demo that cannot be read leaves no track pending: the title screen shows.
    ASSERT_TRUE(start({ "--nosound", dir + "/nosuch.qbdemo" }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Picture p = capture();
    double button[3], title[3], below[3];
    p.mean(0.02, 0.11, 0.3, 0.14, button); // "New Race", highlighted
    p.mean(0.4, 0.3, 0.6, 0.4, title);     // the title picture's sky
    p.mean(0.4, 0.8, 0.6, 0.9, below);     // the backdrop under it
    EXPECT_GT(button[0], 150) << button[0];
    EXPECT_GT(title[2], below[2] + 40) << title[2] << " " << below[2];
    EXPECT_LT(below[0], 60) << below[0];

    // The window's close button opens the quit screen; the race goes on until a key.
    keys({ "alt+F4" });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(test_env_read_file(log).find("Shut down"), std::string::npos) << "closing alone ended the game";
    keys({ "space" });
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
    expect_settings_written();
}

TEST_F(GameWindow, AClickThatComesWithTheMoveChoosesWhereThePointerWent)
{
    // Before the game starts the pointer rests over nothing of its window.
    ASSERT_TRUE(x_input_xdotool({ "mousemove", "0", "0" }));
    ASSERT_TRUE(start({ "--nosound" }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // One command: the pointer goes onto "Quit" (the ninth button, 15 pixels a menu unit)
    // and clicks at once, within one frame; the next key then ends the game.
    ASSERT_TRUE(x_input_xdotool({ "mousemove", "--window", window, "100", "225", "click", "1" }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    keys({ "space" });
    EXPECT_EQ(wait_exit(), 0) << "the click missed Quit";
    expect_settings_written();
}

// With --editor, Tab from the rider view reaches the editor: the plan view of the ground
// under the darkened band of its menu on the left; its 's' saves the track's files into
// the user's folder.
TEST_F(GameWindow, TheEditorViewShowsThePlanViewUnderItsMenuAndSaves)
{
    ASSERT_TRUE(start({ "--editor", "--track", "millbrook", "--nosound" }));
    keys({ "Escape", "Tab" });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Picture p = capture();
    // At Zoom 1 the ground spans the middle 480 pixels; the menu band covers the first
    // 12/32 of the height (180 pixels), below its text rows.
    double band[3], ground[3];
    p.mean(0.14, 0.85, 0.26, 0.95, band);
    p.mean(0.32, 0.85, 0.44, 0.95, ground);
    EXPECT_GT(ground[1], ground[2] + 10) << ground[0] << " " << ground[1] << " " << ground[2];
    EXPECT_LT(band[1], ground[1] * 0.7) << band[1] << " " << ground[1];
    keys({ "s" });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (test_env_read_file(user + "/millbrook/statues").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(test_env_read_file(user + "/millbrook/statues").empty());
    EXPECT_FALSE(test_env_read_file(user + "/millbrook/timing_gates").empty());
    quit_through_the_menu();
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
}

TEST_F(GameWindow, AnUnknownTrackIsNamedThenTheTitleShows)
{
    ASSERT_TRUE(start({ "--nosound", "--track", "nosuch" }));
    EXPECT_EQ(test_env_read_file(dir + "/err").find("Unknown track 'nosuch'\n"), 0u) << test_env_read_file(dir + "/err");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Picture p = capture();
    double title[3], below[3];
    p.mean(0.4, 0.3, 0.6, 0.4, title);
    p.mean(0.4, 0.8, 0.6, 0.9, below);
    EXPECT_GT(title[2], below[2] + 40) << title[2] << " " << below[2];
    keys({ "alt+F4", "space" });
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
    expect_settings_written();
}

TEST_F(GameWindow, OnlineTheServerHearsTheDisconnectWhenTheGameEnds)
{
    // The server announces millbrook as the game will load it.
    const ToolRun track = test_run("env QB_HOME='" + sample_game() + "' '" + test_program("rmtool") + "' track millbrook");
    std::smatch hash;
    ASSERT_TRUE(std::regex_search(track.out, hash, std::regex("\\nhash: ([0-9a-f]{40})\\n"))) << track.out;
    RaceServer server;
    ASSERT_EQ(race_server_open(&server), 1);
    for (int i = 0; i < 20; i++)
        server.script.track_hash[i] = uint8_t(std::stoi(hash[1].str().substr(size_t(2 * i), 2), nullptr, 16));
    race_server_start_thread(&server);

    ASSERT_TRUE(start({ "--connect", race_server_address(&server), "--nosound" }));
    // The handshake runs in the frame loop's steps up to the race the server assigns.
    EXPECT_TRUE(wait_log("10 minutes + 2 laps", 30)) << test_env_read_file(log);
    keys({ "alt+F4", "space" });
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
    race_server_close(&server);
    EXPECT_EQ(race_server_received(&server, NET_MSG_DISCONNECT).size(), 1u);
    expect_log_order({ "Contacting server", "Sending client info", "10 minutes + 2 laps", "Disconnecting",
                       "Deallocating bikes", "Shut down" });
    expect_settings_written();
}

TEST_F(GameWindow, VideoFramesGoToAReaderThatStopsAfterTen)
{
    const size_t frame = 15 + 640 * 480 * 3;
    const std::string video = dir + "/video", rc = dir + "/rc";
    std::string env;
    for (const std::string& e : environment())
        env += " '" + e + "'";
    // The reader takes ten frames and goes; the game's next frame cannot be written.
    const ToolRun run = test_run("{ env" + env + " '" + test_program("rutmoor") +
                                 "' --width 640 --height 480 --nosound --record-video --lock-fps 30 --track millbrook"
                                 " 2>'" + dir + "/err'; echo $? >'" + rc + "'; } | head -c " +
                                 std::to_string(10 * frame) + " >'" + video + "'");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(test_env_read_file(rc), "0\n") << test_env_read_file(dir + "/err");
    const std::string bytes = test_env_read_file(video);
    ASSERT_EQ(bytes.size(), 10 * frame);
    for (int i = 0; i < 10; i++) {
        Picture p;
        ASSERT_TRUE(read_p6(bytes, size_t(i) * frame, 640, 480, &p)) << "frame " << i;
        double top[3];
        p.mean(0, 0, 1, 0.1, top);
        EXPECT_GT(top[2], 0) << "frame " << i << " is black";
    }
    expect_settings_written();
    expect_log_order({ "Video recording ended: a frame could not be written", "Shut down" });
}

TEST_F(GameWindow, TheSoundRecordingsFolderIsMadeButAPathBelowAFileEndsStartUp)
{
    // Below a regular file nothing can be created: start-up ends, the window closed first.
    test_env_write_file(dir + "/plain", "x");
    std::vector<std::string> argv = { test_program("rutmoor"), "--width", "640", "--height", "480",
                                      "--record-audio", dir + "/plain/sound.raw" };
    pid = x_input_spawn(argv, dir + "/out", dir + "/err", environment());
    EXPECT_EQ(wait_exit(), 1);
    EXPECT_NE(test_env_read_file(dir + "/err").find("sound.raw"), std::string::npos) << test_env_read_file(dir + "/err");
    EXPECT_EQ(test_env_read_file(user + "/config"), "video_mode=Windowed\n"); // not written back

    // A folder that does not exist yet is made, and the race's sound recorded into it.
    ASSERT_TRUE(start({ "--track", "millbrook", "--record-audio", dir + "/new/folder/sound.raw" }));
    keys({ "Escape" });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    quit_through_the_menu();
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
    const std::string sound = test_env_read_file(dir + "/new/folder/sound.raw");
    EXPECT_GT(sound.size(), 0u);
    EXPECT_EQ(sound.size() % 1380, 0u); // whole blocks of 690 stereo frames
    expect_settings_written();

    // A recording that cannot be written stops with a line; the game goes on.
    ASSERT_TRUE(start({ "--track", "millbrook", "--record-audio", "/dev/full" }));
    keys({ "Escape" });
    EXPECT_TRUE(wait_log("Audio recording stopped", 10));
    quit_through_the_menu();
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
}

TEST_F(GameWindow, FromFullScreenTheSwitchOpensTheStoredWindowAndAKeyIsRebound)
{
    test_env_write_file(user + "/config", "video_mode=Default Fullscreen\n");
    ASSERT_TRUE(start({ "--nosound" }));
    // Customize Controls: Throttle takes the next key.
    keys({ "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return", "Down", "Return", "q", "Escape" });
    // Graphics/Sound Setup: Windowed chosen while full screen, then switched to.
    keys({ "Escape", "Down", "Down", "Down", "Down", "Down", "Down", "Return", "Down", "Right" });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    keys({ "Down", "Return" });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(x_input_xdotool({ "windowfocus", "--sync", window }));
    const Picture p = capture(); // a window of the size kept for it, not of the screen
    EXPECT_EQ(p.width, 640);
    keys({ "Escape" });
    quit_through_the_menu();
    EXPECT_EQ(wait_exit(), 0) << test_env_read_file(dir + "/err");
    expect_settings_written();
    EXPECT_NE(test_env_read_file(user + "/config").find("\nthrottle_key=(k)Q\n"), std::string::npos);
}

} // namespace
