/*
 * Builds Terrain records in memory from a height function, for code that needs ground but no data
 * files. The flat and random grounds both go through terrain_fixture_build, which sets the sizes,
 * allocates the arrays and finds the height range. terrain_fixture_prepare_render comes after it,
 * because it sizes its arrays by the level found there.
 */
#include "tools/common/terrain_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/terrain_mesh.h"

void terrain_fixture_build(Terrain* t, int samples, float spacing,
                           const std::function<float(int, int)>& height)
{
    // The old contents are freed first, so t must be zeroed or hold a ground built earlier, not
    // raw memory.
    terrain_free(t);
    int level = 0;
    // 129 samples match n = 6, since (2 << 6) + 1 = 129, giving 64 x 64 tiles of two sample steps
    // each.
    for (int n = 0; n <= TERRAIN_LEVEL_MAX; ++n)
        if ((2 << n) + 1 == samples)
            level = n;
    const int p = 1 << level;
    t->level = level;
    t->samples = samples;
    t->spacing = spacing;
    t->tile_size = 2.0f * spacing;
    t->size = (float)(samples - 1) * spacing;
    const size_t points = (size_t)samples * (size_t)samples;
    t->heights = (float*)malloc(points * sizeof(float));
    t->shading = (uint8_t*)calloc(points * 3, 1);
    t->shadows = (uint8_t*)calloc(points, 1);
    t->tile_map = (uint8_t*)calloc((size_t)p * (size_t)p, 1);
    t->tile_count = 1;
    t->min_height = INFINITY;
    t->max_height = -INFINITY;
    for (int iz = 0; iz < samples; ++iz)
        for (int ix = 0; ix < samples; ++ix) {
            const float h = height(ix, iz);
            t->heights[ix + samples * iz] = h;
            t->min_height = std::fmin(t->min_height, h);
            t->max_height = std::fmax(t->max_height, h);
        }
}

void terrain_fixture_random(Terrain* t, int samples, float spacing, float amplitude,
                            unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> phase(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> bump(-0.25f, 0.25f);
    // The three phases are drawn before the noise; changing the order of draws changes the ground
    // a seed gives. The sum below stays within 1.75 times amplitude.
    const float p1 = phase(rng), p2 = phase(rng), p3 = phase(rng);
    std::vector<float> noise((size_t)samples * (size_t)samples);
    for (float& n : noise)
        n = bump(rng);
    terrain_fixture_build(t, samples, spacing, [&](int ix, int iz) {
        const float x = (float)ix, z = (float)iz;
        return amplitude * (std::sin(0.31f * x + p1) * std::cos(0.23f * z + p2) +
                            0.5f * std::sin(0.11f * (x + z) + p3) +
                            noise[(size_t)ix + (size_t)samples * (size_t)iz]);
    });
}

void terrain_fixture_prepare_render(Terrain* t, float lod_factor)
{
    const int nodes = terrain_lod_node_count(t->level);
    // One bit per node, rounded up to whole bytes: 9 nodes take 2.
    t->split_bits = (uint8_t*)calloc((size_t)(nodes + 7) / 8, 1);
    t->lod_thresholds = (float*)calloc((size_t)nodes, sizeof(float));
    t->lod_thresholds_next = (float*)calloc((size_t)nodes, sizeof(float));
    t->lod_factor = lod_factor;
    t->lod_generation_wanted = 1;
    t->lod_generation_done = 0;
    t->lod_depth = t->level;
}

void terrain_fixture_flat_world_open()
{
    sim_world_open();
    terrain_fixture_build(terrain, 129, 2.0f, [](int, int) { return 0.0f; });
}

void terrain_fixture_flat_world_close()
{
    terrain_free(terrain);
    sim_world_close();
}
