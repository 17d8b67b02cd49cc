// race_links.h: what race set-up and demo playback ask of the bikes' engine sounds, which
// live in the front end above: one hook record, set once at start-up by the program's top
// (and by the tools). Until it is set every entry does nothing.
#pragma once

struct Bike;

struct RaceLinks {
    // Draws one frame of the loading screen with text ("Loading bikes...").
    void (*loading_text)(const char* text);
    // Sets up slot's engine sound for a bike that was built, from its bike graphics name.
    void (*setup)(int slot, const Bike* bike, const char* bike_graphics);
    // Frees slot's voice (only ever through the engine sound's own release).
    void (*release)(int slot);
    // The slot's own volume factor: 1, or 0 to mute a demo rider whose frames ran out.
    void (*set_volume)(int slot, float volume);
};

// The links in use; never null.
const RaceLinks& race_links();
// Replaces the links (null entries keep doing nothing); null restores them all.
void race_set_links(const RaceLinks* links);
