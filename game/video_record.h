// video_record.h: the frames of --record-video: the whole back buffer as one P6 picture
// per frame on a stream (standard output in the game), top row first. A frame is read
// back while the back buffer holds it and written later, so the frame loop can hand it
// out at its paced instant rather than after a draw whose length varies. Each frame goes
// out in one piece through a pipe widened to hold it, so the frame loop never waits
// halfway through a frame for a reader that is slow to wake. Main thread only (reading
// uses the current OpenGL context).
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
    size_t pending = 0;       // bytes of a frame read and not yet written
};

// Bytes of one frame of width x height: the header "P6\n%d %d\n255\n" and the rows.
size_t video_record_frame_bytes(int width, int height);

// Reads width x height pixels of the current read buffer as 8-bit RGB into v as the next
// frame to write, in place of one read and not written. Nothing is read for an empty size
// or when the buffer cannot be allocated (that frame is skipped, which is no failure).
void video_record_read(VideoRecord* v, int width, int height);

// Writes the frame read last to out as one P6 frame, flushed, and only once. 0 when out
// took less than the whole frame (its reader went away); 1 otherwise, also when no frame
// was waiting.
int video_record_write(VideoRecord* v, FILE* out);

// Both at once: the current read buffer written to out as one frame.
int video_record_frame(VideoRecord* v, FILE* out, int width, int height);

void video_record_free(VideoRecord* v);
