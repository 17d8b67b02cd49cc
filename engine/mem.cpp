/*
 * Allocates memory or ends the program: a failed malloc goes to mem_fatal, which runs the
 * registered hooks, shows the message and exits, so callers need no null check.
 */
#include "engine/mem.h"

#include "engine/talc_base.h"

#include <cstdlib>
#include <cstring>

namespace {
MemHooks hooks = {};
} // namespace

void mem_set_hooks(const MemHooks* set)
{
    hooks = set ? *set : MemHooks{};
}

void mem_fatal()
{
    if (hooks.close_audio)
        hooks.close_audio();
    if (hooks.close_window)
        hooks.close_window();
    talc_error_box("Error", "Out of virtual memory");
    exit(1);
}

void* mem_alloc_or_die(size_t size)
{
    void* p = malloc(size);
    if (!p)
        mem_fatal();
    return p;
}

char* mem_strdup_or_die(const char* text)
{
    // The count includes the terminating zero.
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(mem_alloc_or_die(n));
    memcpy(copy, text, n);
    return copy;
}
