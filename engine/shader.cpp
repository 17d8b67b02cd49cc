/*
 * Builds the GLSL programs for lit, environment-mapped and normal-mapped surfaces and switches
 * between them and the fixed-function pipeline. The sources are assembled from shared text pieces,
 * compiled and linked at start-up; if one program fails, all are removed and gl_shaders_enabled is
 * cleared. Afterwards shader_use does the switching, and shader_current remembers the bound
 * program so repeated requests cost nothing. Setting a uniform needs its program bound, so the
 * functions that do it switch programs as they go.
 */
#include "engine/shader.h"

#include "engine/shader_internal.h"
#include "engine/talc_base.h"

#include <cstddef>
#include <vector>

// Entry 0 is never built. Its program handle stays 0, and binding that returns OpenGL to fixed
// function.
ShaderObjects shader_objects[SHADER_PROGRAM_COUNT];
// What shader_use last bound. A program bound behind its back would make this stale, and the next
// request could then be skipped wrongly.
int shader_current = SHADER_FIXED;
// Counts real switches only; requests for the program already in use are left out.
int shader_switch_count = 0;

namespace {
// Sources carry no version line: they are the GLSL of the ARB shader objects, which every
// driver with those extensions compiles. Texture set 0 is the colour texture, set 1 the
// tangent.

// Vertex stage shared by the lit programs: eye-space normal, the direction to light 0
// (a directional light), eye-space position, and the colours that do not depend on the
// normal, as the fixed-function pipeline would compute them.
#define LIT_VERTEX_DECLS                                                                 \
    "varying vec3 normal;\n"                                                             \
    "varying vec3 light;\n"                                                              \
    "varying vec3 position;\n"                                                           \
    "varying vec4 diffuse;\n"                                                            \
    "varying vec4 ambient;\n"
// The light position is already in eye space, where the camera is the origin, so position doubles
// as the view direction. The ambient alpha is a sum and can pass 1: alphas of 1 throughout give 1
// + 1, clamped to 1.
#define LIT_VERTEX_BODY                                                                  \
    "    normal = normalize(gl_NormalMatrix * gl_Normal);\n"                             \
    "    light = normalize(gl_LightSource[0].position.xyz);\n"                           \
    "    vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"                                   \
    "    position = eye.xyz / eye.w;\n"                                                  \
    "    diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;\n"             \
    "    ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient\n"              \
    "            + gl_LightModel.ambient * gl_FrontMaterial.ambient;\n"                 \
    "    ambient.a = min(ambient.a, 1.0);\n"                                             \
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"                                          \
    "    gl_Position = ftransform();\n"

// Fragment pieces. n must hold the unit normal before LIT_FRAGMENT_LIGHT.
#define LIT_FRAGMENT_DECLS                                                               \
    "uniform sampler2D tex;\n"                                                           \
    "varying vec3 normal;\n"                                                             \
    "varying vec3 light;\n"                                                              \
    "varying vec3 position;\n"                                                           \
    "varying vec4 diffuse;\n"                                                            \
    "varying vec4 ambient;\n"
// Interpolation leaves the tangent leaning towards n, so that part is subtracted to get a right
// angle before b completes the basis. Texels 0..1 are spread to -1..1: the colour (0.5, 0.5, 1)
// becomes (0, 0, 1) and leaves n as it was. It needs n at unit length and overwrites it.
#define NORMAL_MAP                                                                       \
    "    vec3 t = normalize(tangent - n * dot(n, tangent));\n"                           \
    "    vec3 b = cross(n, t);\n"                                                        \
    "    n = normalize(mat3(t, b, n) * (texture2D(nmap, gl_TexCoord[0].st).rgb * 2.0 - 1.0));\n"
// Leaves colour and rdl for the specular piece that follows. A surface turned away from the light
// loses its highlight too, as the reflection alone could still point at the light. The diffuse
// term adds 0 to alpha, so alpha comes from ambient and the texture.
#define LIT_FRAGMENT_LIGHT                                                               \
    "    float ndl = dot(n, light);\n"                                                   \
    "    float rdl = max(dot(reflect(normalize(position), n), light), 0.0);\n"           \
    "    if (ndl < 0.0) {\n"                                                             \
    "        ndl = 0.0;\n"                                                               \
    "        rdl = 0.0;\n"                                                               \
    "    }\n"                                                                            \
    "    vec4 colour = (ambient + vec4(diffuse.rgb * ndl, 0.0))\n"                      \
    "                * texture2D(tex, gl_TexCoord[0].st);\n"
#define MATERIAL_SPECULAR                                                                \
    "    colour.rgb += gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb\n" \
    "                * pow(rdl, gl_FrontMaterial.shininess);\n"
// Exponential fog as GL_EXP: -1.4426950408889634 is -1/ln 2.
#define FOG_AND_OUTPUT                                                                   \
    "    float z = gl_FragCoord.z / gl_FragCoord.w;\n"                                   \
    "    float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);\n"  \
    "    colour.rgb = mix(gl_Fog.color.rgb, colour.rgb, f);\n"                           \
    "    gl_FragColor = colour;\n"
// The angular environment map: the radius grows with the angle of the rotated reflection
// from +y (0.15915494309189535 is 1/(2 pi)), the texture's centre facing +y.
#define ENV_LOOKUP                                                                       \
    "    vec3 v = normalize(envmat * reflect(position, n));\n"                           \
    "    vec2 s = normalize(v.xz) * (acos(v.y) * 0.15915494309189535);\n"                \
    "    gl_FragColor = texture2D(tex, s + 0.5) * gl_Color;\n"

const char lit_vertex[] =
    LIT_VERTEX_DECLS
    "void main()\n{\n"
    LIT_VERTEX_BODY
    "}\n";

// The order of the pieces matters: lighting declares colour and rdl, the highlight is added
// untextured, and fog comes last so that it fades the highlight as well.
const char lit_fragment[] =
    LIT_FRAGMENT_DECLS
    "void main()\n{\n"
    "    vec3 n = normalize(normal);\n"
    LIT_FRAGMENT_LIGHT
    MATERIAL_SPECULAR
    FOG_AND_OUTPUT
    "}\n";

// No texture coordinates are passed on, because the fragment stage finds its texel from the
// reflection alone.
const char env_vertex[] =
    "varying vec3 normal;\n"
    "varying vec3 position;\n"
    "void main()\n{\n"
    "    normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "    vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"
    "    position = eye.xyz / eye.w;\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

// The reflection is turned by envmat before the lookup. Measured from the texture's centre, a
// sideways reflection lands at radius 0.25 and one close to straight down near 0.5, the edge. The
// texel is only multiplied by the current colour; there is no lighting or fog here.
const char env_fragment[] =
    "uniform mat3 envmat;\n"
    "uniform sampler2D tex;\n"
    "varying vec3 normal;\n"
    "varying vec3 position;\n"
    "void main()\n{\n"
    "    vec3 n = normalize(normal);\n"
    ENV_LOOKUP
    "}\n";

// Also the vertex stage of "norm_spec_lit". The tangent arrives as texture set 1, so the mesh must
// supply it there.
const char norm_lit_vertex[] =
    LIT_VERTEX_DECLS
    "varying vec3 tangent;\n"
    "void main()\n{\n"
    LIT_VERTEX_BODY
    "    tangent = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);\n"
    "}\n";

// The same as the plain lit stage except that NORMAL_MAP bends n first, so both diffuse light and
// highlight follow the map.
const char norm_lit_fragment[] =
    LIT_FRAGMENT_DECLS
    "uniform sampler2D nmap;\n"
    "varying vec3 tangent;\n"
    "void main()\n{\n"
    "    vec3 n = normalize(normal);\n"
    NORMAL_MAP
    LIT_FRAGMENT_LIGHT
    MATERIAL_SPECULAR
    FOG_AND_OUTPUT
    "}\n";

// Unlike "env", the position stays undivided: only its direction matters to reflect.
const char norm_env_vertex[] =
    "varying vec3 normal;\n"
    "varying vec3 tangent;\n"
    "varying vec3 position;\n"
    "void main()\n{\n"
    "    normal = normalize(gl_NormalMatrix * gl_Normal);\n"
    "    tangent = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    position = (gl_ModelViewMatrix * gl_Vertex).xyz;\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_Position = ftransform();\n"
    "}\n";

// The normal map is applied before the lookup, so bumps bend the reflection. The texture
// coordinates serve the normal map only.
const char norm_env_fragment[] =
    "uniform mat3 envmat;\n"
    "uniform sampler2D tex;\n"
    "uniform sampler2D nmap;\n"
    "varying vec3 normal;\n"
    "varying vec3 tangent;\n"
    "varying vec3 position;\n"
    "void main()\n{\n"
    "    vec3 n = normalize(normal);\n"
    NORMAL_MAP
    ENV_LOOKUP
    "}\n";

// The specular map's alpha holds the exponent over 128; its top values mean "use the
// material's own shininess".
const char norm_spec_lit_fragment[] =
    LIT_FRAGMENT_DECLS
    "uniform sampler2D nmap;\n"
    "uniform sampler2D smap;\n"
    "varying vec3 tangent;\n"
    "void main()\n{\n"
    "    vec3 n = normalize(normal);\n"
    NORMAL_MAP
    LIT_FRAGMENT_LIGHT
    "    vec4 sm = texture2D(smap, gl_TexCoord[0].st);\n"
    "    float e = sm.a * 128.0 + 0.125;\n"
    "    if (e >= 127.875)\n"
    "        e = gl_FrontMaterial.shininess;\n"
    "    colour.rgb += sm.rgb * gl_LightSource[0].specular.rgb * pow(rdl, e);\n"
    FOG_AND_OUTPUT
    "}\n";

// -1 is also OpenGL's answer for a uniform the program does not have, so it cannot tell "missing"
// from "not asked yet"; envmat_looked_up does that.
GLint envmat_location[SHADER_PROGRAM_COUNT] = { -1, -1, -1, -1, -1, -1 };
int envmat_looked_up[SHADER_PROGRAM_COUNT];

// Logs a non-empty info log of a shader or program object as "<what> for <name>:\n<log>\n".
void log_info(GLhandleARB object, const char* what, const char* name)
{
    const GlEntryPoints& e = gl_entry_points;
    GLint length = 0;
    e.glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // The reported length includes the terminating null, so 1 means an empty log.
    if (length <= 1)
        return;
    // One zeroed element more than the reported length keeps room for the terminator set below.
    std::vector<GLcharARB> text(static_cast<size_t>(length) + 1, 0);
    GLsizei written = 0;
    e.glGetInfoLogARB(object, length, &written, text.data());
    if (written <= 0 || !text[0])
        return;
    // The count from the driver is held to the buffer's range before it is used as an index.
    text[static_cast<size_t>(written < length ? written : length)] = 0;
    talc_log_printf("%s for %s:\n%s\n", what, name, text.data());
}

// Returns 1 when the source compiled. The log is written before the status is asked for, so
// warnings from a successful compile show up too.
int compile(GLhandleARB shader, const char* source, const char* what, const char* name)
{
    const GlEntryPoints& e = gl_entry_points;
    const GLcharARB* text = source;
    // The null length array tells OpenGL that the source ends at its null character.
    e.glShaderSourceARB(shader, 1, &text, nullptr);
    e.glCompileShaderARB(shader);
    log_info(shader, what, name);
    GLint status = 0;
    e.glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    return status != 0;
}

// Returns 1 when the program linked. On failure it cleans up nothing: the handles made so far are
// already in shader_objects, where dismantle_all finds them.
int build_program(int index, const ShaderSource& source)
{
    const GlEntryPoints& e = gl_entry_points;
    // A reference, so each handle is recorded the moment it is created.
    ShaderObjects& o = shader_objects[index];
    o.vertex = e.glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    o.fragment = e.glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    if (!o.vertex || !o.fragment)
        return 0;
    if (!compile(o.vertex, source.vertex, "vertex shader status", source.name))
        return 0;
    if (!compile(o.fragment, source.fragment, "fragment shader status", source.name))
        return 0;
    o.program = e.glCreateProgramObjectARB();
    if (!o.program)
        return 0;
    e.glAttachObjectARB(o.program, o.vertex);
    e.glAttachObjectARB(o.program, o.fragment);
    e.glLinkProgramARB(o.program);
    log_info(o.program, "link status", source.name);
    GLint status = 0;
    e.glGetObjectParameterivARB(o.program, GL_OBJECT_LINK_STATUS_ARB, &status);
    return status != 0;
}

// Copes with half-built entries, as every handle is tested before use.
void dismantle_all()
{
    const GlEntryPoints& e = gl_entry_points;
    // Unbinding comes first, because OpenGL puts off deleting a program that is still in use.
    e.glUseProgramObjectARB(0);
    for (ShaderObjects& o : shader_objects) {
        if (o.program) {
            // A shader still attached to a program would only be marked for deletion, so it is
            // detached first.
            if (o.vertex)
                e.glDetachObjectARB(o.program, o.vertex);
            if (o.fragment)
                e.glDetachObjectARB(o.program, o.fragment);
        }
        if (o.vertex)
            e.glDeleteObjectARB(o.vertex);
        if (o.fragment)
            e.glDeleteObjectARB(o.fragment);
        if (o.program)
            e.glDeleteObjectARB(o.program);
        // Zero handles make a second call harmless and keep shader_use from binding a deleted
        // program.
        o = ShaderObjects{};
    }
    // Set directly, since the unbinding above did not go through shader_use.
    shader_current = SHADER_FIXED;
}

// Ties a sampler to a texture unit. A uniform the compiler dropped as unused has no location and
// is skipped. The program stays bound afterwards, so the caller has to switch back.
void set_sampler(int index, const char* uniform, int unit)
{
    const GlEntryPoints& e = gl_entry_points;
    GLint location = e.glGetUniformLocationARB(shader_objects[index].program, uniform);
    if (location < 0)
        return;
    shader_use(index);
    e.glUniform1iARB(location, unit);
}
} // namespace

