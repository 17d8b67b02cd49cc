// millbrook's learned lines as mkdata rides them: the same bytes from two runs, a piece for
// every segment of both laps in each skill's file, all of them untested, and none at all
// with --no-lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "support/run_tool.h"
#include "support/test_env.h"

namespace {

const char* const FILES[] = { "lines_novice", "lines_amateur", "lines_expert" };

} // namespace

TEST(MkdataLines, RiddenTheSameEachRunWithAPieceForEverySegment)
{
    // Each run writes to a folder of its own, so both results are still there to be compared byte
    // for byte.
    const std::string a = test_env_make_folder("a"), b = test_env_make_folder("b");
    const ToolRun first = test_tool("mkdata", "'" + a + "'");
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const ToolRun second = test_tool("mkdata", "'" + b + "'");
    ASSERT_EQ(second.code, 0) << second.err;
    for (const char* name : FILES) {
        SCOPED_TRACE(name);
        const std::string text = test_env_read_file(a + "/millbrook/" + name);
        EXPECT_EQ(text, test_env_read_file(b + "/millbrook/" + name));
        std::istringstream in(text);
        std::string word;
        // If the header cannot be read, rows stays 0: the check below fails and the loop reads
        // nothing.
        int rows = 0;
        in >> word >> rows;
        EXPECT_EQ(word, "ct03");
        EXPECT_GT(rows, 2);
        for (int row = 0; row < rows; ++row) {
            int slots = 0;
            // The format is read in sequence, so a failed read ends the test at once; going on
            // would take later numbers for the wrong fields.
            ASSERT_TRUE(in >> slots) << "row " << row;
            EXPECT_GE(slots, 1) << "row " << row;
            for (int k = 0; k < slots; ++k) {
                // Nine numbers head each piece, and the first says how many sample lines follow
                // it.
                int count, time_a, time_b, tests, min_a, min_b, sum_a, sum_b, failures;
                ASSERT_TRUE(in >> count >> time_a >> time_b >> tests >> min_a >> min_b >> sum_a >> sum_b >> failures);
                EXPECT_GE(count, 2);
                EXPECT_GT(time_a, 0);
                EXPECT_GT(time_b, time_a);
                EXPECT_EQ(tests + failures, 0) << "a recorded lap is not yet tested";
                std::string sample;
                // The last >> stops before the line end. This reads off the rest of that line, or
                // the first sample would come back empty and fail the '[' check.
                std::getline(in, sample);
                for (int i = 0; i < count; ++i)
                    ASSERT_TRUE(std::getline(in, sample) && sample[0] == '[') << "row " << row << " slot " << k;
            }
        }
    }
    // The scratch user folder is gone.
    EXPECT_EQ(test_run("ls -A '" + a + "' | grep -c lines-user").out, "0\n");

    // The track file must still have content here, which shows that the empty lines file comes
    // from the option and not from a run that wrote nothing.
    const std::string c = test_env_make_folder("c");
    ASSERT_EQ(test_tool("mkdata", "'" + c + "' --no-lines").code, 0);
    EXPECT_EQ(test_env_read_file(c + "/millbrook/lines_novice"), "");
    EXPECT_NE(test_env_read_file(c + "/millbrook.saf"), "");
    EXPECT_EQ(test_tool("mkdata", "'" + c + "' --lines").code, 1);
}
