// editor_height.h: the editor's height tools, modes 0-10: the brushes Raise, Lower,
// Smooth, Smudge and Snap, the gradient brushes with their height profile, and the
// placement and editing of the gradient. They work against the editor's snapshot.
#pragma once

struct Terrain;
struct EditorProfilePoint;

// Left button pressed on the map, released, and held (once per simulation step; the
// throttle is inside), in modes 0-10.
void editor_height_press();
void editor_height_release();
void editor_height_hold();

// The snapshot surface interpolated on the triangles of the grid at a coarser level:
// at grid indexes (x, z), or at world feet (x, z).
float editor_lod_height_at_point(const Terrain* t, int level, int x, int z);
float editor_lod_height_at(const Terrain* t, int level, float x, float z);
// The profile's height at a distance from A (feet): lines and Hermite curves between the
// points, the first height before them and the last beyond them, 0 without points.
float editor_profile_height(float distance);
// The radial gradient's profile height at a world point.
float editor_gradient_height(float x, float z);
// The slope used at profile point k; 0 while the profile has no segment.
float editor_profile_slope_at(int k);
// The largest distance of points 1..n-2 from the chord of points 0 and n-1.
float editor_profile_max_deviation(const EditorProfilePoint* points, int n);
// The profile's height on segment k at a distance from A: the Hermite curve of a Curve
// segment, for the screen's graph. Beyond the segments: the profile's height there.
float editor_profile_curve_height(int k, float distance);