// The order must follow the SHADER_ indices, shifted by one because fixed function has no source:
// entry 0 here becomes program 1.
const ShaderSource shader_builtin_sources[SHADER_PROGRAM_COUNT - 1] = {
    { "lit", lit_vertex, lit_fragment },
    { "env", env_vertex, env_fragment },
    { "norm_lit", norm_lit_vertex, norm_lit_fragment },
    { "norm_env", norm_env_vertex, norm_env_fragment },
    { "norm_spec_lit", norm_lit_vertex, norm_spec_lit_fragment },
};

// Takes SHADER_PROGRAM_COUNT - 1 sources in the order of the built-in table. Returns 1 when all
// programs are ready, else 0 with gl_shaders_enabled cleared, which also turns
// shader_set_env_matrix into a no-op.
int shader_init_programs_from(const ShaderSource* sources)
{
    if (!gl_shaders_enabled || !gl_has_vertex_shader) {
        gl_shaders_enabled = 0;
        return 0;
    }
    for (ShaderObjects& o : shader_objects)
        o = ShaderObjects{};
    // Uniform locations belong to one linked program, so cached ones must not outlive it.
    for (int i = 0; i < SHADER_PROGRAM_COUNT; i++) {
        envmat_location[i] = -1;
        envmat_looked_up[i] = 0;
    }
    shader_current = SHADER_FIXED;
    for (int i = 1; i < SHADER_PROGRAM_COUNT; i++)
        if (!build_program(i, sources[i - 1])) {
            // All or nothing: a later failure also removes the programs that did link, so no
            // caller meets a partial set.
            dismantle_all();
            gl_shaders_enabled = 0;
            return 0;
        }
    // Samplers start at unit 0, which suits tex, so only the additional maps are set: normal map
    // on unit 1, specular map on unit 2. Texture binding must use the same units.
    set_sampler(SHADER_NORM_LIT, "nmap", 1);
    set_sampler(SHADER_NORM_ENV, "nmap", 1);
    set_sampler(SHADER_NORM_SPEC_LIT, "nmap", 1);
    set_sampler(SHADER_NORM_SPEC_LIT, "smap", 2);
    // Undoes the binding left by set_sampler.
    shader_use(SHADER_FIXED);
    return 1;
}

