/*
 * Opens, runs and closes a game window with an OpenGL context, and queues its key and mouse
 * messages as timed events. talc_window_open builds a record, then the host window, then the
 * context, and talc_window_close undoes them in reverse. Between the two, talc_frame_begin pumps
 * messages into talc_window_procedure, which updates size, mode and suspension. Mode changes are
 * posted as messages, so they take effect during a later pump. The window lock covers the
 * suspended flag and is held from a successful talc_frame_begin to talc_frame_end.
 */
#include "platform/talc_window.h"
#include "platform/talc_window_internal.h"

#include "platform/host/host_window.h"
#include "platform/talc_fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char WINDOW_CLASS[] = "GameWindowClass";

int host_current_mode(HostDisplayMode* m) { return host_display_current(m); }
int host_indexed_mode(int i, HostDisplayMode* m) { return host_display_mode(i, m); }
const TalcModeSource host_source = { host_current_mode, host_indexed_mode };

const TalcModeSource* mode_source = &host_source;
// Cache filled by the first talc_display_modes call. Null means not built yet, so a build that ran
// out of memory is tried again on the next call.
TalcDisplayMode* mode_list = nullptr;
// Set once registration succeeds, and kept when windows close, so later windows reuse the class.
bool class_registered = false;
bool options_read = false;
unsigned option_bits = 0;
TalcWindow* fatal_window = nullptr; // the open window the fatal path must close

