#include "frontend/scene.h"

#include <ode/ode.h>

#include <cmath>

#include "engine/font.h"
#include "engine/gl.h"
#include "engine/listener.h"
#include "engine/model.h"
#include "engine/runtime.h"
#include "engine/shader.h"
#include "engine/talc_base.h"
#include "engine/texture.h"
#include "frontend/bike_draw.h"
#include "frontend/billboard_pass.h"
#include "frontend/camera.h"
#include "frontend/flares.h"
#include "frontend/hud.h"
#include "frontend/scene_fade.h"
#include "frontend/scene_flaggers.h"
#include "frontend/scene_objects.h"
#include "game/net_client.h"
#include "game/track.h"
#include "platform/talc_window.h"
#include "sim/bike.h"
#include "sim/race.h"
#include "sim/racing_line.h"
#include "terrain/scene_lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_mesh.h"
#include "terrain/timing_gates.h"
#include "terrain/track_objects.h"

float rider_alpha = 1.0f;
int billboard_draw_count = 0;
int texture_change_count = 0;
unsigned title_texture = 0;

namespace {
SceneRiderSink rider_sink = {};

void draw_rider(Bike* bike, int mode, const float eye[3])
{
    if (rider_sink.draw)
        rider_sink.draw(rider_sink.user, bike, mode, rider_alpha);
    else
        bike_draw(bike, mode, eye);
}

const char* const BUILD_LABEL = "2010-11-15 snapshot";
const float SKY_SCALE = 2886.0f; // the cube's corners, 2886 x sqrt(3) ft away, stay inside the far plane
// Room kept between the ground and the sky box before the box may be drawn after the ground:
// out there one step of the depth buffer spans feet, and a wide field of view shortens the
// depth between two points on one ray to a tenth of their distance.
const float SKY_GROUND_MARGIN = 500.0f; // ft

void set_flaggers()
{
    if (first_lap_gates + lap_gates <= 0)
        return;
    int fallen[MAX_RIDERS];
    int fallen_count = 0;
    for (int i = 0; i < race.classification_count && i < MAX_RIDERS; ++i) {
        const ClassificationEntry& e = race.classification[i];
        if (e.slot >= 0 && e.slot < MAX_RIDERS && race.riders[e.slot] && bike_is_down(race.riders[e.slot]))
            fallen[fallen_count++] = e.gates_passed;
    }
    scene_flaggers_flag_gates(fallen, fallen_count);
    FlaggerRace f;
    f.sim_tick = race.sim_tick;
    f.five_second_ticks = race.race_five_second_ticks;
    f.total_laps = race.race_total_laps;
    f.halfway_lap = race.race_halfway_lap;
    f.first_lap_gates = first_lap_gates;
    f.lap_gates = lap_gates;
    f.classified = race.classification_count;
    f.leader_gates = race.classification_count > 0 ? race.classification[0].gates_passed : 0;
    scene_flaggers_apply(f);
}

void rider_fades(float fade[MAX_RIDERS])
{
    FadeRace f = {};
    f.online = race_net.net_socket >= 0;
    f.own_slot = race_net.net_own_slot;
    f.sim_tick = race.sim_tick;
    f.ghost_fade_distance = scene_view_settings().ghost_fade_distance;
    for (int i = 0; i < MAX_RIDERS; ++i) {
        FadeRider& r = f.riders[i];
        const Bike* b = race.riders[i];
        r.present = b != nullptr;
        r.local = race.rider_kind[i] == RIDER_KIND_LOCAL;
        r.remote = race.rider_kind[i] == RIDER_KIND_REMOTE;
        r.peer_last_tick = race_net.peer_last_tick[i];
        if (b && bike_get_frame_body(b)) {
            const dReal* p = dBodyGetPosition(bike_get_frame_body(b));
            for (int k = 0; k < 3; ++k)
                r.frame_position[k] = (float)p[k];
        }
    }
    scene_rider_fades(f, fade);
}

void draw_sky()
{
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    // North, east, south, west, up; each face from its top-left corner seen from inside.
    static const float faces[SKY_TEXTURES][4][3] = {
        { { -1, 1, -1 }, { -1, -1, -1 }, { 1, -1, -1 }, { 1, 1, -1 } },
        { { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 }, { 1, 1, 1 } },
        { { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 }, { -1, 1, 1 } },
        { { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 }, { -1, 1, -1 } },
        { { -1, 1, -1 }, { -1, 1, 1 }, { 1, 1, 1 }, { 1, 1, -1 } },
    };
    // Inset by half a texel so that the edge texels are not sampled.
    static const float st[4][2] = { { 1 / 128.0f, 1 / 128.0f }, { 1 / 128.0f, 127 / 128.0f },
                                    { 127 / 128.0f, 127 / 128.0f }, { 127 / 128.0f, 1 / 128.0f } };
    // The box is seen from inside and its faces are listed from their top-left corners, so
    // the up face winds the other way round from the sides: with back faces culled, as the
    // game draws, it would vanish and leave the clear colour overhead.
    const GLboolean culled = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glPushMatrix();
    glScalef(SKY_SCALE, SKY_SCALE, SKY_SCALE);
    for (int f = 0; f < SKY_TEXTURES; ++f) {
        glBindTexture(GL_TEXTURE_2D, sky_textures[f]);
        texture_change_count++;
        glBegin(GL_QUADS);
        for (int v = 0; v < 4; ++v) {
            glTexCoord2fv(st[v]);
            glVertex3fv(faces[f][v]);
        }
        glEnd();
    }
    glPopMatrix();
    if (culled)
        glEnable(GL_CULL_FACE);
}

// The state the sky box leaves behind, which the ground is drawn in.
void set_sky_state()
{
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, sky_textures[SKY_TEXTURES - 1]);
}

