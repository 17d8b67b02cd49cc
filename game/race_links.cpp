/*
 * Keeps the one hook record in use, with empty functions in the unset entries so that callers need
 * no null test.
 */
#include "game/race_links.h"

namespace {

void no_text(const char*) {}
void no_setup(int, const Bike*, const char*) {}
void no_release(int) {}
void no_volume(int, float) {}

const RaceLinks nothing = { no_text, no_setup, no_release, no_volume };
RaceLinks links = nothing;

} // namespace

const RaceLinks& race_links()
{
    return links;
}

void race_set_links(const RaceLinks* l)
{
    // Starting from the empty record keeps entries of an earlier set from surviving a partial one.
    links = nothing;
    if (!l)
        return;
    if (l->loading_text)
        links.loading_text = l->loading_text;
    if (l->setup)
        links.setup = l->setup;
    if (l->release)
        links.release = l->release;
    if (l->set_volume)
        links.set_volume = l->set_volume;
}
