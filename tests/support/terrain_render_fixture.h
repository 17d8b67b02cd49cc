// terrain_render_fixture.h: a sink that records the mesh of a fixture ground
// (tools/common/terrain_fixture.h, made drawable by terrain_fixture_prepare_render) as
// triangles in grid units.
#pragma once
#include <cstdint>
#include <vector>

#include "terrain/terrain_mesh.h"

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
