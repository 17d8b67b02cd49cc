// Bike collisions on real bikes: the down state, ejections on the ground and against an
// object, pile-ups, the steering ramp cap, the arcade grip, the drop onto the ground and
// the reach test in front of the part tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include <ode/ode.h>

#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/race.h"
#include "sim/shape.h"
#include "sim/sim_world.h"
#include "support/ride_fixture.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

constexpr float PI = 3.14159265f;

// Counts the contact joints that the collide calls leave on the bike's bodies. The tests only
// compare it with 0 or with an earlier count, so it shows whether joints were added, not how many
// points touched.
int contacts_on_bike(const Bike* b)
{
    int n = 0;
    for (dBodyID body : b->bodies)
        n += ride_joints_on(body, dJointTypeContact);
    return n;
}

// Reads ODE's force accumulators, which a world step clears, so this must be asked after the
// collide call and before any step. An untouched accumulator is exactly 0, so no tolerance is
// needed. Torques are not looked at.
bool forces_on_bike(const Bike* b)
{
    for (dBodyID body : b->bodies) {
        const dReal* f = dBodyGetForce(body);
        if (f[0] != 0 || f[1] != 0 || f[2] != 0)
            return true;
    }
    return false;
}

// Shifts one body and leaves the rest in place, so its joints stay stretched. That is fine only
// because the callers collide without stepping the world.
void move_body(Bike* b, int body, double dx, double dy, double dz)
{
    const dReal* p = dBodyGetPosition(b->bodies[body]);
    dBodySetPosition(b->bodies[body], p[0] + dx, p[1] + dy, p[2] + dz);
}

} // namespace

TEST_F(RideTest, FrameOnGroundIsNotDownSwingarmIs)
{
    Bike* b = make_bike();
    ASSERT_EQ(bike_collide_terrain(b), 0); // dropped clear of the ground
    move_body(b, BIKE_BODY_FRAME, 0, -1.8, 0);
    const int frame_only = bike_collide_terrain(b);
    // Equality, not a bit test: the lowered frame has to be the only part touching, otherwise the
    // down state below would say nothing about the frame.
    EXPECT_EQ(frame_only, BIKE_PART_FRAME);
    EXPECT_EQ(b->down_state, 0);
    // Collide calls add joints to the shared contact group and no world step runs here to clear
    // them, so each check empties it by hand.
    dJointGroupEmpty(contact_group);

    bike_drop_onto_ground(b, 512, 512, 0.5f);
    move_body(b, BIKE_BODY_SWINGARM, 0, -1.6, 0);
    // Only the swingarm's bit is tested; other parts may touch as well.
    EXPECT_EQ(bike_collide_terrain(b) & BIKE_PART_SWINGARM, BIKE_PART_SWINGARM);
    EXPECT_EQ(b->down_state, 1);
    b->down_state = 2; // counted by the gate progress: the contact leaves it
    bike_collide_terrain(b);
    EXPECT_EQ(b->down_state, 2);
}

TEST_F(RideTest, UpsideDownRiderOnTheGroundIsThrownAbove5FtPerSecondOnce)
{
    Bike* b = make_bike();
    struct Case {
        float speed;
        // The limit is strict: 5.0 stays on, 5.1 is thrown. The last case, at 0, follows a thrown
        // one, so it also needs the crash timer to be back at 0 after the pose reset.
        int thrown;
    } cases[] = { { 5.0f, 0 }, { 5.1f, 1 }, { 0, 0 } };
    for (const Case& c : cases) {
        bike_reset_pose(b);
        bike_rotate(b, 0, 0, 1, PI); // on its back: the rider's head on the ground
        bike_translate(b, 512, 5.5f, 512);
        // Only the rider moves, and horizontally, so the limit applies to his speed along the
        // ground and not just to a fall.
        dBodySetLinearVel(b->bodies[BIKE_BODY_RIDER], c.speed, 0, 0);
        const int mask = bike_collide_terrain(b);
        EXPECT_TRUE(mask & BIKE_PART_RIDER) << c.speed;
        EXPECT_EQ(b->down_state, 1) << c.speed;
        EXPECT_EQ(b->crash_timer, c.thrown ? BIKE_CRASH_TICKS : 0) << c.speed;
        dJointGroupEmpty(contact_group);
    }
    // Once: a running crash timer blocks a second ejection.
    bike_reset_pose(b);
    bike_rotate(b, 0, 0, 1, PI);
    bike_translate(b, 512, 5.5f, 512);
    dBodySetLinearVel(b->bodies[BIKE_BODY_RIDER], 6, 0, 0);
    bike_collide_terrain(b);
    ASSERT_EQ(b->crash_timer, BIKE_CRASH_TICKS);
    // 400 differs from the value an ejection sets, and 1234 is a marker in the foot position. If
    // the second, faster hit ejected him again, the timer would restart and the marker could be
    // overwritten.
    b->crash_timer = 400;
    b->left_foot_position[0] = 1234;
    dBodySetLinearVel(b->bodies[BIKE_BODY_RIDER], 20, 0, 0);
    bike_collide_terrain(b);
    EXPECT_EQ(b->crash_timer, 400);
    EXPECT_EQ(b->left_foot_position[0], 1234);
}

