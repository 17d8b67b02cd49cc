// Roost particles on flat ground of one tile: the pool, the budget per wheel and its one
// random draw per bike and tick, the roost types of a tile, throwing and landing.
#include "sim/roost.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/mt.h"
#include "engine/runtime.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "terrain/track_objects.h"
#include "tools/common/terrain_fixture.h"

namespace {

// Both wheels stand 5% of a foot deep in the ground at the same spot and move toward -z at 20
// ft/s, so a test has to change only the one condition it is about.
struct RoostTest : ::testing::Test {
    Bike* b = nullptr;
    void SetUp() override
    {
        runtime_reset();
        mt_seed(5489); // an unseeded generator draws only zeros
        sim_world_open();
        race = RaceState{};
        terrain_fixture_build(terrain, 65, 2.0f, [](int, int) { return 0.0f; });
        track_objects_init();
        // The particles draw through these billboards by index, so the sprites have to exist
        // before roost_reset runs below.
        for (int i = 0; i < ROOST_SPRITES; ++i)
            billboards_add(0, 0, 0, 1, 1, nullptr);
        RoostType& r = terrain->tiles[0].roost[0];
        r = RoostType{};
        r.type = ROOST_TYPE_SPLASH;
        r.texture = 7;
        r.count = 10; // every wheel throws its whole budget
        r.dig = 1;
        r.size = 0.5f;
        r.vscale = 1;
        r.drag = 0.5f;
        r.color[3] = 200;
        r.fade[3] = -10;
        roost_reset();
        // Zeroed memory stands in for a fully built bike: only the two wheel contacts are filled
        // in. It comes from calloc, so TearDown releases it with free; the wheel bodies belong to
        // ode_world and not to this block.
        b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
        for (WheelContact* wc : { &b->front_contact, &b->rear_contact }) {
            wc->wheel_body = dBodyCreate(ode_world);
            dBodySetPosition(wc->wheel_body, 30, 1, 30);
            dBodySetLinearVel(wc->wheel_body, 0, 0, -20);
            wc->point[0] = 30;
            wc->point[2] = 30;
            wc->normal[1] = 1;
            wc->depth = 0.05f;
        }
    }
    void TearDown() override
    {
        free(b);
        track_objects_free();
        terrain_free(terrain);
        sim_world_close();
        runtime_reset();
    }
    // Walks the free list by hand, so that its length can be checked against roost_live_count: the
    // two together must give ROOST_PARTICLES, or a particle was lost or linked twice.
    int free_count() const
    {
        int n = 0;
        for (const RoostParticle* p = roost_free; p; p = p->next)
            ++n;
        return n;
    }
};

} // namespace

TEST_F(RoostTest, TheBudgetPerWheelAndItsOneDraw)
{
    roost_frequency = 250;
    mt_seed(5489);
    int threes = 0;
    for (int t = 0; t < 200; ++t) {
        // Starting from an empty live list makes the count below that of this tick alone.
        roost_reset();
        race.sim_tick = t;
        roost_emit_bike(b, 1);
        // Both wheels touch and throw their full budget, so half of the live particles is the
        // share of one wheel.
        const int n = roost_live_count() / 2;
        ASSERT_TRUE(n == 2 || n == 3) << n;
        threes += n == 3;
        ASSERT_EQ(roost_live_count() + free_count(), ROOST_PARTICLES);
    }
    // The bounds lie 40 to either side of 100, half of the 200 ticks. For an even chance the
    // standard deviation is about 7, so they leave ample room, and the fixed seed makes the
    // outcome repeatable.
    EXPECT_GT(threes, 60);
    EXPECT_LT(threes, 140);

    // Frequency 0: nothing thrown, one number drawn per bike and tick all the same.
    roost_frequency = 0;
    roost_reset();
    mt_seed(99);
    for (int i = 0; i < 5; ++i)
        roost_emit_bike(b, 1);
    // After five calls this must be the sixth number from seed 99. A skipped or an additional draw
    // would shift the sequence for whatever uses the generator next.
    const uint32_t next = mt_next();
    mt_seed(99);
    for (int i = 0; i < 5; ++i)
        mt_next();
    EXPECT_EQ(next, mt_next());
    EXPECT_EQ(roost_live_count(), 0);
}