int shader_init_programs()
{
    return shader_init_programs_from(shader_builtin_sources);
}

// An index out of range is ignored and leaves the current program in place.
void shader_use(int index)
{
    if (index < 0 || index >= SHADER_PROGRAM_COUNT || index == shader_current)
        return;
    shader_current = index;
    shader_switch_count++;
    // Without the entry point only the record and the count change, so the call is still allowed
    // when shaders are absent.
    if (gl_entry_points.glUseProgramObjectARB)
        gl_entry_points.glUseProgramObjectARB(shader_objects[index].program);
}

// m holds three rows of three. Both environment programs get the matrix, since each program keeps
// its own uniforms. Fixed function is bound at the end whatever was bound before, so select the
// drawing program after this call.
void shader_set_env_matrix(const float m[9])
{
    if (!gl_shaders_enabled)
        return;
    // GLSL matrices are column-major: hand over the transpose of the rows.
    const float columns[9] = { m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8] };
    const int programs[2] = { SHADER_ENV, SHADER_NORM_ENV };
    for (int index : programs) {
        // Asked once per program, even when the answer is -1, so a missing uniform does not cost a
        // query on each call.
        if (!envmat_looked_up[index]) {
            envmat_location[index] =
                gl_entry_points.glGetUniformLocationARB(shader_objects[index].program, "envmat");
            envmat_looked_up[index] = 1;
        }
        shader_use(index);
        // GL_FALSE because columns is already transposed: m[1], row 0 column 1, sits at
        // columns[3]. Passing GL_TRUE as well would turn it back.
        if (envmat_location[index] >= 0)
            gl_entry_points.glUniformMatrix3fvARB(envmat_location[index], 1, GL_FALSE, columns);
    }
    shader_use(SHADER_FIXED);
}
