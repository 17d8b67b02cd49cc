// rmtool track: the real tool on a ground stored as plain files and as an archive member.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/data_folders.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "support/track_files.h"
#include "tools/common/saf_writer.h"
#include "tools/common/track_ground.h"

namespace {

ToolRun run_tool(const std::string& args)
{
    return test_tool("rmtool", args);
}

TrackGround level6()
{
    TrackGround g;
    g.level = 6;
    g.spacing = 2.0f;
    g.samples = 129;
    for (int iz = 0; iz < 129; ++iz)
        for (int ix = 0; ix < 129; ++ix)
            g.heights.push_back(-2.0f + 0.05f * (float)ix + std::sin((float)iz * 0.1f));
    g.tile_map.assign(64 * 64, 0);
    g.tileinfo = "addtile\naddtile\n";
    track_ground_bake_light(&g);
    return g;
}

} // namespace

TEST(RmtoolTrack, PrintsTheGroundFromAFolderAndFromAnArchive)
{
    const TestDataFolders f = test_data_folders_fresh();
    const TrackGround g = level6();
    test_write_track_files(f.game + "/plain", track_ground_files(g, 1));
    std::vector<SafMember> members;
    for (const TrackFile& file : track_ground_files(g, 0))
        members.push_back({ "packed/" + file.name, file.bytes });
    ASSERT_EQ(saf_write(f.game + "/packed.saf", members), 1);

    const ToolRun plain = run_tool("track plain");
    ASSERT_EQ(plain.code, 0) << plain.err;
    const ToolRun packed = run_tool("track packed");
    ASSERT_EQ(packed.code, 0) << packed.err;
    // Same ground, same ground lines: the inline and the PNG heights hash alike. (The lines
    // after the height hash describe the rest of the track and name it.)
    auto ground_lines = [](const std::string& out) {
        const size_t at = out.find("height_hash: ");
        return at == std::string::npos ? out : out.substr(0, out.find('\n', at) + 1);
    };
    EXPECT_EQ(ground_lines(plain.out), ground_lines(packed.out));
    const std::string want_start = "level: 6\nsamples: 129\nspacing: 2\nmin_height: ";
    EXPECT_EQ(plain.out.substr(0, want_start.size()), want_start);
    const size_t hash_at = plain.out.find("height_hash: ");
    ASSERT_NE(hash_at, std::string::npos);
    const std::string hash = plain.out.substr(hash_at + 13, 41);
    EXPECT_EQ(hash.size(), 41u);
    EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), 40u);
    EXPECT_NE(plain.out.find("tiles: 2\ndecals: 0\n"), std::string::npos);
    // Output that cannot be written is a failure, not a silent success.
    const ToolRun full = test_run("'" + test_program("rmtool") + "' track plain >/dev/full");
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("cannot write standard output"), std::string::npos) << full.err;
}

TEST(RmtoolTrack, FailsWithTheLoadersMessage)
{
    const TestDataFolders f = test_data_folders_fresh();
    ToolRun r = run_tool("track nowhere");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Can't open '@nowhere/terrain.hf'\n");
    std::filesystem::create_directories(f.game + "/broken");
    test_env_write_file(f.game + "/broken/terrain.hf", "30 2 0 1\n");
    r = run_tool("track broken");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Bad height field parameters\n");
    EXPECT_EQ(run_tool("track").code, 1);
}
