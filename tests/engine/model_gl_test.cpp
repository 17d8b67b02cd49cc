#include "engine/gl.h"
#include "engine/listener.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/shader.h"
#include "support/gl_context.h"
#include "support/test_env.h"

#include <cmath>
#include <zlib.h>
#include <string>
#include <vector>

namespace {
// A flat square of side 2 at z = 0 facing +z, as one part with the given shininess.
std::string square(const char* shininess, float x0)
{
    char b[512];
    snprintf(b, sizeof b,
             "%s 1 0.25 0.5 0.75 4 2\n"
             "%g -1 0 0 0 1 0 0\n%g -1 0 0 0 1 1 0\n%g 1 0 0 0 1 1 1\n%g 1 0 0 0 1 0 1\n"
             "0 1 2 0 2 3\n",
             shininess, x0, x0 + 2, x0 + 2, x0);
    return b;
}

const char* const weighted_square =
    "HV2 4 four\n"
    "8 1 1 1 1 4 2\n"
    "-1 -1 0 0 0 1 0 0 1 0 0 0\n1 -1 0 0 0 1 1 0 0 1 0 0\n"
    "1 1 0 0 0 1 1 1 0 0 1 0\n-1 1 0 0 0 1 0 1 0 0 0 1\n"
    "0 1 2 0 2 3\n";

// The data files of every test, written before the first model_load builds the index.
void write_fixtures()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string game = test_env_game_folder();
    test_env_write_file(game + "/box.hv", "HV1\n" + square("16", -1));
    test_env_write_file(game + "/box_lod6.hv", "HV1\n" + square("6", -1));
    test_env_write_file(game + "/box_lod4.hv", "HV1\n" + square("4", -1));
    test_env_write_file(game + "/box_lod5x.hv", "HV1\n" + square("5", -1));
    test_env_write_file(game + "/box_lodbad.hv", "HV1\n" + square("7", -1));
    test_env_write_file(game + "/box_lod9.hv", "not a model");
    // A compressed variant: its ".gz" is dropped from the name that is loaded.
    const std::string lod3 = "HV1\n" + square("3", -1);
    gzFile gz = gzopen((game + "/box_lod3.hv.gz").c_str(), "wb");
    gzwrite(gz, lod3.data(), unsigned(lod3.size()));
    gzclose(gz);
    test_env_write_file(game + "/boxes.hv", "HV1\n" + square("3", -1));
    test_env_write_file(game + "/three.hv", "HV1\n" + square("12", -3) + square("-1", -1) + square("24", 1));
    test_env_write_file(game + "/three_fixed.hv", "HV1\n" + square("12", -3) + square("-1", -1));
    test_env_write_file(game + "/plain.hv", "4 2\n-1 -1 0 0 0 1 0 0\n1 -1 0 0 0 1 1 0\n"
                                           "1 1 0 0 0 1 1 1\n-1 1 0 0 0 1 0 1\n0 1 2 0 2 3\n");
    test_env_write_file(game + "/weighted.hv", weighted_square);
    test_env_write_file(game + "/gen_a.hv", "HV1\n" + square("1", -1));
    test_env_write_file(game + "/gen_b.hv", "HV1\n" + square("1", -1));
    test_env_write_file(game + "/gen_c.hv", "HV1\n" + square("1", -1));
}

class ModelGlTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        write_fixtures();
        gl_load_extensions();
        runtime_reset();
        for (float& x : listener_position)
            x = 0;
        ASSERT_TRUE(gl_context_target(32, 32));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -4, 4, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override
    {
        shader_use(SHADER_FIXED);
        glFinish(); // no rendering thread may still run when the process ends
        runtime_reset();
        GlTest::TearDown();
    }
};

const float origin[3] = { 0, 0, 0 };
const float identity[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };

int lit_pixels(const std::vector<uint8_t>& p)
{
    int n = 0;
    for (size_t i = 0; i < p.size(); i += 4)
        n += p[i] || p[i + 1] || p[i + 2];
    return n;
}
} // namespace

