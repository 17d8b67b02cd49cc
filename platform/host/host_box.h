// host_box.h: the modal message box with one OK button and no owner window.
#pragma once

int host_display_available(); // 1 when an X11 or Wayland display is named in the environment

// Shows title and text and waits for OK; with to_stderr set, or without a display,
// writes "title: text" to standard error instead. Returns 1 (the OK button).
int host_message_box(const char* title, const char* text, int to_stderr);
