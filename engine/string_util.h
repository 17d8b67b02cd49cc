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

// 1 when text ends with suffix (an empty suffix always matches).
int string_ends_with(const char* text, const char* suffix);
// Byte by byte with ASCII letters lower-cased (the same in every locale): < 0 when a sorts
// before b, 0 when they are equal but for case, > 0 after.
int string_compare_nocase(const char* a, const char* b);
