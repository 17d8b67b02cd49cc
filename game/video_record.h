// video_record.h: the frames of --record-video: the whole back buffer as one P6 picture
// per frame on a stream (standard output in the game), top row first. Each frame goes out
// in one piece through a pipe widened to hold it, so the frame loop never waits halfway
// through a frame for a reader that is slow to wake. Main thread only (it reads the
// current OpenGL context).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The frame buffer, kept from frame to frame, and what the pipe was asked to hold. The
// caller owns it; video_record_free gives the buffer back.
struct VideoRecord {
    uint8_t* frame = nullptr; // the header, then the rows top row first
    size_t capacity = 0;      // bytes allocated at frame
    size_t pipe_asked = 0;    // the largest frame the pipe was widened for
};

// Bytes of one frame of width x height: the header "P6\n%d %d\n255\n" and the rows.
size_t video_record_frame_bytes(int width, int height);

// Reads width x height pixels of the current read buffer as 8-bit RGB and writes them to
// out as one P6 frame, flushed. 0 when out took less than the whole frame (its reader went
// away); a frame whose buffer cannot be allocated is not written, which is no failure.
int video_record_frame(VideoRecord* v, FILE* out, int width, int height);

void video_record_free(VideoRecord* v);
