// Bikes built whole from the sample data set (mkdata's output): the table lookup and the
// graphics variants, masses and joints, the rider frames, and create/destroy cycles.
// Needs an OpenGL context for the textures; EGL needs no display, so the sanitizer run
// covers this file too.
#include "sim/bike.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/model.h"
#include "engine/msg.h"
#include "engine/texture.h"
#include "sim/bike_internal.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/run_tool.h"
#include "support/test_env.h"
#include "terrain/terrain.h"
#include "tools/common/image_write.h"
#include "tools/common/terrain_fixture.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The whole line has to match, not a part of it. The scan covers whatever the ring holds, so a
// caller that needs a message from one step must empty the ring first.
bool message_posted(const std::string& text)
{
    for (const auto& line : message_ring.message_lines)
        if (text == line)
            return true;
    return false;
}

// A null model gives "(none)", so a failed comparison prints readable text and nothing is
// dereferenced.
std::string name_of(const Model* m)
{
    return m ? model_name(m) : "(none)";
}

// Texture id 0 stands for no texture and is never looked up. An id without a name also gives
// "(none)", as building a std::string from null would be undefined.
std::string texture_of(unsigned tid)
{
    const char* n = tid ? texture_name(tid) : nullptr;
    return n ? n : "(none)";
}

struct BikeGlTest : GlTest {
    // Runs once for the whole suite. The extra liveries are written before any bike is built, and
    // the flat world stays open for all the tests. A failed mkdata returns from here at the
    // ASSERT, before the world is opened.
    static void SetUpTestSuite()
    {
        const TestDataFolders f = test_data_folders_fresh();
        const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
        ASSERT_EQ(made.code, 0) << made.err;
        // Two liveries the sample data lacks, with no models of their tags: one beside the
        // others and one in a folder of its own.
        std::vector<uint8_t> rgb(16 * 16 * 3, 128);
        const std::string png = image_png_bytes(rgb.data(), 16, 16, 3);
        test_env_write_file(f.user + "/ra250f-stripe-x.png", png);
        std::string folder = f.user + "/liveries";
        mkdir(folder.c_str(), 0755);
        test_env_write_file(folder + "/ra250f-gold-x.png", png);
        terrain_fixture_flat_world_open();
    }
    static void TearDownTestSuite() { terrain_fixture_flat_world_close(); }
    // The race state is global, so it is emptied before each test; otherwise a sim_tick set by one
    // test would carry over to the next.
    void SetUp() override
    {
        GlTest::SetUp();
        race = RaceState{};
    }
    // A bike in slot 3 with number 17. The nulls ask for the default rider, head and wheel
    // textures, so just the row name and the bike livery vary.
    static Bike* make(const char* name = "ra250f(2009)", const char* bike_texture = nullptr)
    {
        return bike_create(name, 3, "17", nullptr, nullptr, bike_texture, nullptr);
    }
    // Compares x, y and z. The printed index tells which component is off, and `what` tells which
    // of several calls in a test failed.
    static void expect_near3(const dReal* a, const double* b, double tolerance, const char* what)
    {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], b[k], tolerance) << what << " " << k;
    }
};

} // namespace

