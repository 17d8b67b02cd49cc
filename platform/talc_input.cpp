/*
 * Gathers window and device input into one time-ordered queue and translates key, button and alias
 * names to codes and back. Events go in through talc_event_queue and come out through next_event,
 * which pumps the window first and polls devices just when nothing is due. A name is first
 * replaced by its alias target, then looked up in the tables, then read as a number or a device
 * button. Interned strings, aliases and system names are shared by the whole process without a
 * lock; the queue belongs to a window and is guarded by its queue_lock.
 */
#include "platform/talc_input.h"
#include "platform/talc_window_internal.h"

#include "platform/host/host_window.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// ---- tables -----------------------------------------------------------------------

struct NamedCode {
    const char* name;
    int value;
};

// These values are whole event codes; the rows of builtin_names hold bare scan codes, to which
// TALC_CODE_KEY is added on lookup.
const NamedCode special_names[] = {
    { "Close", TALC_CODE_CLOSE },
    { "Mouse Left", TALC_CODE_MOUSE_LEFT },
    { "Mouse Middle", TALC_CODE_MOUSE_MIDDLE },
    { "Mouse Right", TALC_CODE_MOUSE_RIGHT },
};

// Set-1 scan codes, the extended ones with 0x100 added. The first row for a code names it.
const NamedCode builtin_names[] = {
    { "Esc", 0x01 },
    { "0", 0x0B }, { "1", 0x02 }, { "2", 0x03 }, { "3", 0x04 }, { "4", 0x05 },
    { "5", 0x06 }, { "6", 0x07 }, { "7", 0x08 }, { "8", 0x09 }, { "9", 0x0A },
    { "A", 0x1E }, { "B", 0x30 }, { "C", 0x2E }, { "D", 0x20 }, { "E", 0x12 }, { "F", 0x21 },
    { "G", 0x22 }, { "H", 0x23 }, { "I", 0x17 }, { "J", 0x24 }, { "K", 0x25 }, { "L", 0x26 },
    { "M", 0x32 }, { "N", 0x31 }, { "O", 0x18 }, { "P", 0x19 }, { "Q", 0x10 }, { "R", 0x13 },
    { "S", 0x1F }, { "T", 0x14 }, { "U", 0x16 }, { "V", 0x2F }, { "W", 0x11 }, { "X", 0x2D },
    { "Y", 0x15 }, { "Z", 0x2C },
    { "-", 0x0C }, { "=", 0x0D }, { "[", 0x1A }, { "]", 0x1B }, { ";", 0x27 }, { "'", 0x28 },
    { "`", 0x29 }, { "\\", 0x2B }, { ",", 0x33 }, { ".", 0x34 }, { "/", 0x35 },
    { "Backspace", 0x0E }, { "Tab", 0x0F }, { "Enter", 0x1C }, { "Left Ctrl", 0x1D },
    { "Left Shift", 0x2A }, { "Right Shift", 0x36 }, { "Space", 0x39 }, { " ", 0x39 },
    { "Caps Lock", 0x3A }, { "Right Ctrl", 0x11D }, { "Insert", 0x152 }, { "Delete", 0x153 },
    { "Home", 0x147 }, { "End", 0x14F }, { "Page Up", 0x149 }, { "Page Down", 0x151 },
    { "Up", 0x148 }, { "Down", 0x150 }, { "Left", 0x14B }, { "Right", 0x14D },
    { "F1", 0x3B }, { "F2", 0x3C }, { "F3", 0x3D }, { "F4", 0x3E }, { "F5", 0x3F },
    { "F6", 0x40 }, { "F7", 0x41 }, { "F8", 0x42 }, { "F9", 0x43 }, { "F10", 0x44 },
    { "F11", 0x57 }, { "F12", 0x58 },
    { "Pause", 0x45 }, { "Num Lock", 0x145 }, { "Keypad /", 0x135 }, { "Keypad *", 0x37 },
    { "Keypad -", 0x4A }, { "Keypad 7", 0x47 }, { "Keypad 8", 0x48 }, { "Keypad 9", 0x49 },
    { "Keypad +", 0x4E }, { "Keypad 4", 0x4B }, { "Keypad 5", 0x4C }, { "Keypad 6", 0x4D },
    { "Keypad 1", 0x4F }, { "Keypad 2", 0x50 }, { "Keypad 3", 0x51 }, { "Keypad Enter", 0x11C },
    { "Keypad 0", 0x52 }, { "Keypad .", 0x53 },
};
static_assert(sizeof builtin_names / sizeof builtin_names[0] == 98);