TEST_F(RideTest, RiderHittingAStatueIsThrownAbove20FtPerSecond)
{
    Bike* b = make_bike();
    Shape* statue = shape_instance("@generic_frame.shp");
    ASSERT_NE(statue, nullptr);
    const float identity[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    struct Case {
        float speed;
        // Strict again: 20 stays on, 21 is thrown.
        int thrown;
    } cases[] = { { 20, 0 }, { 21, 1 } };
    for (const Case& c : cases) {
        bike_drop_onto_ground(b, 512, 512, 0.5f);
        const dReal* r = dBodyGetPosition(b->bodies[BIKE_BODY_RIDER]);
        // Half a foot above the rider's centre, read after the drop because the drop moves him.
        const float at[3] = { (float)r[0], (float)r[1] + 0.5f, (float)r[2] };
        dBodySetLinearVel(b->bodies[BIKE_BODY_RIDER], c.speed, 0, 0);
        // The 1 reports that the rider touched, at either speed; whether he was thrown shows only
        // in the crash timer.
        EXPECT_EQ(bike_collide_shape(b, statue, nullptr, at, identity), 1) << c.speed;
        EXPECT_EQ(b->crash_timer, c.thrown ? BIKE_CRASH_TICKS : 0) << c.speed;
        // A running crash still reports the touch, without a second ejection.
        b->crash_timer = c.thrown ? 300 : 0;
        EXPECT_EQ(bike_collide_shape(b, statue, nullptr, at, identity), 1);
        EXPECT_EQ(b->crash_timer, c.thrown ? 300 : 0);
        dJointGroupEmpty(contact_group);
    }
    // Away from the rider: the other parts get their contacts, the result is 0.
    bike_drop_onto_ground(b, 512, 512, 0.5f);
    const dReal* f = dBodyGetPosition(b->bodies[BIKE_BODY_REAR_WHEEL]);
    // With the statue at the rear wheel there are contacts but the result is 0, so the return
    // value speaks for the rider alone and is no mask of parts.
    const float low[3] = { (float)f[0], (float)f[1], (float)f[2] };
    EXPECT_EQ(bike_collide_shape(b, statue, nullptr, low, identity), 0);
    EXPECT_GT(contacts_on_bike(b), 0);
    free(statue);
}

TEST_F(RideTest, PileOfThreeGivesJointsToTheFirstPairAndForcesToTheLater)
{
    // Half a foot between neighbours makes all three pairs overlap. The tick is set by hand
    // because the choice between joints and forces depends on whether a bike already had a contact
    // in this tick.
    Bike* a = make_bike(512, 512, 0.5f);
    Bike* b = make_bike(512.5f, 512, 0.5f);
    Bike* c = make_bike(513, 512, 0.5f);
    race.sim_tick = 10;
    ASSERT_NE(bike_collide_bike(a, b), 0);
    EXPECT_GT(contacts_on_bike(b), 0);
    EXPECT_EQ(a->last_bike_contact_tick, 10);
    EXPECT_EQ(b->last_bike_contact_tick, 10);
    const int before = contacts_on_bike(a);
    ASSERT_NE(bike_collide_bike(a, c), 0);
    EXPECT_EQ(contacts_on_bike(c), 0); // forces instead of joints
    // The pair a and c must not add joints to a either, so the count from the pair a and b stays.
    EXPECT_EQ(contacts_on_bike(a), before);
    EXPECT_TRUE(forces_on_bike(c));
    ASSERT_NE(bike_collide_bike(b, c), 0);
    EXPECT_EQ(contacts_on_bike(c), 0);
    // The next tick starts over with joints.
    dJointGroupEmpty(contact_group);
    race.sim_tick = 11;
    ASSERT_NE(bike_collide_bike(b, c), 0);
    EXPECT_GT(contacts_on_bike(c), 0);
    // A bike never collides with itself.
    dJointGroupEmpty(contact_group);
    race.sim_tick = 12;
    EXPECT_EQ(bike_collide_bike(a, a), 0);
    EXPECT_EQ(contacts_on_bike(a), 0);
    // Bike a took no part in tick 11, so its stamp is still 10. A stamp of 12 would mean the call
    // with itself had counted as a contact.
    EXPECT_EQ(a->last_bike_contact_tick, 10);
}

TEST_F(RideTest, FrontWheelsTouchingCapBothSteeringRampsAt20)
{
    Bike* a = make_bike(512, 512, 0);        // faces -z, front axle at z = 513.11
    Bike* b = make_bike(512, 512.1f, PI);    // faces +z, front axle at z = 510.99
    a->followed_line_ring[2] = 5;
    // The axles are 513.11 - 510.99 = 2.12 ft apart with the bikes nose to nose, so the tyres
    // overlap and nothing else does.
    const int mask = bike_collide_bike(a, b);
    EXPECT_EQ(mask, BIKE_PART_FRONT_WHEEL);
    EXPECT_LE(a->steering_ramp, 20.0f);
    EXPECT_LE(b->steering_ramp, 20.0f);
    // The 5 written before the collision is a marker that the contact has to clear.
    EXPECT_EQ(a->followed_line_ring[2], 0);
    // A steering head alone caps at 80: another bike's rider just above it.
    dJointGroupEmpty(contact_group);
    Bike* c = make_bike(300, 300, 0);
    Bike* d = make_bike(400, 300, 0);
    const dReal* h = dBodyGetPosition(c->bodies[BIKE_BODY_STEERING_HEAD]);
    // The bikes stand 100 ft apart and only d's rider is carried over to c's steering head, so
    // that is the only pair of parts that can meet.
    dBodySetPosition(d->bodies[BIKE_BODY_RIDER], h[0], h[1] + 0.8, h[2]);
    c->steering_ramp = d->steering_ramp = 1000;
    // The mask names the parts of the second bike, here d's rider, though c was hit on the
    // steering head. Only c's ramp is capped; d keeps its 1000 because its steering was not
    // touched.
    EXPECT_EQ(bike_collide_bike(c, d), BIKE_PART_RIDER);
    EXPECT_FLOAT_EQ(c->steering_ramp, 80.0f);
    EXPECT_FLOAT_EQ(d->steering_ramp, 1000.0f);
}

TEST_F(RideTest, ArcadeGripFallsWithTheLean)
{
    Bike* b = make_bike(512, 512, 0);
    struct Case {
        int arcade;
        float lean, grip;
    } cases[] = {
        { 0, PI / 8, 1 },    { 1, 0, 1 },           { 1, PI / 8, 0.8125f },
        { 1, -PI / 8, 0.8125f }, { 1, PI / 4, 0.625f }, { 1, PI / 3, 0.625f },
    };
    for (const Case& c : cases) {
        bike_set_arcade(b, c.arcade);
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, c.lean);
        // Turning the frame alone is enough, as the lean is taken from it.
        dBodySetRotation(b->bodies[BIKE_BODY_FRAME], r);
        EXPECT_NEAR(bike_grip_weight(b), c.grip, 1e-5f) << c.arcade << " " << c.lean;
    }
}

