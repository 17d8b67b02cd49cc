// A learned-lines file of a three-row track, read whole as race set-up reads it.
#include "engine/runtime.h"
#include "fuzz/support/fuzz_support.h"
#include "sim/lines.h"
#include "sim/racing_line.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_init(FUZZ_NO_GL);
    current_track = "fuzz_lines";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_write("fuzz_lines/lines_novice", data, size);
    racing_line_tables_alloc(3);
    lines_load(0);
    racing_line_tables_free();
    return 0;
}
