// Video frames written into pipes: a frame the widened pipe holds goes in without its
// reader, one larger than any pipe reaches a slow reader whole and top row first, a
// reader that leaves halfway fails the frame without ending the process, and a frame read
// back goes out later as it was read, once.
#include "game/video_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/gl.h"
#include "platform/host/host_fs.h"
#include "support/gl_context.h"

namespace {

long pipe_max_size()
{
    long max = 0;
    if (FILE* f = fopen("/proc/sys/fs/pipe-max-size", "r")) {
        if (fscanf(f, "%ld", &max) != 1)
            max = 0;
        fclose(f);
    }
    return max;
}

// Rows of 1024 pixels enough for a frame that outgrows the largest pipe by more than
// margin bytes.
int rows_beyond_any_pipe(long margin)
{
    return int((pipe_max_size() + margin) / (1024 * 3)) + 2;
}

// The target cleared blue, with its top row red and its bottom row green.
void draw_rows(int width, int height)
{
    ASSERT_TRUE(gl_context_target(width, height));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height - 1, width, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, width, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The header and the rows of the picture draw_rows makes, as a P6 file holds them.
std::string expected_frame(int width, int height)
{
    std::string frame = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const std::string red = std::string("\xff\x00\x00", 3), green = std::string("\x00\xff\x00", 3), blue = std::string("\x00\x00\xff", 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame += y == 0 ? red : y == height - 1 ? green : blue;
    return frame;
}

// The whole of f from its start is text, no byte more.
void expect_file_holds_exactly(FILE* f, const std::string& text)
{
    std::string got(text.size() + 1, '\0');
    rewind(f);
    EXPECT_EQ(fread(got.data(), 1, got.size(), f), text.size());
    got.resize(text.size());
    EXPECT_TRUE(got == text);
}

struct Pipe {
    int fds[2] = { -1, -1 };
    FILE* out = nullptr; // the write end
    Pipe()
    {
        if (pipe(fds) == 0)
            out = fdopen(fds[1], "w");
    }
    ~Pipe()
    {
        if (out)
            fclose(out);
        if (fds[0] >= 0)
            close(fds[0]);
    }
    long room() const { return fcntl(fds[0], F_GETPIPE_SZ); }
};

TEST_F(GlTest, AFrameTheWidenedPipeHoldsGoesInWithoutItsReader)
{
    const int w = 640, h = 480;
    const size_t bytes = video_record_frame_bytes(w, h);
    ASSERT_EQ(bytes, 15u + 640u * 480u * 3u);
    if (pipe_max_size() < (long)bytes)
        GTEST_SKIP() << "this system's pipes cannot hold a whole frame";
    draw_rows(w, h);
    Pipe p;
    ASSERT_TRUE(p.out);
    ASSERT_LT(p.room(), (long)bytes); // a new pipe is narrower than a frame
    // Non-blocking: a pipe left narrow fails the write instead of waiting for ever.
    fcntl(p.fds[1], F_SETFL, fcntl(p.fds[1], F_GETFL) | O_NONBLOCK);
    VideoRecord v;
    EXPECT_EQ(video_record_frame(&v, p.out, w, h), 1);
    EXPECT_GE(p.room(), (long)bytes);
    std::string got(bytes, '\0');
    EXPECT_EQ(read(p.fds[0], got.data(), bytes), (ssize_t)bytes);
    EXPECT_TRUE(got == expected_frame(w, h));
    video_record_free(&v);
}

TEST_F(GlTest, AFrameLargerThanAnyPipeReachesASlowReaderWholeTopRowFirst)
{
    // Taller than the largest pipe holds: the writer has to wait for the reader midway.
    const int w = 1024, h = rows_beyond_any_pipe(0);
    draw_rows(w, h);
    Pipe p;
    ASSERT_TRUE(p.out);
    std::string got;
    std::thread reader([&] {
        char chunk[8192];
        ssize_t n;
        while ((n = read(p.fds[0], chunk, sizeof chunk)) > 0) {
            got.append(chunk, size_t(n));
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    VideoRecord v;
    // Two frames: the second reuses the buffer and the pipe's room.
    EXPECT_EQ(video_record_frame(&v, p.out, w, h), 1);
    EXPECT_EQ(video_record_frame(&v, p.out, w, h), 1);
    fclose(p.out);
    p.out = nullptr;
    reader.join();
    const std::string frame = expected_frame(w, h);
    ASSERT_EQ(got.size(), 2 * frame.size());
    EXPECT_TRUE(got == frame + frame);
    video_record_free(&v);
}

TEST_F(GlTest, AReaderLeavingMidFrameFailsTheFrameAndTheProcessGoesOn)
{
    host_fs_ignore_broken_pipe(); // as the game does first thing
    // The reader takes one 64 KiB read: the rest of the frame still does not fit after it.
    const int w = 1024, h = rows_beyond_any_pipe(2 * 65536);
    draw_rows(w, h);
    Pipe p;
    ASSERT_TRUE(p.out);
    std::thread reader([&] {
        char chunk[65536];
        EXPECT_GT(read(p.fds[0], chunk, sizeof chunk), 0);
        close(p.fds[0]);
        p.fds[0] = -1;
    });
    VideoRecord v;
    EXPECT_EQ(video_record_frame(&v, p.out, w, h), 0);
    reader.join();
    video_record_free(&v);
}

TEST_F(GlTest, AFrameToAFileIsWrittenAsItIsAndNoPipeIsWidened)
{
    const int w = 33, h = 7; // rows of 99 bytes: no row alignment to lean on
    draw_rows(w, h);
    FILE* f = tmpfile();
    ASSERT_TRUE(f);
    EXPECT_EQ(host_fs_widen_pipe(f, 1 << 20), 0);
    VideoRecord v;
    EXPECT_EQ(video_record_frame(&v, f, w, h), 1);
    expect_file_holds_exactly(f, expected_frame(w, h));
    fclose(f);
    video_record_free(&v);
}

TEST_F(GlTest, AFrameReadBackIsWrittenLaterAsItWasReadAndOnlyOnce)
{
    const int w = 16, h = 5;
    draw_rows(w, h);
    FILE* f = tmpfile();
    ASSERT_TRUE(f);
    VideoRecord v;
    EXPECT_EQ(video_record_write(&v, f), 1); // nothing read yet: nothing written
    video_record_read(&v, w, h);
    // What is drawn after the read-back (the menu, in the game) is not in the frame.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(video_record_write(&v, f), 1);
    EXPECT_EQ(video_record_write(&v, f), 1);
    video_record_read(&v, 0, h); // an empty frame is not read and leaves nothing to write
    EXPECT_EQ(video_record_write(&v, f), 1);
    expect_file_holds_exactly(f, expected_frame(w, h));
    fclose(f);
    video_record_free(&v);
}

} // namespace
