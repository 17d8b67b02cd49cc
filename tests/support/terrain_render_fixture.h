// terrain_render_fixture.h: what a fixture ground (tools/common/terrain_fixture.h) lacks to
// be drawn: the split bits and threshold arrays with the start state of the computation,
// and a sink that records the mesh's triangles in grid units.
#pragma once
#include <cstdint>
#include <vector>

#include "terrain/terrain_mesh.h"

// Allocates the split bits and both threshold arrays (zeroed) and sets the computation's
// start state (wanted 1, done 0) with the given error factor. terrain_free frees them.
void terrain_render_fixture_prepare(Terrain* t, float lod_factor);

// One recorded triangle: grid points (x, z) of its three corners, in fan order, and the
// number of its fan in draw order.
struct RecordedTriangle { int x[3], z[3]; int fan; };

struct MeshRecorder {
    const Terrain* terrain = nullptr;
    std::vector<RecordedTriangle> triangles;
    std::vector<float> texcoords;   // every vertex's (s, t) after its fan's centre
    int fans = 0, binds = 0;
    int off_grid = 0;               // vertices not on a grid point or with a wrong height
};
// A sink that fills the recorder; set it with terrain_mesh_set_sink.
TerrainMeshSink mesh_recorder_sink(MeshRecorder* r);
