/*
 * Runs the shader module on a real GL context and checks its bookkeeping against what the driver
 * reports. The fixture sets up the context, loads the extensions and leaves the fixed pipeline
 * selected afterwards; tests then build the programs before using them. shader_objects,
 * shader_current, shader_switch_count and the gl_ flags are globals shared with the code under
 * test. The later tests compare a rendered picture between the fixed pipeline and SHADER_LIT, and
 * read uniforms back from the driver to confirm sampler units and matrix layout.
 */
#include "engine/gl.h"
#include "engine/shader.h"
#include "engine/shader_internal.h"
#include "support/gl_context.h"
#include "support/test_env.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {
class ShaderTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // Extension queries need a current context, so this has to follow the base class's set-up.
        gl_load_extensions();
    }
    void TearDown() override
    {
        // Done while the context still exists, so that shader_current does not carry a program of
        // this context into the next test.
        shader_use(SHADER_FIXED);
        GlTest::TearDown();
    }
};

bool all_handles_clear()
{
    for (const ShaderObjects& o : shader_objects)
        if (o.program || o.vertex || o.fragment)
            return false;
    return true;
}

// Serves as a mark: handles created by a later build are looked for above it.
GLhandleARB highest_handle()
{
    GLhandleARB h = 0;
    for (const ShaderObjects& o : shader_objects)
        for (GLhandleARB x : { o.program, o.vertex, o.fragment })
            h = x > h ? x : h;
    return h;
}
} // namespace

TEST_F(ShaderTest, LlvmpipeOffersEveryFeatureAndAllFiveProgramsBuild)
{
    EXPECT_STRNE(gl_vendor_text, "NULL");
    EXPECT_STRNE(gl_extensions_text, "NULL");
    EXPECT_EQ(gl_has_multitexture, 1);
    EXPECT_EQ(gl_has_fbo, 1);
    EXPECT_EQ(gl_has_generate_mipmap, 1);
    // SHADER_NORM_SPEC_LIT samples from unit 2, so units 0 to 2 must exist.
    EXPECT_GE(gl_texture_units, 3);
    ASSERT_EQ(gl_shaders_enabled, 1);
    ASSERT_EQ(gl_has_vertex_shader, 1);
    ASSERT_EQ(shader_init_programs(), 1);
    EXPECT_EQ(gl_shaders_enabled, 1);
    // Starts at 1 because the source table has one entry fewer than SHADER_PROGRAM_COUNT and holds
    // program i at i - 1.
    for (int i = 1; i < SHADER_PROGRAM_COUNT; i++) {
        EXPECT_NE(shader_objects[i].program, 0u) << i;
        EXPECT_NE(shader_objects[i].vertex, 0u) << i;
        EXPECT_NE(shader_objects[i].fragment, 0u) << i;
    }
    EXPECT_EQ(shader_current, SHADER_FIXED);
    EXPECT_NE(test_env_read_file(test_env_log_path()).find(" texture units\n"), std::string::npos);
}

TEST_F(ShaderTest, UseCountsRealChangesOnly)
{
    ASSERT_EQ(shader_init_programs(), 1);
    shader_switch_count = 0;
    shader_use(SHADER_NORM_LIT);
    shader_use(SHADER_NORM_LIT);
    EXPECT_EQ(shader_switch_count, 1);
    GLint program = 0;
    // Asks the driver itself, so a switch that was only recorded in shader_current would be
    // noticed.
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(static_cast<GLhandleARB>(program), shader_objects[SHADER_NORM_LIT].program);
    // Numbers outside the table are ignored: neither the current program nor the count changes.
    shader_use(7);
    shader_use(-1);
    EXPECT_EQ(shader_current, SHADER_NORM_LIT);
    EXPECT_EQ(shader_switch_count, 1);
    shader_use(SHADER_FIXED);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // GL reports program 0 when the fixed pipeline is in use.
    EXPECT_EQ(program, 0);
    EXPECT_EQ(shader_switch_count, 2);
}

TEST_F(ShaderTest, MissingVertexShaderBuildsNothingAndClearsTheFlag)
{
    gl_has_vertex_shader = 0;
    EXPECT_EQ(shader_init_programs(), 0);
    EXPECT_EQ(gl_shaders_enabled, 0);
}