TEST_F(RideTest, DroppedOntoUnevenGroundClearOfItAndNotDown)
{
    terrain_fixture_random(terrain, 129, 2.0f, 3.0f, 7);
    terrain->tiles[0].friction[0] = { 1.0f, 1.0f };
    Bike* b = make_bike(100, 120, 0.7f);
    // Finding the height must leave neither a down state nor joints behind.
    EXPECT_EQ(b->down_state, 0);
    EXPECT_EQ(contacts_on_bike(b), 0); // the group was emptied
    EXPECT_EQ(bike_collide_terrain(b), 0);
    bike_translate(b, 0, -0.25f, 0); // one step lower it touched
    EXPECT_NE(bike_collide_terrain(b), 0);
    dJointGroupEmpty(contact_group);
    // The height search starts from the grid sample under the point.
    const float ground = terrain_sample(terrain, 50, 60);
    const float y = (float)dBodyGetPosition(b->bodies[BIKE_BODY_FRAME])[1] - b->info.frame[1];
    // The height must lie a whole number of 0.25 ft steps from the sample; the step down above
    // does not change the remainder. Adding 1000, itself a multiple of 0.25, keeps fmod's argument
    // positive, since its result takes the sign of the argument.
    EXPECT_NEAR(std::fmod(y - ground + 1000.0f, 0.25f), 0.0f, 1e-3f);
    EXPECT_GE(y, ground);
}