TEST_F(ModelGlTest, LoadCachesByNameAndCollectsDetailVariants)
{
    Model* m = model_load("@box.hv");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(model_load("@box.hv"), m);
    EXPECT_EQ(model_load("@BOX.hv"), m);
    EXPECT_NE(test_env_read_file(test_env_log_path()).find("Warning: case mismatch on '@BOX.hv'"),
              std::string::npos);
    // _lod3 (compressed), _lod4, _lod5x and _lod6 are variants; "_lodbad" has no number,
    // _lod9 does not read, and "boxes" is another model.
    std::vector<float> distances;
    std::vector<float> shininess;
    for (Model* v = m->lod_next; v; v = v->lod_next) {
        distances.push_back(v->lod_distance);
        shininess.push_back(v->shininess);
    }
    EXPECT_EQ(distances, (std::vector<float> { 8, 16, 32, 64 }));
    EXPECT_EQ(shininess, (std::vector<float> { 3, 4, 5, 6 }));
    EXPECT_EQ(model_load("@missing.hv"), nullptr);

    // Drawing picks the variant by the distance from the listener.
    const float far_away[3] = { 0, 0, -40 };
    model_stat_vertices = model_stat_triangles = 0;
    model_draw_lit_rigid(m, origin, far_away, identity);
    GLfloat s = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &s);
    EXPECT_FLOAT_EQ(s, 5);
    EXPECT_EQ(model_stat_vertices, 4);
    EXPECT_EQ(model_stat_triangles, 2);
}

TEST_F(ModelGlTest, LitAndEnvironmentPassesSplitTheParts)
{
    ASSERT_EQ(shader_init_programs(), 1);
    Model* m = model_load("@three.hv");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(model_has_env_part(m), 1);
    EXPECT_NE(m->display_list, 0u);
    EXPECT_NE(m->next->display_list, 0u); // with shaders the env part is compiled too

    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    model_stat_vertices = model_stat_triangles = 0;
    model_draw_lit_rigid(m, origin, origin, identity);
    EXPECT_EQ(model_stat_triangles, 2); // the first part only: drawing stops at the env part
    GLfloat specular[4];
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    EXPECT_FLOAT_EQ(specular[1], 0.5f);
    EXPECT_FLOAT_EQ(specular[3], 1.0f);
    std::vector<uint8_t> p = gl_context_read_pixels(32, 32);
    // The first square spans x -3..-1: pixels left of the middle only.
    EXPECT_GT(p[(16 * 32 + 4) * 4], 200);
    EXPECT_EQ(p[(16 * 32 + 16) * 4], 0);

    model_stat_triangles = 0;
    model_draw_env_rigid(m, origin, origin, identity);
    EXPECT_EQ(model_stat_triangles, 2); // the middle part only
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

TEST_F(ModelGlTest, PlainFormDrawsWhiteShininess32)
{
    Model* m = model_load("@plain.hv");
    ASSERT_NE(m, nullptr);
    glMaterialf(GL_FRONT, GL_SHININESS, 1);
    model_draw_lit_rigid(m, origin, origin, identity);
    GLfloat s = 0, specular[4];
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &s);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    EXPECT_FLOAT_EQ(s, 32);
    for (float c : specular)
        EXPECT_FLOAT_EQ(c, 1);
}

TEST_F(ModelGlTest, WeightedPartsSkinOnlyWithTheirBoneCountAndDrawTheSameEitherWay)
{
    Model* m = model_load("@weighted.hv");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->display_list, 0u);
    float rest[27] = {}, positions[27] = {}, rotations[81] = {};
    for (int b = 0; b < 9; b++)
        for (int k = 0; k < 3; k++)
            rotations[b * 9 + k * 4] = 1;
    for (int b = 0; b < 9; b++)
        positions[b * 3 + 2] = 5;
    // Nine bones against W = 4: left as it is.
    model_draw_lit(m, origin, origin, identity, rest, positions, rotations, 9);
    EXPECT_FLOAT_EQ(m->positions[2], 0);

    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    for (int b = 0; b < 4; b++)
        positions[b * 3] = 2; // all four bones moved 2 to the right, 5 toward the eye
    model_draw_lit(m, origin, origin, identity, rest, positions, rotations, 4);
    EXPECT_FLOAT_EQ(m->positions[0], 1);
    EXPECT_FLOAT_EQ(m->positions[2], 5);
    std::vector<uint8_t> arrays = gl_context_read_pixels(32, 32);
    EXPECT_EQ(lit_pixels(arrays), 8 * 8);
    EXPECT_GT(arrays[(16 * 32 + 20) * 4], 200);

    glClear(GL_COLOR_BUFFER_BIT);
    no_vertex_arrays = 1;
    model_draw_lit(m, origin, origin, identity, rest, positions, rotations, 4);
    EXPECT_EQ(gl_context_read_pixels(32, 32), arrays);
}

