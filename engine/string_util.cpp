/*
 * Helpers for text that outlives a call or comes from outside: one lasting copy per distinct
 * string, suffix tests and swaps, a range-checked integer read and a compare that ignores ASCII
 * case. The interned strings sit in a growable array, made on the first call and searched from the
 * front, so a miss costs one compare per stored string. The rest keep no state.
 */
#include "engine/string_util.h"

#include "engine/mem.h"
#include "engine/talc_base.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
GrowArray intern_table;
bool intern_ready = false;
} // namespace

const char* string_intern(const char* text)
{
    if (!intern_ready) {
        if (!talc_array_init(&intern_table, sizeof(char*)))
            mem_fatal();
        intern_ready = true;
    }
    char** entries = talc_array_items<char*>(&intern_table);
    for (int i = 0; i < intern_table.count; ++i)
        if (strcmp(entries[i], text) == 0)
            return entries[i];
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (!copy)
        mem_fatal();
    memcpy(copy, text, n);
    // A table that cannot grow still hands out the copy; it just is not shared.
    talc_array_append(&intern_table, &copy);
    return copy;
}

char* string_replace_suffix(const char* text, const char* suffix, const char* replacement)
{
    size_t n = strlen(text), s = strlen(suffix);
    if (n < s || strcmp(text + n - s, suffix) != 0)
        return nullptr;
    size_t r = strlen(replacement);
    char* out = static_cast<char*>(mem_alloc_or_die(n - s + r + 1));
    memcpy(out, text, n - s);
    memcpy(out + n - s, replacement, r + 1);
    return out;
}

int string_read_int(const char* text, int* out)
{
    // strtol reports overflow through errno and never clears it, so a stale ERANGE would reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return 0;
    *out = int(v);
    return 1;
}

int string_ends_with(const char* text, const char* suffix)
{
    const size_t n = strlen(text), k = strlen(suffix);
    return n >= k && memcmp(text + n - k, suffix, k) == 0;
}

int string_compare_nocase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // The unsigned char cast makes bytes above 127 sort after ASCII whether or not char is
        // signed.
        const int ca = (unsigned char)(*a >= 'A' && *a <= 'Z' ? *a + 32 : *a);
        const int cb = (unsigned char)(*b >= 'A' && *b <= 'Z' ? *b + 32 : *b);
        if (ca != cb || !ca)
            return ca - cb;
    }
}
