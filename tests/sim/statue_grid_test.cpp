#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sim/shape.h"
#include "sim/statue_grid.h"
#include "support/test_env.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"
#include "tools/common/terrain_fixture.h"

namespace {

// A 128 ft ground: the grid spans 16 .. 112 ft in cells of 12 ft.
struct GridTest : ::testing::Test {
    std::string shape_path;
    void SetUp() override
    {
        terrain_fixture_build(terrain, 65, 2.0f, [](int, int) { return 0.0f; });
        talc_array_init(&statues, sizeof(Statue));
        statue_grid_init();
        shape_path = test_env_make_folder("grid") + "/post.shp";
        test_env_write_file(shape_path, "1\n0 0 0 2 1 1000 10\n"); // bounding radius 2 ft
    }
    void TearDown() override
    {
        for (int i = 0; i < statues.count; ++i)
            free(statue_at(i)->shape);
        talc_array_free(&statues);
        statue_grid_free();
        terrain_free(terrain);
    }
    int add(float x, float z, bool with_shape = true)
    {
        Statue s{};
        s.x = x;
        s.z = z;
        s.shape = with_shape ? shape_instance(shape_path.c_str()) : nullptr;
        talc_array_append(&statues, &s);
        return statues.count - 1;
    }
    static std::vector<int> list(const GrowArray* a)
    {
        const int* v = static_cast<const int*>(a->data);
        return std::vector<int>(v, v + a->count);
    }
};

} // namespace

TEST_F(GridTest, CellsClampToTheBorder)
{
    struct Case { float c; int cell; } cases[] = {
        { -50, 0 }, { 0, 0 }, { 15.9f, 0 }, { 16, 0 }, { 27.9f, 0 }, { 28.1f, 1 },
        { 64, 4 }, { 111.9f, 7 }, { 127, 7 }, { 1e9f, 7 }, { -1e9f, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(statue_grid_cell(c.c), c.cell) << c.c;
}

TEST_F(GridTest, StatuesEnterEveryCellTheirDiscMeets)
{
    add(5, 5);            // 0: beyond S/8, column and row 0
    add(120, 64);         // 1: beyond 7S/8, column 7
    add(40, 40, false);   // 2: no shape, never entered
    add(40, 40);          // 3: on the corner of cells (1..2, 1..2)
    statue_grid_rebuild();
    EXPECT_EQ(list(&statue_grid[0]), std::vector<int>{ 0 });
    EXPECT_EQ(list(&statue_grid[4 * 8 + 7]), std::vector<int>{ 1 });
    for (int cell : { 1 * 8 + 1, 1 * 8 + 2, 2 * 8 + 1, 2 * 8 + 2 })
        EXPECT_EQ(list(&statue_grid[cell]), std::vector<int>{ 3 }) << cell;
    int total = 0;
    for (int c = 0; c < STATUE_GRID_CELLS; ++c)
        total += statue_grid[c].count;
    EXPECT_EQ(total, 7); // statue 1 reaches into two rows

    // A bike whose 6 ft box covers the four cells meets the statue once.
    EXPECT_EQ(list(statue_grid_gather(40, 40, 6)), std::vector<int>{ 3 });
    // A box over several cells gives their union in ascending order.
    add(41, 41);
    statue_grid_insert(4);
    add(30, 52);
    statue_grid_insert(5);
    EXPECT_EQ(list(statue_grid_gather(36, 46, 6)), (std::vector<int>{ 3, 4, 5 }));
    // Within one cell the cell's own list is handed out.
    EXPECT_EQ(statue_grid_gather(4, 4, 1), &statue_grid[0]);
    // Rebuilding puts every cell back in index order.
    statue_grid_rebuild();
    EXPECT_EQ(list(&statue_grid[2 * 8 + 1]), (std::vector<int>{ 3, 4, 5 }));
}
