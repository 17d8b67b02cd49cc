#include "engine/mem.h"

#include "engine/talc_base.h"

#include <cstdlib>
#include <cstring>

namespace {
MemCloseHook hook_close_audio = nullptr;
MemCloseHook hook_close_window = nullptr;
} // namespace

void mem_set_fatal_hooks(MemCloseHook close_audio, MemCloseHook close_window)
{
    hook_close_audio = close_audio;
    hook_close_window = close_window;
}

void mem_set_close_audio_hook(MemCloseHook close_audio)
{
    hook_close_audio = close_audio;
}

void mem_set_close_window_hook(MemCloseHook close_window)
{
    hook_close_window = close_window;
}

void mem_fatal()
{
    if (hook_close_audio)
        hook_close_audio();
    if (hook_close_window)
        hook_close_window();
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
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(mem_alloc_or_die(n));
    memcpy(copy, text, n);
    return copy;
}
