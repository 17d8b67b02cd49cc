// string_util.h: the table of interned long-lived names and companion-name derivation.
#pragma once

// The one stored copy of a string equal to text; never free or change it. Main thread only.
const char* string_intern(const char* text);

// text without suffix, followed by replacement (from mem_alloc_or_die; the caller frees);
// null when text does not end with suffix.
char* string_replace_suffix(const char* text, const char* suffix, const char* replacement);
