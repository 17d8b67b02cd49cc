#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_objects.h"
#include "engine/rand15.h"
#include "engine/runtime.h"
#include "engine/shape.h"
#include "frontend/camera.h"
#include "game/menu_state.h"
#include "sim/statue_grid.h"
#include "support/test_env.h"
#include "terrain/decals.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"
#include "tools/common/terrain_fixture.h"

namespace {

const float PI = 3.14159265358979f;

// A ground of 32 x 32 tiles, 128 ft a side, with empty object lists and the editor set up
// on it. The screen is 512 pixels high at Zoom 1: a pixel is 0.25 ft, 5 pixels 1.25 ft.
struct ObjectsTest : ::testing::Test {
    std::vector<TimingGate> gates;
    std::string shape_path;

    void SetUp() override
    {
        scene_lighting_reset();
        build_ground([](int, int) { return 0.0f; });
        track_objects_init();
        statue_grid_init();
        // A statue's shape is a data name: the file goes into the game folder.
        test_env_write_file(test_env_game_folder() + "/post.shp", "1\n0 0 0 1 1 1000 10\n");
        shape_path = "@post.shp";
        screen_width = 640;
        screen_height = 512;
        rand15_seed(1);
    }
    void TearDown() override
    {
        editor_free();
        timing_gates = nullptr;
        timing_gate_count = 0;
        track_objects_free();
        statue_grid_free();
        terrain_free(terrain);
    }
    template <class F> void build_ground(F height)
    {
        editor_free();
        terrain_fixture_build(terrain, 65, 2.0f, height);
        editor_init(nullptr, terrain);
    }
    // The pointer exactly at (x, z): the cursor in the middle of the screen, the view there.
    static void point_at(float x, float z)
    {
        menu_state.cursor_x = screen_width / 2;
        menu_state.cursor_y = screen_height / 2;
        editor_state.centre_x = x;
        editor_state.centre_z = z;
    }
    void add_gate(float x, float z, float dx, float dz, float radius)
    {
        TimingGate g{};
        g.point[0] = x;
        g.point[2] = z;
        g.direction[0] = dx;
        g.direction[2] = dz;
        g.radius = radius;
        gates.push_back(g);
        timing_gates = gates.data();
        timing_gate_count = (int)gates.size();
    }
    int add_statue(float x, float z, float angle, bool with_shape = true)
    {
        return statues_add(x, 1.5f, z, angle, nullptr, nullptr, with_shape ? shape_path.c_str() : nullptr);
    }
    static void press(int mode, float x, float z)
    {
        editor_state.mode = mode;
        point_at(x, z);
        editor_state.step_counter = 0;
        editor_state.left_held = 1;
        editor_objects_press();
    }
    static void hold_at(float x, float z)
    {
        point_at(x, z);
        editor_objects_hold();
    }
};

// Every cell lists, in ascending order, exactly the statues with a shape whose disc meets it.
void expect_statue_grid_consistent()
{
    std::vector<std::vector<int>> want(STATUE_GRID_CELLS);
    for (int i = 0; i < statues.count; ++i) {
        const Statue* s = statue_at(i);
        if (!s->shape)
            continue;
        const float r = shape_get_radius(s->shape);
        for (int row = statue_grid_cell(s->z - r); row <= statue_grid_cell(s->z + r); ++row)
            for (int col = statue_grid_cell(s->x - r); col <= statue_grid_cell(s->x + r); ++col)
                want[row * STATUE_GRID_SIDE + col].push_back(i);
    }
    for (int c = 0; c < STATUE_GRID_CELLS; ++c) {
        const int* v = static_cast<const int*>(statue_grid[c].data);
        EXPECT_EQ(std::vector<int>(v, v + statue_grid[c].count), want[c]) << "cell " << c;
    }
}

// Every cell lists, in ascending order, exactly the decals whose bounding box meets it.
void expect_decal_grid_consistent()
{
    Terrain* t = terrain;
    std::vector<std::vector<int>> want(TERRAIN_DECAL_GRID * TERRAIN_DECAL_GRID);
    for (int i = 0; i < t->decals.count; ++i) {
        const Decal* d = talc_array_at<Decal>(&t->decals, i);
        float hx, hz;
        decals_bounds(d, &hx, &hz);
        for (int r = decals_grid_line(t, d->z - hz); r <= decals_grid_line(t, d->z + hz); ++r)
            for (int c = decals_grid_line(t, d->x - hx); c <= decals_grid_line(t, d->x + hx); ++c)
                want[r * TERRAIN_DECAL_GRID + c].push_back(i);
    }
    for (int c = 0; c < TERRAIN_DECAL_GRID * TERRAIN_DECAL_GRID; ++c) {
        const int* v = static_cast<const int*>(t->decal_grid[c].data);
        EXPECT_EQ(std::vector<int>(v, v + t->decal_grid[c].count), want[c]) << "cell " << c;
    }
}

} // namespace

// ---- timing gates ----------------------------------------------------------------------------

