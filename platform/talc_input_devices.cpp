// The window's input devices: the host's devices (the mouse and every joystick) found by
// the roll call at window open, the cursor device, and the named axes over them.
#include "platform/talc_input.h"
#include "platform/talc_window_internal.h"

#include "platform/host/host_clock.h"
#include "platform/host/host_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum { BUFFER_RECORDS = 25, MAX_AXES = 100, MAX_BUTTONS = 500 };

// base has to stay the first member, since as_host casts a TalcDevice pointer back to this record.
// The device's name lies in the same allocation, behind the record.
struct HostBackedDevice {
    TalcDevice base;
    HostDevice* host;
    int32_t* axis_values;
    uint8_t* last_buttons;
    uint8_t* state;      // state mode only: axes, then buttons, like the data format
    int state_size;
    long adjustment_ms;  // subtracted from record time stamps; only ever grows
    int polled, relative;
};

HostBackedDevice* as_host(TalcDevice* d)
{
    return reinterpret_cast<HostBackedDevice*>(d);
}

// Asks for one cooperation mode and falls back to the other when it is refused. The acquire itself
// is not checked: host_poll calls this again when a read fails.
void acquire(HostBackedDevice* d)
{
    HostWindow* window = d->base.window ? d->base.window->handle : nullptr;
    if (!host_device_set_cooperation(d->host, window, 1))
        host_device_set_cooperation(d->host, window, 0);
    host_device_acquire(d->host);
}

// Splits milliseconds for the queue: 12345 becomes 12 seconds and 345000 microseconds.
void queue_at_ms(TalcWindow* w, int code, int pressed, uint64_t ms)
{
    talc_event_queue(w, code, pressed, long(ms / 1000), long(ms % 1000) * 1000);
}

// Brings axis_values up to date and queues button changes, in one of two modes: with a state
// buffer it compares whole snapshots, otherwise it drains the buffered records. It runs for event
// polling and for each host_read_axis call.
void host_poll(TalcDevice* base)
{
    HostBackedDevice* d = as_host(base);
    int axes = base->axis_count, buttons = base->button_count;
    if (d->polled)
        host_device_poll(d->host);
    if (d->state) {
        // A failed read gets one fresh acquire and one retry. After a second failure the axes and
        // buttons keep their last values.
        if (!host_device_read_state(d->host, d->state, d->state_size)) {
            acquire(d);
            if (!host_device_read_state(d->host, d->state, d->state_size))
                return;
        }
        memcpy(d->axis_values, d->state, sizeof(int32_t) * size_t(axes));
        for (int i = 0; i < buttons; i++) {
            // Buttons follow the 4-byte axes: with 2 axes, button 3 is byte 11.
            uint8_t now_state = d->state[4 * axes + i];
            if (now_state != d->last_buttons[i]) {
                talc_event_queue_now(base->window, base->code_base | i, now_state != 0);
                d->last_buttons[i] = now_state;
            }
        }
        return;
    }
    for (;;) {
        HostDeviceRecord r;
        int got = host_device_read_record(d->host, &r);
        // A negative result leads to one fresh acquire and retry; zero, or a second negative, ends
        // the drain.
        if (got < 0) {
            acquire(d);
            got = host_device_read_record(d->host, &r);
        }
        if (got <= 0)
            return;
        // With 2 axes, offset 4 is axis 1 and offset 8 is button 0.
        if (r.offset < uint32_t(4 * axes)) {
            int i = int(r.offset / 4);
            // Relative motion adds up until host_read_axis takes it; an absolute value replaces
            // the last one.
            d->axis_values[i] = d->relative ? d->axis_values[i] + r.data : r.data;
            continue;
        }
        uint32_t index = r.offset - uint32_t(4 * axes);
        if (index >= uint32_t(buttons) || uint8_t(r.data) == d->last_buttons[index])
            continue;
        d->last_buttons[index] = uint8_t(r.data);
        // Device clocks may run ahead of ours: never hand out an event from the future.
        uint64_t t = r.time_ms - uint64_t(d->adjustment_ms);
        uint64_t now = host_time_ms();
        if (int64_t(t) > int64_t(now)) {
            // A record at 5000 read at 4900 sets the adjustment to 100 and is queued at 4900; one
            // at 5200 then counts as 5100. The branch is entered only when the old adjustment was
            // too small, so the value grows.
            d->adjustment_ms = long(r.time_ms - now);
            t = now;
        }
        queue_at_ms(base->window, base->code_base | int(index), r.data != 0, t);
    }
}

int host_enable_buttons(TalcDevice* base)
{
    acquire(as_host(base));
    return 1;
}

