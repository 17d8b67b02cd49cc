// texture.h: every texture the program draws with: loading by data name into a cache
// stamped with generations (race set-up purges what the new race no longer asks for),
// uploading mip chains with the texture-detail setting, animated ".seq" textures, the
// number-plate texture and the lists of graphics variants the settings offer.
// Main thread only: it owns the OpenGL context.
#pragma once
#include "engine/talc_base.h"

#include <cstdint>

enum {
    // Set in a width or height handed to the upload functions: GL_REPEAT along that axis.
    TEXTURE_REPEAT = 0x10000,
    TEXTURE_DETAIL_MIN_SIDE = 128, // detail dropping stops before a side would go below
    TEXTURE_SEQ_MAX_LENGTH = 65536, // entries of an animation's sequence
    TEXTURE_SEQ_MAX_FRAMES = 1024,
};

struct Texture {
    unsigned tid;        // never 0
    int generation;      // 0: kept for the whole run
    unsigned long bytes; // texture memory of the uploaded levels
    char* name;          // as requested, without a leading '!'
};

struct TextureFrame {
    int width, height, channels;
    uint8_t* pixels; // the whole mip chain
};

struct TextureAnim {
    unsigned tid;
    int length;     // entries of sequence
    int current;    // frame now uploaded
    int duration;   // race ticks per step, >= 1
    int loop;       // 0: hold the last entry
    int start_tick;
    int paused;
    int frame_count;
    TextureFrame* frames;
    int* sequence;  // frame indices, each 0..frame_count-1
};

extern GrowArray texture_cache;       // Texture*, in load order
extern GrowArray texture_anims;       // TextureAnim*
extern int texture_generation;        // raised by race set-up before it loads
extern unsigned long texture_memory_bytes; // zeroed by race set-up

// ---- create -----------------------------------------------------------------------
// The cached texture of a data name or path, loading it on first request; 0 when it
// cannot be made. A leading '!' loads at full detail whatever texture_detail says.
unsigned texture_load(const char* name);
// texture_load for a name read from a file: a name data_name_checked refuses (it logs
// why) gives 0 without opening anything.
unsigned texture_load_checked(const char* name);
// Uploads a whole chain as one texture, without caching it. width and height may carry
// TEXTURE_REPEAT. channels 3 or 4.
unsigned texture_create_packed(const uint8_t* pixels, int width, int height, int channels);
// Drops up to detail top levels (never below 128 texels a side) and resamples sides that
// are not powers of two, then uploads. The chain is the caller's and is not changed.
unsigned texture_create_scaled(const uint8_t* pixels, int width, int height, int channels, int detail);
// The number plate: text in opaque white digits on transparent white, width x height.
unsigned texture_create_number(const char* text, int width, int height);

// ---- per frame --------------------------------------------------------------------
// Shows every running animation's frame for the race tick; nothing for a negative tick.
void texture_update_animations(int tick);
void texture_anim_start(unsigned tid, int tick); // restarts at tick and runs
void texture_anim_stop(unsigned tid);            // holds the frame now shown

// ---- queries ----------------------------------------------------------------------
const char* texture_name(unsigned tid); // the cached name, or null
// Fills two parallel arrays of const char* (set up on first use, emptied each call):
// first a null path named "default", then for every data file "...<prefix>NAME.png"
// (not "_norm.png" or "_spec.png") the path "@file" and NAME. The strings are interned.
void texture_list_variants(GrowArray* paths, GrowArray* names, const char* prefix);

// ---- free -------------------------------------------------------------------------
// Deletes the textures stamped with an older generation (never stamp 0) and the
// animations of textures no longer cached.
void texture_purge();
