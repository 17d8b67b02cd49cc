// The rider frame history ring and the interpolation of two rider frames.
#include "game/frame_history.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Frame {
    uint8_t b[RIDER_FRAME_SIZE] = {};
};

Frame filled(uint8_t v)
{
    Frame f;
    memset(f.b, v, sizeof f.b);
    return f;
}

class FrameHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame_history_clear();
        race = RaceState{};
    }
};

TEST_F(FrameHistoryTest, PushKeepsOneEntryPerTickAndWraps)
{
    const Frame a = filled(1), b = filled(2);
    frame_history_push(3, 10, a.b);
    frame_history_push(3, 10, b.b); // same tick: ignored
    EXPECT_EQ(frame_history.newest[3], 1);
    EXPECT_EQ(frame_history.entries[3][1].frame[0], 1);
    for (int t = 11; t < 11 + 127; t++)
        frame_history_push(3, t, b.b);
    EXPECT_EQ(frame_history.newest[3], 0);
    EXPECT_EQ(frame_history.entries[3][0].tick, 137);
    frame_history_clear();
    EXPECT_EQ(frame_history.entries[3][0].tick, -1);
    EXPECT_EQ(frame_history.newest[3], 0);
}

TEST_F(FrameHistoryTest, LookupTable)
{
    // Frames whose first position field is tick * 1000 (bytes 0-2).
    auto frame_at = [](int tick) {
        Frame f = filled(0x80);
        const unsigned code = (unsigned)tick * 1000;
        f.b[0] = (uint8_t)code;
        f.b[1] = (uint8_t)(code >> 8);
        f.b[2] = (uint8_t)(code >> 16);
        return f;
    };
    for (int tick : { 100, 104, 108 })
        frame_history_push(5, tick, frame_at(tick).b);
    struct Case { int tick; unsigned code; } cases[] = {
        { 104, 104000 },  // stored exactly
        { 101, 101000 },  // a quarter of the way from 100 to 104
        { 107, 107000 },
        { 100, 100000 },
        { 90, 100000 },   // before the oldest: the oldest
        { 200, 108000 },  // after the newest: the newest
    };
    for (const Case& c : cases) {
        Frame out;
        frame_history_at(5, c.tick, out.b);
        const unsigned code = out.b[0] | out.b[1] << 8 | out.b[2] << 16;
        EXPECT_NEAR((double)code, (double)c.code, 1.0) << c.tick;
    }
    // A slot with nothing stored and no bike: zeros.
    Frame out = filled(9);
    frame_history_at(6, 50, out.b);
    EXPECT_EQ(memcmp(out.b, filled(0).b, RIDER_FRAME_SIZE), 0);
}

TEST_F(FrameHistoryTest, LerpFields)
{
    Frame a = filled(0), b = filled(0);
    // Quaternions: the identity (w first) in both.
    for (int q : { 9, 26 }) {
        a.b[q] = b.b[q] = 0xff, a.b[q + 1] = b.b[q + 1] = 0xff;
        for (int i = 1; i < 4; i++)
            a.b[q + 2 * i] = b.b[q + 2 * i] = 0xff, a.b[q + 2 * i + 1] = b.b[q + 2 * i + 1] = 0x7f;
    }
    a.b[17] = 0, b.b[17] = 200;   // steering
    a.b[34] = 250, b.b[34] = 5;   // a wheel turning forward through 0
    a.b[35] = 5, b.b[35] = 250;   // a wheel going back a little
    a.b[36] = 0x32, b.b[36] = 0x5a; // state: high nibble a's, low 2 -> 10
    a.b[37] = 0, a.b[38] = 0, b.b[37] = 0xff, b.b[38] = 0xff; // engine speed
    Frame out;
    frame_lerp(a.b, b.b, 0.5f, out.b);
    EXPECT_EQ(out.b[17], 100);
    EXPECT_EQ(out.b[36], 0x36);
    EXPECT_EQ(out.b[37] | out.b[38] << 8, 0x7fff);
    EXPECT_GE(out.b[9] | out.b[10] << 8, 0xfffe); // still the identity, to rounding
    // Forward from 250 through 0 to 5: 252.5 and 2.5 of 255 a quarter and three quarters
    // of the way; the second wheel goes back from 5 through 0 to 250.
    frame_lerp(a.b, b.b, 0.25f, out.b);
    EXPECT_EQ(out.b[34], 252);
    EXPECT_EQ(out.b[35], 2);
    frame_lerp(a.b, b.b, 0.75f, out.b);
    EXPECT_EQ(out.b[34], 2);
    EXPECT_EQ(out.b[35], 252);
}

} // namespace
