#include "engine/msg.h"

#include "engine/game_clock.h"
#include "engine/talc_base.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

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
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    msg_post(text);
}
