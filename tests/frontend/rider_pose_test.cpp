// The rider's skeleton: the limb solver over random and degenerate limbs, the rest pose,
// the feet through the legs, the head and the lean-back, on a bike without graphics.
#include "frontend/rider_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "sim/bike.h"
#include "sim/bike_internal.h"
#include "sim/race.h"
#include "sim/rider_pose.h"
#include "sim/sim_world.h"
#include "terrain/terrain.h"
#include "tools/common/terrain_fixture.h"

namespace {

float dist(const float a[3], const float b[3])
{
    const float d[3] = { a[0] - b[0], a[1] - b[1], a[2] - b[2] };
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool finite3(const float* p, int n = 3)
{
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(p[k]))
            return false;
    return true;
}

} // namespace

TEST(RiderPoseIk, RandomAndDegenerateLimbsAlwaysGiveAFiniteJointAtTheRightDistances)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> coord(-20, 20), len(0.05f, 3), unit(0, 1);
    int within = 0, beyond = 0;
    for (int i = 0; i < 20000; ++i) {
        float root[3], target[3], pole[3];
        for (int k = 0; k < 3; ++k) {
            root[k] = coord(rng);
            pole[k] = coord(rng);
        }
        const float a = len(rng), b = len(rng);
        // A direction and a reach from nothing to well beyond the limb.
        float dir[3] = { coord(rng), coord(rng), coord(rng) };
        const float dl = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        const float reach = unit(rng) * 1.5f * (a + b);
        for (int k = 0; k < 3; ++k)
            target[k] = root[k] + dir[k] / dl * reach;
        const int kind = i % 5;
        if (kind == 1)
            memcpy(target, root, sizeof root); // the target at the root
        if (kind == 2)
            for (int k = 0; k < 3; ++k) // the pole on the limb's line
                pole[k] = root[k] + (target[k] - root[k]) * 2.5f;
        if (kind == 3)
            memcpy(pole, root, sizeof root);
        float joint[3];
        rider_pose_two_bone_ik(joint, root, a, target, b, pole);
        ASSERT_TRUE(finite3(joint)) << i;
        const float d = dist(root, target);
        if (kind == 1)
            continue;
        if (d >= std::fabs(a - b) + 1e-3f && d <= 0.95f * (a + b)) {
            ++within;
            EXPECT_NEAR(dist(joint, root), a, 2e-3f) << i;
            EXPECT_NEAR(dist(joint, target), b, 2e-3f) << i;
        } else if (d > 0.95f * (a + b)) {
            ++beyond;
            // As for the target moved back along its line to 0.95 of the limb.
            float clamped[3], expect[3];
            for (int k = 0; k < 3; ++k)
                clamped[k] = root[k] + (target[k] - root[k]) * (0.95f * (a + b) / d);
            rider_pose_two_bone_ik(expect, root, a, clamped, b, pole);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(joint[k], expect[k], 1e-3f) << i;
            }
            EXPECT_NEAR(dist(joint, root), a, 2e-3f) << i;
        } else {
            // Nearer than |a - b|: folded, the upper segment still whole.
            EXPECT_NEAR(dist(joint, root), a, 2e-3f) << i;
        }
    }
    EXPECT_GT(within, 2000);
    EXPECT_GT(beyond, 2000);

    // Zero lengths and a target at the root with equal segments.
    const float o[3] = { 1, 2, 3 }, p[3] = { 0, 0, 0 };
    float j[3];
    rider_pose_two_bone_ik(j, o, 0, o, 0, p);
    EXPECT_TRUE(finite3(j));
    rider_pose_two_bone_ik(j, o, 1, o, 1, o);
    EXPECT_TRUE(finite3(j));
    EXPECT_NEAR(dist(j, o), 1, 1e-4f);
}

namespace {

struct PoseBikeTest : ::testing::Test {
    Bike* b = nullptr;
    Terrain* saved = nullptr;
    Terrain flat{};
    void SetUp() override
    {
        sim_world_open();
        race = RaceState{};
        saved = terrain;
        terrain_fixture_build(&flat, 129, 2.0f, [](int, int) { return 0.0f; });
        terrain = &flat;
        b = static_cast<Bike*>(calloc(1, sizeof(Bike)));
        b->info = *bike_infos[0];
        for (dBodyID& body : b->bodies)
            body = dBodyCreate(ode_world);
        bike_place_at_rest(b);
        bike_init_settings(b);
        bike_translate(b, 100, 0, 100);
    }
    void TearDown() override
    {
        terrain = saved;
        terrain_free(&flat);
        timing_progress_free(&b->progress);
        free(b);
        race = RaceState{};
        sim_world_close();
    }
    void bones(float pos[27], float axes[81]) { rider_pose_bones(b, pos, axes); }
};

} // namespace

