// scene.h: one 3D frame of the loaded track from a given eye (sky, fog, ground, light,
// riders, track objects, billboards, faded riders, lens flares, in that order), the
// first-person view on a rider body and the loading screen. The passes of the track
// objects, billboards and flares are scene_objects.h's, billboard_pass.h's and flares.h's;
// riders are bike_draw.h's. Main thread, inside a frame the caller began and ends.
#pragma once
#include <ode/common.h>

struct Bike;
struct TalcWindow;

// The alpha of bikes, riders and statues: below 1 only while a faded rider is drawn.
extern float rider_alpha;
// Lighting, blending and texturing of the lit pass that statues and riders share, with
// the material's alpha at rider_alpha.
void scene_begin_lit_pass();
// The OpenGL state every frame starts from: the clear colour, back faces culled, byte-packed
// pixel rows, flat shading with --fugly. Set once on a new context.
void scene_set_gl_defaults();
// Binds texture to the unit (0: none, and the unit's texturing off); unit 0 stays active.
void scene_bind_texture_unit(int unit, unsigned texture);

// Render statistics, zeroed at the start of every scene_render_world.
extern int billboard_draw_count;  // billboards drawn this frame
extern int texture_change_count;  // texture binds of the world drawing and its passes

// The splash picture of the loading screen, loaded at start-up; 0: none.
extern unsigned title_texture;

// What the world drawing reads of the player's settings, in the units it draws in.
struct SceneViewSettings {
    float fov;                  // "Field Of View", degrees, 10..170
    float first_person_height;  // 0..1
    float first_person_angle;   // degrees, 0..40, downward
    int hide_rider;             // "Hide 1st Person Rider"
    float ghost_fade_distance;  // ft
    float model_detail;         // "Model Geometric Detail", 0..100
    int lens_flares;            // "Enable Lens Flares"
};
SceneViewSettings scene_view_settings();

// eye: 3 floats, feet. view: 3 x 3 rotation row by row whose columns are the camera's
// right, up and backward axes in world coordinates (it looks along the negated third
// column). first_person_slot: the rider seen from inside, or -1.
void scene_render_world(const float eye[3], const float view[9], int first_person_slot);

// Where the world frame's riders go instead of bike_draw, for tests and tools: draw gets
// each bike in drawing order with its mode (BIKE_DRAW_*) and rider_alpha as it stands.
// While a sink is set bike_draw is not called. Null puts bike_draw back; the sink is copied.
struct SceneRiderSink {
    void* user;
    void (*draw)(void* user, Bike* bike, int mode, float alpha);
};
void scene_set_rider_sink(const SceneRiderSink* sink);

// The first-person view from a rider's ODE body; listener_velocity takes the body's
// velocity. slot is the rider seen from inside.
void scene_render_rider_view(dBodyID rider_body, int slot);

// The splash screen with an optional status line (null or "" for none), written to the log.
void scene_draw_loading_screen(const char* status);
// Makes the track loader show "Loading track..." in a frame of window while it loads.
void scene_install_loading_hook(TalcWindow* window);