TEST_F(BikeGlTest, LookupAndGraphicsVariants)
{
    // `name` and `bike_texture` are the request, and the next three fields are what the built bike
    // must report. A null message leaves the messages unchecked; it does not demand that none was
    // posted.
    struct Case {
        const char* name;
        const char* bike_texture;
        const char* row;
        const char* frame_model;
        const char* texture;
        const char* message; // posted while building, or null
    } cases[] = {
        { "ra250f(2009)", nullptr, "ra250f(2009)", "@ra250f_frame.hv", "@ra250f.png", nullptr },
        { bike_info_alias("rb250f"), nullptr, "rb250f(2008)", "@rb250f_frame.hv", "@rb250f.png", nullptr },
        { "rb250f(2010)", nullptr, "ra250f(2009)", "@ra250f_frame.hv", "@ra250f.png",
          "bike info for 'rb250f(2010)' not found using 'ra250f(2009)' instead" },
        { "rz125", nullptr, "ra125", "@ra125_frame.hv", "@ra125.png",
          "bike info for 'rz125' not found using 'ra125' instead" },
        { "rd250f_se(2006)", nullptr, "rd250f_se(2006)", "@rd250f_frame.hv", "@rd250f_se.png", nullptr },
        // One dash: a colour scheme on the plain models.
        { "ra250f(2009)", "@ra250f-alt2.png", "ra250f(2009)", "@ra250f_frame.hv", "@ra250f-alt2.png", nullptr },
        // Two dashes: models of the tag.
        { "ra250f(2009)", "@ra250f-works-team.png", "ra250f(2009)", "@ra250f_frame-works.hv",
          "@ra250f-works-team.png", nullptr },
        // A tag without models: the whole group falls back to the model's defaults.
        { "ra250f(2009)", "@ra250f-stripe-x.png", "ra250f(2009)", "@ra250f_frame.hv", "@ra250f.png",
          "Warning: Can't load @ra250f_frame-stripe.hv" },
        { "ra250f(2009)", "@liveries/ra250f-gold-x.png", "ra250f(2009)", "@ra250f_frame.hv", "@ra250f.png",
          "Warning: Can't load @ra250f_frame-gold.hv or @liveries/ra250f_frame-gold.hv" },
        { "ra250f(2009)", "@no-such-thing.png", "ra250f(2009)", "@ra250f_frame.hv", "@ra250f.png", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.bike_texture ? c.bike_texture : "default"));
        // Emptied for each case, so that a message left by an earlier bike cannot satisfy the
        // check below.
        message_ring = MessageRing{};
        Bike* b = make(c.name, c.bike_texture);
        EXPECT_STREQ(bike_get_model_name(b), c.row);
        EXPECT_EQ(name_of(b->frame_model), c.frame_model);
        EXPECT_EQ(texture_of(b->bike_texture), c.texture);
        // The name accessor has to agree with the texture the bike really holds. For a livery that
        // fell back, both give the default's name, not the one asked for.
        EXPECT_STREQ(bike_get_bike_texture_name(b), c.texture);
        EXPECT_TRUE(!c.message || message_posted(c.message)) << c.message;
        EXPECT_NE(b->swingarm_model, nullptr);
        EXPECT_NE(b->frame_shape, nullptr);
        EXPECT_NE(b->rider_shape, nullptr);
        EXPECT_STREQ(bike_get_wheels_texture_name(b), "@wheels.png");
        bike_destroy(b);
    }

    // Rider, helmet and wheel liveries.
    Bike* b = bike_create("rb125", 0, "12345678", "@rider_body-alt2.png", "@rider_head-alt3.png", "@rb125-alt1.png",
                          "@wheels-alt1.png");
    EXPECT_STREQ(bike_get_rider_texture_name(b), "@rider_body-alt2.png");
    EXPECT_STREQ(bike_get_head_texture_name(b), "@rider_head-alt3.png");
    EXPECT_STREQ(bike_get_bike_texture_name(b), "@rb125-alt1.png");
    EXPECT_STREQ(bike_get_wheels_texture_name(b), "@wheels-alt1.png");
    EXPECT_EQ(name_of(b->rider_body_model), "@rider_body.hv");
    EXPECT_EQ(name_of(b->head_model), "@rider_head.hv");
    EXPECT_STREQ(bike_get_number(b), "1234567"); // seven characters at most
    EXPECT_NE(b->number_plate_texture, 0u);
    // Slot 0 is a valid slot, not a sign of "none".
    EXPECT_EQ(b->slot, 0);
    EXPECT_EQ(bike_get_engine_type(b), BIKE_ENGINE_TWO_STROKE);
    bike_destroy(b);
}

TEST_F(BikeGlTest, CreateAndDestroyCyclesGiveBackTheirPlateMemory)
{
    // Without this first round the shared textures would be loaded by the measured bike and
    // counted as part of its plate.
    bike_destroy(make()); // the shared models and textures are cached from here on
    const unsigned long before = texture_memory_bytes;
    // The difference from `before` is the plate alone: 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1
    // = 21845 pixels, at 4 bytes each 87380.
    Bike* b = make();
    // The plate's whole mip chain: 128 x 128 RGBA down to 1 x 1.
    EXPECT_EQ(texture_memory_bytes - before, 87380u);
    // The count must return to exactly `before`: the plate goes with its bike, while the cached
    // textures stay loaded.
    bike_destroy(b);
    EXPECT_EQ(texture_memory_bytes, before);
    // Every row once, so that its models and textures are cached; then the cycles.
    auto cycle = [](int i) {
        // Both indices wrap, so `i` may run past the table and past the rider slots. The livery
        // names are the same for every row.
        bike_destroy(bike_create(bike_infos[i % BIKE_INFO_COUNT]->name, i % MAX_RIDERS, "99", "@rider_body-alt1.png",
                                 nullptr, "@ra250f-works-team.png", "@wheels-alt2.png"));
    };
    for (int i = 0; i < BIKE_INFO_COUNT; ++i)
        cycle(i);
    // Taken after the warm-up pass, not before it, since that pass may still load textures that
    // then stay cached.
    const unsigned long cached = texture_memory_bytes;
    // A plate kept by each cycle would show as 100 x 87380 = 8738000 bytes, so even one lost plate
    // breaks the exact comparison.
    for (int i = 0; i < 100; ++i)
        cycle(i);
    EXPECT_EQ(texture_memory_bytes, cached);
    // A null bike must be accepted without a crash.
    bike_destroy(nullptr);
}

