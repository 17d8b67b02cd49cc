// rmtool online: two client processes race through the loopback test server on the
// sample bikes, and each sees the other's rider move.
#include "support/race_server.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "tools/common/sample_models.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace {

TEST(RmtoolOnline, TwoClientsRaceAndSeeEachOther)
{
    const std::string game = test_env_make_folder("online-game");
    ASSERT_EQ(sample_models_write(game), 1); // the bikes
    test_env_write_file(game + "/millbrook/terrain.hf", "");
    RaceServer server;
    ASSERT_EQ(race_server_open(&server), 1);
    server.script.slots = { 3, 7 };
    server.script.gather = 2; // both riders in the race
    race_server_start_thread(&server);

    const std::string dir = test_env_make_folder("online-out");
    const std::string tool = "env QB_HOME='" + game + "' '" + test_program("rmtool") + "' online "
                           + race_server_address(&server) + " 5";
    ToolRun run = test_run(tool + " >'" + dir + "/a' 2>'" + dir + "/a.err' & " + tool + " >'" + dir
                           + "/b' 2>'" + dir + "/b.err'; wait");
    race_server_close(&server);
    ASSERT_EQ(run.code, 0) << run.err;

    for (const char* name : { "a", "b" }) {
        const std::string out = test_env_read_file(dir + "/" + name);
        SCOPED_TRACE(out + test_env_read_file(dir + "/" + name + ".err"));
        // States entered and left within one step (CONNECTING when the accept comes at
        // once, BIKES_ACKED with the own info in the same burst) may go unprinted; these
        // each last at least one step, in this order.
        size_t at = 0;
        for (const char* state : { "SENDING_INFO", "TRACK_ACKED", "READY", "RACING" }) {
            at = out.find(std::string("state: ") + state + "\n", at);
            EXPECT_NE(at, std::string::npos) << state;
        }
        // The other rider's frames, each newer than the last.
        std::regex rider("rider (\\d+) tick (\\d+) x (-?[0-9.]+)");
        int reports = 0;
        double last_x = -1e9;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, rider))
                continue;
            int slot = std::stoi(m[1]);
            EXPECT_TRUE(slot == 3 || slot == 7) << line;
            double x = std::stod(m[3]);
            EXPECT_GT(x, last_x) << line;
            last_x = x;
            reports++;
        }
        EXPECT_GE(reports, 2);
    }
}

} // namespace
