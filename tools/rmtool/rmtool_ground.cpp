// rmtool render-ground: the ground of a track alone, drawn from one eye by the terrain
// renderer on a headless GL context into a PNG; and the renderer's lines of rmtool track.
#include "tools/rmtool/rmtool.h"
#include "tools/common/gl_target.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <string>

#include "engine/gl.h"
#include "engine/msg.h"
#include "frontend/camera.h"
#include "platform/host/host_egl.h"
#include "terrain/terrain.h"
#include "terrain/terrain_ground.h"
#include "terrain/terrain_mesh.h"

// Draws a track's ground into a picture without a window, and reports on loaded terrain and logged
// messages. The render path opens the context and its target, loads the terrain, places the
// camera, composes the ground textures over repeated updates, then draws and saves. A failed load
// prints the messages added since a remembered ring position. The counting function only reads the
// terrain it is given.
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
    // Texture name 0 is never a real GL texture, so nonzero entries count the slots that are
    // filled.
    for (const auto& level : t->clip_textures)
        for (unsigned id : level)
            clip += id != 0;
    // Blocks per side: level 6 gives 1, level 8 gives 4 and so 16 blocks; below 6 there are none.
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
    RmtoolView v;
    if (!rmtool_parse_view("render-ground NAME X Y Z YAW PITCH W H OUT.png", argc, argv, 9, &v))
        return 1;
    if (!host_egl_open_headless()) {
        fprintf(stderr, "rmtool: no OpenGL context: %s\n", host_egl_error());
        return 1;
    }
    gl_load_extensions();
    if (!gl_target_open(v.width, v.height, 0)) {
        fprintf(stderr, "rmtool: no framebuffer objects to draw into\n");
        return 1;
    }
    const std::string folder = std::string("@") + argv[0];
    const int first = message_ring.message_next;
    if (!terrain_load(terrain, folder.c_str())) {
        rmtool_print_messages(first);
        return 1;
    }
    for (int i = 0; i < 3; ++i) {
        terrain->camera_position[i] = v.eye[i];
        // The third column of the view matrix points backward from the eye, hence the minus sign.
        terrain->camera_forward[i] = -v.view[i * 3 + 2];
    }
    // One frame's update composes one clip texture: enough frames for every slot.
    for (int frame = 0; frame <= TERRAIN_CLIP_LEVELS * TERRAIN_CLIP_TEXTURES; ++frame)
        terrain_update_ground_textures(terrain);

    camera_set_perspective(v.width, v.height); // the settings' Field Of View, 110 by default
    const float* m = v.view;
    // GL reads this by columns, which transposes the view matrix and turns its camera-to-world
    // rotation into world-to-camera.
    const float rotation[16] = { m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, 0, 0, 0, 1 };
    glLoadMatrixf(rotation);
    glClearColor(0.55f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    // Multiplied in after the rotation, so vertices are moved relative to the eye first and then
    // turned.
    glTranslatef(-v.eye[0], -v.eye[1], -v.eye[2]);
    terrain_draw(terrain);

    // Copied out before the terrain is freed, for the line printed last.
    const int polygons = terrain->ground_polygon_count;
    terrain_free(terrain);
    if (!rmtool_write_picture(argv[8], v.width, v.height))
        return 1;
    printf("ground_polygons: %d\n", polygons);
    return 0;
}
