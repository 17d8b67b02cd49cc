// track.h: loading the track named by current_track as a whole (its ground, gates, line
// tables, flaggers, billboards, statues, lighting, map and statue grid), the track hash
// that identifies its shape and gates to a race server, and freeing it all again.
// The loading screen and the editor are reached through hooks their modules register.
#pragma once
#include <cstdint>

struct Ripemd160State;

enum { TRACK_HASH_BYTES = 20 };

extern const char* current_track_name; // display name of the loaded track; null: none
extern unsigned track_map_texture;     // map.png, 0 when absent
extern uint8_t track_hash[TRACK_HASH_BYTES];

// The calls the loader makes upward, set once at start-up by the layers above; a null
// member is not called.
struct TrackHooks {
    void (*loading_screen)(); // draws one frame of the loading screen ("Loading track...")
    void (*editor_init)();    // at the end of a load while editor_enabled
    void (*editor_free)();    // at the start of a free while editor_enabled
};
// Copies *hooks; null clears them all.
void track_set_hooks(const TrackHooks* hooks);
// The record set last, so a layer can add its members to the others' ones.
TrackHooks track_get_hooks();

// ---- load and free ---------------------------------------------------------------------
// 1 on success; on failure current_track and current_track_name are null. current_track
// must be one of the folders track_list_discover found; any other name is refused with a
// message. Main thread, GL context current; only on an unloaded track.
int track_load();
void track_free();

// ---- the hash ----------------------------------------------------------------------------
// Feeds each distinct statue shape file, in statue order, to digest.
void track_hash_shapes(Ripemd160State* digest);
// track_hash as 40 lower-case hex digits and a terminator.
void track_hash_hex(char out[41]);
