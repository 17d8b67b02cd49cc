/*
 * Keeps one process-wide log, looks up bracketed settings in an environment text, measures and
 * waits time, and grows the arrays that lists are built on; mutexes and the message box pass
 * straight to the host layer. Log and option state is filled in on first use and kept until the
 * reset functions forget it. The first log call decides where the log goes, and while no file is
 * open the messages are dropped. Bad option values are themselves reported through the log.
 */
#include "engine/talc_base.h"
#include "engine/talc_base_internal.h"

#include "platform/host/host_box.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_thread.h"

#include <cassert>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

// ---- log --------------------------------------------------------------------------

namespace {
FILE* log_file = nullptr;
bool log_set_up = false;
std::mutex log_lock; // keeps each call's line unbroken between threads

const char LOG_REQUEST[] = "TALC_LOGFILE=";

// TALC_LOGFILE in the environment wins over a request in the first message. With neither, the log
// stays closed but still counts as set up, so the choice is made once.
void log_set_up_from(const char* first_message, bool* was_request)
{
    const char* env = getenv("TALC_LOGFILE");
    *was_request = strncmp(first_message, LOG_REQUEST, sizeof LOG_REQUEST - 1) == 0;
    std::string path;
    bool have_path = false;
    if (env) {
        path = env;
        have_path = true;
    } else if (*was_request) {
        path = first_message + sizeof LOG_REQUEST - 1;
        have_path = true;
    }
    // Must come before the two lines logged below: they re-enter talc_log_vprintf, which would
    // otherwise start the set-up again.
    log_set_up = true;
    if (!have_path)
        return;
    const char* mode = "w";
    // ">>" has to be tested before ">", which it also starts with. ">>run.log" appends to run.log;
    // ">run.log" overwrites it, as a bare path does.
    if (path.rfind(">>", 0) == 0) {
        path.erase(0, 2);
        mode = "a";
    } else if (path.rfind(">", 0) == 0) {
        path.erase(0, 1);
    }
    log_file = fopen(path.c_str(), mode);
    if (!log_file)
        return;
    talc_log_printf("Logfile \"%s\" opened\n", path.c_str());
    talc_log_printf("TALC 0.31\n");
}

void log_write(const char* format, va_list args)
{
    long s = 0, us = 0;
    talc_time_now(&s, &us);
    char prefix[64];
    talc_log_format_prefix(prefix, sizeof prefix, s, us);
    std::lock_guard<std::mutex> hold(log_lock);
    fputs(prefix, log_file);
    vfprintf(log_file, format, args);
    fflush(log_file);
}
} // namespace

void talc_log_format_prefix(char* out, size_t size, long seconds, long microseconds)
{
    // 3725 s and 456789 us give "[1:02:05.45] "; the hundredths are cut, not rounded.
    snprintf(out, size, "[%ld:%02ld:%02ld.%02ld] ", seconds / 3600, seconds / 60 % 60, seconds % 60,
             microseconds / 10000);
}

void talc_log_vprintf(const char* format, va_list args)
{
    if (!log_set_up) {
        // The set-up request is a literal text, never a format with arguments.
        va_list copy;
        // Formatting uses up a va_list, and log_write still needs args when the first message
        // turns out to be an ordinary one.
        va_copy(copy, args);
        char first[4096];
        vsnprintf(first, sizeof first, format, copy);
        va_end(copy);
        bool was_request = false;
        log_set_up_from(first, &was_request);
        if (was_request)
            return;
    }
    if (log_file)
        log_write(format, args);
}

void talc_log_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    talc_log_vprintf(format, args);
    va_end(args);
}

void talc_log_error(const char* text)
{
    talc_log_printf("Error: %s\n", text);
}

void talc_log_reset()
{
    std::lock_guard<std::mutex> hold(log_lock);
    if (log_file)
        fclose(log_file);
    log_file = nullptr;
    log_set_up = false;
}

// ---- options ----------------------------------------------------------------------

namespace {
bool options_fetched = false;
std::string options_text;

// The text right after "[name:", or null when the option is absent.
const char* option_value(const char* name)
{
    if (!options_fetched) {
        const char* env = getenv("TALC_OPTIONS");
        options_text = env ? env : "";
        options_fetched = true;
    }
    char key[64];
    // The bracket and colon belong to the key, so "box" cannot match inside "[errorbox:". The name
    // is cut at 60 characters, which with "[", ":" and the terminator takes 63 of the 64 bytes.
    snprintf(key, sizeof key, "[%.60s:", name);
    const char* at = strstr(options_text.c_str(), key);
    return at ? at + strlen(key) : nullptr;
}
} // namespace

void talc_options_reset()
{
    options_fetched = false;
    options_text.clear();
}

int talc_option_flag(const char* name, int default_value)
{
    const char* v = option_value(name);
    if (!v)
        return default_value;
    // The closing bracket is compared too, so a longer word such as "yesterday]" is unrecognized
    // instead of passing as yes.
    if (strncmp(v, "yes]", 4) == 0 || strncmp(v, "on]", 3) == 0)
        return 1;
    if (strncmp(v, "no]", 3) == 0 || strncmp(v, "off]", 4) == 0)
        return 0;
    talc_log_printf("unrecognized setting for %s\n", name);
    return default_value;
}

