// The decal grid: sorted index lists per cell, merged for queries that span cells.
#include "terrain/decals.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/runtime.h"
#include "terrain/terrain_ground.h"

namespace {

const float CELL_LIMIT = 1073741824.0f; // 2^30: cell numbers stay ints

// trunc(v / spacing), kept within int range whatever the decal says.
int cell_of(const Terrain* t, float v)
{
    // The cast below truncates toward zero, so -0.5 and 0.5 both land in cell 0.
    const float f = v * (1.0f / t->spacing);
    // Written as a negated test so that NaN ends up here too; converting NaN or an out-of-range
    // float to int is undefined.
    if (!(f > -CELL_LIMIT))
        return -(int)CELL_LIMIT;
    if (f > CELL_LIMIT)
        return (int)CELL_LIMIT;
    return (int)f;
}

struct CellBox { int c0, r0, c1, r1; };

// Worked out from the decal's values at the time of the call, so adding and removing agree only
// while those stay the same.
CellBox grid_box(const Terrain* t, const Decal& d)
{
    float hx, hz;
    decals_bounds(&d, &hx, &hz);
    return { decals_grid_line(t, d.x - hx), decals_grid_line(t, d.z - hz),
             decals_grid_line(t, d.x + hx), decals_grid_line(t, d.z + hz) };
}

const Decal& decal_at(const Terrain* t, int index)
{
    return *talc_array_at<Decal>(&t->decals, index);
}

// Inserts value before the first larger entry; 0 when the list could not grow.
int insert_sorted(GrowArray* list, int value)
{
    if (!talc_array_append(list, &value))
        return 0;
    // Read after the append, which may have moved the storage. Inserting 4 into 2, 5, 9 gives 2,
    // 5, 9, 4; at walks back to 1, the tail shifts to 2, 5, 5, 9 and the 4 lands in slot 1.
    int* v = (int*)list->data;
    int at = list->count - 1;
    while (at > 0 && v[at - 1] > value)
        --at;
    memmove(v + at + 1, v + at, (size_t)(list->count - 1 - at) * sizeof(int));
    v[at] = value;
    return 1;
}

// out = the sorted union of a and b, each index kept once.
void merge(const GrowArray* a, const GrowArray* b, GrowArray* out)
{
    // out must be neither a nor b, as it is emptied before they are read. Both inputs have to be
    // ascending: 1, 4 and 1, 3 give 1, 3, 4.
    out->count = 0;
    const int* x = (const int*)a->data;
    const int* y = (const int*)b->data;
    int i = 0, j = 0;
    while (i < a->count || j < b->count) {
        int v;
        if (j >= b->count || (i < a->count && x[i] < y[j]))
            v = x[i++];
        else if (i >= a->count || y[j] < x[i])
            v = y[j++];
        else
            v = x[i++], ++j;
        talc_array_append(out, &v); // no room: the entry is dropped
    }
}

} // namespace

void decals_bounds(const Decal* d, float* hx, float* hz)
{
    // Each half extent adds the shares of the turned length and width. Width 4 and aspect 2 give
    // length 8; at 90 degrees hx is 2 and hz is 4.
    const float length = d->aspect * d->width;
    *hx = std::fabs(length * d->cos_angle / 2.0f) + std::fabs(d->width * d->sin_angle / 2.0f);
    *hz = std::fabs(length * d->sin_angle / 2.0f) + std::fabs(d->width * d->cos_angle / 2.0f);
}

int decals_grid_line(const Terrain* t, float v)
{
    const float f = std::floor(v / t->size * (float)TERRAIN_DECAL_GRID);
    if (!(f > 0.0f)) // NaN too
        return 0;
    if (f >= (float)(TERRAIN_DECAL_GRID - 1))
        return TERRAIN_DECAL_GRID - 1;
    return (int)f;
}

void decals_mark_dirty(Terrain* t, int index)
{
    const Decal& d = decal_at(t, index);
    float hx, hz;
    decals_bounds(&d, &hx, &hz);
    const int ix0 = cell_of(t, d.x - hx), ix1 = cell_of(t, d.x + hx);
    const int iz0 = cell_of(t, d.z - hz), iz1 = cell_of(t, d.z + hz);
    // Blocks are 128 cells wide, so cell 300 lies in block 2; the clip textures take the cell
    // numbers themselves.
    terrain_block_mark_dirty(t, ix0 >> 7, iz0 >> 7, ix1 >> 7, iz1 >> 7);
    terrain_clip_mark_stale(t, ix0, iz0, ix1, iz1);
}

void decals_grid_add(Terrain* t, int index)
{
    decals_mark_dirty(t, index);
    const CellBox box = grid_box(t, decal_at(t, index));
    for (int r = box.r0; r <= box.r1; ++r)
        for (int c = box.c0; c <= box.c1; ++c)
            insert_sorted(&t->decal_grid[r * TERRAIN_DECAL_GRID + c], index); // no room: skipped
}

// Call it before the decal is moved, turned or resized, or its old cells keep the entry. Other
// indices are not renumbered, so closing a gap in the decal list calls for a rebuild.
void decals_grid_remove(Terrain* t, int index)
{
    decals_mark_dirty(t, index);
    const CellBox box = grid_box(t, decal_at(t, index));
    for (int r = box.r0; r <= box.r1; ++r)
        for (int c = box.c0; c <= box.c1; ++c) {
            GrowArray& cell = t->decal_grid[r * TERRAIN_DECAL_GRID + c];
            const int* v = talc_array_items<int>(&cell);
            for (int i = 0; i < cell.count; ++i)
                if (v[i] == index) {
                    talc_array_remove(&cell, i);
                    break;
                }
        }
}

void decals_grid_rebuild(Terrain* t)
{
    for (GrowArray& cell : t->decal_grid)
        cell.count = 0;
    // Ascending order means each index goes in at the end of its lists without shifting entries.
    // Every decal's ground is marked dirty along the way.
    for (int i = 0; i < t->decals.count; ++i)
        decals_grid_add(t, i);
}

const GrowArray* decals_grid_query(Terrain* t, float x0, float z0, float x1, float z1)
{
    const int c0 = decals_grid_line(t, x0), c1 = decals_grid_line(t, x1);
    const int r0 = decals_grid_line(t, z0), r1 = decals_grid_line(t, z1);
    if (c0 == c1 && r0 == r1)
        return &t->decal_grid[r0 * TERRAIN_DECAL_GRID + c0];
    GrowArray* scratch = t->decal_merge;
    // A reversed rectangle that spans cells never enters the loops and gets this empty list.
    scratch[0].count = scratch[1].count = 0;
    int current = 0; // scratch[current] holds the result so far (empty at first)
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            // The two lists swap roles after each cell, since merge cannot write into its own
            // input. A decal listed in several cells still comes out once.
            merge(&scratch[current], &t->decal_grid[r * TERRAIN_DECAL_GRID + c], &scratch[1 - current]);
            current = 1 - current;
        }
    return &scratch[current];
}
