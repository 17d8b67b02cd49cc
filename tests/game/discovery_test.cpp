// Demo discovery, screenshot numbering and the video-mode list.
#include "game/discovery.h"

#include "game/settings.h"
#include "platform/talc_window.h"
#include "support/data_folders.h"
#include "support/test_env.h"
#include "tools/common/saf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests fill fresh data folders with mostly empty files, run a discovery and compare the
// global lists it leaves behind; the video-mode test passes in a mode array instead. Demo
// discovery fills the paths, the display names and the menu rows together, in one order.
// Screenshot numbering keeps its state in screenshot_next, which outlives a test, so the
// screenshot tests set it to 0 before the first number is taken and again at the end.
TEST(DemoDiscovery, NamesAndOrder)
{
    const TestDataFolders f = test_data_folders_fresh();
    // Three of the six count: a demo must lie under demos/, at any depth, and end in .qbdemo. The
    // others have the wrong extension or the wrong folder.
    for (const char* name : { "demos/race1.qbdemo", "demos/old/race.2.qbdemo", "demos/.qbdemo",
                              "demos/notes.txt", "other/x.qbdemo", "race3.qbdemo" })
        test_env_write_file(f.game + "/" + name, "");
    ASSERT_EQ(demo_list_discover(), 3);
    std::string got;
    for (int i = 0; i < demo_count; i++)
        got += std::string(demo_paths[i]) + "=" + demo_names[i] + ";";
    // Sorted by path, not by display name: after "demos/" come ".", "o" and "r". The display name
    // loses its folders and only the last extension, so race.2.qbdemo becomes race.2 and .qbdemo
    // becomes empty.
    EXPECT_EQ(got, "demos/.qbdemo=;demos/old/race.2.qbdemo=race.2;demos/race1.qbdemo=race1;");
    EXPECT_EQ(demo_menu_rows.page, 0);
    EXPECT_STREQ(demo_menu_rows.rows[2].label, "race1");
    // A null label marks the end of the filled rows.
    EXPECT_EQ(demo_menu_rows.rows[3].label, nullptr);
    EXPECT_STREQ(demo_display_name("demos/noext"), "noext");
}

TEST(DemoDiscovery, NoDemos)
{
    test_data_folders_fresh();
    EXPECT_EQ(demo_list_discover(), 0);
    // The rows are global, so an empty discovery must also clear what an earlier one put there.
    EXPECT_EQ(demo_menu_rows.rows[0].label, nullptr);
}

TEST(Screenshots, NumberingFollowsTheLargestPresent)
{
    const TestDataFolders f = test_data_folders_fresh();
    test_env_write_file(f.user + "/screenshot002.png", "");
    test_env_write_file(f.game + "/screenshot010.ppm", "");
    test_env_write_file(f.game + "/screenshots.txt", "");
    // With 0 the next take looks through the data files; after that it counts on from the stored
    // number.
    screenshot_next = 0;
    // The largest number over both folders is 10, whatever the extension, and the next one is 11.
    EXPECT_EQ(screenshot_take_number(), 11);
    EXPECT_EQ(screenshot_take_number(), 12);
    screenshot_next = 0;
}

// Which names of the data index count: "screenshot" and a decimal number at the start of the
// name, whatever follows, in either data folder or inside an archive. Files written after
// the first screenshot never move the numbering.
TEST(Screenshots, NumberingTable)
{
    // The expected first number is the largest one that counts, plus one. The digits must follow
    // the prefix directly: a parser like strtol would also take the signs in -9 and +9. Twenty
    // nines do not fit in 64 bits, and that name is skipped rather than clamped, which leaves 4
    // and gives 5.
    struct Case {
        const char* what;
        std::vector<std::string> user, game; // files present before the first screenshot
        int first;
    } cases[] = {
        { "none", {}, {}, 1 },
        { "a gap", { "screenshot002.png", "screenshot010.png" }, {}, 11 },
        { "007 counts as 7", {}, { "screenshot007.png" }, 8 },
        { "no padding, no extension", { "screenshot7" }, {}, 8 },
        { "past three digits", { "screenshot999.png", "screenshot1000.png" }, {}, 1001 },
        { "whatever follows the number", { "screenshot042_old.txt", "screenshot3" }, {}, 43 },
        { "inside an archive", {}, { "shots.saf:screenshot020.png", "screenshot005.png" }, 21 },
        { "not a number after the prefix",
          { "screenshots.txt", "screenshot-9.png", "screenshot+9.png", "screenshot .png" }, {}, 1 },
        { "the prefix not at the start", { "oldscreenshot050.png", "shots/screenshot060.png" },
          {}, 1 },
        { "a number too large to count", { "screenshot99999999999999999999.png", "screenshot004" },
          {}, 5 },
    };
    for (const Case& c : cases) {
        const TestDataFolders f = test_data_folders_fresh();
        for (const std::string& name : c.user)
            test_env_write_file(f.user + "/" + name, "");
        for (const std::string& name : c.game) {
            // A colon splits an archive from the file inside it: shots.saf is written with
            // screenshot020.png as its one entry, and that 20 beats the loose 005.
            const size_t colon = name.find(':');
            if (colon == std::string::npos) {
                test_env_write_file(f.game + "/" + name, "");
                continue;
            }
            test_env_write_file(f.game + "/" + name.substr(0, colon),
                                saf_archive_bytes({ { name.substr(colon + 1), "png" } }));
        }
        screenshot_next = 0;
        EXPECT_EQ(screenshot_take_number(), c.first) << c.what;
        // In the row without files a new scan would now give 901, while counting on gives 2.
        test_env_write_file(f.user + "/screenshot900.png", "");
        EXPECT_EQ(screenshot_take_number(), c.first + 1) << c.what;
        EXPECT_EQ(screenshot_take_number(), c.first + 2) << c.what;
    }
    screenshot_next = 0;
}

TEST(VideoModes, OnlyTheCurrentDepth)
{
    // The entry of zeros ends the list. The two 16-bit modes are dropped, and 1280x1024 stays
    // twice because duplicates are not merged.
    const TalcDisplayMode modes[] = { { 1280, 1024, 32 }, { 640, 480, 16 }, { 800, 600, 32 },
                                      { 1024, 768, 16 }, { 1280, 1024, 32 }, { 0, 0, 0 } };
    // Two fixed rows plus the three 32-bit modes.
    ASSERT_EQ(video_modes_build(modes), 5);
    const char* names[] = { "Default Fullscreen", "Windowed", "1280x1024", "800x600", "1280x1024" };
    ASSERT_EQ(settings.video_mode.count, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_STREQ(settings.video_mode.names[i], names[i]) << i;
    // The fixed rows carry no size of their own, so code using video_modes must expect zeros
    // there.
    EXPECT_EQ(video_modes[0].width, 0);
    EXPECT_EQ(video_modes[1].height, 0);
    // Both lists share one index: 800x600 is the second mode kept, after the two fixed rows, so it
    // is at 3 in each.
    EXPECT_EQ(video_modes[3].width, 800);
    EXPECT_EQ(video_modes[3].height, 600);
    EXPECT_EQ(video_modes_build(nullptr), 2);
}

} // namespace
