#include "frontend/bike_draw.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/gl.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/shader.h"
#include "frontend/rider_pose.h"
#include "frontend/scene.h"
#include "sim/bike.h"
#include "sim/racing_line.h"
#include "terrain/track_objects.h"

namespace {

BikeDrawSink sink = {};

// What is bound now, as the draw log reports it.
struct Bound {
    unsigned texture, normal, specular;
    int program;
    float strength;
};
Bound bound = {};

bool texture_units()
{
    return gl_shaders_enabled && gl_entry_points.glActiveTextureARB;
}

void bind_unit(int unit, unsigned texture)
{
    if (!sink.draw)
        scene_bind_texture_unit(unit, texture);
}

void use_program(int program)
{
    bound.program = program;
    if (!sink.draw)
        shader_use(program);
}

void bind_base(unsigned texture)
{
    bound.texture = texture;
    if (!sink.draw) {
        glBindTexture(GL_TEXTURE_2D, texture);
        texture_change_count++;
    }
}

void report(const Model* model, int bones, int env)
{
    BikeDrawCall call = { model, bones, env, bound.texture, bound.normal, bound.specular, bound.program, env ? bound.strength : rider_alpha };
    sink.draw(sink.user, call);
}

// The view volume of the frame being drawn, as six planes in world coordinates (the
// model-view holds the eye's view when a bike is drawn), each scaled to unit normal:
// a x + b y + c z + d >= 0 inside. Forty riders at the start gate are mostly outside the
// view, and the vertex work of a part that lands off screen is the frame's largest cost.
struct ViewVolume {
    float plane[6][4];
};
ViewVolume view_volume;

void view_volume_load(ViewVolume& v)
{
    GLfloat p[16], m[16], c[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + row] * m[col * 4 + k];
            c[col * 4 + row] = sum;
        }
    // Row r of the clip matrix is c[r], c[4 + r], c[8 + r], c[12 + r]; the planes are
    // row 3 plus and minus rows 0, 1 and 2.
    for (int i = 0; i < 6; ++i) {
        const int r = i / 2;
        const float sign = i % 2 ? -1.0f : 1.0f;
        float* q = v.plane[i];
        for (int k = 0; k < 4; ++k)
            q[k] = c[k * 4 + 3] + sign * c[k * 4 + r];
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        for (int k = 0; k < 4; ++k)
            q[k] = length > 0 ? q[k] / length : (k == 3 ? 1.0f : 0.0f); // a degenerate plane culls nothing
    }
}

// Whether a sphere about centre (world, feet) may show in the view.
bool in_view(const float centre[3], float radius)
{
    for (const float* q : view_volume.plane)
        if (q[0] * centre[0] + q[1] * centre[1] + q[2] * centre[2] + q[3] < -radius)
            return false;
    return true;
}

// The rider models' vertices are moved by the nine bones in world coordinates: a vertex
// blends maps p -> bone + R (p - rest) with unit rotations R, so it lies no farther from the
// rider body than the farthest bone's offset plus its rest point plus the model's radius.
float skinned_reach(const float* rest, const float* positions, const float body[3])
{
    float reach = 0;
    for (int b = 0; b < RIDER_BONES; ++b) {
        const float* q = rest + b * 3;
        const float* t = positions + b * 3;
        const float d[3] = { t[0] - body[0], t[1] - body[1], t[2] - body[2] };
        reach = std::max(reach, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])
                                    + std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]));
    }
    return reach;
}

// The slack of the culling tests for rounding and weights that sum to 1 only nearly.
float cull_radius(float radius)
{
    return radius * 1.01f + 0.1f;
}