TEST_F(ObjectsTest, GateClicksPickThePointOrTheHandle)
{
    add_gate(50, 50, 3, 0, 20);   // handle at (70, 50): the direction is normalised
    add_gate(51, 50, 0, -1, 10);  // its point shadowed by gate 0's
    struct Case { float x, z; int gate, drag; } cases[] = {
        { 52, 53, 0, 1 },    // 13 ft^2 from gate 0's point
        { 70, 54, 0, 2 },    // 16 ft^2 from its handle
        { 51, 36, 1, 2 },    // 16 ft^2 from gate 1's handle at (51, 40)
        { 54, 50, 0, 1 },    // nearer gate 1's point, but gate 0 comes first
        { 55, 50, 1, 1 },    // exactly 5 ft from gate 0: not within; 4 ft from gate 1
        { 45, 50, -1, 0 },   // exactly 5 ft from gate 0, 6 ft from gate 1
        { 100, 100, -1, 0 },
    };
    for (const Case& c : cases) {
        editor_state.selected_gate = 7;
        editor_state.drag_state = 5;
        press(EDITOR_MODE_TIMING_GATE, c.x, c.z);
        EXPECT_EQ(editor_state.selected_gate, c.gate) << c.x << " " << c.z;
        EXPECT_EQ(editor_state.drag_state, c.drag) << c.x << " " << c.z;
    }
}

TEST_F(ObjectsTest, GateDragsMoveThePointAndTurnWithTheHandle)
{
    add_gate(50, 50, 1, 0, 20);
    gates[0].point[1] = 3.0f;
    timing_gates = gates.data();

    press(EDITOR_MODE_TIMING_GATE, 51, 51);
    hold_at(60, 40);
    EXPECT_EQ(gates[0].point[0], 60.0f);
    EXPECT_EQ(gates[0].point[1], 0.0f);
    EXPECT_EQ(gates[0].point[2], 40.0f);
    EXPECT_EQ(terrain->modified, 1);

    // The handle, now at (80, 40), is dragged to 30 ft straight ahead in z.
    press(EDITOR_MODE_TIMING_GATE, 80, 41);
    ASSERT_EQ(editor_state.drag_state, 2);
    hold_at(60, 70);
    EXPECT_EQ(gates[0].direction[0], 0.0f);
    EXPECT_EQ(gates[0].direction[2], 30.0f);
    EXPECT_EQ(gates[0].radius, 30.0f);
    EXPECT_EQ(gates[0].point[0], 60.0f);

    // Locked ground: the gate stays and nothing is marked.
    terrain->modified = 0;
    terrain->locked = 1;
    press(EDITOR_MODE_TIMING_GATE, 60, 40);
    hold_at(10, 10);
    EXPECT_EQ(gates[0].point[0], 60.0f);
    EXPECT_EQ(terrain->modified, 0);

    // A selection left pointing past a shorter list does nothing.
    terrain->locked = 0;
    editor_state.selected_gate = 3;
    editor_state.drag_state = 1;
    hold_at(10, 10);
    EXPECT_EQ(gates[0].point[0], 60.0f);
}

TEST_F(ObjectsTest, GateToolsWithoutGatesDoNothing)
{
    press(EDITOR_MODE_TIMING_GATE, 10, 10);
    EXPECT_EQ(editor_state.selected_gate, -1);
    hold_at(20, 20);
    EXPECT_EQ(terrain->modified, 0);
}

// ---- billboards ------------------------------------------------------------------------------

struct BillboardTest : ObjectsTest {
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // Two boards before the file's: a flagger's at (20, 20) and one more at (90, 90).
        billboards_add(20, 0, 20, 3, 1, nullptr);
        billboards_add(90, 0, 90, 3, 1, nullptr);
        first_file_billboard = 2;
    }
};

TEST_F(BillboardTest, DraggingLaysCopiesOneWidthTimesTheSpacingApart)
{
    struct Case { float spacing; float apart; } cases[] = { { 1.0f, 2.0f }, { 2.5f, 5.0f }, { 0.25f, 0.5f } };
    for (const Case& c : cases) {
        track_objects_init();
        const int source = billboards_add(100, 1.5f, 100, 4, 0.5f, nullptr); // 2 ft wide
        billboard_at(source)->tint[0] = 10;
        billboard_at(source)->tint[1] = 20;
        billboard_at(source)->tint[2] = 30;
        billboard_at(source)->tint[3] = 40;
        editor_state.selected_billboard = source;
        editor_state.billboard_spacing = c.spacing;

        press(EDITOR_MODE_BILLBOARDS, 10, 30);
        ASSERT_EQ(editor_state.last_billboard, 1);
        for (float x = 10; x <= 30; x += 0.125f)
            hold_at(x, 30);
        const int expected = 1 + (int)(20 / c.apart) + 1;
        ASSERT_EQ(billboards.count, expected) << c.spacing;
        EXPECT_EQ(billboard_order.count, 2 * billboards.count);
        for (int i = 1; i < billboards.count; ++i) {
            const Billboard* b = billboard_at(i);
            EXPECT_FLOAT_EQ(b->x, 10 + c.apart * (float)(i - 1)) << c.spacing << " " << i;
            EXPECT_EQ(b->z, 30.0f);
            EXPECT_EQ(b->size, 4.0f);
            EXPECT_EQ(b->aspect, 0.5f);
            EXPECT_EQ(b->y_offset, 1.5f);
            EXPECT_EQ(b->y, 1.5f);
            EXPECT_EQ(b->tint[0], 10);
            EXPECT_EQ(b->tint[1], 20);
            EXPECT_EQ(b->tint[2], 30);
            EXPECT_EQ(b->tint[3], 255); // the tint's alpha is not the editor's
        }
        EXPECT_EQ(editor_state.selected_billboard, source);
        EXPECT_EQ(editor_state.last_billboard, billboards.count - 1);
        EXPECT_EQ(terrain->modified, 0);
    }
}

