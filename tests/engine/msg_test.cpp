/*
 * Posts messages through msg_post and msg_postf and checks the two places they reach:
 * message_ring, which keeps lines cut to a fixed length, and the log, which gets the whole text.
 * The ring and game_clock are globals, so the fixture resets both before each test, and line
 * numbers in the expectations count from 0. The log is read back only after the posts.
 */
#include "engine/msg.h"

#include "engine/game_clock.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class MessageRingTest : public testing::Test {
protected:
    void SetUp() override
    {
        memset(&message_ring, 0, sizeof message_ring);
        game_clock = 0.0;
    }
};

} // namespace

TEST_F(MessageRingTest, ThousandAndFirstMessageOverwritesLineZero)
{
    char text[32];
    for (int i = 0; i < 998; ++i) {
        snprintf(text, sizeof text, "message %d", i);
        msg_post(text);
    }
    EXPECT_EQ(message_ring.message_next, 998);
    msg_post("message 998");
    EXPECT_EQ(message_ring.message_next, 999);
    msg_post("message 999");
    EXPECT_EQ(message_ring.message_next, 0);
    EXPECT_STREQ(message_ring.message_lines[0], "message 0");
    msg_post("message 1000");
    EXPECT_EQ(message_ring.message_next, 1);
    EXPECT_STREQ(message_ring.message_lines[0], "message 1000");
    EXPECT_STREQ(message_ring.message_lines[999], "message 999");
    EXPECT_STREQ(message_ring.message_lines[1], "message 1");
}

TEST_F(MessageRingTest, LongMessageGoesWholeToTheLogAndCutToTheRing)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += char('a' + i % 26);
    msg_post(text.c_str());
    // 127 characters and the terminating zero take 128 bytes.
    EXPECT_EQ(std::string(message_ring.message_lines[0]), text.substr(0, 127));
    const std::string log = test_env_read_file(test_env_log_path());
    EXPECT_NE(log.find("] " + text + "\n"), std::string::npos);
}

TEST_F(MessageRingTest, LineFeedIsAddedOnlyInTheLog)
{
    msg_post("no line end");
    msg_post("own line end\n");
    msg_post("");
    EXPECT_STREQ(message_ring.message_lines[0], "no line end");
    EXPECT_STREQ(message_ring.message_lines[1], "own line end\n"); // kept in the ring
    EXPECT_STREQ(message_ring.message_lines[2], "");
    const std::string log = test_env_read_file(test_env_log_path());
    // The "[" opens the next entry, so a match proves exactly one line feed between the two.
    EXPECT_NE(log.find("] no line end\n["), std::string::npos);
    EXPECT_NE(log.find("] own line end\n["), std::string::npos);
    EXPECT_EQ(log.find("own line end\n\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 3), "] \n"); // the empty text as an empty line
}

TEST_F(MessageRingTest, SixMessagesShowFiveAndExpireTwoSecondsAfterTheLast)
{
    for (int i = 0; i < 6; ++i) {
        game_clock = 10.0 + i;
        msg_post("m");
        EXPECT_EQ(message_ring.message_visible, i < 5 ? i + 1 : 5);
    }
    // The sixth post happens at 15.0, and two seconds more give 17.0.
    EXPECT_DOUBLE_EQ(message_ring.message_expiry, 17.0);
}

TEST_F(MessageRingTest, FormattedPost)
{
    msg_postf("lap %d of %s", 3, "millbrook");
    EXPECT_STREQ(message_ring.message_lines[0], "lap 3 of millbrook");
    EXPECT_EQ(message_ring.message_visible, 1);
    const std::string name(1500, 'q'); // longer than any fixed buffer: the log still gets all
    msg_postf("<%s>", name.c_str());
    // The "<" uses one of the 127 characters, which leaves room for 126 of the name.
    EXPECT_EQ(std::string(message_ring.message_lines[1]), "<" + name.substr(0, 126));
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("] <" + name + ">\n"), std::string::npos);
}
