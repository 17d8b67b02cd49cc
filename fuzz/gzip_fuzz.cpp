// gzip data read through the stream layer to its end, in the mix of reads the readers use
// (bytes, lines, blocks), then closed.
#include "engine/stream.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_write("input.gz", data, size);
    // Opened without the suffix, so the stream layer takes it as gzip data.
    Stream* s = stream_open(path.substr(0, path.size() - 3).c_str(), "rb");
    if (!s)
        return 0;
    char line[300];
    char block[5000];
    for (int turn = 0;; ++turn) {
        int got;
        if (turn % 3 == 0)
            got = stream_getc(s) >= 0;
        else if (turn % 3 == 1)
            got = stream_gets(s, line, sizeof line) != nullptr;
        else
            got = stream_read(s, block, sizeof block) > 0;
        if (!got)
            break;
    }
    stream_close(s);
    return 0;
}