TEST_F(BillboardTest, ClicksNearBillboardsSelectThemInTurn)
{
    const int a = billboards_add(40, 0, 40, 2, 1, nullptr);
    const int b = billboards_add(40.5f, 0, 40, 2, 1, nullptr); // both within 5 pixels
    editor_state.selected_billboard = a;
    editor_state.last_billboard = 0;
    press(EDITOR_MODE_BILLBOARDS, 40, 40.5f);
    EXPECT_EQ(editor_state.selected_billboard, b); // the search starts after the selected one
    EXPECT_EQ(editor_state.last_billboard, -1);
    press(EDITOR_MODE_BILLBOARDS, 40, 40.5f);
    EXPECT_EQ(editor_state.selected_billboard, a); // and wraps round
    const int count = billboards.count;
    hold_at(60, 60); // picked, not placed: the drag lays nothing
    EXPECT_EQ(billboards.count, count);

    // 1.25 ft is 5 pixels: not within them.
    press(EDITOR_MODE_BILLBOARDS, 41.75f, 40);
    EXPECT_EQ(billboards.count, count + 1);
    // A zoomed-in view: the same feet are 20 pixels.
    editor_state.zoom = 4;
    press(EDITOR_MODE_BILLBOARDS, 40, 41);
    EXPECT_EQ(billboards.count, count + 2);
}

TEST_F(BillboardTest, DeleteSkipsFlaggersAndKeepsTheSelectionOnItsBillboard)
{
    const int a = billboards_add(40, 0, 40, 2, 1, nullptr);
    const int b = billboards_add(60, 0, 60, 2, 1, nullptr);
    editor_state.mode = EDITOR_MODE_BILLBOARDS;

    point_at(20, 20.5f); // over the flagger's board
    editor_delete_billboard_at_pointer();
    EXPECT_EQ(billboards.count, 4);

    editor_state.selected_billboard = b;
    editor_state.last_billboard = b;
    point_at(40.5f, 40);
    editor_delete_billboard_at_pointer();
    ASSERT_EQ(billboards.count, 3);
    EXPECT_EQ(billboard_order.count, 6);
    EXPECT_EQ(billboard_at(a)->x, 60.0f); // the later one moved down
    EXPECT_EQ(editor_state.selected_billboard, a);
    EXPECT_EQ(editor_state.last_billboard, a);

    // Deleting the selected (and only file) billboard leaves no selection: a click on open
    // ground places nothing, and a second delete there removes nothing.
    point_at(60, 60);
    editor_delete_billboard_at_pointer();
    EXPECT_EQ(billboards.count, 2);
    EXPECT_EQ(editor_state.selected_billboard, -1);
    EXPECT_EQ(editor_state.last_billboard, -1);
    editor_delete_billboard_at_pointer();
    press(EDITOR_MODE_BILLBOARDS, 70, 70);
    EXPECT_EQ(billboards.count, 2);
}

TEST_F(ObjectsTest, BillboardToolsOnAnEmptyListDoNothing)
{
    press(EDITOR_MODE_BILLBOARDS, 10, 10);
    hold_at(20, 20);
    editor_delete_billboard_at_pointer();
    EXPECT_EQ(billboards.count, 0);
}

// ---- statues ---------------------------------------------------------------------------------

TEST_F(ObjectsTest, StatueClicksPickTheCentreOrTheHandle)
{
    add_statue(30, 30, 0);       // handle at (30, 26)
    add_statue(60, 60, PI / 2);  // handle at (56, 60)
    struct Case { float x, z; int statue, drag; } cases[] = {
        { 30.3f, 30.3f, 0, 1 }, { 30, 26.4f, 0, 2 }, { 56.2f, 60.2f, 1, 2 },
        { 60, 60.49f, 1, 1 },   { 60.5f, 60, -1, 0 }, { 10, 10, -1, 0 },
    };
    for (const Case& c : cases) {
        press(EDITOR_MODE_STATUES, c.x, c.z);
        EXPECT_EQ(editor_state.selected_statue, c.statue) << c.x << " " << c.z;
        EXPECT_EQ(editor_state.drag_state, c.drag) << c.x << " " << c.z;
    }
}

TEST_F(ObjectsTest, MovingAStatueStandsItOnTheGroundAndRebuildsTheGrid)
{
    build_ground([](int ix, int) { return 0.5f * (float)ix; }); // 0.25 ft rise per ft of x
    add_statue(30, 30, 0);
    add_statue(31, 31, 0);
    statue_grid_rebuild();
    press(EDITOR_MODE_STATUES, 30, 30);
    hold_at(100, 110);
    const Statue* s = statue_at(0);
    EXPECT_EQ(s->x, 100.0f);
    EXPECT_EQ(s->z, 110.0f);
    EXPECT_FLOAT_EQ(s->y, 25.0f + 1.5f);
    EXPECT_EQ(terrain->modified, 1);
    expect_statue_grid_consistent();
}