// One rigid part on its body (already pushed by the caller's pass loop).
void draw_rigid(Model* model, dBodyID body, const float eye[3], int env)
{
    if (sink.draw) {
        report(model, 0, env);
        return;
    }
    const dReal* at = dBodyGetPosition(body);
    const float centre[3] = { (float)at[0], (float)at[1], (float)at[2] };
    if (!in_view(centre, cull_radius(model->radius)))
        return;
    float position[3], rotation[9];
    bike_draw_push_body_transform(body, position, rotation);
    if (env)
        model_draw_env_rigid(model, eye, position, rotation);
    else
        model_draw_lit_rigid(model, eye, position, rotation);
    glPopMatrix();
}

// The skinned rider models are posed in world coordinates: no body transform is pushed.
struct Skeleton {
    float rest[27];
    float positions[27];
    float axes[81];
    float position[3];
    float rotation[9];
    float reach; // of the bones from position, see skinned_reach
};

void draw_skinned(Model* model, Skeleton& s, const float eye[3], int env)
{
    if (sink.draw) {
        report(model, RIDER_BONES, env);
        return;
    }
    if (!in_view(s.position, cull_radius(s.reach + model->radius)))
        return;
    if (env)
        model_draw_env(model, eye, s.position, s.rotation, s.rest, s.positions, s.axes, RIDER_BONES);
    else
        model_draw_lit(model, eye, s.position, s.rotation, s.rest, s.positions, s.axes, RIDER_BONES);
}

void draw_head(Model* model, const float position[3], const float rotation[9], const float eye[3], int env)
{
    if (sink.draw) {
        report(model, 0, env);
        return;
    }
    if (!in_view(position, cull_radius(model->radius)))
        return;
    const float* r = rotation;
    const GLfloat m[16] = { r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0, position[0], position[1], position[2], 1 };
    glPushMatrix();
    glMultMatrixf(m);
    if (env)
        model_draw_env_rigid(model, eye, position, rotation);
    else
        model_draw_lit_rigid(model, eye, position, rotation);
    glPopMatrix();
}

void draw_robot_line(const Bike* bike)
{
    const int count = bike->followed_line.count;
    if (count <= 0)
        return;
    const LineSample* samples = talc_array_items<LineSample>(&bike->followed_line);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int i = 0; i < count; ++i) {
        const LineSample& s = samples[i];
        const float p[3] = { s.x, s.y, s.z };
        static const float white[3] = { 1, 1, 1 }, grey[3] = { 0.5f, 0.5f, 0.5f }, blue[3] = { 0.5f, 0.5f, 1 };
        if (i == bike->robot.followed_cursor)
            bike_draw_marker(p, white, 0.25f);
        else
            bike_draw_marker(p, s.speed >= 0 ? grey : blue, 0.125f);
    }
    glEnd();
}

} // namespace

void bike_draw_set_sink(const BikeDrawSink* s)
{
    sink = s ? *s : BikeDrawSink{};
}

void bike_draw_push_body_transform(dBodyID body, float position[3], float rotation[9])
{
    const dReal* p = dBodyGetPosition(body);
    const dReal* r = dBodyGetRotation(body); // 3 x 4, row by row
    for (int i = 0; i < 3; ++i) {
        position[i] = (float)p[i];
        for (int j = 0; j < 3; ++j)
            rotation[i * 3 + j] = (float)r[i * 4 + j];
    }
    const GLfloat m[16] = { rotation[0], rotation[3], rotation[6], 0, rotation[1], rotation[4], rotation[7], 0,
                            rotation[2], rotation[5], rotation[8], 0, position[0], position[1], position[2], 1 };
    glPushMatrix();
    glMultMatrixf(m);
}

void bike_draw_bind_part_textures(unsigned base, unsigned normal, unsigned specular)
{
    if (gl_shaders_enabled && (sink.draw || texture_units())) {
        const unsigned spec = normal ? specular : 0;
        bind_unit(2, spec);
        bind_unit(1, normal);
        bound.normal = normal;
        bound.specular = spec;
        use_program(normal && spec ? SHADER_NORM_SPEC_LIT : normal ? SHADER_NORM_LIT : SHADER_LIT);
    }
    bind_base(base);
}

