/*
 * Loads the generated sample models and textures through the engine's own loaders and draws an
 * assembled bike offscreen. The fixture writes the files once for the suite, then starts each test
 * with a reset runtime and the listener at the origin. One test checks that the assets load and
 * that the wheels switch to their lighter variant. The other places six parts at their rest
 * positions, draws them from the side and reads the pixels back to see where the bike is and is
 * not.
 */
#include "engine/gl.h"
#include "engine/listener.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "support/gl_context.h"
#include "support/test_env.h"
#include "tools/common/sample_models.h"

#include <string>
#include <vector>

namespace {
class SampleModelsGlTest : public GlTest {
protected:
    // Written before the first data-name lookup builds the file index. Checked in each
    // test: a fatal failure in the suite set-up would only show as skipped tests.
    static void SetUpTestSuite() { written = sample_models_write(test_env_game_folder()); }
    // Starts at 0, so a suite set-up that never stored a result fails the ASSERT in SetUp.
    static int written;
    void SetUp() override
    {
        ASSERT_EQ(written, 1);
        GlTest::SetUp();
        // Extension entry points need a current GL context, so this comes after GlTest::SetUp.
        gl_load_extensions();
        runtime_reset();
        for (float& x : listener_position)
            x = 0;
    }
    void TearDown() override
    {
        glFinish();
        GlTest::TearDown();
    }
};

int SampleModelsGlTest::written = 0;

const float identity[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
} // namespace

TEST_F(SampleModelsGlTest, EveryAssetOfTheBikeTableLoads)
{
    const char* bike_parts[] = { "_frame.hv", "_fork_upper.hv", "_fork_lower.hv", "_swingarm.hv",
                                 "_side_plates.hv", "_front_plate.hv" };
    for (const char* bike : sample_model_bikes) {
        for (const char* part : bike_parts) {
            std::string name = std::string("@") + bike + part;
            EXPECT_NE(model_load(name.c_str()), nullptr) << name;
        }
        std::string texture = std::string("@") + bike + ".png";
        EXPECT_NE(texture_load(texture.c_str()), 0u) << texture;
    }
    for (const char* name : { "@rider_head.hv", "@rider_body.hv", "@rider_body_fp.hv", "@rider_plate.hv",
                              "@startgate.hv" })
        EXPECT_NE(model_load(name), nullptr) << name;
    for (const char* name : { "@rd250f_se.png", "@wheels.png", "@rider_body.png", "@rider_head.png" })
        EXPECT_NE(texture_load(name), 0u) << name;
    EXPECT_EQ(model_load("@rider_body.hv")->weight_count, 9);
    EXPECT_EQ(model_has_env_part(model_load("@ra250f_frame.hv")), 1);

    // Each wheel has its lighter variant from 32 ft: one from the archive, one plain file.
    for (const char* name : { "@front_wheel.hv", "@rear_wheel.hv" }) {
        Model* wheel = model_load(name);
        ASSERT_NE(wheel, nullptr) << name;
        ASSERT_NE(wheel->lod_next, nullptr) << name;
        EXPECT_EQ(wheel->lod_next->lod_distance, 32.0f) << name;
        // The full wheel's first two parts count together: if they hold 4000 triangles, the
        // variant must stay below 1000.
        EXPECT_LT(wheel->lod_next->triangle_count * 4, wheel->triangle_count + wheel->next->triangle_count);
        const float far_away[3] = { 0, 0, -100 };
        EXPECT_EQ(model_choose_lod(wheel, far_away), wheel->lod_next);
    }
}

TEST_F(SampleModelsGlTest, AssembledBikeFillsItsSideView)
{
    const int w = 96, h = 64;
    ASSERT_TRUE(gl_context_target(w, h));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Looking at the bike's left side from -x: bike z runs across to the right, y up.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view is 8 by 5.3 ft on 96 by 64 pixels, about 12 pixels per foot both ways, so the bike
    // is not stretched.
    glOrtho(-0.5, 7.5, -0.3, 5.0, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(90, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    struct Part { const char* name; float at[3]; } parts[] = {
        { "@ra250f_frame.hv", { 0, 1.98f, 3.6f } },      { "@ra250f_fork_upper.hv", { 0, 2.9f, 2.16f } },
        { "@ra250f_fork_lower.hv", { 0, 1.77f, 1.59f } }, { "@ra250f_swingarm.hv", { 0, 1.34f, 4.99f } },
        { "@front_wheel.hv", { 0, 1.09f, 1.11f } },       { "@rear_wheel.hv", { 0, 1.04f, 6.0f } },
    };
    // Cleared so that the count below covers just these six parts.
    model_stat_triangles = 0;
    for (const Part& p : parts) {
        Model* m = model_load(p.name);
        ASSERT_NE(m, nullptr) << p.name;
        glPushMatrix();
        glTranslatef(p.at[0], p.at[1], p.at[2]);
        model_draw_lit_rigid(m, p.at, p.at, identity);
        glPopMatrix();
    }
    glDisable(GL_DEPTH_TEST);
    EXPECT_GT(model_stat_triangles, 5000);
    std::vector<uint8_t> px = gl_context_read_pixels(w, h);
    auto covered = [&](float z, float y) {
        // Inverts the projection: z 1.11, y 0.1 gives x = int(1.61 / 8 * 96) = 19 and row =
        // int(0.4 / 5.3 * 64) = 4. Rows count up from the bottom, and any red means covered
        // because the clear colour is black.
        int x = int((z + 0.5f) / 8.0f * float(w)), row = int((y + 0.3f) / 5.3f * float(h));
        const uint8_t* p = &px[(size_t(row) * size_t(w) + size_t(x)) * 4];
        return p[0] > 0;
    };
    // Tyres at the bottom of both wheels, the tank, the seat; air above the rear wheel's
    // hub and in front of the front wheel.
    EXPECT_TRUE(covered(1.11f, 0.1f));
    EXPECT_TRUE(covered(6.0f, 0.1f));
    EXPECT_TRUE(covered(3.0f, 3.2f));
    EXPECT_TRUE(covered(4.6f, 3.35f));
    // Fails only when both heights are covered; one of them may hit the bike.
    EXPECT_FALSE(covered(6.0f, 2.4f) && covered(6.0f, 2.8f));
    EXPECT_FALSE(covered(-0.3f, 1.0f));
    int total = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        total += px[i] > 0;
    // Of 6144 pixels, more than 1024 and fewer than 4096 must be lit, so a nearly empty or nearly
    // filled picture fails even if the sample points pass.
    EXPECT_GT(total, w * h / 6);
    EXPECT_LT(total, w * h * 2 / 3);
}
