// host_input.h: input devices the way the platform layer's device roll call expects them:
// the system mouse as "Mouse" (buffered records, relative axes X, Y and wheel, 5 buttons)
// and one device per SDL joystick as "Joystick N" (state reads, absolute axes scaled to
// the range asked for). Which names they get on the game's side is the platform's choice.
#pragma once
#include <cstdint>

struct HostDevice;
struct HostWindow;

enum { HOST_DEVICE_NAME_MAX = 128 };
enum HostObjectType { HOST_OBJECT_RELATIVE_AXIS = 1, HOST_OBJECT_ABSOLUTE_AXIS = 2, HOST_OBJECT_BUTTON = 4 };

struct HostDeviceInfo {
    char instance_name[HOST_DEVICE_NAME_MAX]; // "Mouse", "Joystick 1", ...
    char product_name[HOST_DEVICE_NAME_MAX];  // what the driver calls it
};

struct HostDeviceCaps {
    int axes, buttons;
    int must_poll; // state must be fetched with host_device_poll first
};

struct HostDeviceObject {
    char name[64];
    int type; // HostObjectType
};

// Axes as 32-bit integers at 4 * index, then one byte per button, rounded up to 4 bytes.
struct HostDataFormat {
    int relative; // axes report motion
    int axes, buttons;
    int data_size;
};

struct HostDeviceRecord {
    uint32_t offset;  // into the data format
    int32_t data;     // axis value or motion; buttons 0x80 pressed, 0 released
    uint64_t time_ms; // host_time_ms() clock
};

// ---- roll call --------------------------------------------------------------------
int  host_devices_open();  // starts the joystick service; 0 when there is none
void host_devices_close(); // balances host_devices_open
int  host_device_count();  // the mouse, then every attached joystick
int  host_device_info(int index, HostDeviceInfo* info);

// ---- one device -------------------------------------------------------------------
HostDevice* host_device_create(int index); // null when it cannot be opened
void host_device_release(HostDevice* device);
int  host_device_caps(HostDevice* device, HostDeviceCaps* caps);
// Fills at most max objects of the kinds in type_mask; returns how many the device has,
// or -1 when it cannot tell.
int  host_device_objects(HostDevice* device, int type_mask, HostDeviceObject* out, int max);
int  host_device_set_format(HostDevice* device, const HostDataFormat* format);
int  host_device_set_buffer(HostDevice* device, int records); // 0: the device has no buffer
int  host_device_set_range(HostDevice* device, int axis, int32_t low, int32_t high);
// Only joysticks accept exclusive use; the mouse stays shared with the desktop.
int  host_device_set_cooperation(HostDevice* device, HostWindow* window, int exclusive);
int  host_device_acquire(HostDevice* device);
void host_device_unacquire(HostDevice* device);
int  host_device_poll(HostDevice* device);
int  host_device_read_state(HostDevice* device, void* buffer, int size); // 1 when read
// 1 when a record was taken, 0 when the buffer is empty, -1 when the device is not acquired.
int  host_device_read_record(HostDevice* device, HostDeviceRecord* record);

// ---- synthetic input for tests ----------------------------------------------------
// A virtual joystick with the given product name; its host device index, or -1.
int  host_joystick_attach_virtual(const char* name, int axes, int buttons);
int  host_joystick_set_virtual(int index, int axis, int button, int value); // axis or button -1
void host_joystick_detach_all_virtual();
// Appends a record to the mouse's buffer as if the driver had delivered it.
void host_mouse_inject_record(const HostDeviceRecord* record);
