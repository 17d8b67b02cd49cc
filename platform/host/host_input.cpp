/*
 * Presents the mouse and SDL joysticks as numbered devices behind one interface: index 0 is the
 * mouse, index n is SDL joystick n - 1. Mouse input is pushed in by the window's pump through
 * mouse_record, which queues it in each acquired mouse device that has a buffer; joystick state is
 * pulled from SDL when read. A caller opens the service, creates a device, sets its format,
 * acquires it, then polls and reads. State reads and record reads take from the same mouse queue,
 * so what one consumes the other no longer sees.
 */
#include "platform/host/host_input.h"
#include "platform/host/host_input_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace {

enum DeviceKind { KIND_MOUSE, KIND_JOYSTICK };
enum { MOUSE_AXES = 3, MOUSE_BUTTONS = 5 };

struct AxisRange {
    int32_t low = -32768, high = 32767;
};

} // namespace

// Which fields matter depends on kind: joystick stays null for a mouse, and buffer fills only for
// mice. A fresh device has no format, no buffer room and is not acquired.
struct HostDevice {
    DeviceKind kind;
    SDL_Joystick* joystick;
    HostDataFormat format;
    int format_set;
    int buffer_size;
    int acquired;
    std::deque<HostDeviceRecord> buffer;
    std::vector<AxisRange> ranges;
};

namespace {

// Counts successful opens, so that an extra close cannot take away a joystick service reference
// held by someone else. virtual_service counts the starts made for virtual joysticks.
int devices_users = 0;
std::vector<HostDevice*> mice; // every created mouse device gets the mouse's input
std::vector<SDL_Joystick*> virtual_handles;
int virtual_service = 0;

// SDL counts the starts of a subsystem, so each success here must be matched by one
// SDL_QuitSubSystem. The hints go in first so that they are in force when the subsystem comes up.
int joystick_service_start()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // State is read by polling; the focus of our window must not freeze it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return 0;
    // Nothing drains joystick events from the queue; the devices are polled instead.
    SDL_JoystickEventState(SDL_IGNORE);
    return 1;
}

void mouse_record(uint32_t offset, int32_t data, uint64_t time_ms)
{
    for (HostDevice* d : mice) {
        if (!d->acquired || d->buffer_size <= 0)
            continue;
        // SDL reports every small step of a fast mouse; motion that waits in the buffer
        // is summed into the waiting record of its axis so that it cannot crowd out the
        // buttons. Relative axes only ever add their records up, so nothing changes.
        if (offset < 4 * MOUSE_AXES) {
            // Motions of 3 and then 5 on one axis leave a single record of 8 with the later time.
            // A full buffer therefore still takes motion on an axis that already waits; only
            // records needing a new place are turned away.
            auto same_axis = [&](const HostDeviceRecord& r) { return r.offset == offset; };
            auto waiting = std::find_if(d->buffer.rbegin(), d->buffer.rend(), same_axis);
            if (waiting != d->buffer.rend()) {
                waiting->data += data;
                waiting->time_ms = time_ms;
                continue;
            }
        }
        if (int(d->buffer.size()) >= d->buffer_size)
            continue; // overflow loses the newest input, as a full driver buffer does
        d->buffer.push_back({ offset, data, time_ms });
    }
}

// SDL numbers the middle button before the right one, while the device layout puts right at 1 and
// middle at 2. Any other button gives -1, and the caller drops it.
int mouse_button_index(int sdl_button)
{
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

const char* const mouse_axis_names[MOUSE_AXES] = { "X-axis", "Y-axis", "Wheel" };
const char* const mouse_button_names[MOUSE_BUTTONS] = { "Button 0", "Button 1", "Button 2", "Button 3", "Button 4" };

int32_t scale_axis(int16_t v, const AxisRange& r)
{
    int64_t span = int64_t(r.high) - r.low;
    return int32_t(r.low + (int64_t(v) + 32768) * span / 65535);
}

} // namespace

// ---- feed from the window's pump --------------------------------------------------

void host_input_mouse_motion(int dx, int dy, uint64_t time_ms)
{
    if (dx)
        mouse_record(0, dx, time_ms);
    if (dy)
        mouse_record(4, dy, time_ms);
}

void host_input_mouse_wheel(int notches, uint64_t time_ms)
{
    if (notches)
        mouse_record(8, notches * 120, time_ms);
}

void host_input_mouse_button(int sdl_button, int down, uint64_t time_ms)
{
    int i = mouse_button_index(sdl_button);
    // Buttons follow the three 4-byte axes, one byte each: the right button, index 1, lands at
    // offset 13.
    if (i >= 0)
        mouse_record(uint32_t(4 * MOUSE_AXES + i), down ? 0x80 : 0, time_ms);
}

// ---- roll call --------------------------------------------------------------------

int host_devices_open()
{
    if (!joystick_service_start())
        return 0;
    devices_users++;
    return 1;
}

