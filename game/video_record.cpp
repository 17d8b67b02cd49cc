#include "game/video_record.h"

#include <algorithm>
#include <cstdlib>

#include "engine/gl.h"
#include "platform/host/host_fs.h"

namespace {

int header_bytes(int width, int height)
{
    return snprintf(nullptr, 0, "P6\n%d %d\n255\n", width, height);
}

} // namespace

size_t video_record_frame_bytes(int width, int height)
{
    return (size_t)header_bytes(width, height) + (size_t)width * 3 * (size_t)height;
}

void video_record_read(VideoRecord* v, int width, int height)
{
    v->pending = 0;
    if (width <= 0 || height <= 0)
        return;
    const size_t row = (size_t)width * 3;
    const int header = header_bytes(width, height);
    const size_t bytes = video_record_frame_bytes(width, height);
    if (bytes > v->capacity) {
        free(v->frame);
        v->frame = static_cast<uint8_t*>(malloc(bytes));
        v->capacity = v->frame ? bytes : 0;
        if (!v->frame)
            return;
    }
    // The terminating NUL lands on the first pixel byte, which the read-back overwrites.
    snprintf(reinterpret_cast<char*>(v->frame), (size_t)header + 1, "P6\n%d %d\n255\n", width, height);
    uint8_t* rows = v->frame + header;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows);
    // OpenGL gives the rows bottom-up; the picture wants the top row first.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rows + row * (size_t)top, rows + row * (size_t)(top + 1), rows + row * (size_t)bottom);
    v->pending = bytes;
}

int video_record_write(VideoRecord* v, FILE* out)
{
    const size_t bytes = v->pending;
    if (bytes == 0)
        return 1;
    v->pending = 0;
    // Once per larger frame size: a pipe that cannot be widened is written all the same,
    // waiting on its reader as it must.
    if (bytes > v->pipe_asked) {
        host_fs_widen_pipe(out, (long)bytes);
        v->pipe_asked = bytes;
    }
    // One write of the whole frame: stdio hands a block this large straight to the system.
    return fwrite(v->frame, 1, bytes, out) == bytes && fflush(out) == 0;
}

int video_record_frame(VideoRecord* v, FILE* out, int width, int height)
{
    video_record_read(v, width, height);
    return video_record_write(v, out);
}

void video_record_free(VideoRecord* v)
{
    free(v->frame);
    *v = VideoRecord{};
}