TEST_F(ModelGlTest, EnvironmentCoordinatesComeFromTheCpuWithoutShaders)
{
    gl_shaders_enabled = 0;
    // Without shaders the environment-mapped part stays off the display lists: its
    // texture coordinates change with every view.
    Model* m = model_load("@three_fixed.hv");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->display_list, 0u);
    EXPECT_EQ(m->next->display_list, 0u);
    const float eye[3] = { 0, 0, 10 };
    model_draw_env_rigid(m, eye, origin, identity);
    // Looking straight at a square facing the eye, the reflection comes back along +z:
    // a quarter turn from +y, so v = 0.5 + 0.25 in the middle of the square.
    const Model* env = m->next;
    for (int v = 0; v < 4; v++) {
        EXPECT_NEAR(env->texcoords[v * 2 + 1], 0.75f, 0.02f) << v;
        EXPECT_NEAR(env->texcoords[v * 2], 0.5f, 0.03f) << v;
    }
    // Left corners reflect to the left of the map's centre, right ones to the right.
    EXPECT_LT(env->texcoords[0], 0.5f);
    EXPECT_GT(env->texcoords[2], 0.5f);
}

TEST_F(ModelGlTest, PurgeDeletesOnlyOlderGenerations)
{
    model_generation = 0;
    Model* a = model_load("@gen_a.hv"); // stamp 0: never purged
    model_generation = 1;
    Model* b = model_load("@gen_b.hv");
    Model* c = model_load("@gen_c.hv");
    ASSERT_TRUE(a && b && c);
    model_generation = 2;
    EXPECT_EQ(model_load("@gen_c.hv"), c); // re-stamped by the hit
    GLuint c_list = c->display_list;
    model_purge();
    EXPECT_EQ(model_load("@gen_a.hv"), a);
    EXPECT_EQ(model_load("@gen_c.hv"), c);
    EXPECT_TRUE(glIsList(c_list));
    Model* b_again = model_load("@gen_b.hv");
    ASSERT_NE(b_again, nullptr);
    EXPECT_EQ(b_again->generation, 2);
    model_generation = 0;
}

TEST_F(ModelGlTest, WireframeOutlinesEveryTriangleOfOnePart)
{
    Model* m = model_load("@three.hv");
    ASSERT_NE(m, nullptr);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    model_draw_wireframe(m->next); // the middle square, x and y from -1 to 1
    std::vector<uint8_t> p = gl_context_read_pixels(32, 32);
    auto lit = [&](int x, int y) { return p[(size_t(y) * 32 + size_t(x)) * 4] > 0; };
    // 4 pixels a unit: the square's edges run along pixel 12 and 20 (give or take the
    // rasteriser's choice of side), its diagonal through (16, 16).
    EXPECT_TRUE(lit(11, 14) || lit(12, 14)); // left edge
    EXPECT_TRUE(lit(15, 15) || lit(16, 16)); // the diagonal shared by both triangles
    EXPECT_FALSE(lit(14, 18));               // inside, off the diagonal
    EXPECT_FALSE(lit(4, 16));                // the first square is not drawn
    int outline = 0;
    for (size_t i = 0; i < p.size(); i += 4)
        outline += p[i] > 0;
    EXPECT_GT(outline, 30);
    EXPECT_LT(outline, 50);
}