TEST_F(BikeGlTest, MassesAndJointsAfterResetRotateAndTranslate)
{
    Bike* b = make();
    const BikeInfo& r = b->info;
    // The fork and swingarm box masses are per piece and count twice; the others are taken once.
    const double expected_mass = r.frame_mass + r.rider_mass + r.front_ring_mass + r.front_hub_mass +
                                 r.rear_ring_mass + r.rear_hub_mass + 2 * r.fork_mass + 2 * r.swingarm_box_mass;
    EXPECT_NEAR(b->total_mass, expected_mass, 1e-4);
    dMass m;
    dBodyGetMass(b->bodies[BIKE_BODY_RIDER], &m);
    // The rider body carries a third of the row's rider mass, while total_mass above still holds
    // the whole of it.
    EXPECT_NEAR(m.mass, r.rider_mass / 3, 1e-6);
    for (dBodyID body : b->bodies) {
        dBodyGetMass(body, &m);
        EXPECT_EQ(m.c[0], 0); // ODE needs every centre of mass at the body's origin
        EXPECT_EQ(m.c[1], 0);
        EXPECT_EQ(m.c[2], 0);
    }
    EXPECT_EQ(b->front_contact.wheel_body, b->bodies[BIKE_BODY_FRONT_WHEEL]);
    EXPECT_EQ(b->rear_contact.ring_radius, r.rear_ring_radius);
    EXPECT_EQ(b->rear_contact.axle[0], 1);

    // Reset comes first so that the expected positions can be worked out from the row's rest
    // coordinates alone. The turn is then applied before the shift, the same order as in `placed`.
    bike_reset_pose(b);
    bike_rotate(b, 0, 1, 0, 0.7f);
    bike_translate(b, 50, 3, 60);
    dMatrix3 rot;
    dRFromAxisAndAngle(rot, 0, 1, 0, 0.7f);
    // Takes a point in the row's coordinates to its place in the world: turned about the origin,
    // then moved by (50, 3, 60). The offsets must match the bike_translate call above.
    auto placed = [&](const float p[3], double out[3]) {
        const dReal q[3] = { p[0], p[1], p[2] };
        dVector3 w;
        dMultiply0_331(w, rot, q);
        out[0] = w[0] + 50;
        out[1] = w[1] + 3;
        out[2] = w[2] + 60;
    };
    struct Hinge { int joint; const float* anchor; } hinges[] = {
        { BIKE_JOINT_FRONT_AXLE, r.front_axle }, { BIKE_JOINT_REAR_AXLE, r.rear_axle },
        { BIKE_JOINT_STEERING, r.steering_head }, { BIKE_JOINT_SWINGARM, r.swingarm_pivot },
    };
    // ODE works out the two anchors from one body each. They agree only while both bodies are
    // moved as one rigid whole, so a body left out of the rotation or the translation shows up
    // here.
    for (const Hinge& h : hinges) {
        dVector3 a1, a2;
        dJointGetHingeAnchor(b->joints[h.joint], a1);
        dJointGetHingeAnchor2(b->joints[h.joint], a2);
        double want[3];
        placed(h.anchor, want);
        expect_near3(a1, want, 1e-5, "anchor on the first body");
        expect_near3(a2, want, 1e-5, "anchor on the second body");
        // Turning and moving the whole bike must not change any angle between its parts, so the
        // hinges still read zero, as does the fork slider below.
        EXPECT_NEAR(dJointGetHingeAngle(b->joints[h.joint]), 0, 1e-6);
    }
    EXPECT_NEAR(dJointGetSliderPosition(b->joints[BIKE_JOINT_FORK]), 0, 1e-6);
    dVector3 axis;
    dJointGetHingeAxis(b->joints[BIKE_JOINT_STEERING], axis);
    // The steering axis runs from the lower fork point up to the steering head.
    const float steer[3] = { r.steering_head[0] - r.lower_fork[0], r.steering_head[1] - r.lower_fork[1],
                             r.steering_head[2] - r.lower_fork[2] };
    // x is left out of the length, as the two points are taken to lie at the same x.
    const double len = std::sqrt(steer[1] * steer[1] + steer[2] * steer[2]);
    double want_axis[3], origin[3];
    const float zero[3] = { 0, 0, 0 };
    // A direction must be turned but not shifted. Placing both the vector and the origin and
    // subtracting them cancels the (50, 3, 60) and leaves the rotation.
    placed(steer, want_axis);
    placed(zero, origin);
    for (int k = 0; k < 3; ++k)
        want_axis[k] = (want_axis[k] - origin[k]) / len;
    expect_near3(axis, want_axis, 1e-6, "steering axis");
    dVector3 rider_anchor;
    dJointGetHinge2Anchor(b->joints[BIKE_JOINT_RIDER], rider_anchor);
    // The rider's joint is anchored at the rider's height but 50 units away along z, not at the
    // rider himself.
    const float anchor[3] = { 0, r.rider[1], -50 };
    double want_anchor[3];
    placed(anchor, want_anchor);
    expect_near3(rider_anchor, want_anchor, 1e-4, "rider anchor");
    double rider[3];
    placed(r.rider, rider);
    expect_near3(dBodyGetPosition(b->bodies[BIKE_BODY_RIDER]), rider, 1e-5, "rider");
    bike_destroy(b);
}

