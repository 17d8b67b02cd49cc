// mkdata OUT [--no-lines]: writes the sample data set into the folder OUT, deterministically.
// Each piece lives in its own mkdata_*.cpp; the order below is the order of writing. The
// learned lines come last, ridden on the rest; --no-lines leaves them out (they take the
// most time, and most tests of the data need none).
#include "tools/mkdata/mkdata.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    const bool lines = argc == 2;
    if (argc < 2 || argc > 3 || (argc == 3 && strcmp(argv[2], "--no-lines") != 0)) {
        fprintf(stderr, "usage: mkdata OUT [--no-lines]\n");
        return 1;
    }
    const std::string out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        fprintf(stderr, "mkdata: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    struct Piece { const char* name; int (*write)(const std::string& out); };
    const Piece pieces[] = {
        { "zzzz.saf", mkdata_zzzz },
        { "models", mkdata_models },
        { "millbrook", mkdata_track },
        { "millbrook objects", mkdata_track_objects },
        { "fonts", mkdata_fonts },
        { "images", mkdata_images },
        { "sounds", mkdata_sounds },
        { "series", mkdata_series },
        { "lines", lines ? mkdata_lines : nullptr },
    };
    for (const Piece& p : pieces)
        if (p.write && !p.write(out)) {
            fprintf(stderr, "mkdata: %s failed\n", p.name);
            return 1;
        }
    return 0;
}
