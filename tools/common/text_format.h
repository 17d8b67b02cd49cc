// text_format.h: printf-style formatting into a std::string, for the data writers.
#pragma once
#include <string>

// The whole formatted text, however long.
std::string text_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