TEST_F(RideTest, ReachTestGivesTheSameMasksAsThePartTests)
{
    Bike* a = make_bike(512, 512, 0.3f);
    Bike* b = make_bike(520, 512, 0);
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> offset(-9.0f, 9.0f), yaw(-PI, PI), lift(0.0f, 3.0f);
    int touching = 0, apart = 0;
    for (int i = 0; i < 300; ++i) {
        bike_drop_onto_ground(b, 512 + offset(rng), 512 + offset(rng), yaw(rng));
        bike_translate(b, 0, lift(rng), 0);
        // The tick does not advance in this loop, so a stamp from the last round would make this
        // pair look like a later one of a pile-up.
        a->last_bike_contact_tick = b->last_bike_contact_tick = -1;
        const int mask = bike_collide_bike(a, b);
        dJointGroupEmpty(contact_group);
        // Every part of a against b, with no reach test in front.
        int brute = 0;
        const struct { Shape* shape; int body; } parts[] = {
            { a->front_wheel_shape, BIKE_BODY_FRONT_WHEEL }, { a->rear_wheel_shape, BIKE_BODY_REAR_WHEEL },
            { a->frame_shape, BIKE_BODY_FRAME },             { a->upper_fork_shape, BIKE_BODY_STEERING_HEAD },
            { a->lower_fork_shape, BIKE_BODY_LOWER_FORK },   { a->swingarm_shape, BIKE_BODY_SWINGARM },
            { a->rider_shape, BIKE_BODY_RIDER },
        };
        for (const auto& p : parts) {
            ASSERT_NE(p.shape, nullptr);
            float pos[3], rot[3][3];
            shape_body_pose(a->bodies[p.body], pos, rot);
            // Collects the parts of b hit by any part of a, the same meaning as the mask from
            // bike_collide_bike.
            brute |= bike_collide_parts_shape(b, p.shape, a->bodies[p.body], pos, rot, 0);
        }
        dJointGroupEmpty(contact_group);
        EXPECT_EQ(mask, brute) << i;
        (mask ? touching : apart)++;
    }
    // Guards against an empty test: both outcomes must come up more than 20 times in the 300
    // rounds.
    EXPECT_GT(touching, 20);
    EXPECT_GT(apart, 20);
}

TEST_F(RideTest, AStatueOutOfReachIsOneNoPartTouches)
{
    Bike* b = make_bike(512, 512, 0.3f);
    Shape* statue = shape_instance("@generic_frame.shp");
    ASSERT_NE(statue, nullptr);
    const float identity[3][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    // Computed once, since the bike does not move while the statue is placed around it.
    const float reach = bike_collide_reach(b);
    const dReal* f = dBodyGetPosition(b->bodies[BIKE_BODY_FRAME]);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> offset(-6.0f, 6.0f), lift(-1.0f, 4.0f);
    int touching = 0, skipped = 0;
    for (int i = 0; i < 400; ++i) {
        const float at[3] = { (float)f[0] + offset(rng), (float)f[1] + lift(rng), (float)f[2] + offset(rng) };
        const int mask = bike_collide_parts_shape(b, statue, nullptr, at, identity, 0);
        dJointGroupEmpty(contact_group);
        // Checked one way only: out of reach must mean no contact, while a statue within reach may
        // still miss every part.
        if (!bike_collide_may_touch(b, reach, at, shape_get_radius(statue))) {
            EXPECT_EQ(mask, 0) << i;
            ++skipped;
        }
        touching += mask != 0;
    }
    EXPECT_GT(touching, 20);
    EXPECT_GT(skipped, 20);
    free(statue);
}