TEST_F(ObjectsTest, TurningAStatueFollowsItsAngleCode)
{
    // The pointer 4 ft from the centre towards +x: yaw -pi/2.
    struct Case { float angle, expected; } cases[] = {
        { 0.0f, -PI / 2 },
        { 3.0f, -PI / 2 },
        { 3.5f, 3.5f },                           // faces the eye: not turned
        { 3.25f, 3.25f },
        { -7.0f, -PI / 2 - 12.566370614359172f }, // upright: stays below -2 pi
        { -6.2831855f, -PI / 2 - 12.566370614359172f },
        { -6.2f, -PI / 2 },
    };
    for (const Case& c : cases) {
        track_objects_init();
        add_statue(50, 50, c.angle);
        editor_state.selected_statue = 0;
        editor_state.drag_state = 2;
        editor_state.mode = EDITOR_MODE_STATUES;
        hold_at(54, 50);
        EXPECT_FLOAT_EQ(statue_at(0)->angle, c.expected) << c.angle;
    }
}

TEST_F(ObjectsTest, LockedGroundKeepsStatuesWhereTheyAre)
{
    add_statue(30, 30, 0);
    first_file_statue = 0;
    terrain->locked = 1;
    press(EDITOR_MODE_STATUES, 30, 30);
    hold_at(40, 40);
    editor_state.drag_state = 2;
    hold_at(40, 40);
    point_at(30, 30);
    editor_duplicate_statue_at_pointer();
    editor_delete_statue_at_pointer();
    EXPECT_EQ(statues.count, 1);
    EXPECT_EQ(statue_at(0)->x, 30.0f);
    EXPECT_EQ(statue_at(0)->angle, 0.0f);
    EXPECT_EQ(terrain->modified, 0);
}

TEST_F(ObjectsTest, DuplicateAndDeleteKeepTheStatueGridWhole)
{
    add_statue(20, 20, 0);        // 0: a start-gate flap
    first_file_statue = 1;
    add_statue(40, 40, -7.0f);    // 1
    add_statue(80, 80, 1.0f, false); // 2: no shape
    statue_grid_rebuild();

    // Duplicate statue 1 far away: the copy keeps angle, height above ground and shape.
    editor_state.selected_statue = 1;
    point_at(100, 30);
    editor_duplicate_statue_at_pointer();
    ASSERT_EQ(statues.count, 4);
    const Statue* copy = statue_at(3);
    EXPECT_EQ(copy->x, 100.0f);
    EXPECT_EQ(copy->z, 30.0f);
    EXPECT_EQ(copy->angle, -7.0f);
    EXPECT_EQ(copy->y_offset, 1.5f);
    ASSERT_NE(copy->shape, nullptr);
    EXPECT_STREQ(shape_get_name(copy->shape), shape_path.c_str());
    EXPECT_NE(copy->shape, statue_at(1)->shape); // its own instance
    EXPECT_EQ(editor_state.selected_statue, 1);  // the copy is not selected
    EXPECT_EQ(terrain->modified, 1);
    expect_statue_grid_consistent();

    // The flap is not the track's to delete.
    point_at(20, 20);
    editor_delete_statue_at_pointer();
    EXPECT_EQ(statues.count, 4);

    // Deleting statue 1 moves the later ones down; the selection goes with it.
    editor_state.selected_statue = 3;
    point_at(40, 40.2f);
    editor_delete_statue_at_pointer();
    ASSERT_EQ(statues.count, 3);
    EXPECT_EQ(statue_at(2)->x, 100.0f);
    EXPECT_EQ(editor_state.selected_statue, 2);
    expect_statue_grid_consistent();

    // Deleting the selected one leaves no selection, so 'd' then adds nothing.
    point_at(100, 30);
    editor_delete_statue_at_pointer();
    EXPECT_EQ(editor_state.selected_statue, -1);
    editor_duplicate_statue_at_pointer();
    EXPECT_EQ(statues.count, 2);
    expect_statue_grid_consistent();

    // The last file statue, then nothing left to delete.
    point_at(80, 80);
    editor_delete_statue_at_pointer();
    editor_delete_statue_at_pointer();
    EXPECT_EQ(statues.count, 1);
    expect_statue_grid_consistent();
}

// ---- tile map --------------------------------------------------------------------------------

// Grass (0) and dirt (1) pure tiles, a second dirt variant (2) and the grass-to-dirt
// transitions for every corner mask but 5 (-x corners dirt), each at index 2 + mask.
struct TileTest : ObjectsTest {
    static int transition(int a, int b, int mask) { return (a << 16) | (b << 8) | mask; }
    void SetUp() override
    {
        ObjectsTest::SetUp();
        Terrain* t = terrain;
        t->tiles[0].transition = transition(0, 0, 0);
        t->tiles[1].transition = transition(1, 1, 0);
        t->tiles[2].transition = transition(1, 1, 0);
        for (int mask = 1; mask < 15; ++mask)
            t->tiles[2 + mask].transition = mask == 5 ? transition(7, 7, 0) : transition(0, 1, mask);
        t->tile_count = 17;
        editor_state.selected_tile = 1;
    }
    static int tile(int tx, int tz) { return terrain->tile_map[tz * 32 + tx]; }
    // The dirt corners of a tile as a mask; 15 for dirt, 0 for grass.
    static int dirt(int tx, int tz)
    {
        const int i = tile(tx, tz);
        if (i == 1 || i == 2)
            return 15;
        return i == 0 ? 0 : i - 2;
    }
    static float centre(int tile) { return (float)(4 * tile + 2); }
};

