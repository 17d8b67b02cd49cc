// Bikes and riders drawn: which models each mode draws with which maps (the draw log),
// that drawing leaves every physics body exactly as it was, and pixels of a real draw.
#include "frontend/bike_draw.h"

#include <gtest/gtest.h>

#include <ode/ode.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gl.h"
#include "engine/model.h"
#include "engine/shader.h"
#include "frontend/scene.h"
#include "sim/bike.h"
#include "sim/bike_collide.h"
#include "sim/race.h"
#include "sim/sim_world.h"
#include "support/data_folders.h"
#include "support/gl_context.h"
#include "support/run_tool.h"
#include "terrain/terrain.h"
#include "tools/common/ride_scene.h"

namespace {

// A missing model shows up as "(none)" in the compared lists, so a failure stays readable and no
// null pointer is followed.
std::string name_of(const Model* m)
{
    return m ? model_name(m) : "(none)";
}

// Shares one physics world and one flat terrain among the tests, while bikes and global drawing
// state are renewed for each.
struct BikeDrawTest : GlTest {
    static void SetUpTestSuite()
    {
        // The tool fills the fresh game folder with the data that the bikes load later, so it must
        // succeed before anything else is set up.
        const TestDataFolders f = test_data_folders_fresh();
        const ToolRun made = test_tool("mkdata", "'" + f.game + "' --no-lines");
        ASSERT_EQ(made.code, 0) << made.err;
        sim_world_open();
        ride_scene_flat_ground(terrain);
    }
    static void TearDownTestSuite()
    {
        terrain_free(terrain);
        sim_world_close();
    }
    void SetUp() override
    {
        GlTest::SetUp();
        // The race state and the rider's alpha are globals, so a value left by an earlier test
        // would change what is drawn here.
        race = RaceState{};
        rider_alpha = 1;
    }
    // Bikes are destroyed before the base class tears down, while the GL set-up they were drawn
    // with still exists. The contact joints are emptied too, so that none carry over into the next
    // test's world.
    void TearDown() override
    {
        bike_draw_set_sink(nullptr);
        for (Bike* b : bikes)
            bike_destroy(b);
        bikes.clear();
        dJointGroupEmpty(contact_group);
        race = RaceState{};
        rider_alpha = 1;
        GlTest::TearDown();
    }
    // The bike's index is its place in the list. Storing it there hands it to TearDown, so a test
    // that destroys one itself must also take it off the list.
    Bike* make(float x = 512, float z = 512)
    {
        Bike* b = bike_create("ra250f(2009)", (int)bikes.size(), "7", nullptr, nullptr, nullptr, nullptr);
        bike_drop_onto_ground(b, x, z, 0);
        bikes.push_back(b);
        return b;
    }
    std::vector<Bike*> bikes;
};

struct Log {
    std::vector<BikeDrawCall> calls;
    // The sink takes a plain function and a user pointer, so the log object travels as that
    // pointer and is cast back here.
    static void add(void* user, const BikeDrawCall& c) { static_cast<Log*>(user)->calls.push_back(c); }
};

// Returns the calls of a single draw. The sink and the log are locals, so the sink must be removed
// before returning; a later draw would otherwise write through pointers to objects that are gone.
std::vector<BikeDrawCall> draw_log(Bike* b, int mode)
{
    Log log;
    const BikeDrawSink sink = { &log, Log::add };
    bike_draw_set_sink(&sink);
    const float eye[3] = { 520, 5, 512 };
    bike_draw(b, mode, eye);
    bike_draw_set_sink(nullptr);
    return log.calls;
}

// The lit pass's models in order, as "name/bones".
std::vector<std::string> lit_models(const std::vector<BikeDrawCall>& calls)
{
    // Shine calls are left out, and "/9" marks a model that was drawn with bones, so the lists
    // also check which parts follow the rider's pose.
    std::vector<std::string> out;
    for (const BikeDrawCall& c : calls)
        if (!c.env)
            out.push_back(name_of(c.model) + (c.bones ? "/9" : ""));
    return out;
}

} // namespace

