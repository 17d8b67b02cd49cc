#include "support/run_tool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

int run_rmtool(const std::string& args) { return test_tool("rmtool", args).code; }

} // namespace

TEST(RmtoolTone, RecordsReadBackBlocksOfTheSquareTone)
{
    std::string out = test_env_make_folder("tone") + "/tone.raw";
    ASSERT_EQ(run_rmtool("tone 441 0.5 '" + out + "'"), 0);
    std::string bytes = test_env_read_file(out);
    ASSERT_EQ(bytes.size(), 64u * 1380u); // half a second of 1/128 s blocks

    // Centred at full volume: both sides alike, at the level-15 values of 255 and 0, after
    // the silent hold of the first play; one rising edge per period of the tone.
    int rising = 0;
    uint8_t previous = 128;
    for (size_t f = 0; f < bytes.size() / 2; ++f) {
        uint8_t l = uint8_t(bytes[2 * f]), r = uint8_t(bytes[2 * f + 1]);
        ASSERT_EQ(l, r) << f;
        ASSERT_TRUE(l == 187 || l == 68 || (l == 128 && previous == 128)) << f << " " << int(l);
        rising += previous != 187 && l == 187;
        previous = l;
    }
    EXPECT_NEAR(rising, 441 / 2, 2);
}

TEST(RmtoolTone, PlaysOnTheSoundDeviceAndRejectsBadArguments)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(run_rmtool("tone 440 0.2"), 0);
    for (const char* bad : { "tone", "tone 0 1", "tone 440 0", "tone 440 x", "tone 99999 1", "tone 4x0 1" })
        EXPECT_EQ(run_rmtool(bad), 1) << bad;
    EXPECT_EQ(run_rmtool("tone 440 0.1 /nonexistent-folder/x.raw"), 1);
}
