/*
 * Feeds small hand-written HV models to rmtool and checks the listing, one line per part and then
 * the count. Good models are read both by path and by data name. Failures must give exit code 1
 * and a message on standard error, whether the model or the output is at fault.
 */
#include "support/run_tool.h"
#include "support/test_env.h"
#include "tools/common/hv_mesh.h"
#include "tools/common/sample_models.h"

#include <gtest/gtest.h>

#include <string>

namespace {
ToolRun rmtool(const std::string& args) { return test_tool("rmtool", args); }
} // namespace

TEST(RmtoolModel, PrintsEveryPartThenTheCount)
{
    const std::string folder = test_env_make_folder("rmtool-model");
    // Each part's first line starts with the shininess and ends with the vertex and triangle
    // counts, and the next part follows its triangles directly.
    test_env_write_file(folder + "/two.hv", "HV1\n"
                                            "16 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n"
                                            "-1 0.5 1 1 1 4 2\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n"
                                            "0 1 0 0 0 1 0 1\n0 1 2 0 2 3\n");
    ToolRun r = rmtool("model " + folder + "/two.hv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "part 0: 3 vertices, 1 triangles, 0 weights, shininess 16\n"
                     "part 1: 4 vertices, 2 triangles, 0 weights, shininess -1\n"
                     "parts: 2\n");

    // The sample rider plate, found as a data name in the game folder.
    test_env_write_file(test_env_game_folder() + "/rider_plate.hv", hv_text(sample_models_shared()[7].model));
    r = rmtool("model @rider_plate.hv");
    EXPECT_EQ(r.code, 0) << r.err;
    // The match starts at the comma, so the plate's vertex and triangle counts may change freely,
    // but its weights and shininess may not.
    EXPECT_NE(r.out.find(", 9 weights, shininess 20\nparts: 1\n"), std::string::npos) << r.out;
}

TEST(RmtoolModel, UnreadableModelsExitWithOne)
{
    const std::string folder = test_env_make_folder("rmtool-bad");
    // The triangle names vertex 3, while the part has only vertices 0 to 2.
    test_env_write_file(folder + "/bad.hv", "HV1\n16 1 1 1 1 3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 3\n");
    for (const std::string& args : { "model " + folder + "/bad.hv", "model " + folder + "/missing.hv", std::string("model") }) {
        ToolRun r = rmtool(args);
        EXPECT_EQ(r.code, 1) << args;
        // Nothing may be printed before the model has proved readable.
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args;
    }
    // A listing that cannot be written is a failure too.
    test_env_write_file(folder + "/good.hv", "3 1\n0 0 0 0 0 1 0 0\n1 0 0 0 0 1 1 0\n0 1 0 0 0 1 0 1\n0 1 2\n");
    // This model has no HV1 line and starts at its counts. Writes to /dev/full fail for lack of
    // space, so the tool has to check its output to notice.
    ToolRun full = rmtool("model " + folder + "/good.hv >/dev/full");
    EXPECT_EQ(full.code, 1);
    EXPECT_NE(full.err.find("cannot write standard output"), std::string::npos) << full.err;
}
