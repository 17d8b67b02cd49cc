/*
 * Formats into a stack buffer first, and again into an exactly sized string when that is too
 * small.
 */
#include "tools/common/text_format.h"

#include <cstdarg>
#include <cstdio>

std::string text_format(const char* format, ...)
{
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs this copy.
    va_copy(again, args);
    char small[512];
    const int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return std::string();
    }
    if (size_t(n) < sizeof small) {
        va_end(again);
        return std::string(small, size_t(n));
    }
    std::string text(size_t(n) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(size_t(n));
    return text;
}
