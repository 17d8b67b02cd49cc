// mem.h: allocation that ends the program when memory is exhausted.
// The platform layer registers how to close the audio output and the window, which the
// fatal path must do before its message box (closing the window restores the display).
#pragma once
#include <cstddef>

typedef void (*MemCloseHook)();

// Either hook may be null; each is called only when set. The two single setters let the
// audio and window modules register independently without clobbering each other.
void mem_set_fatal_hooks(MemCloseHook close_audio, MemCloseHook close_window);
void mem_set_close_audio_hook(MemCloseHook close_audio);
void mem_set_close_window_hook(MemCloseHook close_window);

void* mem_alloc_or_die(size_t size);       // never null
char* mem_strdup_or_die(const char* text); // a heap copy; never null

// Closes audio and window, shows "Error" / "Out of virtual memory", exits with code 1.
[[noreturn]] void mem_fatal();
