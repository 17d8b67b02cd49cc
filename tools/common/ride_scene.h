// ride_scene.h: bikes ridden without the game, for the probe, the tests and the benchmarks:
// flat generated ground with one gripping tile, the bike table's shapes in a data folder,
// and one step in the order the world tick takes it (contacts, world step, bike updates).
#pragma once
#include <string>

struct Bike;
struct Terrain;

enum {
    RIDE_SCENE_SAMPLES = 513, // 1024 ft a side at 2 ft
};

// Flat ground at height 0 in t: friction 1 and a light rolling resistance everywhere.
void ride_scene_flat_ground(Terrain* t);
// Writes the bike table's collision shapes into folder (a data folder); 1 on success.
int ride_scene_write_shapes(const std::string& folder);
// One step for n bikes, all driven: ground and bike-to-bike contacts, the world step, the
// emptied contact group, every bike's update; then the race tick moves on.
void ride_scene_tick(Bike* const* bikes, int n);
// The same step split in its two halves, so a benchmark can time the world step alone.
void ride_scene_contacts(Bike* const* bikes, int n);
void ride_scene_updates(Bike* const* bikes, int n);
