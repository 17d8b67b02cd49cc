/*
 * Turns the fans a terrain mesh sink receives into triangles on the height grid. The sink carries
 * the recorder as its user pointer, so both callbacks add to the same MeshRecorder, whose terrain
 * must be set before the first fan arrives.
 */
#include "terrain_render_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
void record_fan(void* user, const float* positions, const float* texcoords, int count)
{
    MeshRecorder* r = static_cast<MeshRecorder*>(user);
    const Terrain* t = r->terrain;
    ++r->fans;
    int gx[TERRAIN_FAN_MAX], gz[TERRAIN_FAN_MAX];
    for (int i = 0; i < count; ++i) {
        const float fx = positions[3 * i] / t->spacing, fz = positions[3 * i + 2] / t->spacing;
        gx[i] = (int)std::lround(fx);
        gz[i] = (int)std::lround(fz);
        // The range tests stand before the height lookup, so its index stays inside the grid.
        if (std::fabs(fx - (float)gx[i]) > 1e-4f || std::fabs(fz - (float)gz[i]) > 1e-4f ||
            gx[i] < 0 || gz[i] < 0 || gx[i] >= t->samples || gz[i] >= t->samples ||
            positions[3 * i + 1] != t->heights[gx[i] + t->samples * gz[i]])
            ++r->off_grid;
        if (i > 0) {
            r->texcoords.push_back(texcoords[2 * i]);
            r->texcoords.push_back(texcoords[2 * i + 1]);
        }
    }
    // Five vertices give three triangles: (0, 1, 2), (0, 2, 3) and (0, 3, 4).
    for (int i = 1; i + 1 < count; ++i)
        r->triangles.push_back({ { gx[0], gx[i], gx[i + 1] }, { gz[0], gz[i], gz[i + 1] }, r->fans - 1 });
}

void record_bind(void* user, unsigned, int)
{
    ++static_cast<MeshRecorder*>(user)->binds;
}
} // namespace

TerrainMeshSink mesh_recorder_sink(MeshRecorder* r)
{
    return TerrainMeshSink{ r, record_fan, record_bind };
}
