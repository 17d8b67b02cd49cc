/*
 * Routes race set-up's per-slot engine sound calls to the engine_sounds array, with new voices
 * going to the output stored at registration.
 */
#include "frontend/race_sound_links.h"

#include "frontend/engine_sound.h"
#include "game/race_links.h"
#include "sim/bike.h"

namespace {

TalcAudio output = nullptr;

void setup(int slot, const Bike* bike, const char* bike_graphics)
{
    EngineSound& es = engine_sounds[slot];
    // A reused slot gives up its earlier sound before setup overwrites it.
    engine_sound_release(&es);
    engine_sound_setup(&es, output, bike_get_engine_type(bike), bike_graphics);
}

void release(int slot)
{
    engine_sound_release(&engine_sounds[slot]);
}

void set_volume(int slot, float volume)
{
    engine_sounds[slot].volume = volume;
}

} // namespace

void race_sound_links_register(TalcAudio audio)
{
    output = audio;
    // Edits a copy of the current links, so entries not assigned here survive.
    RaceLinks links = race_links();
    links.setup = setup;
    links.release = release;
    links.set_volume = set_volume;
    race_set_links(&links);
}
