/*
 * Times three jobs of the terrain renderer in turn: threshold passes over random ground, draws of
 * millbrook, and composing ground textures. One Terrain serves them all: it is freed after the
 * first job, rebuilt as millbrook, then given tiles, shading and caches for the last. The first
 * two figures are printed before the headless context is opened here, so a failure there returns 0
 * with both already out.
 */
#include "bench/support/bench_support.h"
#include "bench/support/terrain_render_bench.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/gl.h"
#include "engine/image.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "platform/host/host_egl.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_mesh.h"
#include "tools/common/terrain_fixture.h"
#include "tools/common/track_ground.h"

namespace {

int counted_vertices;
void count_fan(void*, const float*, const float*, int count) { counted_vertices += count; }

} // namespace

int terrain_render_bench_run()
{
    Terrain t{};
    // Best of three full passes over a level-10 field.
    terrain_fixture_random(&t, 2049, 2.0f, 8.0f, 3);
    terrain_fixture_prepare_render(&t, 0.0025f);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        // Asks for a new generation before each run, outside the timed span.
        t.lod_generation_wanted++;
        const auto start = std::chrono::steady_clock::now();
        terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED);
        const double s = bench_seconds_since(start);
        best = s < best ? s : best;
    }
    printf("lod_full_pass_n10: %.1f ms\n", best * 1e3);
    terrain_free(&t);

    // millbrook from above its start straight, looking along it, at the game's default detail.
    const TrackGround g = track_ground_millbrook();
    terrain_fixture_build(&t, g.samples, g.spacing,
                          [&](int ix, int iz) { return g.heights[(size_t)ix + (size_t)g.samples * iz]; });
    terrain_fixture_prepare_render(&t, 0.0025f);
    terrain_compute_lod_thresholds(&t, TERRAIN_LOD_UNLIMITED);
    float start_point[2], heading[2];
    track_ground_millbrook_start(start_point, heading);
    t.camera_position[0] = start_point[0];
    // The eye stands 6 ft above the ground at the start point, so it follows the terrain's height
    // there.
    t.camera_position[1] = terrain_height_at(&t, start_point[0], start_point[1]) + 6.0f;
    t.camera_position[2] = start_point[1];
    // With a heading of unit length the forward vector stays close to unit length: 0.95 squared
    // plus 0.3 squared is 0.9925.
    t.camera_forward[0] = heading[0] * 0.95f;
    t.camera_forward[1] = -0.3f;
    t.camera_forward[2] = heading[1] * 0.95f;
    // Fans go to a counter instead of GL, so the figure is processor time alone.
    const TerrainMeshSink sink = { nullptr, count_fan, nullptr };
    terrain_mesh_set_sink(&sink);
    const int draws = 400;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < draws; ++i)
        terrain_draw(&t);
    const double draw_s = bench_seconds_since(start);
    terrain_mesh_set_sink(nullptr);
    printf("terrain_draw_cpu: %.3f ms\n", draw_s / draws * 1e3);

    if (!host_egl_open_headless()) {
        terrain_free(&t);
        fprintf(stderr, "bench_terrain: no OpenGL context: %s\n", host_egl_error());
        return 0;
    }
    gl_load_extensions();
    // Sixteen tiles of 256 texels, as the sample data has, over millbrook's tile map.
    std::mt19937 rng(9);
    uint8_t* tile = image_alloc_mips(256, 256, 3);
    // The top byte of each 32-bit draw gives a value from 0 to 255.
    for (int i = 0; i < 256 * 256 * 3; ++i)
        tile[i] = (uint8_t)(rng() >> 24);
    image_build_mips_rgb(tile, 256, 256);
    t.tile_count = 16;
    for (int i = 0; i < 16; ++i)
        t.tiles[i].texture = texture_create_packed(tile, 256, 256, 3);
    free(tile);
    // Only 16 tiles are filled, so higher map entries are clamped to 15.
    for (size_t i = 0; i < g.tile_map.size(); ++i)
        t.tile_map[i] = (uint8_t)(g.tile_map[i] < 16 ? g.tile_map[i] : 15);
    memcpy(t.shading, g.shading.data(), g.shading.size());
    t.scratch = (uint8_t*)malloc(TERRAIN_SCRATCH_BYTES);
    terrain_ground_build_lowdetail(&t);
    ground_texture_size = 128;
    terrain_ground_create_framebuffer(&t);
    terrain_ground_create_caches(&t);
    const int rounds = 20;
    // Finishes the uploads and set-up before the clock starts; the second glFinish makes the timed
    // span include the composing itself.
    glFinish();
    start = std::chrono::steady_clock::now();
    // Each round composes one texture on each of six levels, with the last argument doubling from
    // 1 to 32. The offset moves with the round: r = 3 at L = 2 gives 64 + 12 = 76, while L = 5
    // alternates between 64 and 96. Rounds 16 to 19 reuse textures 0 to 3.
    for (int r = 0; r < rounds; ++r)
        for (int L = 0; L < 6; ++L)
            terrain_compose_ground_texture(&t, t.clip_textures[L][r & 15], 64 + (r << L) % 64, 64, 1 << L);
    glFinish();
    const double compose_s = bench_seconds_since(start);
    printf("clip_compose_128: %.3f ms\n", compose_s / (rounds * 6) * 1e3);
    for (int i = 0; i < 16; ++i) {
        const GLuint id = t.tiles[i].texture;
        glDeleteTextures(1, &id);
    }
    terrain_free(&t);
    return 1;
}
