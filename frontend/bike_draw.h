// bike_draw.h: one rider's bike and body drawn each frame: the bike parts on their bodies,
// the number plates and the posed rider (rider_pose.h), lit and then with the sky's
// reflection added. The world drawing calls it for every rider. Nothing here writes a
// physics body.
#pragma once
#include <ode/common.h>

struct Bike;
struct Model;

enum {
    BIKE_DRAW_NORMAL = 0,
    BIKE_DRAW_FIRST_PERSON_HIDDEN = 1, // seen from inside, "Hide 1st Person Rider" Yes
    BIKE_DRAW_FIRST_PERSON = 2,        // seen from inside, the rider's own body shown
};

// Draws bike with rider_alpha as its alpha; eye is the viewer (feet). Main thread, inside a
// frame, with the eye's modelview loaded.
void bike_draw(Bike* bike, int mode, const float eye[3]);

// Pushes the modelview, moves it onto the body and returns the body's position and
// rotation (9 floats row by row) as floats. The caller pops.
void bike_draw_push_body_transform(dBodyID body, float position[3], float rotation[9]);
// The lit pass's maps of one part: base on unit 0; with shader programs the normal map on
// unit 1 and the specular map on unit 2 (only beside a normal map), each unit disabled
// when it has none, and the program that fits. Textures 0 are none.
void bike_draw_bind_part_textures(unsigned base, unsigned normal, unsigned specular);
// The environment pass's normal map on unit 1 and its program; nothing without shaders.
void bike_draw_bind_detail_texture(unsigned normal);
// Inside a quad list: a black square 1.5 ft about point at its height (both windings) and
// squares of colour 1 ft about it, height above and below.
void bike_draw_marker(const float point[3], const float colour[3], float height);

// Where bike_draw's model draws go instead, for tests and tools: every call with its model,
// whether it is skinned (9 bones) or rigid, the pass, and the textures and program bound
// for it. While a sink is set bike_draw makes no OpenGL call at all. Null removes it.
struct BikeDrawCall {
    const Model* model;
    int bones;      // 9 for the skinned rider models, else 0
    int env;        // 0 the lit pass, 1 the environment pass
    unsigned texture, normal_map, specular_map; // as bound: units 0, 1 and 2
    int program;    // SHADER_*, or -1 without shader programs
    float alpha;    // the part's alpha, or in the environment pass the scale of its shine
};
struct BikeDrawSink {
    void* user;
    void (*draw)(void* user, const BikeDrawCall& call);
};
void bike_draw_set_sink(const BikeDrawSink* sink);