constexpr int SYSTEM_NAMES = 512;
// Null until fill_system_names has run, afterwards an interned name or an empty string, so both
// lookup directions call it before they read a slot.
const char* system_names[SYSTEM_NAMES];
bool system_names_filled = false;

// Returns the first row, so 0x39 gives "Space" and not " "; null when no row has the code.
const NamedCode* builtin_for(int scan)
{
    for (const NamedCode& b : builtin_names)
        if (b.value == scan)
            return &b;
    return nullptr;
}

// The system's names serve the keys that the built-in rows leave unnamed; the rows keep
// their own spelling so that saved bindings read the same everywhere.
void fill_system_names()
{
    if (system_names_filled)
        return;
    for (int i = 0; i < SYSTEM_NAMES; i++) {
        const char* name = builtin_for(i) ? "" : host_key_name(i);
        const char* kept = name && *name ? talc_intern(name) : nullptr;
        system_names[i] = kept ? kept : "";
    }
    system_names_filled = true;
}

// Whitespace and '_' count as a blank; letters compare without case.
int loose_char(unsigned char c)
{
    // One blank matches exactly one blank: "left_ctrl" equals "Left Ctrl", but "LeftCtrl" does
    // not.
    if (isspace(c) || c == '_')
        return ' ';
    return tolower(c);
}

bool loose_equal(const char* a, const char* b)
{
    for (;; a++, b++) {
        if (loose_char(static_cast<unsigned char>(*a)) != loose_char(static_cast<unsigned char>(*b)))
            return false;
        // Both characters matched, and the terminator folds only to itself, so both strings end
        // here.
        if (!*a)
            return true;
    }
}

// Searches the special names, then the system's, then the built-in rows, and writes *code on a
// match alone. "A" has scan code 0x1E and yields 0x101E.
bool find_named(const char* name, bool loose, int* code)
{
    auto same = [&](const char* candidate) {
        return loose ? loose_equal(name, candidate) : strcmp(name, candidate) == 0;
    };
    for (const NamedCode& s : special_names)
        if (same(s.name)) {
            *code = s.value;
            return true;
        }
    for (int i = 0; i < SYSTEM_NAMES; i++)
        if (*system_names[i] && same(system_names[i])) {
            *code = TALC_CODE_KEY + i;
            return true;
        }
    for (const NamedCode& b : builtin_names)
        if (same(b.name)) {
            *code = TALC_CODE_KEY + b.value;
            return true;
        }
    return false;
}

// ---- interning and aliases --------------------------------------------------------

GrowArray interned = {}; // const char*, sorted by strcmp

struct Alias {
    Alias* next;
    const char* alias;
    const char* target;
};
Alias* aliases = nullptr; // newest first, never freed

// Strictly later: equal times give false, which keeps equal events in arrival order. Seconds
// decide first, so microseconds must stay below one million.
bool later(long s1, long us1, long s2, long us2)
{
    return s1 > s2 || (s1 == s2 && us1 > us2);
}

} // namespace