void bike_draw_bind_detail_texture(unsigned normal)
{
    if (!gl_shaders_enabled || !(sink.draw || texture_units()))
        return;
    bind_unit(1, normal);
    bound.normal = normal;
    use_program(normal ? SHADER_NORM_ENV : SHADER_ENV);
}

void bike_draw_marker(const float p[3], const float colour[3], float height)
{
    const float x = p[0], y = p[1], z = p[2];
    glColor3f(0, 0, 0);
    glVertex3f(x - 1.5f, y, z - 1.5f);
    glVertex3f(x + 1.5f, y, z - 1.5f);
    glVertex3f(x + 1.5f, y, z + 1.5f);
    glVertex3f(x - 1.5f, y, z + 1.5f);
    glVertex3f(x - 1.5f, y, z + 1.5f);
    glVertex3f(x + 1.5f, y, z + 1.5f);
    glVertex3f(x + 1.5f, y, z - 1.5f);
    glVertex3f(x - 1.5f, y, z - 1.5f);
    glColor3f(colour[0], colour[1], colour[2]);
    for (float h : { height, -height }) {
        glVertex3f(x - 1, y + h, z - 1);
        glVertex3f(x + 1, y + h, z - 1);
        glVertex3f(x + 1, y + h, z + 1);
        glVertex3f(x - 1, y + h, z + 1);
        glVertex3f(x - 1, y + h, z + 1);
        glVertex3f(x + 1, y + h, z + 1);
        glVertex3f(x + 1, y + h, z - 1);
        glVertex3f(x - 1, y + h, z - 1);
    }
}