bool depth_usable(int bits)
{
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Callers must not hold the lock. While the value is 1, talc_frame_begin returns null, so no frame
// starts in the middle of a mode change or a resize drag.
void set_suspended(TalcWindow* w, int value)
{
    talc_mutex_lock(w->lock);
    w->suspended = value;
    talc_mutex_unlock(w->lock);
}

// The full-screen mode for w x h stored as the display-mode size and switched to; with a
// zero side, the desktop. Returns whether the display change succeeded.
int apply_fullscreen_mode(TalcWindow* w, int width, int height)
{
    int dw, dh;
    talc_desktop_size(&dw, &dh);
    if (width == 0 || height == 0) {
        w->mode_width = dw;
        w->mode_height = dh;
        host_display_restore();
        return 1;
    }
    // mode_width and mode_height receive the mode actually chosen, which can be larger than the
    // request; the caller places the window by them.
    talc_mode_choose(talc_display_modes(), width, height, dw, dh, &w->mode_width, &w->mode_height);
    return host_display_change(w->mode_width, w->mode_height);
}

int go_fullscreen(TalcWindow* w, HostWindow* host, int width, int height)
{
    if (!(w->mode_flags & TALC_MODE_OPENGL))
        return 0;
    // The flag stays clear during the switch, so an activate message raised by these calls takes
    // the default route and does not start a second switch.
    w->mode_flags &= ~TALC_MODE_FULLSCREEN;
    apply_fullscreen_mode(w, width, height); // a failed change still shows the pop-up
    host_window_set_style(host, HOST_STYLE_FULLSCREEN);
    host_window_place(host, 0, 0, w->mode_width, w->mode_height);
    host_window_show(host, HOST_SHOW_NORMAL);
    w->mode_flags |= TALC_MODE_FULLSCREEN;
    return 1;
}

// Leaves the flag clear for good. With a zero side the desktop size becomes the outer size of the
// window, otherwise width and height are the client area and the frame is added around them.
void go_windowed(TalcWindow* w, HostWindow* host, int width, int height)
{
    set_suspended(w, 1);
    w->mode_flags &= ~TALC_MODE_FULLSCREEN;
    if (w->mode_flags & TALC_MODE_OPENGL) {
        host_window_show(host, HOST_SHOW_HIDE);
        host_window_set_style(host, HOST_STYLE_WINDOWED);
        // The display goes back before the size is worked out, so talc_desktop_size reports the
        // desktop and not the full-screen mode.
        host_display_restore();
        int ow, oh;
        if (width == 0 || height == 0)
            talc_desktop_size(&ow, &oh);
        else if (!host_window_outer_size(HOST_STYLE_WINDOWED, width, height, &ow, &oh)) {
            ow = width;
            oh = height;
        }
        host_window_place(host, 0, 0, ow, oh);
        host_window_show(host, HOST_SHOW_NORMAL);
    }
    set_suspended(w, 0);
}

// Splits milliseconds into whole seconds and microseconds: 12345 ms gives 12 s and 345000 us.
void message_time(const HostMessage* m, long* s, long* us)
{
    *s = long(m->time_ms / 1000);
    *us = long(m->time_ms % 1000) * 1000;
}

void queue_at_message_time(TalcWindow* w, const HostMessage* m, int code, int pressed)
{
    long s, us;
    message_time(m, &s, &us);
    talc_event_queue(w, code, pressed, s, us);
}

intptr_t window_proc_entry(HostWindow* host, const HostMessage* m)
{
    return talc_window_procedure(static_cast<TalcWindow*>(host_window_user(host)), host, m);
}

void close_window_on_fatal_path()
{
    // The pointer is cleared before closing, so a second fatal error raised during the close finds
    // nothing and does not close the window again.
    TalcWindow* w = fatal_window;
    fatal_window = nullptr;
    if (w)
        talc_window_close(w);
}

// Destroy, on the window's thread: also undoes a half-made window.
void destroy_window(TalcWindow* w)
{
    // Each released member is set to null because a failed open passes the record on to
    // talc_window_record_free, which closes the same locks again.
    talc_mutex_close(w->lock);
    w->lock = nullptr;
    talc_mutex_close(w->queue_lock);
    w->queue_lock = nullptr;
    talc_array_free(&w->axis_collector);
    w->axis_names = nullptr;
    // Input goes while the window handle still exists. Either member is enough to need the call,
    // since opening may have got only part of the way.
    if (w->devices || w->input_service) {
        if (w->devices)
            talc_log_printf("Closing input devices\n");
        talc_input_devices_destroy(w);
    }
    w->device_context = nullptr;
    talc_log_printf("Destroying window\n");
    if (w->handle)
        host_window_destroy(w->handle);
    w->handle = nullptr;
    if (w->mode_flags & TALC_MODE_FULLSCREEN)
        host_display_restore();
    talc_log_printf("Window shutdown complete\n");
}

// Returns 0 on any failure and leaves what it made in the record; the caller must then run
// destroy_window.
int create_window(TalcWindow* w)
{
    if (!class_registered) {
        if (!host_window_register_class(WINDOW_CLASS, window_proc_entry)) {
            talc_log_error("Can't register window class\n");
            return 0;
        }
        class_registered = true;
    }
    bool fullscreen = (w->mode_flags & TALC_MODE_FULLSCREEN) != 0;
    int style = fullscreen ? HOST_STYLE_FULLSCREEN : HOST_STYLE_WINDOWED;
    int ow, oh;
    // One zero side is enough to replace both sides with the desktop size, for the client area and
    // the outer size alike.
    if (w->client_width == 0 || w->client_height == 0) {
        talc_desktop_size(&w->client_width, &w->client_height);
        ow = w->client_width;
        oh = w->client_height;
    } else if (!host_window_outer_size(style, w->client_width, w->client_height, &ow, &oh)) {
        ow = w->client_width;
        oh = w->client_height;
    }
    talc_log_printf("Creating window\n");
    w->handle = host_window_create(WINDOW_CLASS, w->title, style, ow, oh, &w->requested_format);
    if (!w->handle) {
        talc_log_error("Can't create window!\n");
        return 0;
    }
    // The locks must exist before the record is attached below, because from then on the procedure
    // may lock them for a size or activate message.
    if (!talc_window_record_locks(w))
        return 0;
    w->device_context = w->handle;
    if (fullscreen) {
        w->mode_flags &= ~TALC_MODE_FULLSCREEN;
        apply_fullscreen_mode(w, w->client_width, w->client_height);
        host_window_set_style(w->handle, HOST_STYLE_FULLSCREEN);
        host_window_show(w->handle, HOST_SHOW_MAXIMIZED);
        w->mode_flags |= TALC_MODE_FULLSCREEN;
    } else {
        host_window_show(w->handle, HOST_SHOW_NORMAL);
    }
    host_window_set_user(w->handle, w);
    // Read back because the procedure finds its record only through this value; without it every
    // message would get default handling and no input would be queued.
    if (host_window_user(w->handle) != w) {
        talc_log_error("Can't set window user data\n");
        return 0;
    }
    host_window_foreground(w->handle);
    return 1;
}

} // namespace