TEST_F(BikeGlTest, ResetClearsTheStateOfAMovingBike)
{
    Bike* b = make();
    // The velocities must be set before they are saved. Saved from a bike at rest they would be
    // zero already, and the checks after the reset would prove nothing.
    for (dBodyID body : b->bodies)
        dBodySetLinearVel(body, 40, 0, 0);
    bike_save_velocities(b);
    for (auto& v : b->rider_velocity_ring)
        v[0] = 40;
    b->crash_timer = 300;
    b->gear = 3;
    b->foot_down = 1;
    b->left_foot_velocity[1] = 5;
    // Gate 4 gets a tick other than the -1 expected after the reset, so a reset that skips the
    // ticks is caught.
    bike_set_gate_tick(b, 4, 1000);
    bike_set_gate_counter(b, 5);
    b->progress.finished = 1;
    dJointAttach(b->joints[BIKE_JOINT_RIDER], nullptr, nullptr); // thrown off
    bike_translate(b, 10, 10, 10);

    bike_reset_pose(b);
    for (const auto& v : b->rider_velocity_ring)
        EXPECT_EQ(v[0], 0);
    // The body positions are of ODE's real type and previous_positions are floats, so the position
    // is narrowed first; the comparison is then exact.
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
        EXPECT_EQ(b->saved_linear_velocities[i][0], 0);
        EXPECT_EQ(dBodyGetLinearVel(b->bodies[i])[0], 0);
        EXPECT_EQ(b->previous_positions[i][1], (float)dBodyGetPosition(b->bodies[i])[1]);
    }
    // Restoring writes the saved velocities back to the bodies. If the reset had cleared the
    // bodies but not the saved copy, the frame would be off at 40 again.
    bike_restore_velocities(b);
    EXPECT_EQ(dBodyGetLinearVel(b->bodies[BIKE_BODY_FRAME])[0], 0);
    EXPECT_EQ(b->crash_timer, 0);
    EXPECT_EQ(b->gear, 0);
    EXPECT_EQ(b->foot_down, 0);
    EXPECT_EQ(b->left_foot_velocity[1], 0);
    EXPECT_EQ(bike_get_gate_counter(b), 0);
    EXPECT_EQ(bike_get_gate_tick(b, 4), -1);
    EXPECT_EQ(b->progress.finished, 0);
    // Not every field resets to zero: these three have starting values of their own, so a plain
    // zero fill of the bike would fail here.
    EXPECT_EQ(b->steering_ramp, 1000);
    EXPECT_EQ(b->robot.lean_limit_tick, -1000000);
    EXPECT_EQ(b->last_bike_contact_tick, -1);
    // The joint detached above must be attached again, and in this order: rider first, frame
    // second.
    EXPECT_EQ(dJointGetBody(b->joints[BIKE_JOINT_RIDER], 0), b->bodies[BIKE_BODY_RIDER]);
    EXPECT_EQ(dJointGetBody(b->joints[BIKE_JOINT_RIDER], 1), b->bodies[BIKE_BODY_FRAME]);
    EXPECT_EQ(b->flags, BIKE_FLAGS_DEFAULT);
    bike_destroy(b);
}