TEST_F(PoseBikeTest, RestPoseBendsElbowsAndKneesAndKeepsBonesOrthonormal)
{
    float pos[27], axes[81];
    bones(pos, axes);
    ASSERT_TRUE(finite3(pos, 27));
    ASSERT_TRUE(finite3(axes, 81));
    for (int bone = 0; bone < 9; ++bone) {
        const float* m = axes + bone * 9;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const float d = m[i * 3] * m[j * 3] + m[i * 3 + 1] * m[j * 3 + 1] + m[i * 3 + 2] * m[j * 3 + 2];
                EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 2e-3f) << bone << " " << i << j;
            }
    }
    const BikeInfo& r = b->info;
    dVector3 w;
    // Elbows: an upper arm from each shoulder, a forearm to each grip, bent below the line.
    for (int s = 0; s < 2; ++s) {
        const float* sh = s ? r.right_shoulder : r.left_shoulder;
        const float* gr = s ? r.right_grip : r.left_grip;
        // On the drawn body, which at rest leans back a little.
        const RiderBodyFrame f = rider_pose_body_frame(b);
        const Vec3 sw = f.position + f.axis[0] * sh[0] + f.axis[1] * sh[1] + f.axis[2] * sh[2];
        const float shoulder[3] = { sw.x, sw.y, sw.z };
        dBodyGetRelPointPos(b->bodies[BIKE_BODY_STEERING_HEAD], gr[0], gr[1], gr[2], w);
        const float grip[3] = { (float)w[0], (float)w[1], (float)w[2] };
        const float* elbow = pos + s * 3;
        EXPECT_NEAR(dist(elbow, shoulder), r.upper_arm, 1e-3f) << s;
        if (dist(shoulder, grip) <= 0.95f * (r.upper_arm + r.forearm)) {
            EXPECT_NEAR(dist(elbow, grip), r.forearm, 1e-3f) << s;
        }
        EXPECT_LT(elbow[1], std::fmax(shoulder[1], grip[1])) << s;
        EXPECT_EQ(elbow[0] < 100, s == 0) << "elbows stay on their own side";
    }
    // Knees: a thigh from each hip toward the pegs, ahead of the hips (the bike faces -z).
    for (int s = 0; s < 2; ++s) {
        const float* knee = pos + (4 + s) * 3;
        const float* hip = pos + (6 + s) * 3;
        EXPECT_NEAR(dist(knee, hip), r.thigh, 1e-3f) << s;
        EXPECT_LT(knee[2], hip[2]) << s;
    }
    // The pelvis at the hip centre, its y axis up the spine.
    EXPECT_NEAR(pos[24], 100, 1e-3f);
    EXPECT_GT(axes[8 * 9 + 4], 0.5f);
}

TEST_F(PoseBikeTest, FeetOnTheGroundAndInACrashReachTheShins)
{
    struct Case {
        const char* what;
        float roll, foot_down;
        int crash_timer;
    } cases[] = {
        { "stopped, both feet down", 0, 1, 0 },
        { "leaning left, the left foot down", 0.2f, 1, 0 },
        { "half down", 0, 0.5f, 0 },
        { "thrown off", 0, 0, 300 },
        { "crash fading", 0, 0, 70 },
    };
    for (const Case& c : cases) {
        dMatrix3 rot;
        dRFromAxisAndAngle(rot, 0, 0, 1, c.roll);
        for (dBodyID body : { b->bodies[BIKE_BODY_FRAME], b->bodies[BIKE_BODY_RIDER] })
            dBodySetRotation(body, rot);
        b->foot_down = c.foot_down;
        b->crash_timer = c.crash_timer;
        const float limb_l[3] = { 96, 1, 104 }, limb_r[3] = { 104, 1.5f, 104 };
        memcpy(b->left_foot_position, limb_l, sizeof limb_l);
        memcpy(b->right_foot_position, limb_r, sizeof limb_r);
        float feet[2][3], pos[27], axes[81];
        rider_pose_feet(b, feet[0], nullptr, feet[1], nullptr);
        bones(pos, axes);
        ASSERT_TRUE(finite3(pos, 27)) << c.what;
        ASSERT_TRUE(finite3(axes, 81)) << c.what;
        for (int s = 0; s < 2; ++s) {
            const float* knee = pos + (4 + s) * 3;
            const float* hip = pos + (6 + s) * 3;
            EXPECT_NEAR(dist(knee, hip), b->info.thigh, 1e-3f) << c.what;
            // The shin runs from the knee toward the foot (its y axis points back up).
            const float* a1 = axes + (4 + s) * 9 + 3;
            const float to_foot[3] = { feet[s][0] - knee[0], feet[s][1] - knee[1], feet[s][2] - knee[2] };
            const float l = std::sqrt(to_foot[0] * to_foot[0] + to_foot[1] * to_foot[1] + to_foot[2] * to_foot[2]);
            EXPECT_NEAR((a1[0] * to_foot[0] + a1[1] * to_foot[1] + a1[2] * to_foot[2]) / l, -1, 1e-3f) << c.what;
            const float reach = dist(hip, feet[s]);
            if (reach <= 0.95f * (b->info.thigh + b->info.shin) && reach >= std::fabs(b->info.thigh - b->info.shin)) {
                EXPECT_NEAR(dist(knee, feet[s]), b->info.shin, 1e-3f) << c.what;
            }
        }
    }
}

