// rmtool race and rmtool demo: a short race of robots recorded into a demo, the demo
// played back to its end, and refused arguments.
#include <gtest/gtest.h>

#include <string>

#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"

TEST(RmtoolRace, RacesRecordsAndPlaysBack)
{
    const TestDataFolders f = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + f.game + "'");
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string lineup = "rr24" + std::string(36, '.');
    const ToolRun race = test_tool("rmtool", "race millbrook 2 " + lineup + " --seed 7 --seconds 1 --record short.qbdemo");
    ASSERT_EQ(race.code, 0) << race.err;
    EXPECT_NE(race.out.find("ticks: 128\n"), std::string::npos) << race.out;
    const std::string demo = test_env_read_file(f.user + "/demos/short.qbdemo");
    ASSERT_EQ(demo.compare(0, 7, "QB05 4 "), 0) << demo.substr(0, 40);

    const ToolRun play = test_tool("rmtool", "demo @demos/short.qbdemo");
    ASSERT_EQ(play.code, 0) << play.err;
    EXPECT_NE(play.out.find("ticks: 129\n"), std::string::npos) << play.out;

    EXPECT_EQ(test_tool("rmtool", "race nowhere 2 " + lineup).code, 1);
    EXPECT_EQ(test_tool("rmtool", "race millbrook 2 rrx").code, 1);
    EXPECT_EQ(test_tool("rmtool", "demo @demos/none.qbdemo").code, 1);
}