namespace {

// A frame of a bike in motion: position, a leaning heading, joints off centre.
std::vector<uint8_t> sample_frame()
{
    std::vector<uint8_t> f(RIDER_FRAME_SIZE);
    // Writes the low byte first, whatever the machine's own byte order. For example, 20000 is
    // 0x4e20, so put(37, 20000, 2) stores 0x20 at 37 and 0x4e at 38.
    auto put = [&](int at, unsigned v, int n) {
        for (int i = 0; i < n; ++i)
            f[at + i] = (uint8_t)(v >> (8 * i));
    };
    // Positions are coded over 0 to 256 in 24 bits, a step of about 0.000015. All three sample
    // coordinates lie inside that range.
    const double S = 256;
    dQuaternion q;
    // The axis need not have unit length, as ODE normalises it. The result has four nonzero
    // components, so each quaternion field carries something to lose.
    dQFromAxisAndAngle(q, 0.2, 1, 0.1, 0.9);
    put(0, bike_frame_encode(100.3, 0, S, 0xffffff), 3);
    put(3, bike_frame_encode(3.7, 0, S, 0xffffff), 3);
    put(6, bike_frame_encode(140.9, 0, S, 0xffffff), 3);
    for (int i = 0; i < 4; ++i)
        put(9 + 2 * i, bike_frame_encode(q[i], -1, 1, 0xffff), 2);
    f[17] = 170; // steering
    f[18] = 90;  // swingarm
    f[19] = 200; // fork
    // The rider's offset is coded over -16 to 16 in 16 bits, a step of about 0.0005, much coarser
    // than the bike's position.
    const double offset[3] = { 0.3, 2.4, 0.6 };
    for (int k = 0; k < 3; ++k)
        put(20 + 2 * k, bike_frame_encode(offset[k], -16, 16, 0xffff), 2);
    dQFromAxisAndAngle(q, 0.3, 1, 0, 1.0);
    for (int i = 0; i < 4; ++i)
        put(26 + 2 * i, bike_frame_encode(q[i], -1, 1, 0xffff), 2);
    f[34] = 40;
    f[35] = 222;
    // Bits 0 to 2 hold the gear index, bit 3 the foot and the high nibble the throttle: 3 + 8 +
    // 144 = 155.
    f[36] = 3 | 8 | 9 << 4; // fourth gear, foot down, throttle 9/15
    put(37, 20000, 2);
    return f;
}

// The reverse of `put` above: reads n bytes, low byte first, as one number.
unsigned field(const std::vector<uint8_t>& f, int at, int n)
{
    unsigned v = 0;
    for (int i = 0; i < n; ++i)
        v |= (unsigned)f[at + i] << (8 * i);
    return v;
}

} // namespace

TEST_F(BikeGlTest, PackApplyPackKeepsEveryFieldOrOneStepBelow)
{
    // Two separate bikes, so the second can know the pose only from the packed bytes, not from
    // state the first kept at full precision.
    Bike* a = make();
    Bike* b = make("rb250f(2009)");
    race.sim_tick = 500;
    const std::vector<uint8_t> original = sample_frame();
    // The last two arguments are the frame version and the ticks since the frame before; 0 ticks
    // means that no velocities are derived.
    bike_apply_frame(a, original.data(), 5, 0);
    std::vector<uint8_t> first(RIDER_FRAME_SIZE), second(RIDER_FRAME_SIZE);
    bike_pack_frame(a, first.data());
    bike_apply_frame(b, first.data(), 5, 0);
    bike_pack_frame(b, second.data());
    // Offset and width of each field, covering bytes 0 to 38 without a gap. Fields are compared as
    // whole numbers because one step down can change several bytes, as from 0x0100 to 0x00ff.
    struct Field { int at, n; } fields[] = { { 0, 3 }, { 3, 3 }, { 6, 3 }, { 9, 2 }, { 11, 2 }, { 13, 2 }, { 15, 2 },
                                             { 17, 1 }, { 18, 1 }, { 19, 1 }, { 20, 2 }, { 22, 2 }, { 24, 2 },
                                             { 26, 2 }, { 28, 2 }, { 30, 2 }, { 32, 2 }, { 34, 1 }, { 35, 1 },
                                             { 36, 1 }, { 37, 2 } };
    // Each round is held against the one before it, so the tolerance applies per round: the second
    // packing may lie two steps below the sample.
    const std::vector<uint8_t>* pairs[2][2] = { { &original, &first }, { &first, &second } };
    for (const auto& pair : pairs) {
        const std::vector<uint8_t>& from = *pair[0];
        const std::vector<uint8_t>& to = *pair[1];
        for (const Field& f : fields) {
            const unsigned x = field(from, f.at, f.n), y = field(to, f.at, f.n);
            // The physics library keeps orientations as unit quaternions and renormalises a
            // decoded one, which may carry a component across a code boundary either way.
            const bool quaternion = (f.at >= 9 && f.at < 17) || (f.at >= 26 && f.at < 34);
            EXPECT_TRUE(y == x || y + 1 == x || (quaternion && y == x + 1))
                << "offset " << f.at << ": " << x << " then " << y;
        }
    }
    EXPECT_EQ(a->gear, 3);
    EXPECT_FLOAT_EQ(a->throttle, 9.0f / 15);
    // The 16-bit code spans 0 to 32768 rpm and is kept in radians per second: 20000 / 65535 x
    // 32768 is about 10000 rpm, or 1047.2 rad/s.
    EXPECT_NEAR(a->engine_speed, 20000 / 65535.0 * 32768 * 2 * PI / 60, 1e-2);
    EXPECT_FLOAT_EQ(a->foot_down, 8.0f / 128); // bit 3 raises it after the limbs step lowered it
    bike_destroy(a);
    bike_destroy(b);
}

