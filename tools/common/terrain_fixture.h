// terrain_fixture.h: in-memory grounds for the tests and benchmarks: a Terrain record
// filled with heights from a function, without files, textures or a GL context.
#pragma once
#include <functional>

struct Terrain;

// samples x samples grid points at spacing feet, heights from height(ix, iz). A samples
// of 2^(n+1) + 1 gives level n and a p x p tile map of tile 0; other sizes level 0.
// Shading and shadows are zero. Free it with terrain_free.
void terrain_fixture_build(Terrain* t, int samples, float spacing,
                           const std::function<float(int, int)>& height);
// Rolling hills with bumps of about amplitude feet, the same for the same seed.
void terrain_fixture_random(Terrain* t, int samples, float spacing, float amplitude,
                            unsigned seed);
// What such a ground lacks to be drawn: allocates the split bits and both threshold
// arrays (zeroed) and sets the computation's start state (wanted 1, done 0) with the given
// error factor. terrain_free frees them.
void terrain_fixture_prepare_render(Terrain* t, float lod_factor);

// Opens the physics world and builds flat ground of 129 x 129 samples 2 ft apart into the
// one Terrain record: enough for bikes to be built and their frames packed and applied.
void terrain_fixture_flat_world_open();
// Frees that ground and closes the physics world.
void terrain_fixture_flat_world_close();
