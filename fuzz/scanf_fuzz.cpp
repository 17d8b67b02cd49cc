// stream_scanf over every format the readers pass it. The first byte picks the format;
// the rest is the file, scanned with that format until a call stores nothing.
#include "engine/stream.h"
#include "fuzz/support/fuzz_support.h"

namespace {
// All the formats store into these shared buffers, so each must hold the largest use: f[8] and
// d[3] are the highest elements filled, and a string conversion of width N needs N + 1 chars for
// its terminator, hence 1024 for %1023s, 81 for %80s and 2 for %1[#]. A wider format needs its
// buffer enlarged first.
float f[12];
int d[4];
char name[3][1024];
char token[81];
char mark[2];

using Scan = int (*)(Stream*);
// The first input byte selects by position, so adding, removing or reordering entries changes
// which format a stored input runs. With 18 entries, a first byte of 20 gives index 2, the %80s
// format.
const Scan SCANS[] = {
    [](Stream* s) { return stream_scanf(s, " %1023s ", name[0]); },
    [](Stream* s) { return stream_scanf(s, " %1[#]%*[^\n]", mark); },
    [](Stream* s) { return stream_scanf(s, " %80s ", token); },
    [](Stream* s) { return stream_scanf(s, " [ %f %f %f ] %f ", &f[0], &f[1], &f[2], &f[3]); },
    [](Stream* s) { return stream_scanf(s, " [ %f %f %f ] %f %f ", &f[0], &f[1], &f[2], &f[3], &f[4]); },
    [](Stream* s) {
        return stream_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &f[0], &f[1], &f[2], &f[3], &f[4],
                            &d[0], &d[1], &d[2], &d[3]);
    },
    [](Stream* s) {
        return stream_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &f[0], &f[1], &f[2], &f[3],
                            &f[4], &f[5], &f[6], &f[7], &f[8]);
    },
    [](Stream* s) { return stream_scanf(s, "%15s", token); },
    [](Stream* s) { return stream_scanf(s, "%d ", &d[0]); },
    [](Stream* s) { return stream_scanf(s, "%d %d %d %d", &d[0], &d[1], &d[2], &d[3]); },
    [](Stream* s) { return stream_scanf(s, "%d %f %f %f ", &d[0], &f[0], &f[1], &f[2]); },
    [](Stream* s) { return stream_scanf(s, "%d", &d[0]); },
    [](Stream* s) { return stream_scanf(s, "%f %f %f %f", &f[0], &f[1], &f[2], &f[3]); },
    [](Stream* s) {
        return stream_scanf(s, "%f [ %f %f %f ] [ %f %f %f ] ", &f[0], &f[1], &f[2], &f[3], &f[4],
                            &f[5], &f[6]);
    },
    [](Stream* s) { return stream_scanf(s, "%f", &f[0]); },
    [](Stream* s) {
        return stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &f[0], &f[1], &f[2], &f[3],
                            name[0], name[1], name[2]);
    },
    [](Stream* s) { return stream_scanf(s, "[ %f %f %f ] %f %f %1023s ", &f[0], &f[1], &f[2], &f[3], &f[4], name[0]); },
    [](Stream* s) { return stream_scanf(s, "[ %f %f ] %f %f %f %1023s ", &f[0], &f[1], &f[2], &f[3], &f[4], name[0]); },
};
const size_t SCAN_COUNT = sizeof SCANS / sizeof SCANS[0];
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is no format to pick, and size - 1 would wrap around to a huge
    // size_t.
    if (size < 1)
        return 0;
    const Scan scan = SCANS[data[0] % SCAN_COUNT];
    // The temporary path string lives until the whole expression is done, so c_str() stays valid
    // during stream_open. A one-byte input scans an empty file.
    Stream* s = stream_open(fuzz_write("input", data + 1, size - 1).c_str(), "rb");
    if (!s)
        return 0;
    // Every call that stores something consumes at least one byte.
    while (scan(s) > 0) {
    }
    stream_close(s);
    return 0;
}
