/*
 * Shows an SDL error box where a display is named, and otherwise, or when SDL cannot show it,
 * writes the message to standard error.
 */
#include "platform/host/host_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int host_display_available()
{
    const char* x = getenv("DISPLAY");
    const char* w = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int host_message_box(const char* title, const char* text, int to_stderr)
{
    if (!to_stderr && host_display_available()
        && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0)
        return 1;
    size_t n = strlen(text);
    // A line end is added only if text lacks one.
    fprintf(stderr, "%s: %s%s", title, text, (n > 0 && text[n - 1] == '\n') ? "" : "\n");
    fflush(stderr);
    return 1;
}
