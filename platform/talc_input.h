// talc_input.h: the window's input: a ring of 256 time-stamped events filled by the window
// procedure and the devices, key and button names both ways, key aliases, and named axes
// of the devices found when the window opened. Only the main thread calls these.
#pragma once

struct TalcWindow;
struct TalcDevice;

// Event codes: 0-255 typed characters (presses only); TALC_CODE_KEY + set-1 scan code
// (bit 8 the extended-key bit); the window's mouse buttons; Close; and a device's code
// base (bits 16-30) | button index for device buttons.
enum : int {
    TALC_CODE_KEY = 0x1000,
    TALC_CODE_MOUSE_LEFT = 0x2000,
    TALC_CODE_MOUSE_MIDDLE = 0x2001,
    TALC_CODE_MOUSE_RIGHT = 0x2002,
    TALC_CODE_CLOSE = 0xDEAD,
};

enum { TALC_EVENT_RING_SIZE = 256 };

struct TalcEvent {
    int code;     // 31 bits
    int pressed;  // 1 pressed, 0 released
    long seconds, microseconds; // talc_time_now clock
};

struct TalcAxis {
    TalcDevice* device;
    int index;
};

// ---- events -----------------------------------------------------------------------
// Pumps the window, then takes the oldest event stamped no later than the given time;
// when there is none, polls the devices whose buttons were named and tries once more.
int talc_event_next_until(TalcWindow* window, int* code, int* pressed, long seconds, long microseconds);
int talc_event_next(TalcWindow* window, int* code, int* pressed); // without a time limit

// ---- names ------------------------------------------------------------------------
// 1 and the code for a key, button or alias name; naming a device button enables its events.
int talc_key_code(TalcWindow* window, int* code, const char* name);
const char* talc_key_name(TalcWindow* window, int code); // kept for the run; null: no name

// ---- axes -------------------------------------------------------------------------
// Names like "Joystick1.axis[0]" or "Joystick1 axis 0", or an alias. Values: joystick axes
// -0x7FFF..0x7FFF, relative (mouse) axes the motion since the last read, cursor axes the
// pointer in client pixels (x for axis 0, y otherwise).
TalcAxis* talc_axis_open(TalcWindow* window, const char* name); // null: no such axis
int  talc_axis_read(TalcAxis* axis);
void talc_axis_close(TalcAxis* axis);