void host_devices_close()
{
    if (devices_users <= 0)
        return;
    devices_users--;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int host_device_count()
{
    int joysticks = SDL_WasInit(SDL_INIT_JOYSTICK) ? SDL_NumJoysticks() : 0;
    // A negative count from SDL is treated as no joysticks, so the mouse stays listed even when
    // the joystick service fails or is not running.
    return 1 + (joysticks > 0 ? joysticks : 0);
}

int host_device_info(int index, HostDeviceInfo* info)
{
    if (index < 0 || index >= host_device_count())
        return 0;
    if (index == 0) {
        snprintf(info->instance_name, sizeof info->instance_name, "Mouse");
        snprintf(info->product_name, sizeof info->product_name, "Mouse");
        return 1;
    }
    const char* name = SDL_JoystickNameForIndex(index - 1);
    snprintf(info->instance_name, sizeof info->instance_name, "Joystick %d", index);
    snprintf(info->product_name, sizeof info->product_name, "%s", name ? name : "Joystick");
    return 1;
}

// ---- one device -------------------------------------------------------------------

HostDevice* host_device_create(int index)
{
    if (index < 0 || index >= host_device_count())
        return nullptr;
    HostDevice* d = new HostDevice{};
    if (index == 0) {
        d->kind = KIND_MOUSE;
        d->ranges.resize(MOUSE_AXES);
        mice.push_back(d);
        return d;
    }
    d->kind = KIND_JOYSTICK;
    d->joystick = SDL_JoystickOpen(index - 1);
    if (!d->joystick) {
        delete d;
        return nullptr;
    }
    int axes = SDL_JoystickNumAxes(d->joystick);
    d->ranges.resize(size_t(axes > 0 ? axes : 0));
    return d;
}

void host_device_release(HostDevice* device)
{
    if (!device)
        return;
    // The device has to leave the list before it is freed, otherwise the next mouse event would
    // write through a dangling pointer.
    for (size_t i = 0; i < mice.size(); i++)
        if (mice[i] == device)
            mice.erase(mice.begin() + long(i));
    if (device->joystick)
        SDL_JoystickClose(device->joystick);
    delete device;
}

int host_device_caps(HostDevice* device, HostDeviceCaps* caps)
{
    if (device->kind == KIND_MOUSE) {
        *caps = { MOUSE_AXES, MOUSE_BUTTONS, 0 };
        return 1;
    }
    int axes = SDL_JoystickNumAxes(device->joystick);
    int buttons = SDL_JoystickNumButtons(device->joystick);
    if (axes < 0 || buttons < 0)
        return 0;
    *caps = { axes, buttons, 1 };
    return 1;
}

// Reaching max stops the writes but not the count, so a caller can pass max 0 to learn how large
// its array must be. A mouse asked for relative axes and buttons with max 4 fills three axes and
// Button 0, and returns 8.
int host_device_objects(HostDevice* device, int type_mask, HostDeviceObject* out, int max)
{
    HostDeviceCaps caps;
    if (!host_device_caps(device, &caps))
        return -1;
    int n = 0;
    int axis_type = device->kind == KIND_MOUSE ? HOST_OBJECT_RELATIVE_AXIS : HOST_OBJECT_ABSOLUTE_AXIS;
    if (type_mask & axis_type)
        for (int i = 0; i < caps.axes; i++, n++)
            if (n < max) {
                if (device->kind == KIND_MOUSE)
                    snprintf(out[n].name, sizeof out[n].name, "%s", i < MOUSE_AXES ? mouse_axis_names[i] : "Axis");
                else
                    snprintf(out[n].name, sizeof out[n].name, "Axis %d", i);
                out[n].type = axis_type;
            }
    if (type_mask & HOST_OBJECT_BUTTON)
        for (int i = 0; i < caps.buttons; i++, n++)
            if (n < max) {
                if (device->kind == KIND_MOUSE)
                    snprintf(out[n].name, sizeof out[n].name, "%s", mouse_button_names[i]);
                else
                    snprintf(out[n].name, sizeof out[n].name, "Button %d", i);
                out[n].type = HOST_OBJECT_BUTTON;
            }
    return n;
}

int host_device_set_format(HostDevice* device, const HostDataFormat* format)
{
    HostDeviceCaps caps;
    // A format may use fewer axes and buttons than the device has, but not more, since read_state
    // indexes ranges by the format's axis numbers. data_size must hold them all: 3 axes and 5
    // buttons need at least 17 bytes, or 20 once rounded up.
    if (!host_device_caps(device, &caps) || format->axes > caps.axes || format->buttons > caps.buttons
        || format->data_size < format->buttons + 4 * format->axes)
        return 0;
    device->format = *format;
    device->format_set = 1;
    return 1;
}

int host_device_set_buffer(HostDevice* device, int records)
{
    if (device->kind != KIND_MOUSE || records < 0)
        return 0;
    device->buffer_size = records;
    return 1;
}

int host_device_set_range(HostDevice* device, int axis, int32_t low, int32_t high)
{
    if (axis < 0 || axis >= int(device->ranges.size()) || low > high)
        return 0;
    device->ranges[size_t(axis)] = { low, high };
    return 1;
}

int host_device_set_cooperation(HostDevice* device, HostWindow*, int exclusive)
{
    return device->kind == KIND_JOYSTICK || !exclusive;
}

int host_device_acquire(HostDevice* device)
{
    if (!device->format_set)
        return 0;
    // Input left from an earlier acquisition is thrown away, but acquiring a device that is
    // already acquired keeps its waiting records.
    if (!device->acquired)
        device->buffer.clear();
    device->acquired = 1;
    return 1;
}

void host_device_unacquire(HostDevice* device)
{
    device->acquired = 0;
}

int host_device_poll(HostDevice* device)
{
    if (!device->acquired)
        return 0;
    // The mouse needs no fetch, since the window's pump pushes its input. SDL_JoystickUpdate
    // refreshes every open joystick, not just this one.
    if (device->kind == KIND_JOYSTICK)
        SDL_JoystickUpdate();
    return 1;
}

int host_device_read_state(HostDevice* device, void* buffer, int size)
{
    const HostDataFormat& f = device->format;
    if (!device->acquired || size < f.data_size)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    memset(out, 0, size_t(f.data_size));
    if (device->kind == KIND_MOUSE) {
        // The mouse's state is its motion since the last read: drain the buffer.
        int32_t axes[MOUSE_AXES] = {};
        unsigned char buttons[MOUSE_BUTTONS] = {};
        while (!device->buffer.empty()) {
            const HostDeviceRecord& r = device->buffer.front();
            if (r.offset < 4 * MOUSE_AXES)
                axes[r.offset / 4] += r.data;
            else if (r.offset < 4 * MOUSE_AXES + MOUSE_BUTTONS)
                buttons[r.offset - 4 * MOUSE_AXES] = uint8_t(r.data);
            device->buffer.pop_front();
        }
        // The copy follows the caller's format, not the full mouse: with 2 axes the wheel's sum is
        // dropped and the buttons start at byte 8. memcpy makes no demand on the alignment of the
        // caller's buffer.
        for (int i = 0; i < f.axes && i < MOUSE_AXES; i++)
            memcpy(out + 4 * i, &axes[i], 4);
        for (int i = 0; i < f.buttons && i < MOUSE_BUTTONS; i++)
            out[4 * f.axes + i] = buttons[i];
        return 1;
    }
    for (int i = 0; i < f.axes; i++) {
        int32_t v = scale_axis(SDL_JoystickGetAxis(device->joystick, i), device->ranges[size_t(i)]);
        memcpy(out + 4 * i, &v, 4);
    }
    for (int i = 0; i < f.buttons; i++)
        out[4 * f.axes + i] = SDL_JoystickGetButton(device->joystick, i) ? 0x80 : 0;
    return 1;
}

int host_device_read_record(HostDevice* device, HostDeviceRecord* record)
{
    if (!device->acquired)
        return -1;
    if (device->buffer.empty())
        return 0;
    *record = device->buffer.front();
    device->buffer.pop_front();
    return 1;
}

// ---- synthetic input for tests ----------------------------------------------------

int host_joystick_attach_virtual(const char* name, int axes, int buttons)
{
    if (!joystick_service_start())
        return -1;
    // Counted right after the start, so that detaching balances it even when one of the steps
    // below fails.
    virtual_service++;
    SDL_VirtualJoystickDesc desc;
    memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = Uint16(axes);
    desc.nbuttons = Uint16(buttons);
    desc.name = name;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return -1;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j)
        return -1;
    virtual_handles.push_back(j);
    return index + 1;
}

