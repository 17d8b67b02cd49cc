/*
 * Formats a message, logs it in full, then stores it cut to size in a ring: msg_postf hands over
 * to msg_post, which calls msg_store.
 */
#include "engine/msg.h"

#include "engine/game_clock.h"
#include "engine/talc_base.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

MessageRing message_ring;
double game_clock = 0.0;

void msg_store(const char* text)
{
    int i = message_ring.message_next;
    message_ring.message_next = i + 1 == MESSAGE_LINES ? 0 : i + 1;
    char* line = message_ring.message_lines[i];
    snprintf(line, MESSAGE_LINE_SIZE, "%s", text);
    if (message_ring.message_visible < MESSAGE_VISIBLE_MAX)
        message_ring.message_visible++;
    // One deadline serves all visible lines: a message at 11.5 moves an expiry of 12.0 to 13.5.
    message_ring.message_expiry = game_clock + 2.0;
}

void msg_post(const char* text)
{
    size_t n = strlen(text);
    talc_log_printf(n > 0 && text[n - 1] == '\n' ? "%s" : "%s\n", text);
    msg_store(text);
}

void msg_postf(const char* format, ...)
{
    // Formatted in full, like a text handed to msg_post: the log gets all of it.
    char small[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // n leaves out the terminator: 1023 fits, 1024 takes the string below.
    if (n < int(sizeof small)) {
        va_end(again);
        msg_post(n < 0 ? "" : small);
        return;
    }
    std::string text(size_t(n) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    msg_post(text.c_str());
}
