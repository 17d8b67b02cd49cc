// msg.h: the ring of messages meant for the player. Every message also goes to the log.
// The heads-up display draws the newest message_visible lines, the console the last 50;
// the frame loop lowers message_visible when game_clock passes message_expiry.
#pragma once

enum { MESSAGE_LINES = 1000, MESSAGE_LINE_SIZE = 128, MESSAGE_VISIBLE_MAX = 5 };

struct MessageRing {
    char message_lines[MESSAGE_LINES][MESSAGE_LINE_SIZE]; // at most 127 characters each
    int message_next;      // 0..999: the line the next message overwrites
    int message_visible;   // 0..5
    double message_expiry; // game_clock at which message_visible next drops by one
};

extern MessageRing message_ring;

// Logs the text (adding a line feed when it has none) and stores its first 127
// characters as the newest line. Main thread only.
void msg_post(const char* text);
// msg_post of a printf-style text.
void msg_postf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Steps 2 to 5 of msg_post for a text already logged by the caller.
void msg_store(const char* text);
