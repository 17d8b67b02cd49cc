/*
 * Sorts statue indices into buckets by position and collects the buckets around a point into one
 * ascending list. Insertion and lookup both map coordinates through statue_grid_cell, so they
 * agree on the buckets even beyond the grid's edge. Each bucket must stay ascending, because
 * gathering merges sorted lists. The two lists after the cells are shared scratch space, which
 * limits a gathered list to one user at a time.
 */
#include "sim/statue_grid.h"

#include <cmath>

#include "engine/shape.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"

GrowArray statue_grid[STATUE_GRID_CELLS + STATUE_GRID_SCRATCH] = {};

namespace {

const int* ints(const GrowArray* a)
{
    return talc_array_items<int>(a);
}

// dst = a merged with b, both ascending, an index in both kept once.
void merge(GrowArray* dst, const GrowArray* a, const GrowArray* b)
{
    // dst is emptied first, so it must be neither a nor b.
    dst->count = 0;
    int i = 0, j = 0;
    while (i < a->count || j < b->count) {
        int v;
        if (j >= b->count || (i < a->count && ints(a)[i] < ints(b)[j]))
            v = ints(a)[i++];
        else if (i >= a->count || ints(b)[j] < ints(a)[i])
            v = ints(b)[j++];
        else {
            v = ints(a)[i++];
            ++j;
        }
        talc_array_append(dst, &v); // a full list leaves the statue out this tick
    }
}

} // namespace

void statue_grid_init()
{
    for (GrowArray& cell : statue_grid) {
        talc_array_free(&cell);
        talc_array_init(&cell, sizeof(int));
    }
}

int statue_grid_cell(float c)
{
    const float s = terrain->size;
    // The grid spans c / s from 1/8 to 7/8, each cell 3/32 of the terrain; the middle, 0.5, gives
    // 8 * 0.375 * 4 / 3 = 4. Coordinates outside share the edge cells.
    const float f = std::floor((float)STATUE_GRID_SIDE * (c / s - 0.125f) * 4.0f / 3.0f);
    if (!(f >= 0.0f))
        return 0;
    const int last = STATUE_GRID_SIDE - 1;
    return f > (float)last ? last : (int)f;
}

void statue_grid_insert(int statue)
{
    const Statue* s = statue_at(statue);
    if (!s->shape)
        return;
    const float r = shape_get_radius(s->shape);
    const int x0 = statue_grid_cell(s->x - r), x1 = statue_grid_cell(s->x + r);
    const int z0 = statue_grid_cell(s->z - r), z1 = statue_grid_cell(s->z + r);
    for (int zc = z0; zc <= z1; ++zc)
        for (int xc = x0; xc <= x1; ++xc)
            talc_array_append(&statue_grid[zc * STATUE_GRID_SIDE + xc], &statue);
}

int statue_grid_rebuild()
{
    for (int i = 0; i < STATUE_GRID_CELLS; ++i) {
        if (!statue_grid[i].data)
            talc_array_init(&statue_grid[i], sizeof(int));
        statue_grid[i].count = 0;
    }
    // Rising index order keeps every cell ascending, as merge requires.
    for (int i = 0; i < statues.count; ++i)
        statue_grid_insert(i);
    return 0;
}

const GrowArray* statue_grid_gather(float x, float z, float reach)
{
    const int x0 = statue_grid_cell(x - reach), x1 = statue_grid_cell(x + reach);
    const int z0 = statue_grid_cell(z - reach), z1 = statue_grid_cell(z + reach);
    if (x0 == x1 && z0 == z1)
        return &statue_grid[z0 * STATUE_GRID_SIDE + x0];
    GrowArray* scratch = &statue_grid[STATUE_GRID_CELLS];
    for (int k = 0; k < STATUE_GRID_SCRATCH; ++k)
        if (!scratch[k].data)
            talc_array_init(&scratch[k], sizeof(int));
    int src = 0;
    scratch[src].count = 0;
    for (int zc = z0; zc <= z1; ++zc)
        for (int xc = x0; xc <= x1; ++xc) {
            // The two lists swap roles after each cell, since merge cannot write into its own
            // source.
            merge(&scratch[1 - src], &scratch[src], &statue_grid[zc * STATUE_GRID_SIDE + xc]);
            src = 1 - src;
        }
    return &scratch[src];
}

void statue_grid_free()
{
    for (GrowArray& cell : statue_grid)
        talc_array_free(&cell);
}