// ---- modes ------------------------------------------------------------------------

void talc_display_set_source(const TalcModeSource* source)
{
    // Null goes back to the host's modes. The cached list is freed, so pointers got earlier from
    // talc_display_modes are no longer valid.
    mode_source = source ? source : &host_source;
    free(mode_list);
    mode_list = nullptr;
}

// Returns a calloc block the caller owns, ended by an all-zero entry, or null without memory. The
// current mode comes first if its depth is usable, then the others in source order without
// repeats.
TalcDisplayMode* talc_modes_build(const TalcModeSource* source)
{
    HostDisplayMode m;
    int n = 0;
    // Counts first to size the list. With 3 modes it has 5 entries: the current mode, the 3 modes
    // and the end.
    while (source->mode(n, &m))
        n++;
    TalcDisplayMode* list = static_cast<TalcDisplayMode*>(calloc(size_t(n) + 2, sizeof(TalcDisplayMode)));
    if (!list)
        return nullptr;
    int count = 0;
    if (source->current(&m)) {
        if (depth_usable(m.bits)) {
            list[count++] = { m.width, m.height, m.bits };
            talc_log_printf("Registry mode is %dx%dx%d@%dhz\n", m.width, m.height, m.bits, m.refresh_hz);
        } else {
            talc_log_printf("Registry mode is %dx%dx%d@%dhz (ignored)\n", m.width, m.height, m.bits, m.refresh_hz);
        }
    }
    // The bound on n matters as well as the source's own end: the list was sized from the first
    // count, and a source that grew since then must not write past it.
    for (int i = 0; i < n && source->mode(i, &m); i++) {
        if (!depth_usable(m.bits)) {
            talc_log_printf("Found mode %dx%dx%d@%dhz (ignored)\n", m.width, m.height, m.bits, m.refresh_hz);
            continue;
        }
        bool repeat = false;
        for (int j = 0; j < count && !repeat; j++)
            repeat = list[j].width == m.width && list[j].height == m.height && list[j].bits == m.bits;
        if (repeat)
            continue;
        // Room for n + 1 entries plus the end: the list can never overflow.
        list[count++] = { m.width, m.height, m.bits };
        talc_log_printf("Found mode %dx%dx%d@%dhz\n", m.width, m.height, m.bits, m.refresh_hz);
    }
    list[count] = { 0, 0, 0 };
    return list;
}

const TalcDisplayMode* talc_display_modes()
{
    if (!mode_list)
        mode_list = talc_modes_build(mode_source);
    return mode_list;
}

void talc_desktop_size(int* width, int* height)
{
    HostDisplayMode m;
    // A source that fails or reports an empty size gives 640x480, so callers get a usable size in
    // every case.
    if (mode_source->current(&m) && m.width > 0 && m.height > 0) {
        *width = m.width;
        *height = m.height;
    } else {
        *width = 640;
        *height = 480;
    }
}

void talc_mode_choose(const TalcDisplayMode* list, int width, int height, int desktop_width,
                      int desktop_height, int* chosen_width, int* chosen_height)
{
    // Picks the mode with the smallest width plus height that covers the request on both sides;
    // the first wins a tie and depth is ignored. For 1000x700, 1024x768 (sum 1792) beats 1280x720
    // (sum 2000). If nothing fits, or the list is null, the desktop size is the answer.
    const TalcDisplayMode* best = nullptr;
    for (const TalcDisplayMode* m = list; m && (m->width || m->height || m->bits); m++)
        if (m->width >= width && m->height >= height
            && (!best || m->width + m->height < best->width + best->height))
            best = m;
    *chosen_width = best ? best->width : desktop_width;
    *chosen_height = best ? best->height : desktop_height;
}

void talc_window_key_aliases()
{
    talc_alias_add("cursor-left", "Mouse Left");
    talc_alias_add("cursor-middle", "Mouse Middle");
    talc_alias_add("cursor-right", "Mouse Right");
}

// ---- window record ----------------------------------------------------------------