TEST_F(BikeGlTest, FrameEdgesStateByteAndVersionFour)
{
    Bike* b = make();
    std::vector<uint8_t> f(RIDER_FRAME_SIZE);
    // A bike beyond the far corner and above H + S stores the top code in all three fields.
    bike_translate(b, 1000, 1000, 1000);
    bike_pack_frame(b, f.data());
    EXPECT_EQ(field(f, 0, 3), 0xffffffu);
    EXPECT_EQ(field(f, 3, 3), 0xffffffu);
    EXPECT_EQ(field(f, 6, 3), 0xffffffu);
    bike_reset_pose(b);
    bike_pack_frame(b, f.data());
    EXPECT_EQ(f[17], 127); // centred steering
    EXPECT_EQ(f[18], 255); // swingarm fully extended: the top of -travel .. 0
    EXPECT_EQ(f[34], 127);

    // Low bits of 7 mean a crash and take the place of the gear; the high nibble then holds the
    // crash timer, not the throttle. Timer 512 gives nibble 15 and timer 1 gives 0. Throttle is
    // rounded down: 0.5 x 15 = 7.5 is stored as 7, and 0.06 x 15 = 0.9 as 0.
    struct Case { int crash_timer, gear; float throttle, foot_down; uint8_t state; } cases[] = {
        { 512, 2, 0, 0, 7 | 15 << 4 }, { 1, 2, 0, 0, 7 }, { 0, 4, 1, 0.5f, 4 | 8 | 15 << 4 },
        { 0, 0, 0.5f, 0, 7 << 4 }, { 0, 2, 0.06f, 0, 2 },
    };
    for (const Case& c : cases) {
        b->crash_timer = c.crash_timer;
        b->gear = c.gear;
        b->throttle = c.throttle;
        b->foot_down = c.foot_down;
        bike_pack_frame(b, f.data());
        EXPECT_EQ(f[36], c.state) << c.crash_timer << " " << c.gear;
    }

    // Decoding: nibble 15 of a crash is timer 128; gear 6 on a five-gear bike is index 4.
    b->crash_timer = 0;
    // The nibble must not be read as full throttle here: with the low bits at 7 it is the timer,
    // and the throttle comes out as 0.
    f[36] = 7 | 15 << 4;
    bike_apply_frame(b, f.data(), 5, 0);
    EXPECT_EQ(b->crash_timer, 128);
    EXPECT_EQ(b->throttle, 0);
    // A frame without the crash code also has to end the crash that the previous frame began.
    f[36] = 6;
    bike_apply_frame(b, f.data(), 5, 0);
    EXPECT_EQ(b->crash_timer, 0);
    EXPECT_EQ(b->gear, 4);

    // Version 4: the rider slides along the row's direction, no orientation of his own.
    std::vector<uint8_t> v4(RIDER_FRAME_V4_SIZE);
    // The first 20 bytes, from the position to the fork, have the same layout in both versions.
    // What follows is shorter here, so the state byte moves from 36 to 23 and the engine speed
    // from 37 to 24.
    memcpy(v4.data(), sample_frame().data(), 20);
    v4[20] = 255; // the top of the slide range
    v4[21] = 127;
    v4[22] = 127;
    v4[23] = 1 | 15 << 4;
    v4[24] = 0xff;
    v4[25] = 0xff;
    bike_apply_frame(b, v4.data(), 4, 0);
    EXPECT_EQ(b->gear, 1);
    EXPECT_EQ(b->throttle, 1);
    // The top code 0xffff is the full 32768 rpm, about 3431.5 rad/s.
    EXPECT_NEAR(b->engine_speed, 32768 * 2 * PI / 60, 1e-2);
    const BikeInfo& r = b->info;
    // The slide direction has equal y and z parts. Dividing by its length makes each 0.7071, so
    // the rider moves by exactly rider_slide_upper along the diagonal.
    const double l = std::sqrt(2.0) * 0.0833333;
    const float seat[3] = { 0, (float)(r.rider[1] + r.rider_slide_upper * 0.0833333 / l),
                            (float)(r.rider[2] + r.rider_slide_upper * 0.0833333 / l) };
    dVector3 want;
    bike_rel_point(b->bodies[BIKE_BODY_FRAME], seat, r.frame, want);
    expect_near3(dBodyGetPosition(b->bodies[BIKE_BODY_RIDER]), want, 1e-4, "slid rider");
    // Without an orientation in the frame, the rider takes the bike's. All 12 entries of ODE's 3 x
    // 4 matrix are compared.
    const dReal* fr = dBodyGetRotation(b->bodies[BIKE_BODY_FRAME]);
    const dReal* rr = dBodyGetRotation(b->bodies[BIKE_BODY_RIDER]);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(rr[i], fr[i], 1e-9);
    bike_destroy(b);
}