// 1 when every point of the ground lies inside the sky box around the eye, with
// SKY_GROUND_MARGIN to spare along every axis: then on every pixel the ground covers, it
// is nearer than the box.
int ground_inside_sky(const Terrain* t, const float eye[3])
{
    const float reach = SKY_SCALE - SKY_GROUND_MARGIN;
    auto inside = [reach](float lo, float hi, float at) { return at - lo < reach && hi - at < reach; };
    return inside(0, t->size, eye[0]) && inside(0, t->size, eye[2]) && inside(t->min_height, t->max_height, eye[1]);
}

// The sky box drawn after the ground, only on the pixels the ground left empty: the ground
// is drawn with depth function ALWAYS over whatever is there, so the box's pixels under it
// were filled only to be covered, at a fill cost that matches the ground's own. The depth
// test LESS keeps the ground (nearer than the box) and passes on the cleared depth, so
// colour and depth come out as when the box is drawn first. The state the ground left is
// put back for what follows.
void draw_sky_behind_ground(const GLfloat rotation[16], const float eye[3])
{
    const GLboolean blend = glIsEnabled(GL_BLEND), textured = glIsEnabled(GL_TEXTURE_2D);
    const GLboolean fog = glIsEnabled(GL_FOG);
    GLint env = GL_MODULATE, bound = 0;
    GLfloat colour[4];
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glDisable(GL_FOG); // the box is drawn before fog is switched on
    glLoadMatrixf(rotation);
    glDepthFunc(GL_LESS);
    draw_sky();
    glDepthFunc(GL_ALWAYS);
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    if (fog)
        glEnable(GL_FOG);
    if (blend)
        glEnable(GL_BLEND);
    if (!textured)
        glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    glColor4fv(colour);
}

