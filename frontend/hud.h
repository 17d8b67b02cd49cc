// hud.h: the heads-up display drawn over the 3D view, and the flat rectangle that the HUD,
// the loading screen and the menus share. Everything here is 2D at z = -1 with an identity
// modelview, in units of view_half_width and view_half_height.
#pragma once

// An untextured rectangle from (x0, y0) to (x1, y1) at z = 0 of the current matrix, in
// colour (r, g, b, a), blended with (source alpha, one minus source alpha). Blending is
// off again afterwards; texturing is left as the caller had it, apart from being off
// while the rectangle is drawn.
void hud_fill_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
