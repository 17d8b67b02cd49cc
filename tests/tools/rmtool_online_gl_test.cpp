// rmtool online: two client processes race through the loopback test server on the
// sample data set's millbrook, and each sees the other's rider move.
#include "support/data_folders.h"
#include "support/race_server.h"
#include "support/run_tool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

namespace {

TEST(RmtoolOnline, TwoClientsRaceAndSeeEachOther)
{
    const TestDataFolders f = test_data_folders_fresh();
    const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
    ASSERT_EQ(made.code, 0) << made.err;
    // The server announces the track as the clients will load it.
    const ToolRun track = test_tool("rmtool", "track millbrook");
    std::smatch hash;
    ASSERT_TRUE(std::regex_search(track.out, hash, std::regex("\nhash: ([0-9a-f]{40})\n"))) << track.out;
    RaceServer server;
    ASSERT_EQ(race_server_open(&server), 1);
    for (int i = 0; i < 20; i++)
        server.script.track_hash[i] = uint8_t(std::stoi(hash[1].str().substr(size_t(2 * i), 2), nullptr, 16));
    server.script.slots = { 3, 7 };
    server.script.gather = 2; // both riders in the race
    race_server_start_thread(&server);

    const std::string dir = test_env_make_folder("online-out");
    const std::string tool = "env QB_HOME='" + f.game + "' '" + test_program("rmtool") + "' online "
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