TEST_F(PoseBikeTest, HeadLooksWhereTheBikeGoes)
{
    struct Case {
        const char* what;
        float vx, vz;
    } cases[] = {
        { "stopped", 0, 0 },
        { "forward at 40 ft/s", 0, -40 },
        { "forward, drifting left", -15, -40 },
        { "rolling backward", 0, 8 },
    };
    float rest_rot[9] = {};
    for (const Case& c : cases) {
        dBodySetLinearVel(b->bodies[BIKE_BODY_RIDER], c.vx, 0, c.vz);
        float p[3], rot[9];
        rider_pose_head(b, p, rot);
        ASSERT_TRUE(finite3(p)) << c.what;
        ASSERT_TRUE(finite3(rot, 9)) << c.what;
        // The pivot on the drawn (possibly leaned) body.
        const RiderBodyFrame f = rider_pose_body_frame(b);
        const float* hp = b->info.head_pivot;
        const Vec3 w = f.position + f.axis[0] * hp[0] + f.axis[1] * hp[1] + f.axis[2] * hp[2];
        EXPECT_NEAR(p[0], w.x, 1e-4) << c.what;
        EXPECT_NEAR(p[1], w.y, 1e-4) << c.what;
        EXPECT_NEAR(p[2], w.z, 1e-4) << c.what;
        // Orthonormal columns, right-handed.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const float d = rot[i] * rot[j] + rot[3 + i] * rot[3 + j] + rot[6 + i] * rot[6 + j];
                EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-4f) << c.what;
            }
        // The face (-z of the head) looks ahead and a little down, never backward.
        EXPECT_GT(rot[8], 0) << c.what;
        EXPECT_GT(rot[5], 0) << c.what << ": the back axis rises, the face tips down";
        if (c.vx == 0 && c.vz == 0)
            memcpy(rest_rot, rot, sizeof rot);
        if (c.vx < 0) {
            EXPECT_GT(rot[2], 0) << "drifting left, the head turns left (its back axis to +x)";
        }
        if (c.vz > 0) {
            for (int k = 0; k < 9; ++k) { // backward motion along the body is ignored
                EXPECT_NEAR(rot[k], rest_rot[k], 1e-5f) << k;
            }
        }
    }
}

TEST_F(PoseBikeTest, LeanBackOnlyWhenCrowdedAndTheBodyUntouched)
{
    const BikeInfo& r = b->info;
    dBodyID rider = b->bodies[BIKE_BODY_RIDER], head = b->bodies[BIKE_BODY_STEERING_HEAD];
    for (float t : { 1.25f, 1.2f }) {
        // Put the shoulder centre t ft behind the grip centre by moving the rider body.
        bike_place_at_rest(b);
        bike_translate(b, 100, 0, 100);
        dVector3 g, s;
        dBodyGetRelPointPos(head, 0, r.left_grip[1], r.left_grip[2], g);
        dBodyGetRelPointPos(rider, 0, r.left_shoulder[1], r.left_shoulder[2], s);
        const dReal* p = dBodyGetPosition(rider);
        dBodySetPosition(rider, p[0] + g[0] - s[0], p[1] + g[1] - s[1], p[2] + g[2] - s[2] + t);
        const dReal* before_r = dBodyGetRotation(rider);
        dReal saved_r[12], saved_p[3];
        memcpy(saved_r, before_r, sizeof saved_r);
        memcpy(saved_p, dBodyGetPosition(rider), sizeof saved_p);

        const RiderBodyFrame f = rider_pose_body_frame(b);
        EXPECT_EQ(memcmp(saved_r, dBodyGetRotation(rider), sizeof saved_r), 0);
        EXPECT_EQ(memcmp(saved_p, dBodyGetPosition(rider), sizeof saved_p), 0);
        const float expect = t < 1.25f ? std::atan(0.375f * (1.25f - t)) : 0.0f;
        // Turned back about x: the up axis tips toward +z.
        EXPECT_NEAR(std::atan2(f.axis[1].z, f.axis[1].y), expect, 1e-4f) << t;
        EXPECT_NEAR(f.axis[0].x, 1, 1e-6f);
        // The left hip point stays where it was.
        dVector3 hip;
        dBodyGetRelPointPos(rider, r.left_hip[0], r.left_hip[1], r.left_hip[2], hip);
        const Vec3 drawn = f.position + f.axis[0] * r.left_hip[0] + f.axis[1] * r.left_hip[1] + f.axis[2] * r.left_hip[2];
        EXPECT_NEAR(drawn.x, hip[0], 1e-4);
        EXPECT_NEAR(drawn.y, hip[1], 1e-4);
        EXPECT_NEAR(drawn.z, hip[2], 1e-4);
    }
}
