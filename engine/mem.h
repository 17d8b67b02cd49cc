// mem.h: allocation that ends the program when memory is exhausted.
// The platform layer registers how to close the audio output and the window, which the
// fatal path must do before its message box (closing the window restores the display).
#pragma once
#include <cstddef>

// The calls the fatal path makes upward; a null member is not called. Each closes only
// what is open, so the record can be set before anything opens.
struct MemHooks {
    void (*close_audio)();
    void (*close_window)();
};
// Copies *hooks; null clears them all.
void mem_set_hooks(const MemHooks* hooks);

void* mem_alloc_or_die(size_t size);       // never null
char* mem_strdup_or_die(const char* text); // a heap copy; never null

// Closes audio and window, shows "Error" / "Out of virtual memory", exits with code 1.
[[noreturn]] void mem_fatal();