int host_open_axes(TalcDevice* base)
{
    acquire(as_host(base));
    return 1;
}

// Buttons that were enabled still need the device, so it stays acquired for them.
void host_close_axes(TalcDevice* base)
{
    if (!base->buttons_enabled)
        host_device_unacquire(as_host(base)->host);
}

// Polls first, so reading an axis can also queue button events. A relative axis restarts from
// zero: motions of 3 and 4 read as 7, and the next read gives 0 unless more has arrived.
int host_read_axis(TalcDevice* base, int index)
{
    HostBackedDevice* d = as_host(base);
    host_poll(base);
    int v = d->axis_values[index];
    if (d->relative)
        d->axis_values[index] = 0;
    return v;
}

void free_buffers(HostBackedDevice* d)
{
    free(d->axis_values);
    free(d->last_buttons);
    free(d->state);
    d->axis_values = nullptr;
    d->last_buttons = nullptr;
    d->state = nullptr;
}

void host_destroy(TalcDevice* base)
{
    HostBackedDevice* d = as_host(base);
    talc_log_printf("Killing %s\n", base->name);
    if (d->adjustment_ms > 0)
        talc_log_printf("Timestamp adjustment was %d\n", int(d->adjustment_ms));
    free_buffers(d);
    host_device_unacquire(d->host);
    host_device_release(d->host);
    free(d);
}

// ---- the cursor device ------------------------------------------------------------

int cursor_answer_yes(TalcDevice*) { return 1; }
void cursor_nothing(TalcDevice*) {}

int cursor_read_axis(TalcDevice* d, int index)
{
    int x = 0, y = 0;
    host_window_cursor(d->window->handle, &x, &y);
    return index == 0 ? x : y;
}

void cursor_destroy(TalcDevice* d)
{
    free(d);
}

// Records are allocated with their name after them.
char* name_after(void* record, size_t record_size)
{
    return static_cast<char*>(record) + record_size;
}

} // namespace

TalcDevice* talc_device_find(TalcWindow* w, const char* name)
{
    for (TalcDevice* d = w->devices; d; d = d->next)
        if (strcmp(d->name, name) == 0)
            return d;
    return nullptr;
}

// Derives the base from the name, so the same name tends to keep its codes from run to run. For
// "cursor" the letters at even places sum to 324 and those at odd places to 346: 324 + 256 * 346 =
// 88900, masked to 0x5B44, gives 0x5B440000.
int talc_device_code_base(TalcWindow* w, const char* name)
{
    int even = 0, odd = 0;
    for (int i = 0; name[i]; i++) {
        int c = static_cast<signed char>(name[i]);
        if (i % 2 == 0)
            even += c;
        else
            odd += c;
    }
    int candidate = ((even + 256 * odd) & 0x7FFF) << 16;
    for (int tries = 0; tries < 65535; tries++) {
        // Zero counts as taken, because character codes have base 0 and 0 is also the answer when
        // no base is free.
        bool taken = candidate == 0;
        for (TalcDevice* d = w->devices; d && !taken; d = d->next)
            taken = d->code_base == candidate;
        if (!taken)
            return candidate;
        candidate = int((unsigned(candidate) + 0x10000u) & 0x7FFF0000u); // past the top: 0
    }
    return 0;
}