int talc_option_int(const char* name, int default_value)
{
    const char* v = option_value(name);
    if (!v)
        return default_value;
    char* end = nullptr;
    long n = strtol(v, &end, 10);
    if (end == v) {
        talc_log_printf("unrecognized setting for %s\n", name);
        return default_value;
    }
    // An out-of-range number saturates, as strtol itself does for a 32-bit long.
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return int(n);
}

// ---- time -------------------------------------------------------------------------

int talc_time_now(long* seconds, long* microseconds)
{
    uint64_t ms = host_time_ms();
    *seconds = long(ms / 1000);
    *microseconds = long(ms % 1000) * 1000;
    return 1;
}

long long talc_sleep_total_us(long seconds, long microseconds)
{
    // 64-bit microseconds that saturate: no interval wraps into a short or negative one.
    long long total = 0;
    // The sum can overflow only when both parts have the same sign, so the sign of seconds picks
    // the right end for either overflow.
    if (__builtin_mul_overflow((long long)seconds, 1000000LL, &total) ||
        __builtin_add_overflow(total, (long long)microseconds, &total))
        return seconds < 0 ? LLONG_MIN : LLONG_MAX;
    return total;
}

uint32_t talc_sleep_piece_ms(long long milliseconds)
{
    return milliseconds > TALC_SLEEP_PIECE_MS ? uint32_t(TALC_SLEEP_PIECE_MS) : uint32_t(milliseconds);
}

void talc_sleep(long seconds, long microseconds)
{
    // A negative interval is no wait at all.
    const long long total_us = talc_sleep_total_us(seconds, microseconds);
    if (total_us <= 0)
        return;
    uint64_t t0 = host_time_us();
    // 2500 us gives m = 2: 1 ms is slept and the remaining 1.5 ms polled, which absorbs a late
    // wake-up. With m = 1 that millisecond is slept, and below 1000 us there is only polling.
    long long m = total_us / 1000;
    // The host sleeps at most 2^32 - 1 ms at a time: a longer interval sleeps in pieces
    // instead of being cut short and spent polling.
    for (long long left = m >= 2 ? m - 1 : m; left > 0;) {
        const uint32_t piece = talc_sleep_piece_ms(left);
        host_sleep_ms(piece);
        left -= piece;
    }
    // Saturated intervals end at the last microsecond the clock can count.
    const uint64_t target = t0 > UINT64_MAX - uint64_t(total_us) ? UINT64_MAX - 1 : t0 + uint64_t(total_us);
    // The clock reads whole microseconds, so t0 may lie up to 1 us after the true start:
    // wait until the reading passes the target, never a fraction short of the interval.
    while (host_time_us() <= target)
        host_yield();
}

// ---- mutexes ----------------------------------------------------------------------

TalcMutex talc_mutex_create() { return host_mutex_create(); }
void talc_mutex_close(TalcMutex m) { host_mutex_close(m); }
int talc_mutex_lock(TalcMutex m) { return host_mutex_lock(m); }
void talc_mutex_unlock(TalcMutex m) { host_mutex_unlock(m); }

// ---- error box --------------------------------------------------------------------

int talc_error_box(const char* title, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The flag is inverted: a missing option defaults to 1 and passes 0, while "[errorbox:no]"
    // passes 1.
    return host_message_box(title, text, !talc_option_flag("errorbox", 1));
}

// ---- growable array ---------------------------------------------------------------

int talc_array_init(GrowArray* a, int element_size)
{
    a->data = malloc(size_t(TALC_ARRAY_INITIAL) * size_t(element_size));
    // After a failed allocation the array is still a valid empty one: capacity 0 makes the next
    // append try again with room for 16.
    a->capacity = a->data ? TALC_ARRAY_INITIAL : 0;
    a->count = 0;
    a->element_size = element_size;
    return a->data != nullptr;
}

int talc_array_append(GrowArray* a, const void* element)
{
    if (a->count >= a->capacity) {
        if (a->capacity > INT_MAX / 2) // the count is an int: it cannot pass 2^31
            return 0;
        int capacity = a->capacity > 0 ? a->capacity * 2 : TALC_ARRAY_INITIAL;
        // realloc leaves the old block alone when it fails, so a->data is replaced only after the
        // check. Growth may move the block: pointers to elements do not survive an append.
        void* grown = realloc(a->data, size_t(capacity) * size_t(a->element_size));
        if (!grown)
            return 0;
        a->data = grown;
        a->capacity = capacity;
    }
    char* slot = static_cast<char*>(a->data) + size_t(a->count) * size_t(a->element_size);
    if (element)
        memcpy(slot, element, size_t(a->element_size));
    else
        memset(slot, 0, size_t(a->element_size));
    a->count++;
    return 1;
}

void talc_array_remove(GrowArray* a, int index)
{
    assert(index >= 0 && index < a->count);
    char* base = static_cast<char*>(a->data);
    const size_t size = size_t(a->element_size);
    memmove(base + size_t(index) * size, base + size_t(index + 1) * size,
            size_t(a->count - index - 1) * size);
    a->count--;
}

void talc_array_free(GrowArray* a)
{
    // Frees the storage only; whatever the elements point to belongs to the caller. element_size
    // stays, so a later append can start the array afresh.
    free(a->data);
    a->data = nullptr;
    a->capacity = 0;
    a->count = 0;
}
