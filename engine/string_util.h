// string_util.h: the table of interned long-lived names, companion-name derivation and
// reading numbers out of text that came from files or the player.
#pragma once

// The one stored copy of a string equal to text; never free or change it. Main thread only.
const char* string_intern(const char* text);

// text without suffix, followed by replacement (from mem_alloc_or_die; the caller frees);
// null when text does not end with suffix.
char* string_replace_suffix(const char* text, const char* suffix, const char* replacement);

// "%d" at the start of text (white space skipped, an optional sign, decimal digits, any
// text after): 1 and *out set when the number fits an int; 0 and *out unchanged otherwise.
int string_read_int(const char* text, int* out);