TEST_F(ShaderTest, OneRejectedSourceLeavesNoProgramAtAll)
{
    ShaderSource sources[SHADER_PROGRAM_COUNT - 1];
    for (int i = 0; i < SHADER_PROGRAM_COUNT - 1; i++)
        sources[i] = shader_builtin_sources[i];
    // The undeclared name makes the compile fail. Only this fragment text is replaced, so the
    // programs before it still build and there is something to clean up.
    sources[SHADER_NORM_ENV - 1].fragment = "void main() { gl_FragColor = undefined_thing; }\n";

    ASSERT_EQ(shader_init_programs(), 1);
    // Taken after a good build, so the handles of that build are at or below it and those of the
    // failing build can be told apart.
    GLhandleARB before = highest_handle();
    ASSERT_EQ(shader_init_programs_from(sources), 0);
    EXPECT_EQ(gl_shaders_enabled, 0);
    EXPECT_TRUE(all_handles_clear());
    EXPECT_EQ(shader_current, SHADER_FIXED);

    // The three programs built before the failure are gone from the driver too.
    auto is_program = reinterpret_cast<PFNGLISPROGRAMPROC>(gl_context_proc("glIsProgram"));
    auto is_shader = reinterpret_cast<PFNGLISSHADERPROC>(gl_context_proc("glIsShader"));
    ASSERT_TRUE(is_program && is_shader);
    // Looks at the 63 handles above the mark; five programs with three handles each need at most
    // 15.
    for (GLhandleARB h = before + 1; h < before + 64; h++) {
        EXPECT_FALSE(is_program(h)) << h;
        EXPECT_FALSE(is_shader(h)) << h;
    }
    std::string log = test_env_read_file(test_env_log_path());
    EXPECT_NE(log.find("fragment shader status for norm_env:\n"), std::string::npos) << log;
}

