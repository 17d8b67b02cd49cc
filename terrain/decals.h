// decals.h: the 8 x 8 grid over the ground that lists, per cell, the decals that may touch
// it, so that a composition looks only at nearby decals; and the marking of the ground
// textures under a decal for recomposition. The decal list itself is the Terrain record's.
#pragma once
#include "terrain/terrain.h"

// Half extents in feet of a decal's bounding box along x and z.
void decals_bounds(const Decal* d, float* hx, float* hz);
// The grid line (0..7) of a coordinate in feet, clamped into the grid.
int  decals_grid_line(const Terrain* t, float v);

// The operations below require the decal list to exist (decals.data not null); index is a
// valid index into it.
// Marks the block and clip textures under the decal for recomposition.
void decals_mark_dirty(Terrain* t, int index);
// Lists the decal in every cell its bounding box meets, keeping each cell ascending.
void decals_grid_add(Terrain* t, int index);
// Unlists the decal from the cells its current bounding box meets.
void decals_grid_remove(Terrain* t, int index);
// Empties every cell and adds every decal again, in index order.
void decals_grid_rebuild(Terrain* t);
// The ascending decal indices listed in the cells that the rectangle (feet) covers, each
// once. A rectangle inside one cell gets that cell's own list; otherwise one of the record's
// scratch lists. Valid until the next query or grid change.
const GrowArray* decals_grid_query(Terrain* t, float x0, float z0, float x1, float z1);