TEST_F(RoostTest, TheTilesRoostTypesInOrder)
{
    roost_frequency = 100;
    // Slot 1 keeps a valid splash, so a count of zero shows that the search stops at slot 0 and
    // does not skip over it.
    terrain->tiles[0].roost[1] = terrain->tiles[0].roost[0];
    terrain->tiles[0].roost[0].type = ROOST_TYPE_NONE;
    roost_emit_bike(b, 1);
    EXPECT_EQ(roost_live_count(), 0) << "a first type of none ends the list";

    terrain->tiles[0].roost[0] = terrain->tiles[0].roost[1];
    terrain->tiles[0].roost[1].type = ROOST_TYPE_NONE;
    for (WheelContact* wc : { &b->front_contact, &b->rear_contact })
        dBodySetLinearVel(wc->wheel_body, 0, 3, 0); // straight along the normal
    roost_emit_bike(b, 1);
    EXPECT_EQ(roost_live_count(), 0) << "a splash without motion along the ground";

    for (WheelContact* wc : { &b->front_contact, &b->rear_contact })
        dBodySetLinearVel(wc->wheel_body, 0, 0, -20);
    // A depth of zero means the wheel is off the ground; at frequency 100 the remaining wheel
    // throws exactly one particle.
    b->rear_contact.depth = 0;
    roost_emit_bike(b, 1);
    ASSERT_EQ(roost_live_count(), 1) << "only the touching wheel";
    const RoostParticle* p = roost_live;
    const Billboard* s = billboard_at(p->billboard);
    EXPECT_EQ(s->texture, 7u);
    EXPECT_FLOAT_EQ(s->size, 0.5f);
    EXPECT_EQ(s->tint[3], 200);
    EXPECT_EQ(p->dig, 51) << "0.05 ft of depth x dig 1 x 1020";
    // Thrown 45 degrees up to one side at the wheel's speed, scaled by a draw.
    EXPECT_GT(p->velocity[1], 0.0f);
    // 20 ft/s times the sine of 45 degrees is about 14.14, so the random factor may not exceed
    // one; 0.01 covers rounding.
    EXPECT_LE(p->velocity[1], 20 * 0.70710677f + 0.01f);
}

TEST_F(RoostTest, RisingParticlesFlyOnFallingOnesLand)
{
    const RoostType* r = &terrain->tiles[0].roost[0];
    // Both particles start one foot under the ground at height 0, so only the direction of their
    // vertical speed can decide which of them lands.
    const float below[3] = { 40, -1, 40 }, up[3] = { 0, 50, 0 }, down[3] = { 0, -1, 0 };
    ASSERT_EQ(roost_spawn(below, up, 0.1f, r), 1);
    ASSERT_EQ(roost_spawn(below, down, 0.1f, r), 1);
    // A new particle goes to the head of the live list, so this is the second one thrown. Its
    // pointer and sprite index are saved now because the update takes it off that list.
    const RoostParticle* falling = roost_live;
    const int sprite = falling->billboard;
    roost_update();
    EXPECT_EQ(roost_live_count(), 1) << "the rising one is not tested against the ground";
    EXPECT_EQ(billboard_at(sprite)->texture, 0u);
    EXPECT_EQ(roost_free, falling);
    const Billboard* flying = billboard_at(roost_live->billboard);
    // One update adds the fade of -10 to the starting alpha of 200.
    EXPECT_EQ(flying->tint[3], 190);
    // One step of 1/128 s at the full starting speed: -1 + 0.390625 = -0.609375. Drag must not
    // have slowed this first move.
    EXPECT_FLOAT_EQ(flying->y, -1 + 50 / 128.0f);

    // An empty pool throws nothing more; live plus free stays whole.
    int thrown = 0;
    while (roost_spawn(below, up, 0, r))
        ++thrown;
    // The rising particle from above still holds one place in the pool.
    EXPECT_EQ(thrown, ROOST_PARTICLES - 1);
    EXPECT_EQ(roost_live_count(), ROOST_PARTICLES);
    roost_reset();
    EXPECT_EQ(free_count(), ROOST_PARTICLES);
    EXPECT_EQ(billboard_at(0)->texture, 0u);
}
