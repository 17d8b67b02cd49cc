// talc_base.h: the lowest layer of the platform library: the one log file, the platform
// options from TALC_OPTIONS, the millisecond clock and precise sleep, mutexes, the error
// box and the growable array every list of the program uses.
#pragma once
#include <cassert>
#include <cstdarg>

// ---- log --------------------------------------------------------------------------
// The first call sets the log up from TALC_LOGFILE or from a "TALC_LOGFILE=path" request;
// afterwards each call writes "[h:mm:ss.cc] " and the text and flushes. No line end is added.
void talc_log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void talc_log_vprintf(const char* format, va_list args);
void talc_log_error(const char* text); // "Error: %s\n"

// ---- options ----------------------------------------------------------------------
// "[name:yes]" style pieces of TALC_OPTIONS; a bad value logs and gives the default.
int talc_option_flag(const char* name, int default_value);
int talc_option_int(const char* name, int default_value);

// ---- time -------------------------------------------------------------------------
// Milliseconds of the monotonic clock split into seconds and microseconds; returns 1.
int  talc_time_now(long* seconds, long* microseconds);
// Waits the relative time precisely: sleeps all but the last millisecond, then polls.
// A zero or negative interval returns at once.
void talc_sleep(long seconds, long microseconds);

// ---- mutexes ----------------------------------------------------------------------
struct HostMutex;
typedef HostMutex* TalcMutex;
TalcMutex talc_mutex_create();          // unowned; null when the system refuses
void      talc_mutex_close(TalcMutex m);
int       talc_mutex_lock(TalcMutex m); // 1 when obtained
void      talc_mutex_unlock(TalcMutex m);

// ---- error box --------------------------------------------------------------------
// Formats into 1024 characters and shows a modal box with an OK button; on standard
// error as "title: text" without a display or with [errorbox:no]. Returns 1 (OK).
int talc_error_box(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- growable array ---------------------------------------------------------------
enum { TALC_ARRAY_INITIAL = 16 };

struct GrowArray {
    void* data;
    int capacity;     // elements
    int count;        // elements, <= capacity
    int element_size; // bytes
};

int  talc_array_init(GrowArray* a, int element_size); // room for 16; 0 when out of memory
// Appends a copy of *element, or zeros when element is null; 0 (array unchanged) when it
// had to grow and could not.
int  talc_array_append(GrowArray* a, const void* element);
// Removes element index, moving the later ones down one place (order kept).
void talc_array_remove(GrowArray* a, int index);
void talc_array_free(GrowArray* a);

// Typed access: element index as a T. A wrong index or an element size that is not T's is
// a caller bug and asserts.
template <class T> T* talc_array_at(GrowArray* a, int index)
{
    assert(a->element_size == (int)sizeof(T) && index >= 0 && index < a->count);
    return static_cast<T*>(a->data) + index;
}
template <class T> const T* talc_array_at(const GrowArray* a, int index)
{
    assert(a->element_size == (int)sizeof(T) && index >= 0 && index < a->count);
    return static_cast<const T*>(a->data) + index;
}
// The whole array as Ts (count of them; null before the first init).
template <class T> T* talc_array_items(GrowArray* a)
{
    assert(a->element_size == (int)sizeof(T));
    return static_cast<T*>(a->data);
}
template <class T> const T* talc_array_items(const GrowArray* a)
{
    assert(a->element_size == (int)sizeof(T));
    return static_cast<const T*>(a->data);
}
