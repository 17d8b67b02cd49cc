// statue_grid.h: an 8 x 8 grid of buckets over the terrain holding the statues that have a
// collision shape, so a bike tests only the statues near it. Cells hold ascending statue
// indices; track loading fills the grid, the editor rebuilds it, track freeing frees it.
#pragma once
#include "engine/talc_base.h"

enum {
    STATUE_GRID_SIDE = 8,
    STATUE_GRID_CELLS = 64,
    STATUE_GRID_SCRATCH = 2, // two lists of ints after the cells, for merging
};

// Cell (x, z) at index z * 8 + x, then the two scratch lists.
extern GrowArray statue_grid[STATUE_GRID_CELLS + STATUE_GRID_SCRATCH];

// ---- create and fill -----------------------------------------------------------------------
void statue_grid_init(); // every cell and scratch list empty, room for 16
// Enters a statue with a shape in every cell its disc overlaps; one without is left out.
void statue_grid_insert(int statue);
// Empties the cells and inserts every statue in index order; returns 0.
int statue_grid_rebuild();

// ---- queries ----------------------------------------------------------------------------------
// The column or row of a coordinate (ft) on the current terrain: 0..7.
int statue_grid_cell(float c);
// The statues in the cells that the square of half side reach around (x, z) meets,
// ascending without repeats. The list belongs to the grid and lasts until the next call.
const GrowArray* statue_grid_gather(float x, float z, float reach);

// ---- free ---------------------------------------------------------------------------------------
void statue_grid_free();
