// track_objects.h: the track's billboards, statues and lighting (sun, skies, fog, lens
// flares) from its "billboards", "statues" and "lighting" files, and saving the first two
// for the editor. Drawing them is the world drawing's job; statue collisions use the
// statue grid. The lists live from track loading to track freeing.
#pragma once
#include <cstdint>

#include "engine/talc_base.h"
#include "terrain/sim_orient.h"

struct Model;
struct Ripemd160State;
struct Shape;

enum {
    ROOST_SPRITES = 2000,     // the first billboards: the roost particles' sprites
    FLARE_ELEMENTS = 8,
    SKY_TEXTURES = 5,         // north, east, south, west, up
    LENS_FLARE_POINT = 0,
    LENS_FLARE_VECTOR = 1,
    TRACK_OBJECT_NAME_MAX = 1023,
};

struct Billboard {
    float x, y, z;     // base point, ft; y = ground height + y_offset when added
    float size;        // height of the quad, ft
    float y_offset;
    float aspect;      // width = size * aspect
    int sort_key;      // the drawer's
    unsigned texture;  // 0: not drawn
    uint8_t tint[4];   // r, g, b, a
    const char* texture_name; // interned, as read (without a tint prefix); null for none
};

struct Statue {
    Model* model;      // null when it did not load
    Shape* shape;      // the statue's own instance, or null (cannot be hit)
    unsigned texture, normal_map, specular_map;
    float x, y, z;     // ft; y = ground height + y_offset
    float y_offset;
    float angle;       // yaw; >= 3.25 faces the eye, <= -2 pi stands upright
    float orientation[3][3]; // rows, as sim_orient_on_terrain fills them
    float face_size;   // 2^angle for a statue facing the eye, else 0
    int last_contact;  // race tick of the last rider touch
    // The names as given, so a save writes back what failed to load (interned; the shape
    // name is null for none).
    const char* model_name;
    const char* texture_name;
    const char* shape_name;
};

struct LensFlare {
    float position[3]; // a world point (point flare) or a direction (vector flare)
    float screen_x, screen_y;
    float offsets[FLARE_ELEMENTS][2];
    float colors[FLARE_ELEMENTS][3];
    float sizes[FLARE_ELEMENTS];
    unsigned textures[FLARE_ELEMENTS];
    int element_count; // 0..8
    int kind;          // LENS_FLARE_*
    float visibility;
};

extern GrowArray billboards;      // of Billboard: roost sprites, flaggers, then the file's
extern GrowArray billboard_order; // of int, two per billboard: the drawer's sort space
extern int first_file_billboard;
extern GrowArray statues;         // of Statue: start-gate flaps, then the file's
extern int first_file_statue;

extern unsigned sky_textures[SKY_TEXTURES];
extern unsigned sky_env_texture;
extern float fog_density;         // 0: no fog
extern float fog_color[4];        // kept from track to track until a fog line changes it
extern GrowArray lens_flares;     // of LensFlare

inline Billboard* billboard_at(int i) { return talc_array_at<Billboard>(&billboards, i); }
inline Statue* statue_at(int i) { return talc_array_at<Statue>(&statues, i); }

// ---- create and load ------------------------------------------------------------------------
// Empty lists (room for 16 each), freeing any left by a failed load. Main thread; textures
// and models need the GL context.
void track_objects_init();
// The index of the new billboard, or -1 when the lists cannot grow. A texture name
// "#rrggbb#name" tints the billboard and loads name.
int billboards_add(float x, float y_offset, float z, float size, float aspect,
                   const char* texture);
void billboards_load(const char* path); // a missing file adds nothing
// The index of the new statue, or -1 when the list cannot grow. shape may be null.
int statues_add(float x, float y_offset, float z, float angle, const char* model,
                const char* texture, const char* shape);
// Feeds the file's raw bytes to digest (when given), then adds its statues.
void statues_load(const char* path, Ripemd160State* digest);
// Loads name without suffix followed by replacement when name ends with suffix, else 0.
unsigned statues_load_variant_texture(const char* name, const char* suffix,
                                      const char* replacement);
// Back to the defaults, then the file's lines; a missing file leaves the defaults.
void lighting_load(const char* path);

// ---- editing ----------------------------------------------------------------------------------
// Recomputes y and the orientation after the statue was moved or turned.
void statues_place_on_terrain(int statue);
// Write the file entries to "@" current_track "/billboards" and "/statues" through a
// temporary file; 1 when every byte reached the disk, else 0 with a message.
int billboards_save();
int statues_save();

// ---- free ---------------------------------------------------------------------------------------
// Frees the lists, every statue's shape and the flares (models and textures stay cached).
void track_objects_free();
