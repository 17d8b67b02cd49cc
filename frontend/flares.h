// flares.h: the lens flares of the lighting file: each frame a flare's place on the screen,
// whether the frame drawn so far lets it through (a bright, far enough pixel under it) and
// its fade at the screen's edge, then its elements added over the frame. The flares are
// track_objects.h's; their screen position and visibility are rewritten here.
#pragma once

struct LensFlare;

// Where a flare falls in the view. in_view 0: behind the eye's plane or outside the
// frustum, or its pixel is outside the drawable.
struct FlareProjection {
    int in_view;
    float sx, sy;        // in units of the view at unit distance
    int px, py;          // the pixel under it, y from the bottom row
    float own_depth;     // a point flare's depth fraction, 0 at the near plane, 1 at the far
};

FlareProjection flares_project(const LensFlare& flare, const float eye[3], const float view[9],
                               float half_width, float half_height, int width, int height);
// The depth fraction of a depth-buffer value, 0 at the near plane, 1 at the far plane.
float flares_depth_fraction(float depth_buffer_value);
// 1 when the pixel under the flare lets it through: all of red, green and blue above 223,
// and the depth at least 0.4 (a vector flare) or at least its own (a point flare).
int flares_pixel_passes(const unsigned char rgb[3], float depth_buffer_value, int kind, float own_depth);
// The fade toward the screen's edge: 1 inside a margin of min(half extents) / 32, falling
// linearly to 0 at the edge.
float flares_edge_fade(float sx, float sy, float half_width, float half_height);

// The pass of the world frame, with "Enable Lens Flares" Yes: reads back the pixels under
// the flares, then adds the visible ones. Main thread, inside a frame, after everything
// else of the 3D view.
void flares_draw(const float eye[3], const float view[9]);