namespace {
// A tilted quad 50 ft ahead under a directional light, with exponential fog and a 2 x 2
// texture of four colours, drawn into a 32 x 32 target; returns the pixels.
std::vector<uint8_t> draw_lit_fogged_quad()
{
    const int size = 32;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near distance and half width are both 0.1, a view of 90 degrees. At depth 50 the half width
    // is 50, so the quad's 40 covers four fifths of each side, about 25 of 32 pixels.
    glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat light_position[4] = { 0.3f, 0.5f, 1.0f, 0.0f };
    const GLfloat light_diffuse[4] = { 0.6f, 0.55f, 0.5f, 1.0f };
    const GLfloat light_ambient[4] = { 0.2f, 0.2f, 0.25f, 1.0f };
    const GLfloat black[4] = { 0, 0, 0, 1 };
    const GLfloat model_ambient[4] = { 0.1f, 0.1f, 0.1f, 1.0f };
    const GLfloat material_ambient[4] = { 0.5f, 0.5f, 0.5f, 1.0f };
    const GLfloat material_diffuse[4] = { 0.8f, 0.7f, 0.6f, 1.0f };
    const GLfloat fog_colour[4] = { 0.2f, 0.4f, 0.8f, 1.0f };
    // GL transforms the position by the modelview matrix at the time of this call, so the identity
    // must already be loaded. The zero in the fourth place makes the light directional.
    glLightfv(GL_LIGHT0, GL_POSITION, light_position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light_diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, light_ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model_ambient);
    glMaterialfv(GL_FRONT, GL_AMBIENT, material_ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material_diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 16.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glFogi(GL_FOG_MODE, GL_EXP);
    // At depth 50 the factor is exp(-0.008 * 50), about 0.67: two thirds lit colour and one third
    // fog, so an error in either shows in the pixels.
    glFogf(GL_FOG_DENSITY, 0.008f);
    glFogfv(GL_FOG_COLOR, fog_colour);
    glEnable(GL_FOG);
    glEnable(GL_DEPTH_TEST);

    const uint8_t texels[16] = { 255, 255, 255, 255, 255, 64, 64, 255,
                                 64, 255, 64, 255, 128, 128, 255, 255 };
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and with only level 0 loaded the texture would
    // be incomplete. Nearest sampling also keeps the four colours unblended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);

    glBegin(GL_QUADS);
    // The normal already has unit length, so lighting needs no GL_NORMALIZE. It stays current for
    // all four vertices.
    glNormal3f(0.3f, 0.2f, 0.932738f);
    glTexCoord2f(0, 0); glVertex3f(-40, -40, -50);
    glTexCoord2f(1, 0); glVertex3f(40, -40, -50);
    glTexCoord2f(1, 1); glVertex3f(40, 40, -50);
    glTexCoord2f(0, 1); glVertex3f(-40, 40, -50);
    glEnd();

    // The function is called twice for one comparison, so it switches off what it enabled and both
    // calls start alike.
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    return gl_context_read_pixels(size, size);
}
} // namespace

TEST_F(ShaderTest, LitProgramMatchesTheFixedFunctionPipeline)
{
    ASSERT_TRUE(gl_context_target(32, 32));
    ASSERT_EQ(shader_init_programs(), 1);
    // Building leaves the fixed pipeline selected, so this first picture is the reference and the
    // second differs only in the program in use.
    std::vector<uint8_t> fixed = draw_lit_fogged_quad();
    shader_use(SHADER_LIT);
    std::vector<uint8_t> lit = draw_lit_fogged_quad();
    shader_use(SHADER_FIXED);
    ASSERT_EQ(fixed.size(), lit.size());
    int worst = 0, covered = 0;
    for (size_t i = 0; i < fixed.size(); i++)
        worst = std::max(worst, std::abs(int(fixed[i]) - int(lit[i])));
    // Counts pixels with any colour over the black clear, leaving alpha out because the clear sets
    // it to 1. Without this count, two empty pictures would also agree.
    for (size_t i = 0; i < fixed.size(); i += 4)
        covered += fixed[i] != 0 || fixed[i + 1] != 0 || fixed[i + 2] != 0;
    EXPECT_LE(worst, 3) << "largest channel difference";
    // The quad fills the middle of the target with four distinct texel colours.
    EXPECT_GT(covered, 16 * 16);
    // Pixels (8, 8) and (24, 24) lie in diagonally opposite quarters of the quad, so they show
    // different texels whichever way the rows run. Four bytes make one pixel.
    const uint8_t* a = &fixed[(8 * 32 + 8) * 4];
    const uint8_t* b = &fixed[(24 * 32 + 24) * 4];
    int contrast = 0;
    for (int c = 0; c < 3; c++)
        contrast += std::abs(int(a[c]) - int(b[c]));
    EXPECT_GT(contrast, 40) << int(a[0]) << " " << int(a[1]) << " " << int(a[2]);
}

TEST_F(ShaderTest, SamplersAndTheEnvironmentMatrixReachThePrograms)
{
    ASSERT_EQ(shader_init_programs(), 1);
    auto get_int = reinterpret_cast<PFNGLGETUNIFORMIVPROC>(gl_context_proc("glGetUniformiv"));
    auto get_float = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(gl_context_proc("glGetUniformfv"));
    ASSERT_TRUE(get_int && get_float);
    struct Case { int program; const char* uniform; int unit; } cases[] = {
        { SHADER_LIT, "tex", 0 }, { SHADER_NORM_LIT, "nmap", 1 }, { SHADER_NORM_ENV, "nmap", 1 },
        { SHADER_NORM_SPEC_LIT, "nmap", 1 }, { SHADER_NORM_SPEC_LIT, "smap", 2 },
    };
    for (const Case& c : cases) {
        GLhandleARB program = shader_objects[c.program].program;
        GLint location = gl_entry_points.glGetUniformLocationARB(program, c.uniform);
        ASSERT_GE(location, 0) << c.uniform;
        // Starts at a value no case expects, so a query that writes nothing cannot pass as unit 0.
        GLint unit = -1;
        get_int(program, location, &unit);
        EXPECT_EQ(unit, c.unit) << c.program << " " << c.uniform;
    }

    // Rows given, rows kept: GLSL's envmat * v must equal m (row by row) times v.
    const float m[9] = { 0, 1, 0, -1, 0, 0, 0, 0, 1 };
    shader_set_env_matrix(m);
    EXPECT_EQ(shader_current, SHADER_FIXED);
    for (int index : { SHADER_ENV, SHADER_NORM_ENV }) {
        GLhandleARB program = shader_objects[index].program;
        GLint location = gl_entry_points.glGetUniformLocationARB(program, "envmat");
        ASSERT_GE(location, 0);
        float columns[9] = {};
        get_float(program, location, columns);
        // GL returns matrices column by column, so row 0, column 1, which is m[1], is found at
        // columns[3].
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 3; col++)
                EXPECT_EQ(columns[col * 3 + row], m[row * 3 + col]) << index << " " << row << col;
    }
}