TEST_F(BikeGlTest, AppliedFramesDeriveVelocities)
{
    Bike* b = make();
    race.sim_tick = 10;
    std::vector<uint8_t> f = sample_frame();
    // Puts the bike in the sample pose first, so that applying the same bytes again below changes
    // no position.
    bike_apply_frame(b, f.data(), 5, 0);
    for (dBodyID body : b->bodies)
        dBodySetLinearVel(body, 7, 7, 7);
    // Ticks 0: velocities are left alone, previous positions follow the frame.
    bike_apply_frame(b, f.data(), 5, 0);
    EXPECT_EQ(dBodyGetLinearVel(b->bodies[BIKE_BODY_FRAME])[0], 7);
    const float x0 = b->previous_positions[BIKE_BODY_FRAME][0];

    // Two ticks later the bike is 1 ft on in x and turned 0.05 rad more about y.
    const unsigned dx = bike_frame_encode(1.0, 0, 256, 0xffffff);
    // Codes can be added like this because the range starts at 0: 1 ft is about 65536 steps of 256
    // / 0xffffff.
    const unsigned x = field(f, 0, 3) + dx;
    for (int i = 0; i < 3; ++i)
        f[i] = (uint8_t)(x >> (8 * i));
    // The turn starts from the quaternion as stored in the frame, rounding included, since that is
    // the pose the bike now has. Multiplying by `turn` on the left turns about the world's y axis,
    // the axes in which ODE gives angular velocity.
    dQuaternion q0, turn, q1;
    for (int i = 0; i < 4; ++i)
        q0[i] = bike_frame_decode(field(f, 9 + 2 * i, 2), -1, 1, 0xffff);
    dQFromAxisAndAngle(turn, 0, 1, 0, 0.05);
    dQMultiply0(q1, turn, q0);
    for (int i = 0; i < 4; ++i) {
        const unsigned c = bike_frame_encode(q1[i], -1, 1, 0xffff);
        f[9 + 2 * i] = (uint8_t)c;
        f[10 + 2 * i] = (uint8_t)(c >> 8);
    }
    // Two ticks at 128 a second are 0.015625 s, so 1 ft becomes 64 ft/s and 0.05 rad becomes 3.2
    // rad/s.
    bike_apply_frame(b, f.data(), 5, 2);
    const double dt = 2.0 / 128;
    const dReal* v = dBodyGetLinearVel(b->bodies[BIKE_BODY_FRAME]);
    // The first check ties the velocity to the positions the bike stored, the second to the
    // distance that was encoded. A velocity taken over the wrong time fails both.
    EXPECT_NEAR(v[0], (b->previous_positions[BIKE_BODY_FRAME][0] - x0) / dt, 1e-3);
    EXPECT_NEAR(v[0], 1 / dt, 0.01 / dt);
    const dReal* w = dBodyGetAngularVel(b->bodies[BIKE_BODY_FRAME]);
    EXPECT_NEAR(w[1], 0.05 / dt, 0.01 * 0.05 / dt + 0.05); // the quaternion codes' rounding
    EXPECT_NEAR(w[0], 0, 0.05);
    // Covers all the bodies, not just the frame: no derived turn may end as NaN or infinity.
    for (dBodyID body : b->bodies)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(dBodyGetAngularVel(body)[k]));
    bike_destroy(b);
}