void bike_draw(Bike* bike, int mode, const float eye[3])
{
    dBodyID* body = bike->bodies;
    const bool hidden = mode != BIKE_DRAW_NORMAL && bike->crash_timer == 0;
    const bool gl = !sink.draw;
    bound = { 0, 0, 0, gl_shaders_enabled ? SHADER_FIXED : -1, 1 };

    if (gl) {
        view_volume_load(view_volume);
        scene_begin_lit_pass();
        glColor4f(1, 1, 1, rider_alpha);
    }

    // The rider models: which one, and the skeleton they share (posed once).
    Model* body_model = nullptr;
    if (mode != BIKE_DRAW_FIRST_PERSON_HIDDEN && bike->rider_body_model)
        body_model = mode == BIKE_DRAW_FIRST_PERSON && bike->rider_body_fp_model ? bike->rider_body_fp_model
                                                                                 : bike->rider_body_model;
    Model* head_model = mode == BIKE_DRAW_NORMAL ? bike->head_model : nullptr;
    Model* rider_plate = mode == BIKE_DRAW_NORMAL ? bike->rider_plate_model : nullptr;
    Skeleton skeleton;
    if (body_model || rider_plate) {
        const float(*rest)[3] = bike->info.bone_rest;
        for (int b = 0; b < RIDER_BONES; ++b)
            for (int k = 0; k < 3; ++k)
                skeleton.rest[b * 3 + k] = rest ? rest[b][k] : 0;
        rider_pose_bones(bike, skeleton.positions, skeleton.axes);
        const RiderBodyFrame f = rider_pose_body_frame(bike);
        vec3_store(skeleton.position, f.position);
        rider_pose_frame_rotation(f, skeleton.rotation);
        skeleton.reach = skinned_reach(skeleton.rest, skeleton.positions, skeleton.position);
    }
    float head_position[3], head_rotation[9];
    if (head_model)
        rider_pose_head(bike, head_position, head_rotation);

    // Lit pass, then the sky's reflection added over the parts that have one, in the
    // same order and under the same conditions.
    for (int env = 0; env < 2; ++env) {
        if (env == 1) {
            if (gl) {
                glDisable(GL_LIGHTING);
                // Additive reflections ignore alpha (the parts set their own opaque
                // colour): a fading rider's shine is scaled by rider_alpha through the
                // blend constant, or a ghost would keep shining at full strength.
                if (rider_alpha < 1) {
                    glBlendColor(rider_alpha, rider_alpha, rider_alpha, rider_alpha);
                    glBlendFunc(GL_CONSTANT_COLOR, GL_ONE);
                } else {
                    glBlendFunc(GL_ONE, GL_ONE);
                }
            }
            bound.strength = rider_alpha < 1 ? rider_alpha : 1;
            if (gl_shaders_enabled && (sink.draw || texture_units())) {
                bind_unit(2, 0);
                bound.specular = 0;
            }
            bind_base(sky_env_texture);
        }
        auto part = [&](Model* m) { return m && (env == 0 || model_has_env_part(m)); };
        auto bind = [&](unsigned base, unsigned normal, unsigned specular) {
            if (env == 0)
                bike_draw_bind_part_textures(base, normal, specular);
            else
                bike_draw_bind_detail_texture(normal);
        };

        // The bike's normal map is bound once for the four bike parts.
        Model* bike_parts[4] = { bike->frame_model, bike->upper_fork_model, hidden ? nullptr : bike->lower_fork_model,
                                 hidden ? nullptr : bike->swingarm_model };
        const dBodyID bike_bodies[4] = { body[BIKE_BODY_FRAME], body[BIKE_BODY_STEERING_HEAD],
                                         body[BIKE_BODY_LOWER_FORK], body[BIKE_BODY_SWINGARM] };
        bool first = true;
        for (int i = 0; i < 4; ++i) {
            if (!part(bike_parts[i]))
                continue;
            if (env == 0 ? i == 0 || first : first)
                bind(bike->bike_texture, bike->bike_normal_texture, bike->bike_specular_texture);
            first = false;
            draw_rigid(bike_parts[i], bike_bodies[i], eye, env);
        }
        if (!hidden && (part(bike->front_wheel_model) || part(bike->rear_wheel_model))) {
            bind(bike->wheels_texture, bike->wheels_normal_texture, bike->wheels_specular_texture);
            if (part(bike->front_wheel_model))
                draw_rigid(bike->front_wheel_model, body[BIKE_BODY_FRONT_WHEEL], eye, env);
            if (part(bike->rear_wheel_model))
                draw_rigid(bike->rear_wheel_model, body[BIKE_BODY_REAR_WHEEL], eye, env);
        }
        if (part(body_model)) {
            bind(bike->rider_texture, bike->rider_normal_texture, bike->rider_specular_texture);
            draw_skinned(body_model, skeleton, eye, env);
        }
        if (part(head_model)) {
            bind(bike->head_texture, bike->head_normal_texture, bike->head_specular_texture);
            draw_head(head_model, head_position, head_rotation, eye, env);
        }
        // The plates: the number texture alone (no maps); the rider plate, skinned like
        // the body, keeps it.
        if (part(bike->front_plate_model) || part(bike->side_plates_model) || part(rider_plate)) {
            if (env == 0)
                bind(bike->number_plate_texture, 0, 0);
            else
                bind(0, 0, 0);
            if (part(bike->front_plate_model))
                draw_rigid(bike->front_plate_model, body[BIKE_BODY_STEERING_HEAD], eye, env);
            if (part(bike->side_plates_model))
                draw_rigid(bike->side_plates_model, body[BIKE_BODY_FRAME], eye, env);
            if (part(rider_plate))
                draw_skinned(rider_plate, skeleton, eye, env);
        }
    }

    if (gl_shaders_enabled && (sink.draw || texture_units())) {
        bind_unit(1, 0);
        bound.normal = 0;
        use_program(SHADER_FIXED);
    }
    if (!gl)
        return;
    glBlendColor(0, 0, 0, 0);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    if (debug_level == 2)
        draw_robot_line(bike);
}