TalcWindow* talc_window_record_new(const char* title, int width, int height, unsigned flags)
{
    // The title is copied into the tail of the record's own block, so the caller's string need not
    // outlive the call and one free releases both.
    size_t n = strlen(title);
    TalcWindow* w = static_cast<TalcWindow*>(calloc(1, sizeof(TalcWindow) + n));
    if (!w)
        return nullptr;
    memcpy(w->title_text, title, n + 1);
    w->title = w->title_text;
    w->client_width = width;
    w->client_height = height;
    w->colour_bits = int(flags & TALC_WINDOW_COLOUR_BITS);
    w->options = option_bits;
    w->mode_flags = TALC_MODE_OPENGL;
    if (flags & TALC_WINDOW_FULLSCREEN)
        w->mode_flags |= TALC_MODE_FULLSCREEN;
    return w;
}

// Creates only the locks that are missing, so it may be called again. If one fails the other stays
// in the record for the clean-up to close.
int talc_window_record_locks(TalcWindow* w)
{
    if (!w->lock)
        w->lock = talc_mutex_create();
    if (!w->queue_lock)
        w->queue_lock = talc_mutex_create();
    return w->lock && w->queue_lock;
}

// Releases the record and its locks but not the host window or the OpenGL state, so those must be
// gone already. Null is accepted.
void talc_window_record_free(TalcWindow* w)
{
    if (!w)
        return;
    talc_mutex_close(w->lock);
    talc_mutex_close(w->queue_lock);
    talc_array_free(&w->axis_collector);
    free(w);
}

// ---- window procedure -------------------------------------------------------------

intptr_t talc_window_procedure(TalcWindow* w, HostWindow* host, const HostMessage* m)
{
    // Messages can arrive before the record is attached or after closing has begun; they must not
    // touch it.
    if (!w || w->close_flag)
        return host_window_default(host, m);
    switch (m->kind) {
    case HOST_MSG_SIZE:
        // The context record is missing until the window has been made, so size messages sent
        // during creation do not replace the requested size. Width is the low half: 0x03000400
        // means 1024x768.
        if (w->gl) {
            talc_mutex_lock(w->lock);
            w->client_width = int(m->param2 & 0xFFFF);
            w->client_height = int(m->param2 >> 16);
            talc_mutex_unlock(w->lock);
        }
        talc_log_printf("WM_SIZE message %dx%d\n", w->client_width, w->client_height);
        return host_window_default(host, m);
    case HOST_MSG_KEY_DOWN:
    case HOST_MSG_KEY_UP:
        // Nine bits of scan code are kept, so key codes run from TALC_CODE_KEY to TALC_CODE_KEY +
        // 511.
        queue_at_message_time(w, m, TALC_CODE_KEY + int((m->param2 >> HOST_KEY_DATA_SCAN_SHIFT) & 0x1FF),
                              m->kind == HOST_MSG_KEY_DOWN);
        return 0;
    case HOST_MSG_CHAR:
        // Characters are queued as presses only, with codes 0 to 255; no release follows.
        queue_at_message_time(w, m, int(m->param1 & 0xFF), 1);
        return 0;
    case HOST_MSG_LBUTTON_DOWN: queue_at_message_time(w, m, TALC_CODE_MOUSE_LEFT, 1); return 0;
    case HOST_MSG_LBUTTON_UP: queue_at_message_time(w, m, TALC_CODE_MOUSE_LEFT, 0); return 0;
    case HOST_MSG_MBUTTON_DOWN: queue_at_message_time(w, m, TALC_CODE_MOUSE_MIDDLE, 1); return 0;
    case HOST_MSG_MBUTTON_UP: queue_at_message_time(w, m, TALC_CODE_MOUSE_MIDDLE, 0); return 0;
    case HOST_MSG_RBUTTON_DOWN: queue_at_message_time(w, m, TALC_CODE_MOUSE_RIGHT, 1); return 0;
    case HOST_MSG_RBUTTON_UP: queue_at_message_time(w, m, TALC_CODE_MOUSE_RIGHT, 0); return 0;
    case HOST_MSG_CLOSE:
        // Only an event is queued. Default handling is skipped, so the window stays open until the
        // program calls talc_window_close.
        talc_event_queue_now(w, TALC_CODE_CLOSE, 1);
        return 0;
    case HOST_MSG_DESTROY:
        talc_log_printf("Unexpected destroy message!\n");
        // A destroy message reaches this case only while close_flag is clear, that is, when
        // something other than talc_window_close removed the window; the process ends.
        exit(1);
    case HOST_MSG_ACTIVATE:
        if (w->mode_flags & TALC_MODE_FULLSCREEN) {
            set_suspended(w, 1);
            // A non-zero low half means the window became active. It then takes its stored mode
            // again; on losing activation it gives the desktop back and minimises, and
            // talc_frame_begin refuses frames while it cannot be drawn.
            if (m->param1 & 0xFFFF) {
                go_fullscreen(w, host, w->mode_width, w->mode_height);
            } else {
                host_display_restore();
                host_window_show(host, HOST_SHOW_MINIMIZED_QUIET);
            }
            set_suspended(w, 0);
        }
        return host_window_default(host, m);
    case HOST_MSG_PAINT:
        return 0; // nothing to validate: every frame redraws the whole client area
    case HOST_MSG_ERASE_BACKGROUND:
        // Reports the background as erased, which stops the system from painting it between
        // frames.
        return 1;
    case HOST_MSG_FRAME_PAINT:
        if (w->mode_flags & TALC_MODE_FULLSCREEN)
            return 0;
        return host_window_default(host, m);
    case HOST_MSG_SYS_COMMAND:
        // Swallowing these two commands keeps the screen saver and monitor power-down from
        // starting through this window.
        if (m->param1 == HOST_COMMAND_SCREEN_SAVE || m->param1 == HOST_COMMAND_MONITOR_POWER)
            return 0;
        return host_window_default(host, m);
    case HOST_MSG_ENTER_SIZE_MOVE:
        set_suspended(w, 1);
        return 0;
    case HOST_MSG_EXIT_SIZE_MOVE:
        set_suspended(w, 0);
        return 0;
    case TALC_MSG_CLOSE:
        // Only marks the window: later messages get default handling, and nothing is released
        // until talc_window_close.
        w->close_flag = 1;
        return 0;
    case TALC_MSG_FULLSCREEN:
        set_suspended(w, 1);
        // Width is in the high half here, as talc_window_request_mode packs it, the opposite of
        // the size message.
        go_fullscreen(w, host, int(m->param2 >> 16), int(m->param2 & 0xFFFF));
        w->mode_flags |= TALC_MODE_FULLSCREEN;
        set_suspended(w, 0);
        return 0;
    case TALC_MSG_WINDOWED:
        go_windowed(w, host, int(m->param2 >> 16), int(m->param2 & 0xFFFF));
        return 0;
    default:
        return host_window_default(host, m);
    }
}

