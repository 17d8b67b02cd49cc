/*
 * Each frame the flares go through two passes over one shared list. The first projects a flare
 * with flares_project, reads back the colour and depth under it, and turns flares_pixel_passes and
 * flares_edge_fade into a visibility stored in the flare. The second adds the elements of the
 * flares whose visibility is not 0. The passes stay apart because a flare drawn before the last
 * readback could brighten a pixel that is still to be tested.
 */
#include "frontend/flares.h"

#include <cmath>

#include "engine/gl.h"
#include "engine/runtime.h"
#include "frontend/camera.h"
#include "frontend/scene.h"
#include "terrain/track_objects.h"

namespace {
float clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}
const float DEPTH_SPAN = CAMERA_FAR - CAMERA_NEAR; // 4999.75 ft
} // namespace

FlareProjection flares_project(const LensFlare& flare, const float eye[3], const float view[9],
                               float half_width, float half_height, int width, int height)
{
    // Every early return hands back this zeroed result, so in_view is already 0.
    FlareProjection p = {};
    float rel[3];
    // A point flare has a place, so the eye is subtracted; any other kind is a direction, which
    // moving the eye does not shift.
    for (int i = 0; i < 3; ++i)
        rel[i] = flare.kind == LENS_FLARE_POINT ? flare.position[i] - eye[i] : flare.position[i];
    float c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = rel[0] * view[k] + rel[1] * view[3 + k] + rel[2] * view[6 + k];
    const float ahead = -c[2];
    // At or behind the eye's plane nothing is in view; the projection would divide by 0.
    if (!(ahead > 0.0f))
        return p;
    // Written as a negated test so that a NaN is rejected too.
    if (!(std::fabs(c[0]) <= ahead * half_width && std::fabs(c[1]) <= ahead * half_height))
        return p;
    p.sx = c[0] / ahead;
    p.sy = c[1] / ahead;
    // At the far edge the clamped fraction is 1 and px equals width, one past the last column; the
    // in_view test below drops that case.
    p.px = (int)(clamp01((p.sx + half_width) / (2.0f * half_width)) * (float)width);
    p.py = (int)(clamp01((p.sy + half_height) / (2.0f * half_height)) * (float)height);
    p.own_depth = clamp01((ahead - CAMERA_NEAR) / DEPTH_SPAN);
    p.in_view = p.px >= 0 && p.px < width && p.py >= 0 && p.py < height;
    return p;
}

float flares_depth_fraction(float zb)
{
    // Inverts the perspective depth: zb 0 gives 1250 / 5000 - 0.25 = 0, and zb 1 gives 1250 / 0.25
    // - 0.25 = 4999.75, which is fraction 1.
    const double near_far = (double)CAMERA_NEAR * CAMERA_FAR; // 1250
    return (float)((near_far / (CAMERA_FAR - DEPTH_SPAN * (double)zb) - CAMERA_NEAR) / DEPTH_SPAN);
}

int flares_pixel_passes(const unsigned char rgb[3], float zb, int kind, float own_depth)
{
    if (rgb[0] <= 223 || rgb[1] <= 223 || rgb[2] <= 223)
        return 0;
    // Fractions are linear in distance, so 0.4 lies about 2000 ft ahead, although the depth buffer
    // already holds about 0.99992 there.
    const float f = flares_depth_fraction(zb);
    return kind == LENS_FLARE_POINT ? f >= own_depth : f >= 0.4f;
}

float flares_edge_fade(float sx, float sy, float half_width, float half_height)
{
    const float m = (half_width < half_height ? half_width : half_height) / 32.0f;
    const float fx = clamp01((half_width - std::fabs(sx)) / m);
    const float fy = clamp01((half_height - std::fabs(sy)) / m);
    return fx < fy ? fx : fy;
}

void flares_draw(const float eye[3], const float view[9])
{
    if (!scene_view_settings().lens_flares || lens_flares.count <= 0)
        return;
    LensFlare* list = static_cast<LensFlare*>(lens_flares.data);
    for (int i = 0; i < lens_flares.count; ++i) {
        LensFlare& f = list[i];
        // Cleared first, so a flare out of view or covered keeps no visibility from the last
        // frame.
        f.visibility = 0.0f;
        const FlareProjection p =
            flares_project(f, eye, view, view_half_width, view_half_height, screen_width, screen_height);
        if (!p.in_view)
            continue;
        f.screen_x = p.sx;
        f.screen_y = p.sy;
        unsigned char rgb[4] = {};
        float zb = 0.0f;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(p.px, p.py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgb);
        glReadPixels(p.px, p.py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &zb);
        if (flares_pixel_passes(rgb, zb, f.kind, p.own_depth))
            f.visibility = flares_edge_fade(p.sx, p.sy, view_half_width, view_half_height);
    }
    glLoadIdentity();
    // The quads lie one unit ahead of the eye, where nearer scenery would otherwise cut them.
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int i = 0; i < lens_flares.count; ++i) {
        const LensFlare& f = list[i];
        if (f.visibility == 0.0f)
            continue;
        for (int e = 0; e < f.element_count && e < FLARE_ELEMENTS; ++e) {
            const float a = f.offsets[e][0], b = f.offsets[e][1];
            // b slides the element along the line through the flare and the screen's centre (1 on
            // the flare, 0 at the centre, -1 mirrored); a moves it at right angles to that line.
            const float cx = b * f.screen_x + a * f.screen_y, cy = b * f.screen_y - a * f.screen_x;
            const float s = f.sizes[e];
            glBindTexture(GL_TEXTURE_2D, f.textures[e]);
            texture_change_count++;
            glColor4f(f.visibility * f.colors[e][0], f.visibility * f.colors[e][1], f.visibility * f.colors[e][2], 1.0f);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 1);
            glVertex3f(cx - s, cy + s, -1);
            glTexCoord2f(0, 0);
            glVertex3f(cx - s, cy - s, -1);
            glTexCoord2f(1, 0);
            glVertex3f(cx + s, cy - s, -1);
            glTexCoord2f(1, 1);
            glVertex3f(cx + s, cy + s, -1);
            glEnd();
        }
    }
    glDisable(GL_BLEND);
}