void set_light()
{
    const SceneLighting& l = scene_lighting;
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    const GLfloat global_ambient[4] = { l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1 };
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global_ambient);
    // w = 0: a directional light from the sun's side.
    const GLfloat position[4] = { l.sun_vector[0], l.sun_vector[1], l.sun_vector[2], 0 };
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    const GLfloat ambient[4] = { l.ambient[0], l.ambient[1], l.ambient[2], 1 };
    const GLfloat sun[4] = { l.sun_color[0], l.sun_color[1], l.sun_color[2], 1 };
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, sun);
    glLightfv(GL_LIGHT0, GL_SPECULAR, sun);
}

// The robots' first-lap line pieces as white strips fading with distance (--super-debug).
void draw_racing_lines(const float eye[3])
{
    if (!line_slots)
        return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (int s = 0; s < first_lap_segments * LINE_SLOTS_PER_SEGMENT; ++s) {
        const LineSlot& slot = line_slots[s];
        if (!slot.samples || slot.sample_count <= 0)
            continue;
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < slot.sample_count; ++i) {
            const LineSample& p = slot.samples[i];
            const float dx = p.x - eye[0], dy = p.y - eye[1], dz = p.z - eye[2];
            float a = 1.0f - 0.001f * (dx * dx + dy * dy + dz * dz);
            a = a < 1.0f / 16 ? 1.0f / 16 : a > 1.0f ? 1.0f : a;
            glColor4f(1, 1, 1, a);
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
    glDepthMask(GL_TRUE);
}
} // namespace

void scene_set_gl_defaults()
{
    glClearColor(0.196078f, 0.6f, 0.8f, 0);
    glEnable(GL_CULL_FACE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (flat_shading)
        glShadeModel(GL_FLAT);
}

void scene_render_world(const float eye[3], const float view[9], int first_person_slot)
{
    model_stat_triangles = 0;
    model_stat_vertices = 0;
    billboard_draw_count = 0;
    texture_change_count = 0;
    shader_switch_count = 0;

    set_flaggers();
    texture_update_animations(race.sim_tick);

    for (int i = 0; i < 3; ++i)
        listener_position[i] = eye[i];
    for (int i = 0; i < 9; ++i)
        listener_position[3 + i] = view[i];
    const bool ground = terrain->heights != nullptr;
    if (ground) {
        for (int i = 0; i < 3; ++i) {
            terrain->camera_position[i] = eye[i];
            terrain->camera_forward[i] = -view[i * 3 + 2];
        }
        terrain_update_ground_textures(terrain);
    }

    camera_set_perspective(screen_width, screen_height);
    // Every frame starts from a clear buffer: the sky box has no floor, and the ground
    // textures were just composed in the back buffer when there are no framebuffer objects.
    // Whatever showed past the ground's edge would stay, with a depth that hides riders.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The transposed view: OpenGL's column c is the view's row c.
    const GLfloat rotation[16] = { view[0], view[1], view[2], 0, view[3], view[4], view[5], 0,
                                   view[6], view[7], view[8], 0, 0,       0,       0,       1 };
    glLoadMatrixf(rotation);
    if (gl_shaders_enabled)
        shader_set_env_matrix(view);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    const bool sky_after_ground = !flat_shading && ground && ground_inside_sky(terrain, eye);
    if (sky_after_ground)
        set_sky_state();
    else if (!flat_shading)
        draw_sky();
    if (fog_density > 0.0f)
        glEnable(GL_FOG);

    glTranslatef(-eye[0], -eye[1], -eye[2]);
    if (ground)
        terrain_draw(terrain);
    if (sky_after_ground)
        draw_sky_behind_ground(rotation, eye);

    set_light();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.75f);

    float fade[MAX_RIDERS];
    rider_fades(fade);
    const int first_person_mode =
        scene_view_settings().hide_rider ? BIKE_DRAW_FIRST_PERSON_HIDDEN : BIKE_DRAW_FIRST_PERSON;
    auto mode_of = [&](int slot) { return slot == first_person_slot ? first_person_mode : BIKE_DRAW_NORMAL; };
    for (int i = 0; i < MAX_RIDERS; ++i)
        if (race.riders[i] && fade[i] >= 1.0f)
            draw_rider(race.riders[i], mode_of(i), eye);

    scene_draw_track_objects(eye);
    glDisable(GL_ALPHA_TEST);
    billboard_pass_draw(eye, view);

    for (int i = 0; i < MAX_RIDERS; ++i) {
        if (!race.riders[i] || !(fade[i] < 1.0f))
            continue;
        // An invisible rider must not hide what is drawn after it.
        if (fade[i] <= 0.0f)
            glDepthMask(GL_FALSE);
        rider_alpha = fade[i];
        draw_rider(race.riders[i], mode_of(i), eye);
        rider_alpha = 1.0f;
        glDepthMask(GL_TRUE);
    }
    if (gl_shaders_enabled)
        shader_use(SHADER_FIXED);
    if (debug_level == 2)
        draw_racing_lines(eye);

    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glLoadIdentity();
    glDepthFunc(GL_ALWAYS);
    flares_draw(eye, view);
}

