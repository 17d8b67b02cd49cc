// console_links.h: what the console's commands reach in modules that have not arrived
// yet: the viewed rider and the free camera of the input dispatch, the demo being recorded
// and the overlay's statistics. One hook record,
// set at start-up by the program's top as those modules arrive; until then every entry
// does nothing or answers "none". Tests fill their own.
#pragma once

struct ConsoleLinks {
    int (*viewed_rider)();                        // viewed_rider: a slot, or MAX_RIDERS for none
    void (*aim_camera)(float yaw, float pitch);   // radians; both turn rates to 0
    int (*demo_recording)();                      // 1 while a demo is being recorded
    void (*name_demo)(const char* name);          // the recorded demo's final name
    void (*reset_render_stats)();                 // the overlay's statistics maxima to 0
};

// The links in use; never null.
const ConsoleLinks& console_links();
// Replaces the links (null entries keep their "none" behaviour); null restores them all.
void console_set_links(const ConsoleLinks* links);
