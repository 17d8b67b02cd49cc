/*
 * Holds the one table of hooks that console commands call. It starts with do-nothing functions,
 * and console_set_links fills every entry, so callers can call through it without a null test.
 */
#include "frontend/console_links.h"

#include "sim/race.h"

namespace {

int no_viewed_rider()
{
    return MAX_RIDERS;
}
void no_camera(float, float) {}
int not_recording()
{
    return 0;
}
void no_demo_name(const char*) {}
void no_render_stats() {}

const ConsoleLinks nothing_yet = { no_viewed_rider, no_camera, not_recording, no_demo_name,
                                   no_render_stats };
ConsoleLinks links = nothing_yet;

template <typename F>
void take(F& to, F from, F fallback)
{
    to = from ? from : fallback;
}

} // namespace

const ConsoleLinks& console_links()
{
    return links;
}

void console_set_links(const ConsoleLinks* l)
{
    const ConsoleLinks& n = nothing_yet;
    if (!l) {
        links = n;
        return;
    }
    // Null entries take the fallback, not the hook set before, so a later call must pass again all
    // hooks it wants kept.
    take(links.viewed_rider, l->viewed_rider, n.viewed_rider);
    take(links.aim_camera, l->aim_camera, n.aim_camera);
    take(links.demo_recording, l->demo_recording, n.demo_recording);
    take(links.name_demo, l->name_demo, n.name_demo);
    take(links.reset_render_stats, l->reset_render_stats, n.reset_render_stats);
}
