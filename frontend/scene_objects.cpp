/*
 * Draws the statues twice: a lit pass with their own textures, then an additive pass with the sky
 * texture for models that have an environment part. Both passes go through
 * scene_draw_track_object, which culls, turns the statue to the eye if needed and loads its
 * matrix. The loops keep track of what is bound and switch textures and shaders only on a change.
 * Blending, lighting and the extra texture units are OpenGL state shared with other drawing, so
 * they are put back at the end.
 */
#include "frontend/scene_objects.h"

#include <algorithm>
#include <cmath>

#include "engine/gl.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/shader.h"
#include "frontend/scene.h"
#include "terrain/track_objects.h"

int scene_statue_culled(float d2, float model_detail)
{
    if (model_detail > 10.0f)
        return 0;
    const float m2 = model_detail * model_detail;
    // Both sides are squared distances: at detail 5 the limit is 400 x 625 = 250000, which is 500
    // ft.
    return d2 > 400.0f * m2 * m2;
}

int scene_statue_face_eye(Statue* statue, const float eye[3], float d2, float lod_scale, float lod_bias)
{
    if (statue->face_size == 0.0f)
        return 0;
    const float f = statue->face_size - lod_bias;
    // Squared to spare a root: F = 10, a bias of 2 and a scale of 0.1 turn the statue beyond 80
    // ft.
    if (!(f * f < d2 * lod_scale * lod_scale))
        return 0;
    float dx = eye[0] - statue->x, dz = eye[2] - statue->z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // Straight above or below the statue there is no horizontal direction to face.
    if (!(len > 0.0f))
        return 0;
    dx /= len;
    dz /= len;
    // Columns: right = (0, 1, 0) x back, up, back = the direction to the eye.
    const float m[3][3] = { { dz, 0.0f, dx }, { 0.0f, 1.0f, 0.0f }, { -dx, 0.0f, dz } };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            statue->orientation[i][j] = m[i][j];
    return 1;
}

void scene_draw_track_object(Statue* statue, const float eye[3], int pass)
{
    const float dx = statue->x - eye[0], dy = statue->y - eye[1], dz = statue->z - eye[2];
    const float d2 = dx * dx + dy * dy + dz * dz;
    if (scene_statue_culled(d2, scene_view_settings().model_detail))
        return;
    // Must come before the matrix and rotation below are taken, since it rewrites the orientation
    // they read.
    scene_statue_face_eye(statue, eye, d2, lod_scale, lod_bias);
    const float position[3] = { statue->x, statue->y, statue->z };
    const float(*o)[3] = statue->orientation;
    GLfloat m[16];
    scene_statue_matrix(statue, m);
    // Row by row, unlike the column-major m; both hold the same orientation.
    const float rotation[9] = { o[0][0], o[0][1], o[0][2], o[1][0], o[1][1], o[1][2], o[2][0], o[2][1], o[2][2] };
    glPushMatrix();
    glMultMatrixf(m);
    glColor4f(1, 1, 1, 1);
    if (pass == 0)
        model_draw_lit_rigid(statue->model, eye, position, rotation);
    else
        model_draw_env_rigid(statue->model, eye, position, rotation);
    glPopMatrix();
}

void scene_statue_matrix(const Statue* statue, float m[16])
{
    // The orientation maps model offsets to world offsets (o times v): OpenGL's
    // column-major matrix holds its columns one after the other.
    const float(*o)[3] = statue->orientation;
    const float values[16] = { o[0][0], o[1][0], o[2][0], 0, o[0][1], o[1][1], o[2][1], 0,
                               o[0][2], o[1][2], o[2][2], 0, statue->x, statue->y, statue->z, 1 };
    std::copy(values, values + 16, m);
}

void scene_bind_texture_unit(int unit, unsigned texture)
{
    gl_entry_points.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (texture)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    // Other code binds textures without choosing a unit, so unit 0 has to be active again on
    // return.
    gl_entry_points.glActiveTextureARB(GL_TEXTURE0_ARB);
}

void scene_begin_lit_pass()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat material[4] = { 1, 1, 1, rider_alpha };
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

void scene_draw_track_objects(const float eye[3])
{
    Statue* list = statues.count > 0 ? statue_at(0) : nullptr;
    // The normal and specular maps need both shaders and multitexturing; without either, statues
    // get only their base texture.
    const bool units = gl_shaders_enabled && gl_entry_points.glActiveTextureARB;

    // The lit pass.
    if (gl_shaders_enabled)
        shader_use(SHADER_LIT);
    scene_begin_lit_pass();
    unsigned bound = 0, normal = 0, specular = 0;
    // Forces the first drawn statue to bind everything, because the zeros above are not what
    // OpenGL necessarily has bound. Statues without a model leave it set.
    bool first = true;
    for (int i = 0; i < statues.count; ++i) {
        Statue* s = &list[i];
        if (!s->model)
            continue;
        if (first || s->texture != bound) {
            glBindTexture(GL_TEXTURE_2D, s->texture);
            bound = s->texture;
            texture_change_count++;
        }
        if (units && (first || s->normal_map != normal || s->specular_map != specular)) {
            if (first || s->normal_map != normal)
                scene_bind_texture_unit(1, s->normal_map);
            if (first || s->specular_map != specular)
                scene_bind_texture_unit(2, s->specular_map);
            normal = s->normal_map;
            specular = s->specular_map;
            // A specular map decides first, so a statue with one gets the combined shader even
            // when its normal map is 0.
            shader_use(specular ? SHADER_NORM_SPEC_LIT : normal ? SHADER_NORM_LIT : SHADER_LIT);
        }
        first = false;
        scene_draw_track_object(s, eye, 0);
    }
    if (units) {
        // Unit 2 is not touched again below, so the last specular map would otherwise stay bound
        // and enabled.
        scene_bind_texture_unit(2, 0);
        scene_bind_texture_unit(1, 0);
    }

    // The environment pass: the sky's reflection added on top.
    glDisable(GL_LIGHTING);
    glBlendFunc(GL_ONE, GL_ONE);
    glBindTexture(GL_TEXTURE_2D, sky_env_texture);
    texture_change_count++;
    if (gl_shaders_enabled)
        shader_use(SHADER_ENV);
    // Unit 1 was just emptied, so tracking starts afresh for the second loop.
    normal = 0;
    first = true;
    for (int i = 0; i < statues.count; ++i) {
        Statue* s = &list[i];
        if (!s->model || !model_has_env_part(s->model))
            continue;
        if (units && (first || s->normal_map != normal)) {
            scene_bind_texture_unit(1, s->normal_map);
            normal = s->normal_map;
            shader_use(normal ? SHADER_NORM_ENV : SHADER_ENV);
        }
        first = false;
        scene_draw_track_object(s, eye, 1);
    }
    if (units)
        scene_bind_texture_unit(1, 0);
    // scene_begin_lit_pass turned blending on and leaves it to its user to turn off.
    glDisable(GL_BLEND);
    if (gl_shaders_enabled)
        shader_use(SHADER_FIXED);
}
