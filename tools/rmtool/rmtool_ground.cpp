// rmtool render-ground: the ground of a track alone, drawn from one eye by the terrain
// renderer on a headless GL context into a PNG; and the renderer's lines of rmtool track.
#include "tools/rmtool/rmtool.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gl.h"
#include "engine/msg.h"
#include "engine/png_io.h"
#include "platform/host/host_egl.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_mesh.h"

namespace {

const double FIELD_OF_VIEW = 110.0; // degrees, the game's default

int parse_number(const char* text, double* out)
{
    char* end = nullptr;
    const double v = strtod(text, &end);
    if (end == text || *end || !std::isfinite(v))
        return 0;
    *out = v;
    return 1;
}

// The game's perspective for a drawable of width x height pixels: the field of view is the
// horizontal angle of a 4:3 view.
void set_perspective(int width, int height)
{
    glViewport(0, 0, width, height);
    const double a = FIELD_OF_VIEW * M_PI / 360.0;
    double half_w, half_h;
    if ((double)width / height > 4.0 / 3.0) {
        half_h = 0.75 * std::tan(a);
        half_w = half_h * width / height;
    } else {
        half_w = std::tan(a);
        half_h = half_w * height / width;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-half_w * 0.25, half_w * 0.25, -half_h * 0.25, half_h * 0.25, 0.25, 5000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A colour texture of width x height as the drawing target; 0 when there is none.
GLuint make_target(int width, int height, GLuint* texture)
{
    const GlEntryPoints& gl = gl_entry_points;
    if (!gl_has_fbo)
        return 0;
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint fb = 0;
    gl.glGenFramebuffersEXT(1, &fb);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, *texture, 0);
    if (gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl.glDeleteFramebuffersEXT(1, &fb);
        return 0;
    }
    return fb;
}

} // namespace

void rmtool_print_messages(int first)
{
    for (int i = first; i != message_ring.message_next; i = (i + 1) % MESSAGE_LINES) {
        std::string line = message_ring.message_lines[i];
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        fprintf(stderr, "%s\n", line.c_str());
    }
}

void rmtool_track_render_lines(const Terrain* t)
{
    int clip = 0, blocks = 0, lowdetail = 0;
    for (const auto& level : t->clip_textures)
        for (unsigned id : level)
            clip += id != 0;
    const int b = t->level >= 6 ? 1 << (t->level - 6) : 0;
    for (int i = 0; t->block_textures && i < b * b; ++i)
        blocks += t->block_textures[i] != 0;
    for (int i = 0; t->lowdetail_textures && i < t->lowdetail_side * t->lowdetail_side; ++i)
        lowdetail += t->lowdetail_textures[i] != 0;
    printf("lod_nodes: %d\n", terrain_lod_node_count(t->level));
    printf("ground_textures: %d (%d clip, %d block, %d low-detail, %d texels)\n", clip + blocks + lowdetail,
           clip, blocks, lowdetail, t->compose_size);
}

int rmtool_render_ground(int argc, char** argv)
{
    if (argc != 9) {
        fprintf(stderr, "usage: rmtool render-ground NAME X Y Z YAW PITCH W H OUT.png\n");
        return 1;
    }
    double v[7];
    for (int i = 0; i < 7; ++i)
        if (!parse_number(argv[1 + i], &v[i])) {
            fprintf(stderr, "rmtool: bad number '%s'\n", argv[1 + i]);
            return 1;
        }
    const int width = (int)v[5], height = (int)v[6];
    if (v[5] != width || v[6] != height || width < 1 || height < 1 || width > 8192 || height > 8192) {
        fprintf(stderr, "rmtool: the picture must be 1 to 8192 pixels a side\n");
        return 1;
    }
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    gl_load_extensions();
    GLuint picture = 0;
    const GLuint target = make_target(width, height, &picture);
    if (!target) {
        fprintf(stderr, "rmtool: no framebuffer objects to draw into\n");
        return 1;
    }
    const std::string folder = std::string("@") + argv[0];
    const int first = message_ring.message_next;
    if (!terrain_load(terrain, folder.c_str())) {
        rmtool_print_messages(first);
        return 1;
    }
    // The eye and its axes: yaw 0 looks along -z, positive yaw turns toward +x, negative
    // pitch looks down.
    const double yaw = v[3], pitch = v[4];
    const float forward[3] = { (float)(std::sin(yaw) * std::cos(pitch)), (float)std::sin(pitch),
                               (float)(-std::cos(yaw) * std::cos(pitch)) };
    const float right[3] = { (float)std::cos(yaw), 0.0f, (float)std::sin(yaw) };
    const float back[3] = { -forward[0], -forward[1], -forward[2] };
    const float up[3] = { back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                          back[0] * right[1] - back[1] * right[0] };
    for (int i = 0; i < 3; ++i) {
        terrain->camera_position[i] = (float)v[i];
        terrain->camera_forward[i] = forward[i];
    }
    // One frame's update composes one clip texture: enough frames for every slot.
    for (int frame = 0; frame <= TERRAIN_CLIP_LEVELS * TERRAIN_CLIP_TEXTURES; ++frame)
        terrain_update_ground_textures(terrain);

    set_perspective(width, height);
    const float rotation[16] = { right[0], up[0], back[0], 0, right[1], up[1], back[1], 0,
                                 right[2], up[2], back[2], 0, 0,        0,     0,       1 };
    glLoadMatrixf(rotation);
    glClearColor(0.55f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glTranslatef(-terrain->camera_position[0], -terrain->camera_position[1], -terrain->camera_position[2]);
    terrain_draw(terrain);

    std::vector<unsigned char> pixels((size_t)width * (size_t)height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const int polygons = terrain->ground_polygon_count;
    terrain_free(terrain);
    if (!png_io_write_rgb(argv[8], pixels.data(), width, height)) {
        fprintf(stderr, "rmtool: can't write '%s'\n", argv[8]);
        return 1;
    }
    printf("ground_polygons: %d\n", polygons);
    return 0;
}