// ---- open and close ---------------------------------------------------------------

TalcWindow* talc_window_open(const char* title, int width, int height, unsigned flags,
                             int alpha_bits, int depth_bits, int stencil_bits, int accum_bits)
{
    talc_display_modes();
    // The options are read at the first open only; later windows copy the same bits into their
    // records.
    if (!options_read) {
        option_bits = 0;
        if (talc_option_flag("fullscreen", 0))
            option_bits |= TALC_OPTION_FULLSCREEN;
        if (talc_option_flag("threaded", 0))
            option_bits |= TALC_OPTION_THREADED;
        options_read = true;
        talc_log_printf("Options:\n");
        talc_log_printf("%10s [%s]\n", "threaded:", (option_bits & TALC_OPTION_THREADED) ? "on" : "off");
        // SDL keeps a window on the thread that started video: the message thread cannot
        // own it, so the window's messages are always pumped by the opening thread.
        if (option_bits & TALC_OPTION_THREADED)
            talc_log_printf("Message processing thread not available; using the opening thread\n");
    }
    TalcWindow* w = talc_window_record_new(title, width, height, flags);
    if (!w)
        return nullptr;
    // A request for 32 bits becomes 24 bits of colour, because alpha is asked for separately
    // through alpha_bits.
    int colour = w->colour_bits == 32 ? 24 : w->colour_bits;
    w->requested_format = { colour, alpha_bits, depth_bits, stencil_bits, accum_bits, 1 };

    // No context exists yet, so the two clean-up steps are called directly. Failures further down
    // use talc_window_close, which also releases the context record.
    if (!create_window(w)) {
        destroy_window(w);
        talc_window_record_free(w);
        return nullptr;
    }

    talc_input_devices_open(w);
    talc_window_key_aliases();

    TalcGl* gl = static_cast<TalcGl*>(calloc(1, sizeof(TalcGl)));
    if (!gl) {
        talc_window_close(w);
        return nullptr;
    }
    // Stored before the format is chosen, so that talc_window_close can free it on each failure
    // below.
    w->gl = gl;
    // The chooser works on a copy, which keeps requested_format as the caller's request.
    gl->format = w->requested_format;
    gl->format_index = host_gl_choose_format(w->handle, &gl->format);
    if (gl->format_index == 0 || !host_gl_set_format(w->handle, gl->format_index)) {
        talc_window_close(w);
        return nullptr;
    }
    talc_log_printf("Creating OpenGL context\n");
    gl->context = host_gl_context_create(w->handle);
    if (!gl->context) {
        talc_log_printf("Couldn't create OpenGL context\n");
        talc_window_close(w);
        return nullptr;
    }
    host_gl_make_current(w->handle, gl->context);
    // Set last, so the fatal path sees only a fully opened window. A later open replaces it, so
    // just the newest window is closed there.
    fatal_window = w;
    talc_fatal_hooks_install();
    return w;
}

