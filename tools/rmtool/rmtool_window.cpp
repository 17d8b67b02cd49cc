// rmtool window W H SECONDS: opens the game's window through the platform layer, clears
// every frame and prints every input event it delivers, then closes the window.
#include "tools/rmtool/rmtool.h"

#include "engine/talc_base.h"
#include "platform/talc_input.h"
#include "platform/talc_window.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Accepts a whole decimal word from 0 to 16384 and sets the value only on success. A number too
// big for long is clamped by strtol and so fails the range check.
bool parse_int(const char* text, int* value)
{
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end || v < 0 || v > 16384)
        return false;
    *value = int(v);
    return true;
}

long long now_ms()
{
    long s = 0, us = 0;
    talc_time_now(&s, &us);
    // Widened before multiplying, so a 32-bit long can't overflow. 2 s and 345678 us give 2345.
    return (long long)s * 1000 + us / 1000;
}

} // namespace

int rmtool_window(int argc, char** argv)
{
    int width = 0, height = 0;
    char* end = nullptr;
    double seconds = argc == 3 ? strtod(argv[2], &end) : -1;
    // The count test must come first: with a wrong count, end is still null and argv[2] may not
    // exist. The negated range also turns away NaN, which fails both comparisons.
    if (argc != 3 || !parse_int(argv[0], &width) || !parse_int(argv[1], &height) || end == argv[2] || *end
        || !(seconds >= 0 && seconds < 86400)) {
        fprintf(stderr, "usage: rmtool window W H SECONDS\n");
        return 1;
    }
    TalcWindow* window = talc_window_open("rmtool window", width, height, 32, 0, 16, 0, 0);
    if (!window) {
        fprintf(stderr, "rmtool: can't open a %dx%d window\n", width, height);
        return 1;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0); // a watching program sees each event at once
    long long stop = now_ms() + (long long)(seconds * 1000);
    // With 0 seconds the window closes again without drawing a frame.
    while (now_ms() < stop) {
        TalcFrame* frame = talc_frame_begin(window);
        // Without a frame only the drawing is skipped; events are still read. A failed frame end
        // leaves the loop early, yet the window is still closed and the result is 0.
        if (frame) {
            glViewport(0, 0, frame->width, frame->height);
            glClearColor(0.196078f, 0.6f, 0.8f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            if (!talc_frame_end(window))
                break;
        }
        int code = 0, pressed = 0;
        // Empties the queue on each pass, so several events arriving between frames are all
        // printed in that pass.
        while (talc_event_next(window, &code, &pressed)) {
            const char* name = talc_key_name(window, code);
            printf("event 0x%x %s %s\n", code, pressed ? "down" : "up", name ? name : "-");
        }
        talc_sleep(0, 10000);
    }
    talc_window_close(window);
    return 0;
}