int host_joystick_set_virtual(int index, int axis, int button, int value)
{
    SDL_Joystick* j = nullptr;
    // Device indices shift as joysticks come and go, so the handle is found by its instance id,
    // which stays the same. SDL applies a new value at its next joystick update, so a test must
    // poll the device before reading it back.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index - 1);
    for (SDL_Joystick* h : virtual_handles)
        if (SDL_JoystickInstanceID(h) == id)
            j = h;
    if (!j)
        return 0;
    if (axis >= 0)
        return SDL_JoystickSetVirtualAxis(j, axis, Sint16(value)) == 0;
    return SDL_JoystickSetVirtualButton(j, button, Uint8(value ? 1 : 0)) == 0;
}

void host_joystick_detach_all_virtual()
{
    for (SDL_Joystick* h : virtual_handles)
        SDL_JoystickClose(h);
    virtual_handles.clear();
    // Runs from the top down because detaching one joystick moves those above it to lower indices.
    // The service references go last, since these calls need SDL's joystick subsystem running.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--)
        if (SDL_JoystickIsVirtual(i))
            SDL_JoystickDetachVirtual(i);
    for (; virtual_service > 0; virtual_service--)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void host_mouse_inject_record(const HostDeviceRecord* record)
{
    // Takes the same path as real input, so the record is merged, dropped or handed to several
    // mouse devices under the same rules.
    mouse_record(record->offset, record->data, record->time_ms);
}
