// talc_fatal.h: what the fatal allocation path must close before its message box: the
// open audio output and the open window (closing it restores the display mode). The
// audio and window modules each close only what they have open.
#pragma once

// Registers both with the fatal path; opening audio or a window calls it (repeating it
// changes nothing).
void talc_fatal_hooks_install();

// Each a no-op when nothing of its kind is open.
void talc_audio_close_on_fatal();
void talc_window_close_on_fatal();
