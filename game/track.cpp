/*
 * Loads the current track's folder into global scene state and tears it down again. Loading resets
 * the old tables, accepts the name only if the track list has it, then reads terrain, gates,
 * flaggers, billboards, statues and lighting. One RIPEMD-160 digest is carried through these
 * steps, and its result lands in track_hash once everything is read. Optional hooks let other code
 * show a loading screen and start or stop the editor.
 */
#include "game/track.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/msg.h"
#include "engine/ripemd160.h"
#include "engine/runtime.h"
#include "engine/shape.h"
#include "engine/talc_base.h"
#include "engine/texture.h"
#include "sim/racing_line.h"
#include "sim/statue_grid.h"
#include "terrain/flaggers.h"
#include "terrain/terrain.h"
#include "terrain/timing_gates.h"
#include "terrain/track_list.h"
#include "terrain/track_objects.h"
#include "terrain/track_objects_internal.h"

// Set from the track list during loading; null until then and after a failed load.
const char* current_track_name = nullptr;
unsigned track_map_texture = 0;
uint8_t track_hash[TRACK_HASH_BYTES] = {};

namespace {

TrackHooks hooks = {};

// Needs a non-null current_track, so track_load calls it only after the list lookup has succeeded.
std::string track_path(const char* file)
{
    return std::string("@") + current_track + "/" + file;
}

} // namespace

// The struct is copied, so the caller's need not outlive the call. Null clears every hook.
void track_set_hooks(const TrackHooks* set)
{
    hooks = set ? *set : TrackHooks{};
}

TrackHooks track_get_hooks()
{
    return hooks;
}

// Feeds each distinct shape file once, in the order statues first use it. The set only filters
// repeats; its own unordered layout never affects the digest.
void track_hash_shapes(Ripemd160State* digest)
{
    std::unordered_set<std::string> seen;
    for (int i = 0; i < statues.count; ++i) {
        const Statue* s = statue_at(i);
        if (!s->shape)
            continue;
        const char* name = shape_get_name(s->shape);
        if (seen.insert(name).second)
            track_hash_file(digest, name);
    }
}

void track_hash_hex(char out[41])
{
    // Each call writes two digits and a terminator, which the next call overwrites; the last
    // terminator ends the string.
    for (int i = 0; i < TRACK_HASH_BYTES; ++i)
        snprintf(out + 2 * i, 3, "%02x", track_hash[i]);
}

int track_load()
{
    Ripemd160State digest;
    ripemd160_init(&digest);
    track_objects_init();
    gates_free();
    racing_line_tables_free();
    flaggers_free();
    talc_array_init(&track_flaggers, sizeof(Flagger));
    statue_grid_init();
    // Only a discovered track folder is opened: the name may come from a command line,
    // a demo or a server.
    const int listed = track_list_find(current_track);
    // Clearing both names leaves no track selected, and track_hash keeps its earlier bytes because
    // the digest is never finished.
    if (listed < 0) {
        if (current_track)
            msg_postf("Unknown track '%.900s'\n", current_track);
        current_track_name = nullptr;
        current_track = nullptr;
        return 0;
    }
    current_track_name = track_names[listed];
    if (hooks.loading_screen)
        hooks.loading_screen();

    // The order is part of the hash: rearranging or extending this list changes the result.
    const char* hashed[] = { "terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo" };
    for (const char* file : hashed)
        track_hash_file(&digest, track_path(file).c_str());

    const std::string folder = std::string("@") + current_track;
    if (debug_level)
        talc_log_printf("Loading '%s'\n", folder.c_str());
    if (!terrain_load(terrain, folder.c_str())) {
        current_track_name = nullptr;
        current_track = nullptr;
        return 0;
    }
    if (debug_level)
        talc_log_printf("%lu bytes texture memory used after hf creation\n", texture_memory_bytes);

    gates_load(track_path("timing_gates").c_str(), &digest);
    racing_line_tables_alloc(first_lap_segments + lap_segments);
    for (int i = 0; i < ROOST_SPRITES; ++i)
        billboards_add(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, nullptr);
    flaggers_load(track_path("flaggers").c_str());
    if (debug_level)
        talc_log_printf("%lu bytes texture memory used after flagger creation\n", texture_memory_bytes);
    // Taken just before the two files are read, so lower indexes belong to entries added earlier,
    // such as the roost sprites above.
    first_file_billboard = billboards.count;
    first_file_statue = statues.count;
    billboards_load(track_path("billboards").c_str());
    if (debug_level)
        talc_log_printf("%lu bytes texture memory used after billboard creation\n", texture_memory_bytes);
    // Gets the digest, unlike flaggers, billboards, lighting and the map picture, whose contents
    // leave track_hash unchanged.
    statues_load(track_path("statues").c_str(), &digest);
    if (debug_level)
        talc_log_printf("%lu bytes texture memory used after statue creation\n", texture_memory_bytes);
    lighting_load(track_path("lighting").c_str());
    track_map_texture = texture_load(track_path("map.png").c_str());
    statue_grid_rebuild();
    if (editor_enabled && hooks.editor_init)
        hooks.editor_init();
    // Must follow statues_load, which supplies the shapes, and precede the final step that closes
    // the digest.
    track_hash_shapes(&digest);
    ripemd160_final(&digest);
    memcpy(track_hash, digest.digest, TRACK_HASH_BYTES);
    return 1;
}

void track_free()
{
    talc_log_printf("Deallocating track\n");
    // Runs first, while the track's objects still exist.
    if (editor_enabled && hooks.editor_free)
        hooks.editor_free();
    gates_free();
    racing_line_tables_free();
    statue_grid_free();
    track_objects_free();
    flaggers_free();
    track_map_texture = 0;
    terrain_free(terrain);
    talc_log_printf("Finished deallocating track\n");
}