void scene_set_rider_sink(const SceneRiderSink* sink)
{
    rider_sink = sink ? *sink : SceneRiderSink{};
}

void scene_render_rider_view(dBodyID rider_body, int slot)
{
    const dReal* p = dBodyGetPosition(rider_body);
    const dReal* r = dBodyGetRotation(rider_body); // 3 rows of 4
    const dReal* v = dBodyGetLinearVel(rider_body);
    const float position[3] = { (float)p[0], (float)p[1], (float)p[2] };
    float rotation[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rotation[i * 3 + j] = (float)r[i * 4 + j];
    const SceneViewSettings s = scene_view_settings();
    float eye[3], view[9];
    camera_first_person_view(position, rotation, s.first_person_height, s.first_person_angle, eye, view);
    for (int i = 0; i < 3; ++i)
        listener_velocity[i] = (float)v[i];
    scene_render_world(eye, view, slot);
}

void scene_draw_loading_screen(const char* status)
{
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glPushMatrix();
    glTranslatef(0, 0, -1);
    hud_fill_rect(0, 0, 0, 1, -view_half_width, -view_half_height, view_half_width, view_half_height);
    glPopMatrix();

    const float h = view_half_height * 0.5f;
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, title_texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-h, h, -1);
    glTexCoord2f(0, 1);
    glVertex3f(-h, -h, -1);
    glTexCoord2f(1, 1);
    glVertex3f(h, -h, -1);
    glTexCoord2f(1, 0);
    glVertex3f(h, h, -1);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    if (status && status[0]) {
        talc_log_printf("%s\n", status);
        const float line = 0.08f * view_half_height;
        glPushMatrix();
        glTranslatef(-view_half_width, view_half_height - line, -1);
        glScalef(line, line, 1);
        text_draw(1, 1, 1, 1, status);
        glPopMatrix();
    }
    const float line = view_half_height / 16;
    glPushMatrix();
    glTranslatef(view_half_width - text_width(BUILD_LABEL) * line, -view_half_height, -1);
    glScalef(line, line, 1);
    text_draw_shadowed(0.75f, 0.75f, 0.75f, 1, BUILD_LABEL);
    glPopMatrix();
}

namespace {
TalcWindow* loading_window = nullptr;

void loading_frame()
{
    TalcFrame* frame = talc_frame_begin(loading_window);
    if (!frame)
        return;
    camera_set_perspective(frame->width, frame->height);
    scene_draw_loading_screen("Loading track...");
    talc_frame_end(loading_window);
}
} // namespace

void scene_install_loading_hook(TalcWindow* window)
{
    loading_window = window;
    // The loader's hooks are one record; the editor's members join it when the start-up
    // that wires the editor in sets the whole record.
    TrackHooks hooks = {};
    hooks.loading_screen = window ? loading_frame : nullptr;
    track_set_hooks(&hooks);
}