TEST_F(BikeGlTest, ExtrapolationMovesOnFromTheLastFrameAndStaysAboveGround)
{
    Bike* b = make();
    bike_translate(b, 100, 0, 100);
    bike_reset_pose(b); // previous positions at the origin's rest pose
    bike_translate(b, 100, 0, 100);
    // The translation moved the bodies but not their previous positions, so these are brought
    // along by hand; otherwise the bike would be extrapolated from the origin.
    for (int i = 0; i < BIKE_BODY_COUNT; ++i)
        for (int k = 0; k < 3; ++k)
            b->previous_positions[i][k] = (float)dBodyGetPosition(b->bodies[i])[k];
    float before[BIKE_BODY_COUNT][3];
    memcpy(before, b->previous_positions, sizeof before);
    bike_extrapolate(b, 10); // at rest on the ground: nothing moves
    for (int i = 0; i < BIKE_BODY_COUNT; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ((float)dBodyGetPosition(b->bodies[i])[k], before[i][k]);
    // Moving down into the ground at 12.8 ft/s: 10 ticks would sink 1 ft; the bike is
    // lifted back so the rear tyre's bottom stays on the ground, and moves on in x.
    dBodySetLinearVel(b->bodies[BIKE_BODY_FRAME], 6.4, -12.8, 0);
    // Ten ticks are 10 / 128 s: 6.4 ft/s gives 0.5 ft in x, and 12.8 ft/s would give 1 ft down.
    // Only 0.29 ft of that is free, so the bike is lifted by 0.71 ft. Only the frame was given a
    // velocity, yet every body must move by the same amount.
    bike_extrapolate(b, 10);
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
        EXPECT_NEAR(dBodyGetPosition(b->bodies[i])[0], before[i][0] + 0.5, 1e-4);
        // The rear ring's lowest point (0.29 ft up at rest) ends on the ground.
        EXPECT_NEAR(dBodyGetPosition(b->bodies[i])[1], before[i][1] - 0.29, 1e-4);
    }
    // Extrapolation must leave the previous positions alone. They are the base of the next call,
    // and changing them would add one guess on top of another.
    EXPECT_EQ(memcmp(before, b->previous_positions, sizeof before), 0);
    bike_destroy(b);
}

TEST_F(BikeGlTest, RmtoolBikePrintsTheRowMassAndFrame)
{
    // The tool runs as a process of its own, so its bike and the one built below share nothing but
    // the data set and the field.
    const ToolRun run = test_tool("rmtool", "bike 'ra250f(2009)'");
    ASSERT_EQ(run.code, 0) << run.err;
    Bike* b = make();
    bike_translate(b, terrain->size / 2, 0, terrain->size / 2); // the tool's field is this one
    uint8_t frame[RIDER_FRAME_SIZE];
    bike_pack_frame(b, frame);
    char hex[2 * RIDER_FRAME_SIZE + 1];
    // Each call writes two digits and a terminator, which the next pair overwrites. The last
    // terminator takes the one extra character of `hex`.
    for (int i = 0; i < RIDER_FRAME_SIZE; ++i)
        snprintf(hex + 2 * i, 3, "%02x", frame[i]);
    char mass[32];
    // %g keeps six significant digits. The text is compared exactly, so the format here has to
    // give the same digits as the tool's output.
    snprintf(mass, sizeof mass, "%g", b->total_mass);
    EXPECT_EQ(run.out, std::string("model: ra250f(2009)\nmass: ") + mass + "\nframe_height: 1.98\nframe_bytes: " + hex +
                           "\n");
    bike_destroy(b);

    const ToolRun unknown = test_tool("rmtool", "bike rz125");
    // An unknown name is not an error: the tool exits with 0, prints the row it used instead and
    // puts the notice on stderr. Calling it without a name does fail, with code 1.
    EXPECT_EQ(unknown.code, 0) << unknown.err;
    // rfind with position 0 can match only at the start, so the model line has to come first in
    // the output.
    EXPECT_EQ(unknown.out.rfind("model: ra125\n", 0), 0u) << unknown.out;
    EXPECT_NE(unknown.err.find("bike info for 'rz125' not found using 'ra125' instead"), std::string::npos);
    EXPECT_EQ(test_tool("rmtool", "bike").code, 1);
}