// Returns 0 only when the record itself can't be allocated, which ends the roll call. Later
// failures drop this one device and return 1, so the next one is still tried.
int talc_device_setup(TalcWindow* w, int host_index, const char* instance_name, const char* product_name)
{
    talc_log_printf("%s (%s)\n", instance_name, product_name);
    size_t n = strlen(instance_name);
    // The 11 extra bytes and the terminator match the 12 that snprintf may write behind the stem.
    // calloc leaves the buffers null, as free_buffers needs on an early failure.
    HostBackedDevice* d = static_cast<HostBackedDevice*>(calloc(1, sizeof(HostBackedDevice) + n + 11 + 1));
    if (!d) {
        talc_log_printf("Out of memory\n");
        return 0;
    }
    TalcDevice* base = &d->base;
    base->name = name_after(d, sizeof(HostBackedDevice));
    char* out = base->name;
    // Blanks and dots would end the device part in the name patterns, so "Joystick 1" becomes
    // "Joystick1".
    for (const char* p = instance_name; *p; p++)
        if (*p != ' ' && *p != '.')
            *out++ = *p;
    *out = 0;
    size_t stem = strlen(base->name);
    // A second "Mouse" becomes "Mouse#2" and a third "Mouse#3"; each try overwrites the suffix
    // behind the same stem.
    for (int k = 2; talc_device_find(w, base->name) && k < 100000; k++)
        snprintf(base->name + stem, 12, "#%d", k);
    base->window = w;
    base->code_base = talc_device_code_base(w, base->name);
    base->enable_buttons = host_enable_buttons;
    base->open_axes = host_open_axes;
    base->close_axes = host_close_axes;
    base->read_axis = host_read_axis;
    base->poll = host_poll;
    base->destroy = host_destroy;

    d->host = host_device_create(host_index);
    if (!d->host) {
        talc_log_printf("Can't create \"%s\"\n", instance_name);
        free(d);
        return 1;
    }
    // Usable until the device is linked into the window: it frees what exists so far, record
    // included.
    auto fail = [&](const char* line) {
        talc_log_printf("%s", line);
        free_buffers(d);
        host_device_release(d->host);
        free(d);
        return 1;
    };

    HostDeviceCaps caps;
    if (!host_device_caps(d->host, &caps))
        return fail("Can't get device caps\n");
    d->polled = caps.must_poll != 0;
    talc_log_printf("%d axes, %d keys\n", caps.axes, caps.buttons);

    // One entry more than the limit, so that the first ignored object can be named. The button
    // query overwrites the axis entries, so their types are read before it.
    static HostDeviceObject objects[MAX_BUTTONS + 1]; // main thread only
    int axes = host_device_objects(d->host, HOST_OBJECT_RELATIVE_AXIS | HOST_OBJECT_ABSOLUTE_AXIS,
                                   objects, MAX_AXES + 1);
    if (axes < 0)
        return fail("Can't get axis list\n");
    if (axes > MAX_AXES) {
        talc_log_printf("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"%s\"\n",
                        objects[MAX_AXES].name);
        axes = MAX_AXES;
    }
    int first_type = axes > 0 ? objects[0].type : 0;
    d->relative = first_type == HOST_OBJECT_RELATIVE_AXIS;
    for (int i = 0; i < axes; i++) {
        talc_log_printf("axis %d is %s\n", i, objects[i].type == HOST_OBJECT_RELATIVE_AXIS ? "relative" : "absolute");
        if (i > 0 && objects[i].type != first_type)
            talc_log_printf("'%s' has both absolute and relative axes\n", base->name);
    }
    int buttons = host_device_objects(d->host, HOST_OBJECT_BUTTON, objects, MAX_BUTTONS + 1);
    if (buttons < 0)
        return fail("Can't get button list\n");
    if (buttons > MAX_BUTTONS) {
        talc_log_printf("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"%s\"\n",
                        objects[MAX_BUTTONS].name);
        buttons = MAX_BUTTONS;
    }
    if (axes != caps.axes)
        talc_log_printf("Axis count (%d) doesn't match actual number of axes (%d)\n", caps.axes, axes);
    if (buttons != caps.buttons)
        talc_log_printf("Button count (%d) doesn't match actual number of buttons (%d)\n", caps.buttons, buttons);
    base->axis_count = axes;
    base->button_count = buttons;

    // Axes take 4 bytes and buttons one, rounded up to a multiple of 4: 2 axes and 5 buttons need
    // 13, so 16.
    HostDataFormat format = { d->relative, axes, buttons, (buttons + 4 * axes + 3) & ~3 };
    if (!host_device_set_format(d->host, &format))
        return fail("Can't set device data format\n");

    // One spare element keeps the request above zero bytes, so null can only mean out of memory.
    d->axis_values = static_cast<int32_t*>(calloc(size_t(axes) + 1, sizeof(int32_t)));
    d->last_buttons = static_cast<uint8_t*>(calloc(size_t(buttons) + 1, 1));
    // Without a record buffer the device falls back to snapshots; a non-null state is what
    // host_poll tests.
    if (!host_device_set_buffer(d->host, BUFFER_RECORDS)) {
        talc_log_printf("Can't set buffer size\n");
        d->state_size = format.data_size;
        d->state = static_cast<uint8_t*>(calloc(size_t(d->state_size) + 4, 1));
        if (!d->state)
            return fail("Out of memory\n");
    }
    if (!d->axis_values || !d->last_buttons)
        return fail("Out of memory\n");

    // Only absolute devices have their axes listed by name and scaled to the range; relative ones
    // can still be opened by name.
    if (!d->relative)
        for (int i = 0; i < axes; i++) {
            char name[256];
            snprintf(name, sizeof name, "%.200s axis %d", base->name, i);
            talc_log_printf("Adding axis \"%s\"\n", name);
            talc_axis_name_add(w, name);
            if (!host_device_set_range(d->host, i, -0x7FFF, 0x7FFF))
                talc_log_printf("Can't set range for axis %d\n", i);
        }
    // Linked last, so a device that failed setup is not reachable from the window.
    base->next = w->devices;
    w->devices = base;
    return 1;
}