TEST_F(TileTest, SmallBrushPaintsOneTileAndFitsItsNeighbours)
{
    editor_paint_tiles(centre(5) + 0.5f, centre(7) - 0.5f, 1.9f);
    const int want[3][3] = { { 1, 3, 2 }, { 0, 15, 10 }, { 4, 12, 8 } }; // mask 5 has no tile
    for (int tz = 0; tz < 32; ++tz)
        for (int tx = 0; tx < 32; ++tx) {
            const bool near = tx >= 4 && tx <= 6 && tz >= 6 && tz <= 8;
            EXPECT_EQ(dirt(tx, tz), near ? want[tz - 6][tx - 4] : 0) << tx << " " << tz;
        }
    EXPECT_EQ(terrain->modified, 1);
}

TEST_F(TileTest, PaintedTilesJoinTheirCorners)
{
    // Two tiles side by side, then one below the first: the shared neighbours gather corners.
    editor_paint_tiles(centre(10), centre(10), 1);
    editor_paint_tiles(centre(11), centre(10), 1);
    editor_paint_tiles(centre(10), centre(11), 1);
    const int want[4][4] = {
        { 1, 3, 3, 2 },
        { 1, 15, 15, 10 },  // (9, 10): first mask 5, which has no tile, then mask 1
        { 4, 15, 14, 8 },   // (9, 11) wants 4 | 5: no tile, it keeps 4; (11, 11) gathers 14
        { 4, 12, 8, 0 },
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(dirt(9 + c, 9 + r), want[r][c]) << 9 + c << " " << 9 + r;
}

TEST_F(TileTest, PaintingPicksAmongTheVariantsOfTheTileType)
{
    editor_paint_tiles(64, 64, 30);
    int seen[3] = {};
    for (int tz = 0; tz < 32; ++tz)
        for (int tx = 0; tx < 32; ++tx)
            if (tile(tx, tz) == 1 || tile(tx, tz) == 2)
                ++seen[tile(tx, tz)];
    EXPECT_GT(seen[1], 5);
    EXPECT_GT(seen[2], 5);
    // Every tile centre within 30 ft is dirt; beyond the ring of neighbours all is grass.
    for (int tz = 0; tz < 32; ++tz)
        for (int tx = 0; tx < 32; ++tx) {
            const float d = std::hypot(centre(tx) - 64, centre(tz) - 64);
            if (d <= 30) {
                EXPECT_EQ(dirt(tx, tz), 15) << tx << " " << tz;
            } else if (d > 36) {
                EXPECT_EQ(dirt(tx, tz), 0) << tx << " " << tz;
            }
        }
}

TEST_F(TileTest, BrushesAtTheEdgesOfTheMapStayInsideIt)
{
    struct Case { float x, z, radius; int tx, tz; } cases[] = {
        { 2, 2, 1, 0, 0 },         // the corner tile: its neighbours off the map are not there
        { 126, 126, 1, 31, 31 },
        { 2, 126, 1, 0, 31 },
        { 128, 62, 3, 31, 15 },    // the pointer on the far edge
        { -50, -50, 1, -1, -1 },   // off the map: nothing within reach
        { 500, 500, 5000, -2, -2 }, // the whole map
    };
    for (const Case& c : cases) {
        memset(terrain->tile_map, 0, 32 * 32);
        editor_paint_tiles(c.x, c.z, c.radius);
        int painted = 0;
        for (int i = 0; i < 32 * 32; ++i)
            painted += terrain->tile_map[i] == 1 || terrain->tile_map[i] == 2;
        if (c.tx == -1) {
            EXPECT_EQ(painted, 0) << c.x;
        } else if (c.tx == -2) {
            EXPECT_EQ(painted, 32 * 32) << c.x;
        } else {
            EXPECT_EQ(painted, 1) << c.x;
            EXPECT_EQ(dirt(c.tx, c.tz), 15) << c.x;
        }
    }
    // Corners of a neighbour just inside the edge.
    memset(terrain->tile_map, 0, 32 * 32);
    editor_set_tile_corners(-1, 4, 1, 10);   // off the map: the clamped tile is read, not written
    editor_set_tile_corners(32, 4, 1, 3);
    editor_set_tile_corners(4, 32, 1, 3);
    for (int i = 0; i < 32 * 32; ++i)
        EXPECT_EQ(terrain->tile_map[i], 0) << i;
    editor_set_tile_corners(31, 0, 1, 3);
    EXPECT_EQ(dirt(31, 0), 3);
}

TEST_F(TileTest, LockedGroundAndMissingTileTypesPaintNothing)
{
    terrain->locked = 1;
    editor_paint_tiles(64, 64, 20);
    editor_state.selected_tile = 40; // past the tile count
    terrain->locked = 0;
    editor_paint_tiles(64, 64, 20);
    editor_state.selected_tile = -1;
    editor_paint_tiles(64, 64, 20);
    for (int i = 0; i < 32 * 32; ++i)
        EXPECT_EQ(terrain->tile_map[i], 0) << i;
    EXPECT_EQ(terrain->modified, 0);
}

TEST_F(TileTest, HoldingTheButtonPaintsEveryThirtySecondStep)
{
    editor_state.radius = 4; // 1 ft at Zoom 1
    press(EDITOR_MODE_TILEMAP_EDIT, centre(3), centre(3));
    hold_at(centre(3), centre(3));  // step 0 paints
    for (int i = 1; i < 32; ++i)
        hold_at(centre(8), centre(3));
    EXPECT_EQ(dirt(3, 3), 15);
    EXPECT_EQ(dirt(8, 3), 0);
    hold_at(centre(8), centre(3));  // step 32
    EXPECT_EQ(dirt(8, 3), 15);
}

// ---- decals ----------------------------------------------------------------------------------

struct DecalTest : ObjectsTest {
    void SetUp() override
    {
        ObjectsTest::SetUp();
        init_decals();
    }
    // An empty decal list and grid, as a load of an empty decals file leaves them.
    static void init_decals()
    {
        Terrain* t = terrain;
        talc_array_free(&t->decals);
        talc_array_free(&t->decal_merge[0]);
        talc_array_free(&t->decal_merge[1]);
        for (GrowArray& cell : t->decal_grid)
            talc_array_free(&cell);
        talc_array_init(&t->decals, sizeof(Decal));
        talc_array_init(&t->decal_merge[0], sizeof(int));
        talc_array_init(&t->decal_merge[1], sizeof(int));
        for (GrowArray& cell : t->decal_grid)
            talc_array_init(&cell, sizeof(int));
    }
    static int add_decal(float x, float z, float angle, float width = 2.0f)
    {
        Decal d{};
        d.texture = 7;
        d.x = x;
        d.z = z;
        d.angle = angle;
        d.width = width;
        d.aspect = 1.5f;
        d.sin_angle = std::sin(angle);
        d.cos_angle = std::cos(angle);
        talc_array_append(&terrain->decals, &d);
        decals_grid_add(terrain, terrain->decals.count - 1);
        return terrain->decals.count - 1;
    }
    static Decal* decal(int i) { return talc_array_at<Decal>(&terrain->decals, i); }
    static int count() { return terrain->decals.count; }
};

TEST_F(DecalTest, PressingDLaysCopiesTowardsThePointer)
{
    add_decal(40, 40, 0.3f);
    editor_state.selected_decal = 0;
    editor_state.decal_orientation = DECAL_ORIENTATION_COPY;
    editor_state.mode = EDITOR_MODE_DECALS;
    point_at(70, 80); // 50 ft away along (0.6, 0.8)
    for (int i = 1; i <= 5; ++i) {
        editor_place_decal_step();
        ASSERT_EQ(count(), i + 1);
        EXPECT_EQ(editor_state.selected_decal, i);
        const Decal* d = decal(i);
        // 0.75 x 2 ft = 1.5 ft per step
        EXPECT_NEAR(d->x, 40 + 0.9f * (float)i, 1e-4) << i;
        EXPECT_NEAR(d->z, 40 + 1.2f * (float)i, 1e-4) << i;
        EXPECT_EQ(d->angle, 0.3f);
        EXPECT_EQ(d->sin_angle, std::sin(0.3f));
        EXPECT_EQ(d->texture, 7u);
        EXPECT_EQ(d->width, 2.0f);
        EXPECT_EQ(d->aspect, 1.5f);
    }
    expect_decal_grid_consistent();
    EXPECT_EQ(terrain->modified, 0);
}

TEST_F(DecalTest, OrientationsTurnTheNewDecal)
{
    // From a decal at (40, 40) heading angle 0 (its far end at (40, 39.25)) towards a
    // pointer at (50, 40).
    const float flow2 = std::atan2(-10.0f, -0.75f);
    struct Case {
        int orientation, trail;
        float angle, x, z;
    } cases[] = {
        { DECAL_ORIENTATION_COPY, 0, 0.0f, 50, 40 },
        { DECAL_ORIENTATION_FLOW, 0, -PI / 2, 50, 40 },
        { DECAL_ORIENTATION_FLOW, 1, -PI / 2, 41.5f, 40 },
        { DECAL_ORIENTATION_FLOW2, 0, flow2, 50 + std::sin(flow2) * 0.75f, 40 + std::cos(flow2) * 0.75f },
        { DECAL_ORIENTATION_FLOW2, 1, flow2, 40 - std::sin(flow2) * 0.75f, 39.25f - std::cos(flow2) * 0.75f },
        { DECAL_ORIENTATION_UPHILL, 0, 0.0f, 50, 40 }, // flat ground
    };
    for (const Case& c : cases) {
        init_decals();
        add_decal(40, 40, 0);
        editor_state.selected_decal = 0;
        editor_state.decal_orientation = c.orientation;
        point_at(50, 40);
        const int i = editor_place_decal(c.trail);
        ASSERT_EQ(i, 1);
        const Decal* d = decal(1);
        EXPECT_NEAR(d->angle, c.angle, 1e-5) << c.orientation << " " << c.trail;
        EXPECT_NEAR(d->sin_angle, std::sin(c.angle), 1e-5);
        EXPECT_NEAR(d->cos_angle, std::cos(c.angle), 1e-5);
        EXPECT_NEAR(d->x, c.x, 1e-4) << c.orientation << " " << c.trail;
        EXPECT_NEAR(d->z, c.z, 1e-4) << c.orientation << " " << c.trail;
        expect_decal_grid_consistent();
    }
}

TEST_F(DecalTest, RandomAndUphillAngles)
{
    add_decal(40, 40, 0);
    editor_state.decal_orientation = DECAL_ORIENTATION_RANDOM;
    point_at(50, 40);
    float low = 10, high = -10;
    for (int i = 0; i < 200; ++i) {
        editor_state.selected_decal = 0;
        const Decal* d = decal(editor_place_decal(0));
        EXPECT_GE(d->angle, -PI);
        EXPECT_LE(d->angle, PI);
        EXPECT_FLOAT_EQ(d->sin_angle, std::sin(d->angle));
        low = std::fmin(low, d->angle);
        high = std::fmax(high, d->angle);
    }
    EXPECT_LT(low, -2.5f);
    EXPECT_GT(high, 2.5f);

    // Ground rising towards +x: the normal leans to -x, and the decal heads along it.
    build_ground([](int ix, int) { return 0.5f * (float)ix; });
    init_decals();
    add_decal(40, 40, 0);
    editor_state.selected_decal = 0;
    editor_state.decal_orientation = DECAL_ORIENTATION_UPHILL;
    point_at(50, 41);
    EXPECT_FLOAT_EQ(decal(editor_place_decal(0))->angle, -PI / 2);
}

TEST_F(DecalTest, PressPicksDragsTurnsOrStartsATrail)
{
    add_decal(40, 40, 0);              // handle at (40, 36)
    add_decal(80, 80, PI / 2, 4.0f);  // handle at (76, 80)
    editor_state.decal_orientation = DECAL_ORIENTATION_FLOW;

    press(EDITOR_MODE_DECALS, 80.2f, 80.2f);
    EXPECT_EQ(editor_state.selected_decal, 1);
    EXPECT_EQ(editor_state.drag_state, 1);
    hold_at(80.0005f, 80); // too small a move to matter
    EXPECT_EQ(decal(1)->x, 80.0f);
    EXPECT_EQ(decal(1)->z, 80.0f);
    hold_at(100, 20);
    EXPECT_EQ(decal(1)->x, 100.0f);
    EXPECT_EQ(decal(1)->z, 20.0f);
    expect_decal_grid_consistent();

    press(EDITOR_MODE_DECALS, 40.3f, 36.2f);
    EXPECT_EQ(editor_state.selected_decal, 0);
    EXPECT_EQ(editor_state.drag_state, 2);
    hold_at(44, 40); // the handle to +x of the centre
    EXPECT_FLOAT_EQ(decal(0)->angle, -PI / 2);
    EXPECT_FLOAT_EQ(decal(0)->sin_angle, -1.0f);
    expect_decal_grid_consistent();

    // Open ground: a new decal at the pointer, then a trail while dragging.
    press(EDITOR_MODE_DECALS, 20, 100);
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(editor_state.selected_decal, 2);
    EXPECT_EQ(editor_state.drag_state, 0);
    EXPECT_EQ(decal(2)->x, 20.0f);
    EXPECT_EQ(decal(2)->z, 100.0f);
    for (float x = 20; x <= 30; x += 0.25f)
        hold_at(x, 100);
    // Copies of a 2 ft decal, placed as soon as the pointer is more than 1.5 ft away.
    ASSERT_EQ(count(), 3 + 5);
    for (int i = 3; i < count(); ++i)
        EXPECT_FLOAT_EQ(decal(i)->x - decal(i - 1)->x, 1.75f) << i;
    EXPECT_EQ(editor_state.selected_decal, count() - 1);
    expect_decal_grid_consistent();
}

TEST_F(DecalTest, EraseRadiusHalfAFootOrFifty)
{
    struct Case { float radius; std::vector<int> left; } cases[] = {
        { 0.0f, { 1, 2, 3, 4 } },  // 'x': within 0.5 ft
        { 50.0f, { 3, 4 } },       // 'X': everything closer than 50 ft
    };
    for (const Case& c : cases) {
        init_decals();
        add_decal(60, 60, 0);     // 0: at the pointer
        add_decal(60.6f, 60, 0);  // 1: 0.6 ft
        add_decal(20, 40, 0.5f);  // 2: 44.7 ft
        add_decal(110, 60, 1);    // 3: exactly 50 ft
        add_decal(5, 5, 0);       // 4
        for (int i = 0; i < count(); ++i)
            decal(i)->angle = (float)i; // a tag to tell them apart
        editor_state.selected_decal = 3;
        point_at(60, 60);
        editor_erase_decals_at_pointer(c.radius);
        ASSERT_EQ(count(), (int)c.left.size()) << c.radius;
        for (int i = 0; i < count(); ++i)
            EXPECT_EQ(decal(i)->angle, (float)c.left[i]) << c.radius;
        EXPECT_EQ(decal(editor_state.selected_decal)->angle, 3.0f) << c.radius;
        expect_decal_grid_consistent();
        const GrowArray* all = decals_grid_query(terrain, 0, 0, 128, 128);
        EXPECT_EQ(all->count, count());
    }
    // Erasing the selected decal leaves no selection: 'd' then places nothing.
    point_at(110, 60);
    editor_erase_decals_at_pointer(0);
    EXPECT_EQ(editor_state.selected_decal, -1);
    editor_place_decal_step();
    EXPECT_EQ(count(), 1);
    // Erasing the last one leaves an empty list that the tools take in their stride.
    point_at(5, 5);
    editor_erase_decals_at_pointer(50);
    EXPECT_EQ(count(), 0);
    press(EDITOR_MODE_DECALS, 5, 5);
    hold_at(10, 10);
    EXPECT_EQ(count(), 0);
    expect_decal_grid_consistent();
}

TEST_F(ObjectsTest, DecalToolsWithoutADecalListDoNothing)
{
    ASSERT_EQ(terrain->decals.data, nullptr);
    editor_state.selected_decal = 0;
    press(EDITOR_MODE_DECALS, 10, 10);
    hold_at(20, 20);
    editor_place_decal_step();
    editor_erase_decals_at_pointer(50);
    EXPECT_EQ(editor_place_decal(0), -1);
    EXPECT_EQ(terrain->decals.data, nullptr);
}

// ---- through the editor's keys and its per-step call -----------------------------------------

TEST_F(DecalTest, TheButtonAndTheModeKeysReachTheTools)
{
    const int MOUSE_LEFT = 0x2000;
    view_half_width = 4.0f / 3.0f;
    view_half_height = 1.0f;
    menu_keys.menu_key_mouse = MOUSE_LEFT;

    // Statues: grab the handle, turn by the per-step call, let go; 'd' copies, 'x' deletes.
    add_statue(60, 60, 0); // handle at (60, 56)
    first_file_statue = 0;
    editor_state.mode = EDITOR_MODE_STATUES;
    point_at(60, 56.2f);
    EXPECT_EQ(editor_key_event(MOUSE_LEFT, 1), 1);
    EXPECT_EQ(editor_state.drag_state, 2);
    point_at(56, 60);
    editor_apply_tool();
    EXPECT_FLOAT_EQ(statue_at(0)->angle, PI / 2);
    EXPECT_EQ(editor_key_event(MOUSE_LEFT, 0), 1);
    editor_apply_tool(); // released: no more turning
    EXPECT_FLOAT_EQ(statue_at(0)->angle, PI / 2);
    point_at(80, 80);
    EXPECT_EQ(editor_key_event('d', 1), 1);
    ASSERT_EQ(statues.count, 2);
    EXPECT_EQ(editor_key_event(127, 1), 1);
    EXPECT_EQ(statues.count, 1);

    // Decals: 'd' steps from the selection, 'x' and 'X' erase.
    add_decal(40, 40, 0);
    editor_state.mode = EDITOR_MODE_DECALS;
    editor_state.selected_decal = 0;
    point_at(40, 60);
    EXPECT_EQ(editor_key_event('d', 1), 1);
    ASSERT_EQ(count(), 2);
    EXPECT_FLOAT_EQ(decal(1)->z, 41.5f);
    point_at(40, 42.1f); // 0.6 ft from the new decal: beyond the reach of 'x'
    EXPECT_EQ(editor_key_event('x', 1), 1);
    EXPECT_EQ(count(), 2);
    point_at(40, 41.6f);
    EXPECT_EQ(editor_key_event('x', 1), 1);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(editor_key_event('X', 1), 1);
    EXPECT_EQ(count(), 0);
}

// 'd' with the pointer on the selected decal's centre has no direction to step in: the copy
// is laid on the centre, finite in every orientation.
TEST_F(DecalTest, AStepWithoutADirectionStaysFinite)
{
    add_decal(40, 40, 0.5f);
    editor_state.selected_decal = 0;
    editor_state.mode = EDITOR_MODE_DECALS;
    for (int orientation = 0; orientation < DECAL_ORIENTATION_COUNT; ++orientation) {
        editor_state.decal_orientation = orientation;
        editor_state.selected_decal = 0;
        point_at(40, 40);
        editor_place_decal_step();
        const Decal* d = decal(count() - 1);
        EXPECT_TRUE(std::isfinite(d->x) && std::isfinite(d->z) && std::isfinite(d->angle)) << orientation;
        EXPECT_TRUE(std::isfinite(d->sin_angle) && std::isfinite(d->cos_angle)) << orientation;
    }
    EXPECT_EQ(count(), 1 + DECAL_ORIENTATION_COUNT);
    EXPECT_EQ(decal(1)->x, 40.0f); // Copy: no step without a direction
    EXPECT_EQ(decal(1)->z, 40.0f);
    expect_decal_grid_consistent();
}