// Returns the one shared copy of a text, so two interned strings are equal exactly when their
// pointers are. Null means out of memory.
const char* talc_intern(const char* text)
{
    if (!interned.data && !talc_array_init(&interned, sizeof(char*)))
        return nullptr;
    char** list = talc_array_items<char*>(&interned);
    // The search ends with lo at the place where the new text keeps the list sorted.
    int lo = 0, hi = interned.count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(list[mid], text);
        if (c == 0)
            return list[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (!copy)
        return nullptr;
    memcpy(copy, text, n);
    if (!talc_array_append(&interned, nullptr)) {
        free(copy);
        return nullptr;
    }
    // Growing may have moved the storage, so the pointer is fetched again.
    list = talc_array_items<char*>(&interned);
    // count already includes the new slot: with four old entries and lo at 1 it is 5, and three
    // pointers move up.
    memmove(list + lo + 1, list + lo, sizeof(char*) * size_t(interned.count - 1 - lo));
    list[lo] = copy;
    return copy;
}

// The first definition of an alias wins. Names are compared exactly, and the target is not checked
// to exist.
void talc_alias_add(const char* alias, const char* target)
{
    if (talc_alias_target(alias)) {
        talc_log_printf("Second alias for '%s' ('%s') ignored\n", alias, target);
        return;
    }
    size_t na = strlen(alias) + 1, nt = strlen(target) + 1;
    Alias* a = static_cast<Alias*>(malloc(sizeof(Alias) + na + nt));
    if (!a) {
        talc_log_printf("Can't alias %s to %s -- out of memory\n", alias, target);
        return;
    }
    char* text = reinterpret_cast<char*>(a + 1);
    memcpy(text, alias, na);
    memcpy(text + na, target, nt);
    a->alias = text;
    a->target = text + na;
    a->next = aliases;
    aliases = a;
}

const char* talc_alias_target(const char* name)
{
    // A single step: a target that is itself an alias is not followed further.
    for (Alias* a = aliases; a; a = a->next)
        if (strcmp(a->alias, name) == 0)
            return a->target;
    return nullptr;
}

void talc_axis_name_add(TalcWindow* w, const char* name)
{
    const char* kept = talc_intern(name);
    if (!kept)
        return;
    if (!w->axis_collector.data && !talc_array_init(&w->axis_collector, sizeof(char*)))
        return;
    const char** list = talc_array_items<const char*>(&w->axis_collector);
    // Both sides are interned, so comparing pointers is enough to drop duplicates.
    for (int i = 0; i < w->axis_collector.count; i++)
        if (list[i] == kept)
            return;
    talc_array_append(&w->axis_collector, &kept);
}

// Publishes the list after the last append, because an append may move the storage. Names have to
// be added before this call; on failure axis_names is left as it was.
void talc_axis_names_close(TalcWindow* w)
{
    if (!w->axis_collector.data && !talc_array_init(&w->axis_collector, sizeof(char*)))
        return;
    if (talc_array_append(&w->axis_collector, nullptr))
        w->axis_names = talc_array_items<const char*>(&w->axis_collector);
}

// ---- the ring ---------------------------------------------------------------------

int talc_event_ring_put(TalcEventQueue* q, int code, int pressed, long seconds, long microseconds)
{
    // A full ring refuses the new event and keeps the older ones.
    if (q->count >= TALC_EVENT_RING_SIZE)
        return 0;
    // First slot after the newest event: head 250 with 10 events gives 260 % 256 = 4.
    int at = (q->head + q->count) % TALC_EVENT_RING_SIZE;
    // The top bit marks a release, which leaves 31 bits for the code.
    q->codes[at] = uint32_t(code) & 0x7FFFFFFFu;
    if (!pressed)
        q->codes[at] |= 0x80000000u;
    q->seconds[at] = seconds;
    q->microseconds[at] = microseconds;
    q->count++;
    // Walk the new event towards the head past every later one; equal times stay in
    // arrival order.
    for (int k = q->count - 1; k > 0; k--) {
        int i = (q->head + k) % TALC_EVENT_RING_SIZE;
        int j = (q->head + k - 1) % TALC_EVENT_RING_SIZE;
        // The events before this one are already sorted, so the first that is not later ends the
        // walk.
        if (!later(q->seconds[j], q->microseconds[j], q->seconds[i], q->microseconds[i]))
            break;
        uint32_t c = q->codes[i];
        long s = q->seconds[i], us = q->microseconds[i];
        q->codes[i] = q->codes[j];
        q->seconds[i] = q->seconds[j];
        q->microseconds[i] = q->microseconds[j];
        q->codes[j] = c;
        q->seconds[j] = s;
        q->microseconds[j] = us;
    }
    return 1;
}

int talc_event_ring_take(TalcEventQueue* q, TalcEvent* event, const long* due_seconds, const long* due_us)
{
    if (q->count == 0)
        return 0;
    int h = q->head;
    // The head is the oldest event, so it alone decides. An event stamped exactly at the limit is
    // taken; a null limit takes whatever is first.
    if (due_seconds && later(q->seconds[h], q->microseconds[h], *due_seconds, *due_us))
        return 0;
    event->code = int(q->codes[h] & 0x7FFFFFFFu);
    event->pressed = (q->codes[h] & 0x80000000u) == 0;
    event->seconds = q->seconds[h];
    event->microseconds = q->microseconds[h];
    q->head = (h + 1) % TALC_EVENT_RING_SIZE;
    q->count--;
    return 1;
}

void talc_event_queue(TalcWindow* w, int code, int pressed, long seconds, long microseconds)
{
    talc_mutex_lock(w->queue_lock);
    talc_event_ring_put(&w->queue, code, pressed, seconds, microseconds);
    talc_mutex_unlock(w->queue_lock);
}

void talc_event_queue_now(TalcWindow* w, int code, int pressed)
{
    long s, us;
    talc_time_now(&s, &us);
    talc_event_queue(w, code, pressed, s, us);
}

namespace {

int take_locked(TalcWindow* w, TalcEvent* e, const long* due_s, const long* due_us)
{
    talc_mutex_lock(w->queue_lock);
    int taken = talc_event_ring_take(&w->queue, e, due_s, due_us);
    talc_mutex_unlock(w->queue_lock);
    return taken;
}

int next_event(TalcWindow* w, int* code, int* pressed, const long* due_s, const long* due_us)
{
    host_messages_pump(); // the window procedure queues what it is handed
    TalcEvent e;
    int taken = take_locked(w, &e, due_s, due_us);
    if (!taken) {
        // The lock must be free here: poll queues events through talc_event_queue, which takes it.
        for (TalcDevice* d = w->devices; d; d = d->next)
            if (d->buttons_enabled)
                d->poll(d);
        taken = take_locked(w, &e, due_s, due_us);
    }
    if (taken) {
        *code = e.code;
        *pressed = e.pressed;
    }
    return taken;
}

} // namespace

int talc_event_next_until(TalcWindow* window, int* code, int* pressed, long seconds, long microseconds)
{
    return next_event(window, code, pressed, &seconds, &microseconds);
}

int talc_event_next(TalcWindow* window, int* code, int* pressed)
{
    return next_event(window, code, pressed, nullptr, nullptr);
}

// ---- names ------------------------------------------------------------------------

int talc_key_code(TalcWindow* window, int* code, const char* name)
{
    fill_system_names();
    const char* target = talc_alias_target(name);
    if (target)
        name = target;
    // An exact match anywhere beats a loose one, so the loose pass runs only after the exact pass
    // has failed in every table.
    if (find_named(name, false, code) || find_named(name, true, code))
        return 1;
    unsigned number = 0;
    char tail;
    // The extra %c catches trailing text: "0x1c" converts one item and gives 0x101C, while "0x1cz"
    // converts two and falls through.
    if (sscanf(name, "0x%x%c", &number, &tail) == 1 && number <= 0x1FF) {
        *code = TALC_CODE_KEY + int(number);
        return 1;
    }
    char device[64];
    int button = -1;
    // Accepts "Mouse.key[0]" and "Mouse button 0". 63 characters and the terminator fill the
    // device buffer.
    if (sscanf(name, "%63[^.].key[%d]", device, &button) == 2 || sscanf(name, "%63s button %d", device, &button) == 2) {
        if (button < 0 || button > 255)
            return 0;
        TalcDevice* d = talc_device_find(window, device);
        if (!d || button >= d->button_count)
            return 0;
        // next_event skips devices whose flag is zero, so this call is what makes it poll the
        // device.
        d->buttons_enabled = d->enable_buttons(d);
        *code = d->code_base | button;
        return 1;
    }
    return 0;
}

const char* talc_key_name(TalcWindow* window, int code)
{
    fill_system_names();
    for (const NamedCode& s : special_names)
        if (s.value == code)
            return s.name;
    if (code >= TALC_CODE_KEY && code < TALC_CODE_KEY + SYSTEM_NAMES) {
        int scan = code - TALC_CODE_KEY;
        if (*system_names[scan])
            return system_names[scan];
        const NamedCode* b = builtin_for(scan);
        if (b)
            return b->name;
        char hex[16];
        // An unnamed key gets its number, in the form that talc_key_code reads back.
        snprintf(hex, sizeof hex, "0x%x", scan);
        return talc_intern(hex);
    }
    // A device that found no free base has 0, which would claim every character code.
    int base = code & 0x7FFF0000;
    for (TalcDevice* d = window->devices; d; d = d->next)
        if (d->code_base != 0 && d->code_base == base) {
            char text[1100];
            snprintf(text, sizeof text, "%.1000s button %d", d->name, code & 0xFF);
            return talc_intern(text);
        }
    // Typed characters, 0 to 255, end here, since a base of 0 matches no device.
    return nullptr;
}
