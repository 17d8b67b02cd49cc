// bench_track: loading the default track whole and hashing its files.
//   track_discovery: N ms        discovering the tracks, which builds the file index first
//   track_load_millbrook: N ms   track_load of millbrook as mkdata writes it, the first load
//                                of the run: ground, gates, line tables, flaggers, billboards,
//                                statues with models and shapes, lighting, map, statue grid
//   track_hash: N MB/s           the track hash's reading and digesting of millbrook's hashed
//                                files through the stream layer (archive members)
// With an argument, the data set in that folder is used; otherwise mkdata writes one into
// a temporary folder first.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/ripemd160.h"
#include "engine/runtime.h"
#include "engine/stream.h"
#include "game/track.h"
#include "platform/host/host_egl.h"
#include "terrain/track_list.h"
#include "terrain/track_objects_internal.h"
#include "tools/common/bench_data.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long file_size(const std::string& name)
{
    Stream* s = stream_open(name.c_str(), "rb");
    if (!s)
        return 0;
    long n = 0;
    char chunk[1024];
    for (int got; (got = stream_read(s, chunk, sizeof chunk)) > 0;)
        n += got;
    stream_close(s);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    const BenchData data = bench_data_open(argc, argv, "bench_track");
    if (data.folder.empty())
        return 1;
    if (!host_egl_open_headless()) {
        fprintf(stderr, "bench_track: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }

    // As at start-up, the tracks are discovered (which builds the file index) before any
    // track is loaded; a track that discovery did not list is refused.
    auto start = std::chrono::steady_clock::now();
    track_list_discover();
    const double discover_s = seconds_since(start);
    current_track = "millbrook";
    start = std::chrono::steady_clock::now();
    if (!track_load()) {
        fprintf(stderr, "bench_track: millbrook does not load from %s\n", data.folder.c_str());
        return 1;
    }
    const double load_s = seconds_since(start);
    track_free();
    printf("track_discovery: %.1f ms\n", discover_s * 1000.0);
    printf("track_load_millbrook: %.1f ms\n", load_s * 1000.0);

    const char* files[] = { "terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo",
                            "timing_gates", "statues" };
    long bytes = 0;
    for (const char* f : files)
        bytes += file_size(std::string("@millbrook/") + f);
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        start = std::chrono::steady_clock::now();
        Ripemd160State d;
        for (int k = 0; k < 10; ++k) {
            ripemd160_init(&d);
            for (const char* f : files)
                track_hash_file(&d, (std::string("@millbrook/") + f).c_str());
            ripemd160_final(&d);
        }
        best = std::min(best, seconds_since(start));
    }
    printf("track_hash: %.1f MB/s\n", 10.0 * (double)bytes / best / 1e6);
    bench_data_done(data);
    return 0;
}