TEST_F(BikeDrawTest, DrawLogOverModesCrashesAndTheFirstPersonBody)
{
    Bike* b = make();
    ASSERT_TRUE(b->frame_model && b->rider_body_model && b->rider_body_fp_model && b->head_model);
    // The pointer is kept because the cases below set the bike's own field to null to act out a
    // missing first-person model.
    Model* const fp = b->rider_body_fp_model;
    const std::string frame = name_of(b->frame_model), upper = name_of(b->upper_fork_model),
                      lower = name_of(b->lower_fork_model), swingarm = name_of(b->swingarm_model),
                      front = name_of(b->front_wheel_model), rear = name_of(b->rear_wheel_model),
                      body = name_of(b->rider_body_model) + "/9", fp_body = name_of(fp) + "/9",
                      head = name_of(b->head_model), front_plate = name_of(b->front_plate_model),
                      side_plates = name_of(b->side_plates_model), rider_plate = name_of(b->rider_plate_model) + "/9";
    using V = std::vector<std::string>;
    // The lists are compared in order, so they fix the drawing order as well as the choice of
    // parts.
    const V all_bike = { frame, upper, lower, swingarm, front, rear };
    auto join = [](V a, const V& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The mode picks the rider's share: 0 draws body, head and rider plate, 1 draws none of them,
    // 2 draws the first-person body or, where that is missing, the full one. A running crash timer
    // brings back the lower fork, swingarm and wheels in modes 1 and 2, and changes nothing in
    // mode 0.
    struct Case {
        int mode, crash_timer;
        bool fp_present;
        V expect;
    } cases[] = {
        { 0, 0, true, join(all_bike, { body, head, front_plate, side_plates, rider_plate }) },
        { 0, 200, true, join(all_bike, { body, head, front_plate, side_plates, rider_plate }) },
        // From inside an attached rider: no wheels, fork lower or swingarm.
        { 1, 0, true, { frame, upper, front_plate, side_plates } },
        { 2, 0, true, { frame, upper, fp_body, front_plate, side_plates } },
        { 2, 0, false, { frame, upper, body, front_plate, side_plates } },
        // After a crash every bike part is drawn again.
        { 1, 200, true, join(all_bike, { front_plate, side_plates }) },
        { 2, 200, true, join(all_bike, { fp_body, front_plate, side_plates }) },
        { 2, 200, false, join(all_bike, { body, front_plate, side_plates }) },
        { 0, 0, false, join(all_bike, { body, head, front_plate, side_plates, rider_plate }) },
    };
    for (const Case& c : cases) {
        b->crash_timer = c.crash_timer;
        b->rider_body_fp_model = c.fp_present ? fp : nullptr;
        const std::vector<BikeDrawCall> calls = draw_log(b, c.mode);
        EXPECT_EQ(lit_models(calls), c.expect) << "mode " << c.mode << " crash " << c.crash_timer << " fp " << c.fp_present;
        for (const BikeDrawCall& call : calls) {
            const std::string n = name_of(call.model);
            // Shine is a separate call for models that have such a part, and it never carries a
            // specular map. The map checks further down are for lit calls only.
            if (call.env) {
                EXPECT_TRUE(model_has_env_part(call.model)) << n;
                EXPECT_EQ(call.specular_map, 0u) << n;
                continue;
            }
            // Maps as bound for each part; the plates with the number alone.
            unsigned tex = b->bike_texture, normal = b->bike_normal_texture, spec = b->bike_specular_texture;
            if (call.model == b->front_wheel_model || call.model == b->rear_wheel_model) {
                tex = b->wheels_texture, normal = b->wheels_normal_texture, spec = b->wheels_specular_texture;
            } else if (call.model == b->head_model) {
                tex = b->head_texture, normal = b->head_normal_texture, spec = b->head_specular_texture;
            } else if (call.model == b->rider_body_model || call.model == fp) {
                tex = b->rider_texture, normal = b->rider_normal_texture, spec = b->rider_specular_texture;
            } else if (call.model == b->front_plate_model || call.model == b->side_plates_model ||
                       call.model == b->rider_plate_model) {
                tex = b->number_plate_texture, normal = 0, spec = 0;
            }
            EXPECT_EQ(call.texture, tex) << n;
            // Normal maps, specular maps and programs are compared only when shaders are in use. A
            // specular map counts only together with a normal map: with both the program is
            // SHADER_NORM_SPEC_LIT, with a normal map alone SHADER_NORM_LIT, and a specular map
            // alone still gives SHADER_LIT and map 0.
            if (gl_shaders_enabled) {
                EXPECT_EQ(call.normal_map, normal) << n;
                EXPECT_EQ(call.specular_map, normal ? spec : 0u) << n;
                EXPECT_EQ(call.program, normal && spec ? SHADER_NORM_SPEC_LIT : normal ? SHADER_NORM_LIT : SHADER_LIT) << n;
            }
        }
    }
    // The bike gets its model back, as the last case left its state changed and the bike is drawn
    // again and later destroyed.
    b->rider_body_fp_model = fp;
    b->crash_timer = 0;

    // A faded rider: its parts and their shine both carry rider_alpha.
    rider_alpha = 0.25f;
    for (const BikeDrawCall& call : draw_log(b, 0))
        EXPECT_FLOAT_EQ(call.alpha, 0.25f) << name_of(call.model) << " env " << call.env;
}

namespace {

// Holds the motion state of one body. ODE keeps a rotation as three rows of four numbers, hence
// 12. All fields are dReal, so there is no padding and whole structs can be compared with memcmp.
struct BodyBytes {
    dReal position[3], rotation[12], quaternion[4], linear[3], angular[3];
};

std::vector<BodyBytes> bodies_of(const Bike* b)
{
    std::vector<BodyBytes> out(BIKE_BODY_COUNT);
    // The values are copied because ODE returns pointers into the body itself; keeping the
    // pointers would compare the state after drawing with itself.
    for (int i = 0; i < BIKE_BODY_COUNT; ++i) {
        dBodyID body = b->bodies[i];
        memcpy(out[i].position, dBodyGetPosition(body), sizeof out[i].position);
        memcpy(out[i].rotation, dBodyGetRotation(body), sizeof out[i].rotation);
        memcpy(out[i].quaternion, dBodyGetQuaternion(body), sizeof out[i].quaternion);
        memcpy(out[i].linear, dBodyGetLinearVel(body), sizeof out[i].linear);
        memcpy(out[i].angular, dBodyGetAngularVel(body), sizeof out[i].angular);
    }
    return out;
}

void look_at_bike(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // At the near distance 1 the view is 1 wide and 0.75 high, so 10 ft away it spans 10 by 7.5
    // ft. That is 4:3, like the 160 x 120 and 64 x 48 targets.
    glFrustum(-0.5, 0.5, -0.375, 0.375, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // From 10 ft to the bike's right, looking along -x at (512, 2.5, 512).
    const GLfloat m[16] = { 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1 };
    // The translation is issued last and so acts on the points first. The point (512, 2.5, 512)
    // becomes (-10, 0, 0), and the matrix turns that into (0, 0, -10), straight ahead of the eye.
    glMultMatrixf(m);
    glTranslatef(-522, -2.5f, -512);
    glEnable(GL_DEPTH_TEST);
    // The pure blue background is what non_blue tells apart from painted pixels.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Each pixel has four bytes, red, green and blue first. The background is (0, 0, 255), and the
// thresholds leave room for small deviations from it before a pixel counts as painted.
int non_blue(const std::vector<uint8_t>& px)
{
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] > 40 || px[i + 1] > 40 || px[i + 2] < 200)
            ++n;
    return n;
}

} // namespace

TEST_F(BikeDrawTest, DrawingLeavesEveryBodyBitIdenticalAndPaintsTheBike)
{
    Bike* b = make();
    // Crowd the rider onto the bars so that the drawing leans it back.
    dBodyID rider = b->bodies[BIKE_BODY_RIDER];
    const dReal* p = dBodyGetPosition(rider);
    dBodySetPosition(rider, p[0], p[1], p[2] - 0.4);
    // With all velocities non-zero, a draw that stopped or reset the body would show in the
    // comparison as well.
    dBodySetLinearVel(rider, 0.3, -0.2, -20);
    dBodySetAngularVel(rider, 0.1, 0.2, 0.3);
    const std::vector<BodyBytes> before = bodies_of(b);
    const int W = 160, H = 120;
    ASSERT_TRUE(gl_context_target(W, H));
    look_at_bike(W, H);
    const float eye[3] = { 522, 2.5f, 512 };
    bike_draw(b, BIKE_DRAW_NORMAL, eye);
    const std::vector<BodyBytes> after = bodies_of(b);
    // The comparison is bit for bit, with no tolerance, because the smallest change would make a
    // drawn ride drift from an undrawn one.
    for (int i = 0; i < BIKE_BODY_COUNT; ++i)
        EXPECT_EQ(memcmp(&before[i], &after[i], sizeof(BodyBytes)), 0) << "body " << i;
    const int drawn = non_blue(gl_context_read_pixels(W, H));
    // A twentieth of 160 x 120 is 960 pixels, enough to tell a real picture from a few stray ones.
    EXPECT_GT(drawn, W * H / 20) << "the bike and rider cover part of the view";

    // Fully faded: neither the lit parts nor their shine leave a trace.
    look_at_bike(W, H);
    // look_at_bike has cleared the first picture, so any pixel counted now comes from the faded
    // draw. The alpha applies to the bike as well as the rider.
    rider_alpha = 0;
    bike_draw(b, BIKE_DRAW_NORMAL, eye);
    EXPECT_EQ(non_blue(gl_context_read_pixels(W, H)), 0);
}

// Runs the same ride twice, without and with drawing, and compares a hash over every bike's packed
// frame after every tick.
TEST_F(BikeDrawTest, ARideDrawnAfterEveryTickReplaysTheUndrawnOne)
{
    auto ride = [&](bool draw) {
        // Both rides must start alike: old bikes, contacts and race state go first, and the
        // emptied list makes the bike indexes begin at 0 again.
        for (Bike* b : bikes)
            bike_destroy(b);
        bikes.clear();
        dJointGroupEmpty(contact_group);
        race = RaceState{};
        // Four bikes stand 6 ft apart at x 500, 506, 512 and 518, with throttle from 0.3 to 0.6
        // and steering from -0.1 to 0.2, so their motions differ.
        for (int i = 0; i < 4; ++i) {
            Bike* b = make(500 + 6.0f * i, 512);
            b->throttle = 0.3f + 0.1f * i;
            b->steer = 0.1f * (i - 1);
        }
        const int W = 64, H = 48;
        if (draw) {
            EXPECT_TRUE(gl_context_target(W, H));
        }
        // Each step can be undone, so once the hashes differ, equal bytes afterwards can't bring
        // them together again. A single byte that differs in some tick therefore isn't cancelled
        // by a matching rest.
        uint64_t hash = 1469598103934665603ull;
        for (int t = 0; t < 600; ++t) {
            ride_scene_tick(bikes.data(), (int)bikes.size());
            if (draw) {
                look_at_bike(W, H);
                const float eye[3] = { 522, 2.5f, 512 };
                for (Bike* b : bikes)
                    bike_draw(b, BIKE_DRAW_NORMAL, eye);
            }
            for (Bike* b : bikes) {
                uint8_t frame[RIDER_FRAME_SIZE];
                bike_pack_frame(b, frame);
                for (uint8_t c : frame)
                    hash = (hash ^ c) * 1099511628211ull;
            }
        }
        return hash;
    };
    const uint64_t undrawn = ride(false), drawn = ride(true);
    EXPECT_EQ(undrawn, drawn);
}

// A bike is left out only where nothing of it could show: with its bodies just past the
// edge of the view, the parts that reach in paint the same pixels as when the view is
// three times as wide (the same picture in the middle third, nothing left out there).
TEST_F(BikeDrawTest, PartsReachingIntoTheViewFromOutsideItAreDrawn)
{
    const int W = 160, H = 120;
    ASSERT_TRUE(gl_context_target(W, H));
    const float eye[3] = { 522, 2.5f, 512 };
    auto pixels = [&](Bike* b, bool wide) {
        look_at_bike(W, H);
        // The viewport and the frustum both grow threefold, so the scale stays at 160 pixels per
        // unit and the target shows the middle third. Bodies outside the narrow view are inside
        // this one, which makes it the reference for what should be visible.
        if (wide) {
            glViewport(-W, 0, 3 * W, H);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glFrustum(-1.5, 1.5, -0.375, 0.375, 1, 1000);
            glMatrixMode(GL_MODELVIEW);
        }
        bike_draw(b, BIKE_DRAW_NORMAL, eye);
        return non_blue(gl_context_read_pixels(W, H));
    };
    // 10 ft away the view is 10 ft across; the bike, about 7 ft long along z, is placed
    // with only an end of it in the view on either side, then wholly out of it.
    for (float z : { 501.0f, 502.0f, 516.0f, 517.0f }) {
        // At the bike's distance the view runs from z 507 to 517, so these places lie near or
        // beyond its two edges.
        Bike* b = make(512, z);
        const int seen = pixels(b, false);
        EXPECT_GT(seen, 0) << "the end of the bike in the view at z " << z;
        // The margin is 3 pixels plus one percent, for instance 5 pixels for a count of 250.
        EXPECT_NEAR(seen, pixels(b, true), 3 + seen / 100) << "z " << z;
        // Only one bike may be in the picture at a time. It is also taken off the list, or
        // TearDown would destroy it a second time.
        bike_destroy(b);
        bikes.pop_back();
    }
    // 23 ft past the edge at z 517 nothing of the bike reaches the target, and the wide view must
    // paint nothing there either.
    Bike* gone = make(512, 540);
    EXPECT_EQ(pixels(gone, false), 0);
    EXPECT_EQ(pixels(gone, true), 0);
}
