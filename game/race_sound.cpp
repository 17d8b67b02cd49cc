/*
 * Keeps one table of sound callbacks whose unset entries point at empty functions, so users of
 * race_sound can call them without a null check.
 */
#include "game/race_sound.h"

namespace {

void no_setup(int, const Bike*, const char*) {}
void no_release(int) {}
void no_volume(int, float) {}

const RaceSoundLinks nothing = { no_setup, no_release, no_volume };
RaceSoundLinks links = nothing;

} // namespace

const RaceSoundLinks& race_sound()
{
    return links;
}

void race_set_sound_links(const RaceSoundLinks* l)
{
    // Starting from the empty table drops the links of an earlier call.
    links = nothing;
    if (!l)
        return;
    if (l->setup)
        links.setup = l->setup;
    if (l->release)
        links.release = l->release;
    if (l->set_volume)
        links.set_volume = l->set_volume;
}
