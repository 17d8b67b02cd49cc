// bench_terrain: the ground queries the physics runs every step and the load of the
// default track's ground.
//   height_at: N Mcalls/s          terrain_height_at over random points of millbrook
//   torus_contact: N us            one tyre against the ground, wheels resting on it
//   ground_load_millbrook: N ms    terrain_load of millbrook from its archive, first load,
//                                  its 16 tile textures decoded and uploaded
//   lod_full_pass_n10, terrain_draw_cpu, clip_compose_128: the renderer's, see
//                                  bench/support/terrain_render_bench.h
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/terrain_render_bench.h"
#include "platform/host/host_egl.h"
#include "sim/contact_terrain.h"
#include "terrain/terrain.h"
#include "tools/common/image_write.h"
#include "tools/common/saf_writer.h"
#include "tools/common/terrain_fixture.h"
#include "tools/common/track_ground.h"

namespace {

volatile float sink;

} // namespace

int main()
{
    const TrackGround g = track_ground_millbrook();
    Terrain t{};
    terrain_fixture_build(&t, g.samples, g.spacing,
                          [&](int ix, int iz) { return g.heights[(size_t)ix + (size_t)g.samples * iz]; });

    // Points spread over the ground, read in a cache-friendly order like the physics does
    // (each bike asks around itself), plus some beyond the edge.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> where(-20.0f, t.size + 20.0f), near(-3.0f, 3.0f);
    std::vector<float> xs(1 << 16), zs(1 << 16);
    for (size_t i = 0; i < xs.size(); i += 64) {
        const float cx = where(rng), cz = where(rng);
        for (size_t k = 0; k < 64; ++k) {
            xs[i + k] = cx + near(rng);
            zs[i + k] = cz + near(rng);
        }
    }
    // Each figure is the best of three runs, so that other work on the machine counts less.
    const int rounds = 200;
    float acc = 0;
    double height_s = INFINITY;
    auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < 3; ++run) {
        start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r)
            for (size_t i = 0; i < xs.size(); ++i)
                acc += terrain_height_at(&t, xs[i], zs[i]);
        height_s = std::fmin(height_s, bench_seconds_since(start));
    }
    sink = acc;
    printf("height_at: %.1f Mcalls/s\n", (double)rounds * (double)xs.size() / height_s / 1e6);

    // Wheels of a bike: R 0.9 ft, r 0.25 ft, sitting a little into the ground, leaning.
    struct Pose { float c[3], a[3]; };
    std::vector<Pose> poses(4096);
    std::uniform_real_distribution<float> inside(10.0f, t.size - 10.0f), unit(-1.0f, 1.0f);
    for (Pose& p : poses) {
        p.c[0] = inside(rng);
        p.c[2] = inside(rng);
        p.c[1] = terrain_height_at(&t, p.c[0], p.c[2]) + 0.9f + 0.25f - 0.05f + 0.1f * unit(rng);
        const float yaw = 3.14159265f * unit(rng), lean = 0.5f * unit(rng);
        p.a[0] = std::cos(yaw) * std::cos(lean);
        p.a[1] = std::sin(lean);
        p.a[2] = std::sin(yaw) * std::cos(lean);
    }
    int hits = 0;
    const int torus_rounds = 20;
    double torus_s = INFINITY;
    for (int run = 0; run < 3; ++run) {
        start = std::chrono::steady_clock::now();
        for (int r = 0; r < torus_rounds; ++r)
            for (const Pose& p : poses) {
                float point[3], normal[3], depth;
                hits += contact_torus_terrain_at(&t, p.c, p.a, 0.9f, 0.25f, point, normal, &depth);
            }
        torus_s = std::fmin(torus_s, bench_seconds_since(start));
    }
    sink = (float)hits;
    printf("torus_contact: %.2f us\n", torus_s / (torus_rounds * (double)poses.size()) * 1e6);
    terrain_free(&t);

    // The archive as mkdata writes it, in a data folder of its own; nothing else is read.
    std::string root = std::filesystem::temp_directory_path().string() + "/bench_terrain_XXXXXX";
    if (!mkdtemp(root.data())) {
        fprintf(stderr, "bench_terrain: no temporary folder\n");
        return 1;
    }
    std::vector<SafMember> members;
    for (const TrackFile& f : track_ground_files(g, 0))
        members.push_back({ "millbrook/" + f.name, f.bytes });
    // Ground tiles of the size the sample data uses, so the load decodes and uploads them.
    std::vector<uint8_t> tile(256 * 256 * 3);
    for (size_t i = 0; i < tile.size(); ++i)
        tile[i] = (uint8_t)(rng() >> 24);
    members.push_back({ "grass.png", image_png_bytes(tile.data(), 256, 256, 3) });
    members.push_back({ "dirt.png", image_png_bytes(tile.data(), 256, 256, 3) });
    for (int mask = 1; mask < 15; ++mask) {
        char name[64];
        snprintf(name, sizeof name, "grass-dirt-%d%d%d%d.png", mask >> 3 & 1, mask >> 2 & 1,
                 mask >> 1 & 1, mask & 1);
        members.push_back({ name, image_png_bytes(tile.data(), 256, 256, 3) });
    }
    if (!saf_write(root + "/millbrook.saf", members))
        return 1;
    setenv("QB_HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/user").c_str(), 1);
    setenv("TALC_LOGFILE", (root + "/log.txt").c_str(), 1);
    if (!host_egl_open_headless()) {
        fprintf(stderr, "bench_terrain: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    start = std::chrono::steady_clock::now();
    const int loaded = terrain_load(terrain, "@millbrook");
    const double load_s = bench_seconds_since(start);
    terrain_free(terrain);
    std::filesystem::remove_all(root);
    if (!loaded) {
        fprintf(stderr, "bench_terrain: millbrook did not load\n");
        return 1;
    }
    printf("ground_load_millbrook: %.1f ms\n", load_s * 1e3);
    return terrain_render_bench_run() ? 0 : 1;
}
