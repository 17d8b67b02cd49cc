// rmtool ride: the real tool on flat generated ground, and a refused track name.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/data_folders.h"
#include "support/run_tool.h"
#include "tools/common/ride_scene.h"

namespace {

// Reads the output as alternating words and numbers, so "gear: 3" becomes m["gear:"] = 3 with the
// colon kept. Reading ends at the first pair whose second word is not a number, which leaves later
// keys out of the map. A repeated key keeps its last value.
std::map<std::string, double> fields(const std::string& out)
{
    std::map<std::string, double> m;
    std::istringstream in(out);
    std::string key;
    double value;
    while (in >> key >> value)
        m[key] = value;
    return m;
}

} // namespace

TEST(RmtoolRide, RidesOnFlatGroundAndReportsTheStandingSag)
{
    const TestDataFolders f = test_data_folders_fresh();
    ASSERT_EQ(ride_scene_write_shapes(f.game), 1);

    const ToolRun ride = test_tool("rmtool", "ride 'ra250f(2009)' 10 0.5");
    ASSERT_EQ(ride.code, 0) << ride.err;
    const auto m = fields(ride.out);
    // at() below throws on a missing key, so this loop first reports which key is absent, together
    // with the whole output.
    for (const char* key : { "distance:", "top_speed_mph:", "gear:", "rpm:", "upright:", "crashed:", "fork:", "shock:" })
        EXPECT_EQ(m.count(key), 1u) << key << "\n" << ride.out;
    EXPECT_GT(m.at("distance:"), 50);
    EXPECT_GT(m.at("top_speed_mph:"), 15);
    EXPECT_GE(m.at("gear:"), 2); // shifted up on its own
    EXPECT_EQ(m.at("upright:"), 1);
    EXPECT_EQ(m.at("crashed:"), 0);
    EXPECT_GT(m.at("fork:"), 0.05);  // of 1 ft of travel
    EXPECT_LT(m.at("fork:"), 1.0);
    EXPECT_GT(m.at("shock:"), 0.02); // of 0.55 rad
    EXPECT_LT(m.at("shock:"), 0.55);

    const ToolRun still = test_tool("rmtool", "ride 'ra250f(2009)' 2 0");
    ASSERT_EQ(still.code, 0) << still.err;
    EXPECT_LT(fields(still.out).at("distance:"), 0.5);
    // Exact equality holds only if the fork value does not depend on how the ride went.
    EXPECT_EQ(fields(still.out).at("fork:"), m.at("fork:")); // the same stand, the same sag
}

TEST(RmtoolRide, RefusesATrackThatIsNotADiscoveredFolder)
{
    const TestDataFolders f = test_data_folders_fresh();
    // The name climbs out of the game folder; the refusal must leave standard output empty.
    const ToolRun run = test_tool("rmtool", "ride 'ra250f(2009)' 1 0.5 ../nowhere");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("not a track"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}
