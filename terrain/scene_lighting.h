// scene_lighting.h: the light of the scene: the sun's direction and colour and the ambient
// light. The lighting file's reader fills it; the ground shading and the world drawing read it.
#pragma once

struct SceneLighting {
    float sun_vector[3];     // unit direction toward the sun
    float sun_color[3];
    float ambient[3];
    float global_ambient[3]; // not part of the ground colour
};

extern SceneLighting scene_lighting;

// Back to (1, 1, 1), (1, 1, 1), (0.5, 0.5, 0.5), (0.2, 0.2, 0.2).
void scene_lighting_reset();
