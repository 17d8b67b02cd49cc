// talc_window_internal.h: the window record shared by the window and input modules, the
// window procedure, the mode list over a replaceable mode source, and the input layer's
// internal operations (event ring, aliases, axis names, device roll call, interning).
#pragma once
#include "engine/talc_base.h"
#include "platform/host/host_window.h"
#include "platform/talc_input.h"
#include "platform/talc_window.h"

#include <cstdint>

struct HostDevice;

enum : unsigned {
    TALC_MODE_OPENGL = 1,
    TALC_MODE_THREADED = 2,
    TALC_MODE_FULLSCREEN = 4,
};

enum : unsigned {
    TALC_OPTION_FULLSCREEN = 1,
    TALC_OPTION_THREADED = 2,
};

// Private window messages.
enum : uint32_t {
    TALC_MSG_READY = 0x8000,
    TALC_MSG_CLOSE = 0x8001,
    TALC_MSG_DONE = 0x8002,
    TALC_MSG_FULLSCREEN = 0x8006,
    TALC_MSG_WINDOWED = 0x8007,
};

struct TalcEventQueue {
    int head, count;
    uint32_t codes[TALC_EVENT_RING_SIZE]; // bit 31 set: released
    long seconds[TALC_EVENT_RING_SIZE];
    long microseconds[TALC_EVENT_RING_SIZE];
};

struct TalcGl {
    HostPixelFormat format;
    int format_index;
    HostGlContext* context;
};

struct TalcWindow {
    HostWindow* handle;
    HostWindow* device_context; // the same surface; kept for the window's life
    TalcFrame frame;
    int client_width, client_height;
    int colour_bits;
    int mode_width, mode_height;
    const char* title;
    TalcMutex lock; // client size and suspended flag; held from frame begin to end
    TalcDevice* devices;
    GrowArray axis_collector; // const char* entries, null-terminated once closed
    const char** axis_names;
    TalcMutex queue_lock;
    TalcEventQueue queue;
    unsigned options;
    int close_flag, suspended;
    unsigned mode_flags;
    TalcGl* gl;
    HostPixelFormat requested_format; // surfaces take their format when they are made
    int input_service;                // the joystick service was started for this window
    char title_text[1];               // the title copy, allocated to its full length
};

struct TalcDevice {
    TalcDevice* next;
    TalcWindow* window;
    char* name;
    int code_base;
    int open_axis_count;
    int buttons_enabled;
    int button_count, axis_count;
    int (*enable_buttons)(TalcDevice* d);
    int (*open_axes)(TalcDevice* d);
    void (*close_axes)(TalcDevice* d);
    int (*read_axis)(TalcDevice* d, int index);
    void (*poll)(TalcDevice* d);
    void (*destroy)(TalcDevice* d);
};

// ---- window record and procedure --------------------------------------------------
// A zero-filled record with the fields of an open filled in, and no window yet.
TalcWindow* talc_window_record_new(const char* title, int width, int height, unsigned flags);
int  talc_window_record_locks(TalcWindow* w); // creates both locks; 0 on failure
void talc_window_record_free(TalcWindow* w);  // closes the locks and frees
// w may be null (no record attached yet); host may be null for a window without surface.
intptr_t talc_window_procedure(TalcWindow* w, HostWindow* host, const HostMessage* m);
void talc_window_key_aliases(); // "cursor-left" and friends, added by every open

// ---- modes ------------------------------------------------------------------------
struct TalcModeSource {
    int (*current)(HostDisplayMode* mode);
    int (*mode)(int index, HostDisplayMode* mode);
};
// Null restores the host's display; forgets the list built so far.
void talc_display_set_source(const TalcModeSource* source);
// A new list from source (malloc; the caller frees), null without memory.
TalcDisplayMode* talc_modes_build(const TalcModeSource* source);
void talc_mode_choose(const TalcDisplayMode* list, int width, int height, int desktop_width,
                      int desktop_height, int* chosen_width, int* chosen_height);
void talc_desktop_size(int* width, int* height); // 640 x 480 when unknown

// ---- events -----------------------------------------------------------------------
int  talc_event_ring_put(TalcEventQueue* q, int code, int pressed, long seconds, long microseconds);
// due null: take any; otherwise only an event stamped no later than due_seconds/due_us.
int  talc_event_ring_take(TalcEventQueue* q, TalcEvent* event, const long* due_seconds, const long* due_us);
void talc_event_queue(TalcWindow* w, int code, int pressed, long seconds, long microseconds);
void talc_event_queue_now(TalcWindow* w, int code, int pressed);

// ---- names, aliases, axis names ---------------------------------------------------
const char* talc_intern(const char* text); // the one stored copy; null without memory
void talc_alias_add(const char* alias, const char* target);
const char* talc_alias_target(const char* name); // null when name is no alias
void talc_axis_name_add(TalcWindow* w, const char* name);
void talc_axis_names_close(TalcWindow* w);

// ---- devices ----------------------------------------------------------------------
void talc_input_devices_open(TalcWindow* w);    // the roll call, then the cursor device
void talc_input_devices_destroy(TalcWindow* w);
int  talc_device_code_base(TalcWindow* w, const char* name);
TalcDevice* talc_device_find(TalcWindow* w, const char* name); // exact name; null when none
// Sets up one host device under instance_name; 0 means stop the roll call.
int  talc_device_setup(TalcWindow* w, int host_index, const char* instance_name, const char* product_name);
void talc_cursor_device_add(TalcWindow* w);
