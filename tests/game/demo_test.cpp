// Demo headers: what a sound header gives and which hostile ones are refused; the frame
// size per version.
#include "game/demo.h"

#include "engine/stream.h"
#include "support/data_folders.h"
#include "support/test_env.h"
#include "terrain/track_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each fixture test writes header text as a demo file, opens it as a stream and passes it to
// demo_read_header, then checks the returned flag together with the DemoHeader it filled. A header
// is accepted only for a track that has been discovered, so the setup first puts one track,
// millbrook, in fresh data folders. The frame size test needs neither folders nor a stream and
// runs without the fixture.
class DemoHeaderTest : public ::testing::Test {
protected:
    TestDataFolders folders;
    void SetUp() override
    {
        folders = test_data_folders_fresh();
        // An empty terrain file is enough for discovery to count the folder as a track; without it
        // every header naming millbrook would be refused.
        test_env_write_file(folders.game + "/millbrook/terrain.hf", "");
        ASSERT_EQ(track_list_discover(), 1);
    }
    int parse(const std::string& text, DemoHeader* h)
    {
        test_env_write_file(folders.game + "/demos/x.qbdemo", text);
        Stream* s = stream_open("@demos/x.qbdemo", "rb");
        EXPECT_NE(s, nullptr);
        const int ok = demo_read_header(s, h);
        // The stream is closed before the caller looks at the header, so the strings in h must not
        // depend on it.
        stream_close(s);
        return ok;
    }
};

TEST_F(DemoHeaderTest, SoundHeaders)
{
    DemoHeader h;
    const std::string text = "QB05 2 7680 3 1700\nmillbrook\n"
                             "ra250f(2008)|@rider_body-alt1.png|@ra250f-alt1.png|@wheels-alt2.png|@rider_head-alt3.png\n"
                             "17\n"
                             "rc125|||\n"
                             "1234\n";
    // FRAMES stands in for the frame data. The reader has to stop right after the last rider's
    // number line, which makes data_offset the length of the text without it.
    ASSERT_EQ(parse(text + "FRAMES", &h), 1);
    EXPECT_EQ(h.version, 5);
    EXPECT_EQ(h.riders, 2);
    EXPECT_EQ(h.duration_ticks, 7680);
    EXPECT_EQ(h.laps, 3);
    EXPECT_EQ(h.has_laps, 1);
    EXPECT_EQ(h.gate_drop_tick, 1700);
    EXPECT_STREQ(h.track, "millbrook");
    EXPECT_EQ(h.data_offset, (long long)text.size());
    EXPECT_STREQ(h.rider[0].bike, "ra250f(2008)");
    EXPECT_STREQ(h.rider[0].rider_body, "@rider_body-alt1.png");
    EXPECT_STREQ(h.rider[0].bike_graphics, "@ra250f-alt1.png");
    EXPECT_STREQ(h.rider[0].wheel_graphics, "@wheels-alt2.png");
    EXPECT_STREQ(h.rider[0].helmet, "@rider_head-alt3.png");
    EXPECT_STREQ(h.rider[0].number, "17");
    // A bike name and three "|": empty names and no helmet, all none; three characters of
    // the number.
    EXPECT_STREQ(h.rider[1].bike, "rc125");
    EXPECT_EQ(h.rider[1].rider_body, nullptr);
    EXPECT_EQ(h.rider[1].bike_graphics, nullptr);
    EXPECT_EQ(h.rider[1].wheel_graphics, nullptr);
    EXPECT_EQ(h.rider[1].helmet, nullptr);
    EXPECT_STREQ(h.rider[1].number, "123");

    // Four fields: the gate drop defaults to 14 s.
    ASSERT_EQ(parse("QB05 0 0 5\nmillbrook\n", &h), 1);
    EXPECT_EQ(h.laps, 5);
    // 14 s at 128 ticks a second is 1792 ticks.
    EXPECT_EQ(h.gate_drop_tick, 1792);
    // Three fields: no laps, so the caller's stay.
    ASSERT_EQ(parse("QB04 0 640\nmillbrook\n", &h), 1);
    EXPECT_EQ(h.version, 4);
    // h is reused and had has_laps set to 1 by the first parse, so the reader must write the 0
    // itself.
    EXPECT_EQ(h.has_laps, 0);
    EXPECT_EQ(h.gate_drop_tick, 1792);
}

TEST_F(DemoHeaderTest, HostileHeaders)
{
    struct Case { const char* what; std::string text; int ok; } cases[] = {
        { "41 riders", "QB05 41 0 3\nmillbrook\n", 0 },
        { "negative riders", "QB05 -1 0 3\nmillbrook\n", 0 },
        { "40 riders, none given", "QB05 40 0 3\nmillbrook\n", 0 },
        { "two fields", "QB05 1\nmillbrook\n", 0 },
        { "version 6", "QB06 0 0 3\nmillbrook\n", 0 },
        { "not a demo", "PK\x03\x04 0 0 3\nmillbrook\n", 0 },
        { "track without a line end", "QB05 0 0 3\nmillbrook", 0 },
        { "track outside the data", "QB05 0 0 3\n../x\n", 0 },
        { "unknown track", "QB05 0 0 3\nnowhere\n", 0 },
        { "rider line without its end", "QB05 1 0 3\nmillbrook\nra250f|||", 0 },
        { "number without its end", "QB05 1 0 3\nmillbrook\nra250f|||\n12", 0 },
        { "empty file", "", 0 },
        { "a long track line", "QB05 0 0 3\n" + std::string(2000, 'm') + "\n", 0 },
    };
    for (const Case& c : cases) {
        // A new header for each case, so nothing is left over from the one before. Rows that fail
        // late, such as the number without its end, have already got past the rider count and the
        // track, yet both must come back empty.
        DemoHeader h;
        EXPECT_EQ(parse(c.text, &h), c.ok) << c.what;
        EXPECT_EQ(h.track, nullptr) << c.what;
        EXPECT_EQ(h.riders, 0) << c.what;
    }
    // Graphics names that are not "@" data names inside the data folders are none.
    DemoHeader h;
    // A bad graphics name drops only its own field and the header is still accepted. The last name
    // is kept although no such file was written.
    ASSERT_EQ(parse("QB05 1 0 3\nmillbrook\nra250f|/x.png|x.png|@../x.png|@ok.png\n1\n", &h), 1);
    EXPECT_EQ(h.rider[0].rider_body, nullptr);
    EXPECT_EQ(h.rider[0].bike_graphics, nullptr);
    EXPECT_EQ(h.rider[0].wheel_graphics, nullptr);
    EXPECT_STREQ(h.rider[0].helmet, "@ok.png");
}

// A version without a known frame layout gives 0, so a caller must test the size before dividing
// by it.
TEST(DemoFrameSize, ByVersion)
{
    EXPECT_EQ(demo_frame_size(4), 26);
    EXPECT_EQ(demo_frame_size(5), 39);
    EXPECT_EQ(demo_frame_size(3), 0);
    EXPECT_EQ(demo_frame_size(6), 0);
}

} // namespace