void talc_window_close_on_fatal()
{
    close_window_on_fatal_path();
}

void talc_window_close(TalcWindow* window)
{
    // Stops the fatal path from closing a window that is already being closed.
    if (fatal_window == window)
        fatal_window = nullptr;
    if (window->gl) {
        if (window->gl->context) {
            talc_log_printf("Deleting OpenGL context\n");
            // The context is released from the thread before it is deleted, while the window
            // handle is still valid.
            host_gl_make_current(window->handle, nullptr);
            host_gl_context_delete(window->gl->context);
        }
        free(window->gl);
        window->gl = nullptr;
    }
    // Must come before destroy_window: with the flag set, the destroy message gets default
    // handling and does not end the process.
    window->close_flag = 1;
    destroy_window(window);
    free(window);
}

// ---- frames -----------------------------------------------------------------------

TalcFrame* talc_frame_begin(TalcWindow* window)
{
    // A hidden or minimised window is seen only once its messages have been handled.
    host_messages_pump();
    if (!window->gl || !host_window_drawable(window->handle))
        return nullptr;
    // On success the lock stays held and talc_frame_end must follow. On each null return it is not
    // held, so talc_frame_end must not be called.
    talc_mutex_lock(window->lock);
    if (window->suspended) {
        talc_mutex_unlock(window->lock);
        return nullptr;
    }
    TalcFrame* f = &window->frame;
    f->pixels = nullptr;
    f->pitch = 0;
    f->reserved = 0;
    f->width = window->client_width;
    f->height = window->client_height;
    int cw, ch;
    // The host's present client size is preferred; the recorded size serves only if the query
    // fails.
    if (host_window_client_size(window->handle, &cw, &ch)) {
        f->width = cw;
        f->height = ch;
    }
    return f;
}

int talc_frame_end(TalcWindow* window)
{
    if (!window->gl)
        return 0;
    // The swap happens under the lock, so suspension cannot change before the frame is shown. The
    // lock is released even when the swap fails.
    int ok = host_gl_swap(window->handle);
    talc_mutex_unlock(window->lock);
    return ok;
}

// ---- requests and queries ---------------------------------------------------------

int talc_window_request_mode(TalcWindow* window, int width, int height, unsigned flags)
{
    // Returns 1 once the request is posted, whether or not the change later succeeds. For 1024x768
    // the packed value is 0x04000300; each side must fit in 16 bits, and a zero side asks for the
    // desktop size.
    uint32_t kind = (flags & TALC_WINDOW_FULLSCREEN) ? TALC_MSG_FULLSCREEN : TALC_MSG_WINDOWED;
    host_window_post(window->handle, kind, 0, (uint32_t(width) << 16) | (uint32_t(height) & 0xFFFF));
    return 1;
}

const char* const* talc_window_axis_names(TalcWindow* window)
{
    return window->axis_names;
}

HostWindow* talc_window_handle(TalcWindow* window)
{
    return window->handle;
}