void talc_cursor_device_add(TalcWindow* w)
{
    static const char name[] = "cursor";
    TalcDevice* d = static_cast<TalcDevice*>(calloc(1, sizeof(TalcDevice) + sizeof name));
    if (!d)
        return;
    d->name = name_after(d, sizeof(TalcDevice));
    memcpy(d->name, name, sizeof name);
    d->window = w;
    d->code_base = talc_device_code_base(w, d->name);
    d->axis_count = 2;
    d->enable_buttons = cursor_answer_yes;
    d->open_axes = cursor_answer_yes;
    d->close_axes = cursor_nothing;
    d->read_axis = cursor_read_axis;
    d->poll = cursor_nothing;
    d->destroy = cursor_destroy;
    d->next = w->devices;
    w->devices = d;
    talc_alias_add("cursor-x", "cursor.axis[0]");
    talc_alias_add("cursor-y", "cursor.axis[1]");
}

void talc_input_devices_open(TalcWindow* w)
{
    if (host_devices_open()) {
        w->input_service = 1;
        talc_log_printf("DirectInput roll call...\n");
        int n = host_device_count();
        for (int i = 0; i < n; i++) {
            HostDeviceInfo info;
            if (host_device_info(i, &info) && !talc_device_setup(w, i, info.instance_name, info.product_name))
                break;
        }
        talc_log_printf("End of DirectInput roll call\n");
        static const char* const defaults[][2] = {
            { "mouse-x", "Mouse.axis[0]" }, { "mouse-y", "Mouse.axis[1]" },
            { "mouse-left", "Mouse.key[0]" }, { "mouse-right", "Mouse.key[1]" },
            { "mouse-middle", "Mouse.key[2]" },
            { "joystick-a-x", "Joystick1.axis[0]" }, { "joystick-a-y", "Joystick1.axis[1]" },
            { "joystick-a-1", "Joystick1.key[0]" }, { "joystick-a-2", "Joystick1.key[1]" },
            { "joystick-b-x", "Joystick2.axis[0]" }, { "joystick-b-y", "Joystick2.axis[1]" },
            { "joystick-b-1", "Joystick2.key[0]" }, { "joystick-b-2", "Joystick2.key[1]" },
        };
        // Aliases are added whether or not such a device was found; a missing one makes the later
        // open or lookup fail.
        for (const auto& a : defaults)
            talc_alias_add(a[0], a[1]);
    } else {
        talc_log_printf("Can't open direct input library\n");
    }
    // The cursor is added even without the host's input service, and the name list is closed after
    // the last device has added to it.
    talc_cursor_device_add(w);
    talc_axis_names_close(w);
}

void talc_input_devices_destroy(TalcWindow* w)
{
    TalcDevice* d = w->devices;
    while (d) {
        TalcDevice* next = d->next;
        if (d->open_axis_count > 0) {
            d->open_axis_count = 0;
            d->close_axes(d);
        }
        d->destroy(d);
        d = next;
    }
    w->devices = nullptr;
    if (w->input_service) {
        // Closed after the devices that came from it are released, and just when the open
        // succeeded.
        host_devices_close();
        w->input_service = 0;
    }
}

// ---- axes -------------------------------------------------------------------------

TalcAxis* talc_axis_open(TalcWindow* window, const char* name)
{
    const char* target = talc_alias_target(name);
    if (target)
        name = target;
    char device[64];
    int index = -1;
    if (sscanf(name, "%63[^.].axis[%d]", device, &index) != 2 && sscanf(name, "%63s axis %d", device, &index) != 2)
        return nullptr;
    if (index < 0)
        return nullptr;
    TalcDevice* d = talc_device_find(window, device);
    if (!d || index >= d->axis_count)
        return nullptr;
    TalcAxis* axis = static_cast<TalcAxis*>(malloc(sizeof(TalcAxis)));
    if (!axis)
        return nullptr;
    axis->device = d;
    axis->index = index;
    // The first open axis opens the device, and the count rises only on success, so a refusal
    // leaves nothing to undo but the handle.
    if (d->open_axis_count == 0 && !d->open_axes(d)) {
        free(axis);
        return nullptr;
    }
    d->open_axis_count++;
    return axis;
}

int talc_axis_read(TalcAxis* axis)
{
    return axis->device->read_axis(axis->device, axis->index);
}

void talc_axis_close(TalcAxis* axis)
{
    TalcDevice* d = axis->device;
    d->open_axis_count--;
    if (d->open_axis_count <= 0) {
        d->close_axes(d);
        d->open_axis_count = 0;
    }
    free(axis);
}
