#include "editor/editor_height.h"

#include "editor/editor.h"

void editor_height_press() {}
void editor_height_release() {}
void editor_height_hold() {}

float editor_lod_height_at_point(const Terrain*, int, int, int) { return 0; }
float editor_lod_height_at(const Terrain*, int, float, float) { return 0; }
float editor_gradient_height(float, float) { return 0; }
float editor_profile_slope_at(int) { return 0; }
float editor_profile_max_deviation(const EditorProfilePoint*, int) { return 0; }
float editor_profile_curve_height(int, float) { return 0; }
