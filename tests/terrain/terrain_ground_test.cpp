/*
 * Checks the bookkeeping behind the ground textures without drawing: where the clip windows sit
 * for a camera cell, which slot is composed next, which level a mesh node takes, and what a
 * shading or decal change puts out of date. GroundSlots builds a flat ground whose texture ids are
 * plain numbers, so a texture can be followed when a window moves. A slot is 16 * level + 4 * row
 * + column in the window around the camera cell; clip_valid tells whether it has been composed,
 * and a clip_stamp above zero tells at which change it went stale. The tests write these arrays
 * and the camera cell directly and then call the terrain functions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/runtime.h"
#include "terrain/decals.h"
#include "terrain/terrain_ground.h"
#include "tools/common/terrain_fixture.h"

namespace {

// A fixture ground with the clip and block bookkeeping of a loaded track, but with made-up
// texture ids and no OpenGL context.
struct GroundSlots : ::testing::Test {
    Terrain t{};
    // Builds a ground of 2 << level cells a side; level 7 gives 256 cells, 128 tiles and 512 ft.
    // The level must be at least 6, as the block count shifts by level - 6. Calling it again is
    // allowed only after the previous ground has been freed, since it overwrites the array
    // pointers.
    void make(int level)
    {
        terrain_fixture_build(&t, (2 << level) + 1, 2.0f, [](int, int) { return 0.0f; });
        for (int L = 0; L < TERRAIN_CLIP_LEVELS; ++L)
            for (int i = 0; i < TERRAIN_CLIP_TEXTURES; ++i)
                t.clip_textures[L][i] = (unsigned)(1 + 16 * L + i);
        const int blocks = 1 << (level - 6);
        t.block_textures = (unsigned*)calloc((size_t)blocks * blocks, sizeof(unsigned));
        for (int i = 0; i < blocks * blocks; ++i)
            t.block_textures[i] = 1000u + (unsigned)i;
        // One bit per block, rounded up to whole bytes: the 16 blocks of level 8 take 2 bytes, the
        // single block of level 6 takes 1.
        t.block_dirty = (uint8_t*)calloc((size_t)(blocks * blocks + 7) / 8, 1);
        // A low-detail texture advances by 7 * 64 = 448 cells, and the + 6 rounds up. Level 9 has
        // 1024 cells, so (16 + 6) / 7 = 3 textures a side.
        t.lowdetail_side = ((2 << level) / 64 + 6) / 7;
        t.lowdetail_dirty = (uint8_t*)calloc((size_t)(t.lowdetail_side * t.lowdetail_side + 7) / 8, 1);
    }
    void with_decal_lists()
    {
        ASSERT_TRUE(talc_array_init(&t.decals, sizeof(Decal)));
        ASSERT_TRUE(talc_array_init(&t.decal_merge[0], sizeof(int)));
        ASSERT_TRUE(talc_array_init(&t.decal_merge[1], sizeof(int)));
        for (GrowArray& cell : t.decal_grid)
            ASSERT_TRUE(talc_array_init(&cell, sizeof(int)));
    }
    // Appends a decal and files it in the grid, which also marks the ground beneath it as changed.
    // Returns its index in the list, the number that the grid cells store. with_decal_lists has to
    // run first.
    int add_decal(float x, float z, float angle, float width, float aspect)
    {
        const Decal d = { 7u, x, z, angle, width, aspect, std::sin(angle), std::cos(angle) };
        talc_array_append(&t.decals, &d);
        decals_grid_add(&t, t.decals.count - 1);
        return t.decals.count - 1;
    }
    // Clears the ids before terrain_free, as there is no OpenGL context in which textures could be
    // deleted. The level check keeps the shift valid for tests that never call make, where the
    // level is still 0.
    void TearDown() override
    {
        // The ids are made up: nothing to delete.
        memset(t.clip_textures, 0, sizeof t.clip_textures);
        const int blocks = t.level >= 6 ? 1 << (t.level - 6) : 0;
        if (t.block_textures)
            memset(t.block_textures, 0, (size_t)blocks * blocks * sizeof(unsigned));
        terrain_free(&t);
        runtime_reset();
        terrain_detail_reset();
    }
    // Marks the slots as composed and up to date; tests then spoil single entries to see the
    // effect.
    void all_current()
    {
        memset(t.clip_valid, 1, sizeof t.clip_valid);
        memset(t.clip_stamp, 0, sizeof t.clip_stamp);
    }
    // Sets only the cell from which the window origins are computed. The slot contents stay where
    // they are, so after terrain_clip_move a test has to call this with the new cell as well.
    void camera_at(int cx, int cz)
    {
        t.camera_cell_x = cx;
        t.camera_cell_z = cz;
    }
    // The square must lie inside the level's window, or the result names another slot. With the
    // camera in cell 60 the level-0 window starts at tile 28, so tile (30, 30) is row 2, column 2
    // and slot 10.
    int slot_of_square(int L, int sx, int sz) const
    {
        return 16 * L + 4 * (sz - terrain_clip_window_origin(&t, L, t.camera_cell_z)) +
               (sx - terrain_clip_window_origin(&t, L, t.camera_cell_x));
    }
    std::vector<int> list(const GrowArray* a) const
    {
        return std::vector<int>((const int*)a->data, (const int*)a->data + a->count);
    }
};

TEST_F(GroundSlots, WindowsSitAtTheEdgesAndLevelsWithoutRoomAreUnused)
{
    make(7);
    for (int L = 0; L < 6; ++L) {
        EXPECT_EQ(terrain_clip_window_origin(&t, L, 0), 0) << L;
        // Level 7 has 128 tiles, so 128 >> L squares at level L, and the last window of four
        // starts four before the end: 124 at level 0, and 0 at level 5, where the window covers
        // the whole ground.
        EXPECT_EQ(terrain_clip_window_origin(&t, L, t.samples - 2), (1 << (7 - L)) - 4) << L;
        EXPECT_EQ(terrain_clip_window_origin(&t, L, 100000), (1 << (7 - L)) - 4) << L;
        EXPECT_EQ(terrain_clip_window_origin(&t, L, -5), 0) << L;
        EXPECT_TRUE(terrain_clip_level_usable(&t, L));
    }
    // Level 0 squares are tiles (2 cells): cell 21, the upper half of tile 10, makes that
    // tile the window's second square; cell 20, its lower half, the third.
    EXPECT_EQ(terrain_clip_window_origin(&t, 0, 21), 9);
    EXPECT_EQ(terrain_clip_window_origin(&t, 0, 20), 8);
    EXPECT_EQ(terrain_clip_window_origin(&t, 0, 22), 9);
    EXPECT_EQ(terrain_clip_window_origin(&t, 0, TERRAIN_NO_CAMERA_CELL), TERRAIN_NO_CAMERA_CELL);
    // A camera however far off the ground, or with no position at all, still has a window:
    // it acts as on the nearest edge, never as "no camera".
    for (float x : { -1.0e9f, -3.0e6f, -1.0e3f, NAN, 3.0e6f, 1.0e9f })
        for (int L = 0; L < 6; ++L) {
            const int origin = terrain_clip_window_origin(&t, L, terrain_camera_cell(&t, x));
            // NAN > 0 is false, so a camera without a position is expected at the low edge, like
            // one far to the negative side.
            EXPECT_EQ(origin, x > 0.0f ? (1 << (7 - L)) - 4 : 0) << x << " level " << L;
        }
    terrain_free(&t);
    make(6);
    // Level 6 has 64 tiles a side. Squares of 16 tiles just give the four that a window needs,
    // squares of 32 only two.
    EXPECT_TRUE(terrain_clip_level_usable(&t, 4));
    EXPECT_FALSE(terrain_clip_level_usable(&t, 5)) << "two squares a side cannot hold a window of four";
}

TEST_F(GroundSlots, OneSquareMoveKeepsTwelveTexturesAndTheirState)
{
    make(8);
    // A move by one tile (two cells) along x that shifts only the level-0 window.
    int from = -1;
    for (int cx = 40; cx < 300 && from < 0; ++cx) {
        // Coarser windows shift less often than level 0, so the search looks for a cell where a
        // step of two cells moves level 0 by exactly one square and leaves the others alone.
        bool only_zero = terrain_clip_window_origin(&t, 0, cx + 2) == terrain_clip_window_origin(&t, 0, cx) + 1;
        for (int L = 1; L < 6; ++L)
            only_zero = only_zero && terrain_clip_window_origin(&t, L, cx + 2) == terrain_clip_window_origin(&t, L, cx);
        if (only_zero)
            from = cx;
    }
    ASSERT_GE(from, 0);
    const int cz = 101;
    camera_at(from, cz);
    all_current();
    // Gives every third slot its own stamp, so a state that ends up beside the wrong texture is
    // noticed, and the order of the stale slots is unambiguous.
    for (int i = 0; i < 96; ++i)
        t.clip_stamp[i] = i % 3 == 0 ? 50 + i : 0; // some stale
    struct Kept { unsigned id; int valid, stamp; };
    // Indexed by ground square rather than by slot, because a square changes its slot when the
    // window moves.
    std::vector<std::vector<Kept>> before(64, std::vector<Kept>(64));
    const int wx = terrain_clip_window_origin(&t, 0, from), wz = terrain_clip_window_origin(&t, 0, cz);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            before[wz + r][wx + c] = { t.clip_textures[0][4 * r + c], t.clip_valid[4 * r + c], t.clip_stamp[4 * r + c] };
    // The 16 ids of each of levels 1 to 5, which lie one after another in the array. This move
    // must not touch them.
    unsigned coarse[80];
    memcpy(coarse, &t.clip_textures[1][0], sizeof coarse);

    // The move gets both the old and the new cell and works out which squares the two windows
    // share. camera_cell follows separately, as later calls read it.
    terrain_clip_move(&t, from, cz, from + 2, cz);
    camera_at(from + 2, cz);
    std::set<unsigned> ids;
    int kept = 0, missing = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            ids.insert(t.clip_textures[0][4 * r + c]);
            // The window now starts one square further, so column c shows square wx + 1 + c.
            // Columns 0 to 2 were columns 1 to 3 before and keep id, validity and stamp; column 3
            // is new ground and has to be composed.
            const int sx = wx + 1 + c, sz = wz + r;
            if (c < 3) {
                const Kept& k = before[sz][sx];
                EXPECT_EQ(t.clip_textures[0][4 * r + c], k.id);
                EXPECT_EQ(t.clip_valid[4 * r + c], k.valid);
                EXPECT_EQ(t.clip_stamp[4 * r + c], k.stamp);
                ++kept;
            } else {
                EXPECT_EQ(t.clip_valid[4 * r + c], 0);
                EXPECT_EQ(t.clip_stamp[4 * r + c], 0);
                ++missing;
            }
        }
    EXPECT_EQ(kept, 12);
    EXPECT_EQ(missing, 4);
    // Sixteen different ids in sixteen slots mean that the column that dropped out lent its
    // textures to the new one; none is lost or used twice.
    EXPECT_EQ(ids.size(), 16u) << "ids are only permuted";
    EXPECT_EQ(memcmp(coarse, &t.clip_textures[1][0], sizeof coarse), 0);

    // The four new squares come first, then the longest stale.
    for (int i = 0; i < 4; ++i) {
        const int slot = terrain_clip_pick(&t);
        // The new column is slots 3, 7, 11 and 15. Picking a slot already records it as composed
        // and current, so whoever picks one must also compose it.
        EXPECT_EQ(slot, 4 * i + 3);
        EXPECT_EQ(t.clip_valid[slot], 1);
        EXPECT_EQ(t.clip_stamp[slot], 0);
    }
    for (int i = 0; i < 5; ++i) {
        // Works out the expected slot independently: the smallest stamp above zero, meaning the
        // longest out of date, and the lowest slot on a tie.
        int expected = -1;
        for (int s = 0; s < 96; ++s)
            if (t.clip_stamp[s] > 0 && (expected < 0 || t.clip_stamp[s] < t.clip_stamp[expected]))
                expected = s;
        ASSERT_GE(expected, 0);
        EXPECT_EQ(terrain_clip_pick(&t), expected);
        EXPECT_EQ(t.clip_stamp[expected], 0);
    }
}

TEST_F(GroundSlots, AfterAResetCoarseLevelsComposeFirstAndSkippedLevelsNever)
{
    struct Case { int skip; int first_level, last_level; } cases[] = { { 0, 5, 0 }, { 2, 5, 2 }, { 6, -1, -1 } };
    for (const Case& c : cases) {
        make(7);
        ground_texture_skip = c.skip;
        // With no old camera cell there is nothing to carry over, so each slot of a level in use
        // has to be composed again.
        terrain_clip_move(&t, TERRAIN_NO_CAMERA_CELL, TERRAIN_NO_CAMERA_CELL, 77, 33);
        camera_at(77, 33);
        std::vector<int> levels;
        // Ends because a picked slot is not offered again; dividing by 16 turns the slot into its
        // level.
        for (int slot; (slot = terrain_clip_pick(&t)) >= 0;)
            levels.push_back(slot / 16);
        SCOPED_TRACE(c.skip);
        if (c.first_level < 0) {
            EXPECT_TRUE(levels.empty());
        } else {
            // Skipping 2 leaves levels 5 to 2, which are 4 * 16 = 64 picks; skipping 6 leaves
            // none, and the first pick already returns -1.
            ASSERT_EQ(levels.size(), 16u * (c.first_level - c.last_level + 1));
            // Sorted when read backwards means that levels never rise from one pick to the next,
            // so a coarse level is complete before a finer one starts.
            EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend()));
            EXPECT_EQ(levels.front(), c.first_level);
            EXPECT_EQ(levels.back(), c.last_level);
        }
        // Frees the ground so that the next case can build its own. gtest calls it once more at
        // the end, so it has to work on a ground that is already freed.
        TearDown();
    }
}

TEST_F(GroundSlots, StaleSlotsComposeOldestFirstAndFinerLevelsWinTies)
{
    make(7);
    camera_at(60, 60);
    all_current();
    // Stamp 5 is older than 7, so both slots with 5 come first; between them level 1 beats level
    // 4. This tie order is the reverse of the one for slots never composed, where coarse levels
    // lead.
    t.clip_stamp[16 * 3 + 5] = 7;
    t.clip_stamp[16 * 4 + 2] = 5;
    t.clip_stamp[16 * 1 + 9] = 5;
    EXPECT_EQ(terrain_clip_pick(&t), 16 * 1 + 9);
    EXPECT_EQ(terrain_clip_pick(&t), 16 * 4 + 2);
    EXPECT_EQ(terrain_clip_pick(&t), 16 * 3 + 5);
    EXPECT_EQ(terrain_clip_pick(&t), -1);
}

TEST_F(GroundSlots, MeshTakesTheFinestComposedLevelThatHoldsTheNode)
{
    make(7);
    camera_at(60, 60);
    all_current();
    // Nodes are named by depth and position; at depth t.level a node is a single tile.
    const int n = t.level;
    // The leaf under the camera: tile 30.
    const int a = 30, b = 30;
    EXPECT_EQ(terrain_choose_clip_level(&t, n, a, b, 0), 0);
    // With its level-0 texture not composed, the node falls back to level 1. The last argument is
    // the finest level allowed, so 3 skips finer ones even if they are ready, and 6 leaves only
    // the blocks.
    t.clip_valid[slot_of_square(0, a, b)] = 0;
    EXPECT_EQ(terrain_choose_clip_level(&t, n, a, b, 0), 1);
    EXPECT_EQ(terrain_choose_clip_level(&t, n, a, b, 3), 3);
    EXPECT_EQ(terrain_choose_clip_level(&t, n, a, b, 6), TERRAIN_BLOCK_LEVEL);
    // Far outside every window but the coarsest: tile 127 lies in level 5's window only.
    EXPECT_EQ(terrain_choose_clip_level(&t, n, 127, 127, 0), 5);
    // Slots 80 to 95 are level 5. Without them no window holds tile 127, and the node falls back
    // to its block.
    memset(t.clip_valid + 80, 0, 16);
    EXPECT_EQ(terrain_choose_clip_level(&t, n, 127, 127, 0), TERRAIN_BLOCK_LEVEL);
    // Textures come from the slot of the node's square, blocks from their grid.
    EXPECT_EQ(terrain_ground_texture_of(&t, n, a, b, 2), t.clip_textures[2][slot_of_square(2, a >> 2, b >> 2) - 32]);
    // Level 7 has 2 x 2 blocks of 64 tiles, numbered along x first: tile (127, 0) is in block 1. A
    // node at depth 1 is itself one block, so (1, 1) is block 3.
    EXPECT_EQ(terrain_ground_texture_of(&t, n, 127, 0, TERRAIN_BLOCK_LEVEL), 1001u);
    EXPECT_EQ(terrain_ground_texture_of(&t, 1, 1, 1, TERRAIN_BLOCK_LEVEL), 1003u);
}

TEST_F(GroundSlots, WideDecalsAreCutOnlyPastTheQuadLimit)
{
    // The limit of 256 is inclusive. 600 is cut into 4 although 3 pieces would fit, so the count
    // goes up by doubling, and a width of NAN counts as one piece.
    struct Case { float width; int h; } cases[] = { { 10, 1 }, { 256, 1 }, { 300, 2 }, { 512, 2 }, { 600, 4 }, { NAN, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(terrain_decal_subdivisions(c.width), c.h) << c.width;
}

TEST_F(GroundSlots, ShadingChangesMarkEveryLowDetailTextureTheirMarginsReach)
{
    make(9); // 1024 cells: 3 x 3 low-detail textures
    ASSERT_EQ(t.lowdetail_side, 3);
    // Neighbouring textures meet at multiples of 448 and reach 32 cells past that line: points 416
    // to 479 belong to both 0 and 1, while 415 and 480 belong to one. Texture 2 likewise begins at
    // 864, so 900 still touches texture 1. Ranges beyond the ground are cut to its textures.
    struct Case { int lo, hi, first, last; } cases[] = {
        { 0, 0, 0, 0 }, { 415, 415, 0, 0 }, { 416, 416, 0, 1 }, { 447, 447, 0, 1 }, { 448, 448, 0, 1 },
        { 479, 479, 0, 1 }, { 480, 480, 1, 1 }, { 900, 1024, 1, 2 }, { -50, 5000, 0, 2 },
    };
    for (const Case& c : cases) {
        int first, last;
        terrain_lowdetail_span(&t, c.lo, c.hi, &first, &last);
        EXPECT_EQ(first, c.first) << c.lo;
        EXPECT_EQ(last, c.last) << c.lo;
    }
    // The bit index is row * 3 + column. Columns 0 and 1 of row 0 set bits 0 and 1, and column 2
    // of row 2 is index 8, the lowest bit of the second byte.
    terrain_mark_lowdetail_dirty(&t, 448, 100, 448, 100);
    EXPECT_EQ(t.lowdetail_dirty[0], 0x03) << "columns 0 and 1 of row 0";
    terrain_mark_lowdetail_dirty(&t, 1000, 1000, 1000, 1000);
    EXPECT_EQ(t.lowdetail_dirty[1], 0x01) << "index 8, the last";
}

TEST_F(GroundSlots, DecalGridListsQueriesRemovesAndRebuilds)
{
    make(7); // 512 ft a side: grid cells of 64 ft
    with_decal_lists();
    // The grid is 8 x 8, numbered row * 8 + column. The point (256, 256) is where cells 27, 28, 35
    // and 36 meet, so this decal is listed in four cells; the next one, at (20, 300), fits into
    // cell 32 alone.
    const int corner = add_decal(256.0f, 256.0f, 0.3f, 4.0f, 2.0f);
    const int west = add_decal(20.0f, 300.0f, 0.0f, 6.0f, 1.0f);
    const int wide = add_decal(200.0f, 260.0f, 0.0f, 100.0f, 1.0f); // x 150..250, z 210..310
    for (int cell : { 27, 28, 35, 36 })
        EXPECT_NE(std::find(list(&t.decal_grid[cell]).begin(), list(&t.decal_grid[cell]).end(), corner),
                  list(&t.decal_grid[cell]).end())
            << cell;
    EXPECT_EQ(list(&t.decal_grid[32]), std::vector<int>{ west });
    EXPECT_EQ(list(&t.decal_grid[27]), (std::vector<int>{ corner, wide }));

    // Inside one cell: the cell's own list, not a copy.
    EXPECT_EQ(decals_grid_query(&t, 10.0f, 260.0f, 30.0f, 310.0f), &t.decal_grid[32]);
    // Across cells: the sorted union, each index once.
    EXPECT_EQ(list(decals_grid_query(&t, 0.0f, 200.0f, 300.0f, 300.0f)), (std::vector<int>{ corner, west, wide }));
    // The query works by whole cells, not by exact outlines: the decal ends well short of 300 but
    // is listed in cell 36, which the rectangle touches.
    EXPECT_EQ(list(decals_grid_query(&t, 300.0f, 300.0f, 500.0f, 500.0f)), std::vector<int>{ corner });
    EXPECT_TRUE(list(decals_grid_query(&t, 400.0f, 0.0f, 511.0f, 100.0f)).empty());

    decals_grid_remove(&t, corner);
    for (int cell : { 27, 28, 35, 36 })
        for (int v : list(&t.decal_grid[cell]))
            EXPECT_NE(v, corner) << cell;
    EXPECT_EQ(list(&t.decal_grid[27]), std::vector<int>{ wide });

    // Deleting decal 0 from the list renumbers the others: the grid is rebuilt.
    Decal* d = (Decal*)t.decals.data;
    // Closes the gap by moving the two remaining decals down, so the old indices 1 and 2 become 0
    // and 1. The grid stores indices and would point at the wrong decals without the rebuild.
    memmove(d, d + 1, 2 * sizeof(Decal));
    t.decals.count = 2;
    decals_grid_rebuild(&t);
    EXPECT_EQ(list(&t.decal_grid[32]), std::vector<int>{ 0 });
    EXPECT_EQ(list(&t.decal_grid[27]), std::vector<int>{ 1 });
    EXPECT_TRUE(list(&t.decal_grid[36]).empty());
}

TEST_F(GroundSlots, DecalsOutsideTheGroundLandInTheEdgeCells)
{
    make(7);
    with_decal_lists();
    // Far to the right and before the first row ends up in column 7 of row 0, and NAN counts as
    // column 0. Converting such floats to int is undefined in C++, so they have to be limited
    // before the conversion.
    const int far = add_decal(1.0e9f, -1.0e9f, 0.0f, 5.0f, 1.0f);
    const int odd = add_decal(NAN, 30.0f, 0.0f, 5.0f, 1.0f);
    EXPECT_EQ(list(&t.decal_grid[7]), std::vector<int>{ far });
    EXPECT_EQ(list(&t.decal_grid[0]), std::vector<int>{ odd });
}

TEST_F(GroundSlots, DecalChangesMarkTheBlocksAndClipTexturesUnderThem)
{
    make(8); // 4 x 4 blocks of 128 cells
    with_decal_lists();
    camera_at(250, 250);
    all_current();
    t.change_counter = 42;
    // Centred on cell 126 with a half width of 2 cells, the decal ends exactly on the border at
    // 128. Touching counts, so block 1 is marked along with block 0; in the second row of four
    // these are bits 4 and 5, which make 0x30.
    add_decal(2.0f * 126.0f, 2.0f * 250.0f, 0.0f, 8.0f, 1.0f); // cells 124..128 by 248..252
    EXPECT_EQ(t.block_dirty[0], 0x30) << "blocks 0 and 1 of the second row";
    EXPECT_EQ(t.block_dirty[1], 0x00);
    int stale = 0, stamped_other = 0;
    for (int L = 0; L < 6; ++L)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const int cells = 2 << L;
                const int sx = (terrain_clip_window_origin(&t, L, 250) + c) * cells;
                const int sz = (terrain_clip_window_origin(&t, L, 250) + r) * cells;
                // Both ends are inclusive, as for the blocks, so a square that only touches the
                // decal's outline may be stamped.
                const bool meets = sx <= 128 && sx + cells >= 124 && sz <= 252 && sz + cells >= 248;
                const int stamp = t.clip_stamp[16 * L + 4 * r + c];
                stale += meets && stamp == 42;
                stamped_other += !meets && stamp != 0;
            }
    // The camera is some 120 cells away along x, so the fine windows do not reach the decal and
    // only coarser ones can be stamped. At least one slot must carry the change counter, and no
    // slot clear of the decal may have a stamp.
    EXPECT_GT(stale, 0);
    EXPECT_EQ(stamped_other, 0);
}

} // namespace
