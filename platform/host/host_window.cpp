/*
 * Wraps SDL2 windows, display modes and OpenGL contexts behind plain functions and delivers input
 * as HostMessage values to a window procedure. A procedure is registered under a class name first,
 * and host_window_create looks it up and ties it to the new window. From then on
 * host_messages_pump drains the posted queue and then SDL's events, which the translate functions
 * turn into messages for dispatch; mouse motion and wheel go to the host_input functions instead.
 * The window list, the last error and the wanted full-screen mode are shared without a lock, and
 * only the posted queue has one. The pump does nothing until video has been started.
 */
#include "platform/host/host_window.h"

#include "platform/host/host_clock.h"
#include "platform/host/host_input_internal.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Made by host_window_create and freed by host_window_destroy. The SDL id is kept beside the
// pointer because SDL events name their window by id.
struct HostWindow {
    SDL_Window* sdl;
    uint32_t sdl_id;
    HostWindowProc proc;
    // The caller's own pointer: stored and handed back, not read or freed here.
    void* user;
    // The style last asked for, which can differ from SDL's own full-screen flag after
    // host_display_restore.
    int style;
    // Fixed at creation: 1 when a pixel format was given. SDL makes contexts only for windows
    // created with its OpenGL flag, so this cannot be turned on later.
    int gl_capable;
};

namespace {

// The name is a copy, so the caller's string need not outlive the registration.
struct WindowClass {
    std::string name;
    HostWindowProc proc;
};

// The window pointer is borrowed, which is why host_window_destroy removes the window's entries
// from the queue.
struct Posted {
    HostWindow* window;
    HostMessage message;
};

std::vector<WindowClass> classes;
// The windows that exist now: creation appends and destruction removes.
std::vector<HostWindow*> windows;
std::mutex posted_lock; // posting may come from any thread; pumping is the main thread's
std::deque<Posted> posted;
// Keeps the latest failure's text. A later success does not clear it, so a non-empty text does not
// by itself mean that the last call failed.
std::string last_error;
// The mode asked for by host_display_change. Unless both are positive there is no wish, and full
// screen covers the desktop at its present mode.
int wanted_mode_w = 0, wanted_mode_h = 0;

// Call it directly after the SDL call that failed, since another SDL call may replace the text
// SDL_GetError returns.
void note_error(const char* what)
{
    last_error = std::string(what) + ": " + SDL_GetError();
}

// Video is started once and kept for the process: every start and stop is a new X
// connection, and an X server whose last client leaves resets itself, refusing the next
// connection for a moment. A refused start is retried for about half a second.
int video_acquire()
{
    // SDL counts subsystem starts, so the early return also keeps repeated calls from piling up
    // references.
    static bool started = false, refused = false;
    if (started)
        return 1;
    // Without a Wayland session, go straight to X11 rather than probing Wayland first.
    const char* wayland = getenv("WAYLAND_DISPLAY");
    // An empty variable counts as unset. The hints have to be set before SDL_InitSubSystem, which
    // reads them while it picks and starts the driver.
    if (!wayland || !*wayland)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // SDL must not take over SIGINT/SIGTERM: the game ends through its own paths.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Losing focus while full screen is handled by the window procedure itself.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    const char* display = getenv("DISPLAY");
    // Twenty tries have 19 pauses of 25 ms between them, 475 ms in all. Without a DISPLAY there is
    // no X server to wait for, so one try is enough.
    int tries = (display && *display && !refused) ? 20 : 1;
    for (int i = 0; i < tries; i++) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            started = true;
            return 1;
        }
        note_error("video");
        if (i + 1 < tries)
            SDL_Delay(25);
    }
    refused = true; // later attempts try once: a missing server costs the wait only once
    return 0;
}

// With two windows open an event with id 0 finds none, and an unknown id other than 0 finds none
// even when only one window exists.
HostWindow* window_for_id(uint32_t id)
{
    for (HostWindow* w : windows)
        if (w->sdl_id == id)
            return w;
    // Input without a window (focus already gone) goes to the only window there is.
    return windows.size() == 1 && id == 0 ? windows[0] : nullptr;
}

// Calls the procedure directly and drops its result. A null window is accepted, so callers may
// pass on what window_for_id returned.
void dispatch(HostWindow* w, const HostMessage& m)
{
    if (w && w->proc)
        w->proc(w, &m);
}

// SDL stamps events with SDL_GetTicks; messages carry the host clock. One fixed offset
// between the two keeps events that SDL stamped alike equal, so their order survives.
uint64_t event_time(uint32_t sdl_ticks)
{
    // The offset is measured on the first call. If the host clock then reads 5000 and SDL 1200, it
    // is 3800, and an event stamped 1190 gets the time 4990.
    static bool have_offset = false;
    static int64_t offset = 0;
    uint64_t now = host_time_ms();
    // The 64-bit count restores the upper half that the stamp lacks. The 32-bit difference is the
    // event's age and survives a wrap: with ticks 0x100000005 and stamp 0xFFFFFFFE the age is 7,
    // which gives 0xFFFFFFFE again.
    uint64_t ticks = SDL_GetTicks64();
    if (!have_offset) {
        offset = int64_t(now) - int64_t(ticks);
        have_offset = true;
    }
    // The stamp is the low 32 bits of a tick count no later than the current one.
    uint64_t stamp = ticks - uint32_t(uint32_t(ticks) - sdl_ticks);
    int64_t t = int64_t(stamp) + offset;
    // The returned time is never later than the host clock's present reading. The new offset also
    // holds for the events that follow.
    if (t > int64_t(now) || t < 0) { // the clocks drifted apart: follow ours
        offset = int64_t(now) - int64_t(ticks);
        t = int64_t(now);
    }
    return uint64_t(t);
}

struct ScanPair {
    SDL_Scancode sdl;
    int set1; // with 0x100 for the extended keys
};

// Searched in both directions, by set1_from_sdl and by host_key_name, and the first match wins.
// Order therefore matters where a code repeats: 0x2B is listed for BACKSLASH and then NONUSHASH,
// so both keys send 0x2B but its name is that of BACKSLASH.
const ScanPair scan_table[] = {
    { SDL_SCANCODE_ESCAPE, 0x01 }, { SDL_SCANCODE_1, 0x02 }, { SDL_SCANCODE_2, 0x03 },
    { SDL_SCANCODE_3, 0x04 }, { SDL_SCANCODE_4, 0x05 }, { SDL_SCANCODE_5, 0x06 },
    { SDL_SCANCODE_6, 0x07 }, { SDL_SCANCODE_7, 0x08 }, { SDL_SCANCODE_8, 0x09 },
    { SDL_SCANCODE_9, 0x0A }, { SDL_SCANCODE_0, 0x0B }, { SDL_SCANCODE_MINUS, 0x0C },
    { SDL_SCANCODE_EQUALS, 0x0D }, { SDL_SCANCODE_BACKSPACE, 0x0E }, { SDL_SCANCODE_TAB, 0x0F },
    { SDL_SCANCODE_Q, 0x10 }, { SDL_SCANCODE_W, 0x11 }, { SDL_SCANCODE_E, 0x12 },
    { SDL_SCANCODE_R, 0x13 }, { SDL_SCANCODE_T, 0x14 }, { SDL_SCANCODE_Y, 0x15 },
    { SDL_SCANCODE_U, 0x16 }, { SDL_SCANCODE_I, 0x17 }, { SDL_SCANCODE_O, 0x18 },
    { SDL_SCANCODE_P, 0x19 }, { SDL_SCANCODE_LEFTBRACKET, 0x1A }, { SDL_SCANCODE_RIGHTBRACKET, 0x1B },
    { SDL_SCANCODE_RETURN, 0x1C }, { SDL_SCANCODE_LCTRL, 0x1D }, { SDL_SCANCODE_A, 0x1E },
    { SDL_SCANCODE_S, 0x1F }, { SDL_SCANCODE_D, 0x20 }, { SDL_SCANCODE_F, 0x21 },
    { SDL_SCANCODE_G, 0x22 }, { SDL_SCANCODE_H, 0x23 }, { SDL_SCANCODE_J, 0x24 },
    { SDL_SCANCODE_K, 0x25 }, { SDL_SCANCODE_L, 0x26 }, { SDL_SCANCODE_SEMICOLON, 0x27 },
    { SDL_SCANCODE_APOSTROPHE, 0x28 }, { SDL_SCANCODE_GRAVE, 0x29 }, { SDL_SCANCODE_LSHIFT, 0x2A },
    { SDL_SCANCODE_BACKSLASH, 0x2B }, { SDL_SCANCODE_NONUSHASH, 0x2B }, { SDL_SCANCODE_Z, 0x2C },
    { SDL_SCANCODE_X, 0x2D }, { SDL_SCANCODE_C, 0x2E }, { SDL_SCANCODE_V, 0x2F },
    { SDL_SCANCODE_B, 0x30 }, { SDL_SCANCODE_N, 0x31 }, { SDL_SCANCODE_M, 0x32 },
    { SDL_SCANCODE_COMMA, 0x33 }, { SDL_SCANCODE_PERIOD, 0x34 }, { SDL_SCANCODE_SLASH, 0x35 },
    { SDL_SCANCODE_RSHIFT, 0x36 }, { SDL_SCANCODE_KP_MULTIPLY, 0x37 }, { SDL_SCANCODE_LALT, 0x38 },
    { SDL_SCANCODE_SPACE, 0x39 }, { SDL_SCANCODE_CAPSLOCK, 0x3A }, { SDL_SCANCODE_F1, 0x3B },
    { SDL_SCANCODE_F2, 0x3C }, { SDL_SCANCODE_F3, 0x3D }, { SDL_SCANCODE_F4, 0x3E },
    { SDL_SCANCODE_F5, 0x3F }, { SDL_SCANCODE_F6, 0x40 }, { SDL_SCANCODE_F7, 0x41 },
    { SDL_SCANCODE_F8, 0x42 }, { SDL_SCANCODE_F9, 0x43 }, { SDL_SCANCODE_F10, 0x44 },
    { SDL_SCANCODE_PAUSE, 0x45 }, { SDL_SCANCODE_SCROLLLOCK, 0x46 }, { SDL_SCANCODE_KP_7, 0x47 },
    { SDL_SCANCODE_KP_8, 0x48 }, { SDL_SCANCODE_KP_9, 0x49 }, { SDL_SCANCODE_KP_MINUS, 0x4A },
    { SDL_SCANCODE_KP_4, 0x4B }, { SDL_SCANCODE_KP_5, 0x4C }, { SDL_SCANCODE_KP_6, 0x4D },
    { SDL_SCANCODE_KP_PLUS, 0x4E }, { SDL_SCANCODE_KP_1, 0x4F }, { SDL_SCANCODE_KP_2, 0x50 },
    { SDL_SCANCODE_KP_3, 0x51 }, { SDL_SCANCODE_KP_0, 0x52 }, { SDL_SCANCODE_KP_PERIOD, 0x53 },
    { SDL_SCANCODE_NONUSBACKSLASH, 0x56 }, { SDL_SCANCODE_F11, 0x57 }, { SDL_SCANCODE_F12, 0x58 },
    { SDL_SCANCODE_KP_EQUALS, 0x59 }, { SDL_SCANCODE_F13, 0x64 }, { SDL_SCANCODE_F14, 0x65 },
    { SDL_SCANCODE_F15, 0x66 }, { SDL_SCANCODE_F16, 0x67 }, { SDL_SCANCODE_F17, 0x68 },
    { SDL_SCANCODE_F18, 0x69 }, { SDL_SCANCODE_F19, 0x6A }, { SDL_SCANCODE_F20, 0x6B },
    { SDL_SCANCODE_F21, 0x6C }, { SDL_SCANCODE_F22, 0x6D }, { SDL_SCANCODE_F23, 0x6E },
    { SDL_SCANCODE_INTERNATIONAL2, 0x70 }, { SDL_SCANCODE_INTERNATIONAL1, 0x73 },
    { SDL_SCANCODE_F24, 0x76 }, { SDL_SCANCODE_INTERNATIONAL4, 0x79 },
    { SDL_SCANCODE_INTERNATIONAL5, 0x7B }, { SDL_SCANCODE_INTERNATIONAL3, 0x7D },
    { SDL_SCANCODE_AUDIOPREV, 0x110 }, { SDL_SCANCODE_AUDIONEXT, 0x119 },
    { SDL_SCANCODE_KP_ENTER, 0x11C }, { SDL_SCANCODE_RCTRL, 0x11D }, { SDL_SCANCODE_MUTE, 0x120 },
    { SDL_SCANCODE_CALCULATOR, 0x121 }, { SDL_SCANCODE_AUDIOPLAY, 0x122 },
    { SDL_SCANCODE_AUDIOSTOP, 0x124 }, { SDL_SCANCODE_VOLUMEDOWN, 0x12E },
    { SDL_SCANCODE_VOLUMEUP, 0x130 }, { SDL_SCANCODE_AC_HOME, 0x132 },
    { SDL_SCANCODE_KP_DIVIDE, 0x135 }, { SDL_SCANCODE_PRINTSCREEN, 0x137 },
    { SDL_SCANCODE_RALT, 0x138 }, { SDL_SCANCODE_NUMLOCKCLEAR, 0x145 }, { SDL_SCANCODE_HOME, 0x147 },
    { SDL_SCANCODE_UP, 0x148 }, { SDL_SCANCODE_PAGEUP, 0x149 }, { SDL_SCANCODE_LEFT, 0x14B },
    { SDL_SCANCODE_RIGHT, 0x14D }, { SDL_SCANCODE_END, 0x14F }, { SDL_SCANCODE_DOWN, 0x150 },
    { SDL_SCANCODE_PAGEDOWN, 0x151 }, { SDL_SCANCODE_INSERT, 0x152 }, { SDL_SCANCODE_DELETE, 0x153 },
    { SDL_SCANCODE_LGUI, 0x15B }, { SDL_SCANCODE_RGUI, 0x15C }, { SDL_SCANCODE_APPLICATION, 0x15D },
    { SDL_SCANCODE_POWER, 0x15E }, { SDL_SCANCODE_SLEEP, 0x15F }, { SDL_SCANCODE_AC_SEARCH, 0x165 },
    { SDL_SCANCODE_AC_BOOKMARKS, 0x166 }, { SDL_SCANCODE_AC_REFRESH, 0x167 },
    { SDL_SCANCODE_AC_STOP, 0x168 }, { SDL_SCANCODE_AC_FORWARD, 0x169 },
    { SDL_SCANCODE_AC_BACK, 0x16A }, { SDL_SCANCODE_COMPUTER, 0x16B }, { SDL_SCANCODE_MAIL, 0x16C },
    { SDL_SCANCODE_MEDIASELECT, 0x16D },
};

int set1_from_sdl(SDL_Scancode s)
{
    for (const ScanPair& p : scan_table)
        if (p.sdl == s)
            return p.set1;
    // No row has the code 0, so it can stand for a key without a set-1 code.
    return 0;
}

void send_char(HostWindow* w, uint32_t kind, uint32_t c, uint64_t t)
{
    // The 1 is a repeat count in the layout of the key data; no scan code is filled in for
    // characters.
    HostMessage m = { kind, c, 1, t };
    dispatch(w, m);
}

// Sends one key message for each press, automatic repeat or release, and adds a character message
// for the few control keys that need one. Other characters arrive separately through
// translate_text.
void translate_key(const SDL_KeyboardEvent& e)
{
    HostWindow* w = window_for_id(e.windowID);
    int scan = set1_from_sdl(e.keysym.scancode);
    if (!w || scan == 0)
        return;
    bool down = e.type == SDL_KEYDOWN;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    // Needed for Alt's own release: by then SDL has already taken Alt out of the modifier state,
    // and without this test the release would be sent as an ordinary key.
    bool is_alt = e.keysym.scancode == SDL_SCANCODE_LALT || e.keysym.scancode == SDL_SCANCODE_RALT;
    // Alt combinations and F10 are system keys; Ctrl+Alt (AltGr layouts) is not.
    bool system = !ctrl && (alt || is_alt || e.keysym.scancode == SDL_SCANCODE_F10);
    // The up arrow, 0x148, gives 0x01480001: the extended bit lands in bit 24 and the low bit is
    // the repeat count.
    uint32_t data = (uint32_t(scan) << HOST_KEY_DATA_SCAN_SHIFT) | 1u;
    if (alt)
        data |= HOST_KEY_DATA_ALT;
    // A first press leaves this bit clear, while automatic repeats and releases set it. Releasing
    // F1 alone gives 0xC03B0001.
    if (!down || e.repeat)
        data |= HOST_KEY_DATA_WAS_DOWN;
    if (!down)
        data |= HOST_KEY_DATA_RELEASED;
    uint32_t kind = down ? (system ? HOST_MSG_SYS_KEY_DOWN : HOST_MSG_KEY_DOWN)
                         : (system ? HOST_MSG_SYS_KEY_UP : HOST_MSG_KEY_UP);
    uint64_t t = event_time(e.timestamp);
    HostMessage m = { kind, 0, data, t };
    dispatch(w, m);
    // System keys and releases produce no control character, so Alt+Enter does not send a 13.
    if (kind != HOST_MSG_KEY_DOWN)
        return;
    // SDL types no text for these keys; the game expects their control characters.
    uint32_t c = 0;
    // Repeats get here too, so holding Backspace sends an 8 for each one. Any key not listed
    // leaves c at 0 and sends nothing.
    switch (e.keysym.scancode) {
    case SDL_SCANCODE_BACKSPACE: c = 8; break;
    case SDL_SCANCODE_TAB: c = 9; break;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: c = 13; break;
    case SDL_SCANCODE_ESCAPE: c = 27; break;
    default: break;
    }
    if (c)
        send_char(w, HOST_MSG_CHAR, c, t);
}

void translate_text(const SDL_TextInputEvent& e)
{
    HostWindow* w = window_for_id(e.windowID);
    if (!w)
        return;
    // Text events carry no modifiers, so the current state is asked for. Ctrl together with Alt
    // stays an ordinary character, because AltGr layouts type that way.
    SDL_Keymod mod = SDL_GetModState();
    uint32_t kind = ((mod & KMOD_ALT) && !(mod & KMOD_CTRL)) ? HOST_MSG_SYS_CHAR : HOST_MSG_CHAR;
    uint64_t t = event_time(e.timestamp);
    // UTF-8 to code points; only those of one byte (Latin-1) are characters of the game.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text);
    while (*p) {
        uint32_t cp;
        int extra;
        // The lead byte tells how many continuation bytes follow, each adding 6 bits. For C3 A9 it
        // leaves 3, and (3 << 6) | 0x29 is 0xE9, the Latin-1 e with acute. A byte that cannot lead
        // a sequence is skipped alone.
        if (*p < 0x80) { cp = *p; extra = 0; }
        else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; extra = 3; }
        else { p++; continue; }
        p++;
        bool ok = true;
        for (int i = 0; i < extra; i++, p++) {
            // The closing zero is no continuation byte either, so a sequence cut short cannot
            // carry the read past the end of the text. The offending byte is not consumed, and the
            // outer loop decodes it afresh.
            if ((*p & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (*p & 0x3F);
        }
        // One event may hold several characters; each gets its own message with the same time.
        // Code points from 256 up, such as U+20AC, are dropped.
        if (ok && cp < 256)
            send_char(w, kind, cp, t);
    }
}

void translate_button(const SDL_MouseButtonEvent& e)
{
    // SDL also makes mouse events out of touches; those are ignored for both the input layer and
    // the window.
    if (e.which == SDL_TOUCH_MOUSEID)
        return;
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    uint64_t t = event_time(e.timestamp);
    // Comes before the window lookup and the switch, so the input layer also hears of buttons that
    // have no window message and of clicks that belong to no window.
    host_input_mouse_button(e.button, down, t);
    HostWindow* w = window_for_id(e.windowID);
    uint32_t kind;
    switch (e.button) {
    case SDL_BUTTON_LEFT: kind = down ? HOST_MSG_LBUTTON_DOWN : HOST_MSG_LBUTTON_UP; break;
    case SDL_BUTTON_MIDDLE: kind = down ? HOST_MSG_MBUTTON_DOWN : HOST_MSG_MBUTTON_UP; break;
    case SDL_BUTTON_RIGHT: kind = down ? HOST_MSG_RBUTTON_DOWN : HOST_MSG_RBUTTON_UP; break;
    default: return;
    }
    // A position of 300, 200 packs to 0x00C8012C. The mask keeps the sign bits of a negative x out
    // of the half that holds y.
    uint32_t pos = (uint32_t(e.x) & 0xFFFF) | (uint32_t(e.y) << 16);
    HostMessage m = { kind, 0, pos, t };
    dispatch(w, m);
}

void translate_window(const SDL_WindowEvent& e)
{
    HostWindow* w = window_for_id(e.windowID);
    if (!w)
        return;
    HostMessage m = { 0, 0, 0, event_time(e.timestamp) };
    switch (e.event) {
    // SDL reports this for size changes made by the program as well as by the user. The separate
    // RESIZED event is ignored, so one resize does not send two messages.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        m.kind = HOST_MSG_SIZE;
        m.param2 = (uint32_t(e.data1) & 0xFFFF) | (uint32_t(e.data2) << 16);
        break;
    // Only passes the request on; the window stays until host_window_destroy is called.
    case SDL_WINDOWEVENT_CLOSE: m.kind = HOST_MSG_CLOSE; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: m.kind = HOST_MSG_ACTIVATE; m.param1 = 1; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: m.kind = HOST_MSG_ACTIVATE; m.param1 = 0; break;
    case SDL_WINDOWEVENT_EXPOSED: m.kind = HOST_MSG_PAINT; break;
    default: return;
    }
    dispatch(w, m);
}

// Chooses the mode SDL will use for this window in full screen, but does not make a windowed one
// full screen.
void apply_wanted_mode(HostWindow* w)
{
    if (wanted_mode_w <= 0 || wanted_mode_h <= 0)
        return;
    // Format and refresh rate stay 0, which lets SDL choose them; only the size is asked for.
    SDL_DisplayMode want = {};
    want.w = wanted_mode_w;
    want.h = wanted_mode_h;
    SDL_DisplayMode got;
    // A negative index means SDL could not tell the display, and display 0 is used. When no mode
    // is large enough the window keeps the mode it had.
    int display = SDL_GetWindowDisplayIndex(w->sdl);
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &got))
        SDL_SetWindowDisplayMode(w->sdl, &got);
}

// Must run before SDL_CreateWindow, which picks the surface from these attributes. The reset
// clears what an earlier attempt or window asked for.
void set_gl_attributes(const HostPixelFormat* f, bool reduced)
{
    SDL_GL_ResetAttributes();
    int r = 0, g = 0, b = 0;
    // Splits the total depth among the channels: 32 gives 8, 8, 8 and 16 gives 5, 6, 5, while 8
    // gives 3, 3, 2. SDL takes the sizes as minimums, so 0 makes no demand.
    if (f->colour_bits >= 24) { r = g = b = 8; }
    else if (f->colour_bits == 16) { r = 5; g = 6; b = 5; }
    else if (f->colour_bits == 15) { r = g = b = 5; }
    else if (f->colour_bits > 0) { r = 3; g = 3; b = 2; }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, g);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, b);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, reduced ? 0 : f->alpha_bits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f->depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, reduced ? 0 : f->stencil_bits);
    // The format counts accumulation bits over all four channels, so 64 asks for 16 in each.
    int accum = reduced ? 0 : f->accum_bits / 4;
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accum);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f->double_buffer ? 1 : 0);
    // The compatibility profile keeps the old fixed-function calls that a core profile removes.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

} // namespace

// ---- display ----------------------------------------------------------------------

int host_display_current(HostDisplayMode* mode)
{
    if (!video_acquire())
        return 0;
    SDL_DisplayMode m;
    // SDL returns 0 for success, hence the comparison. The caller's mode is written only in that
    // case.
    int ok = SDL_GetDesktopDisplayMode(0, &m) == 0;
    if (ok)
        *mode = { m.w, m.h, int(SDL_BITSPERPIXEL(m.format)), m.refresh_rate };
    return ok;
}

int host_display_mode(int index, HostDisplayMode* mode)
{
    if (index < 0 || !video_acquire())
        return 0;
    SDL_DisplayMode m;
    // On failure SDL gives a negative count, and since index is at least 0 here the comparison
    // then fails as well.
    int ok = index < SDL_GetNumDisplayModes(0) && SDL_GetDisplayMode(0, index, &m) == 0;
    if (ok)
        *mode = { m.w, m.h, int(SDL_BITSPERPIXEL(m.format)), m.refresh_rate };
    return ok;
}

int host_display_change(int width, int height)
{
    // The wish is stored before anything can fail, so it stays in force even when the result is 0.
    wanted_mode_w = width;
    wanted_mode_h = height;
    if (!video_acquire())
        return 0;
    SDL_DisplayMode want = {}, got;
    want.w = width;
    want.h = height;
    int ok = SDL_GetClosestDisplayMode(0, &want, &got) != nullptr;
    // Windows already in the full-screen style take the new mode now; others pick it up in
    // host_window_set_style.
    for (HostWindow* w : windows)
        if (w->style == HOST_STYLE_FULLSCREEN)
            apply_wanted_mode(w);
    return ok;
}

void host_display_restore()
{
    // The display follows the window in SDL: leaving full screen brings the desktop back,
    // and a later full-screen switch without a new mode covers the desktop as it is.
    wanted_mode_w = wanted_mode_h = 0;
    // SDL's desktop full-screen flag includes this bit, so both kinds of full screen are caught.
    // The window's style field is left as it was.
    for (HostWindow* w : windows)
        if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(w->sdl, 0);
}

// ---- window -----------------------------------------------------------------------

int host_window_register_class(const char* class_name, HostWindowProc proc)
{
    if (!class_name || !proc)
        return 0;
    // A name can be registered once; a second attempt returns 0 and the first procedure stays.
    for (const WindowClass& c : classes)
        if (c.name == class_name)
            return 0;
    classes.push_back({ class_name, proc });
    return 1;
}

HostWindow* host_window_create(const char* class_name, const char* title, int style,
                               int width, int height, const HostPixelFormat* format)
{
    HostWindowProc proc = nullptr;
    for (const WindowClass& c : classes)
        if (c.name == class_name)
            proc = c.proc;
    // No SDL call has failed here, so the text is set directly and not through note_error.
    if (!proc) {
        last_error = "no such window class";
        return nullptr;
    }
    if (!video_acquire())
        return nullptr;
    // A null format makes a plain window without an OpenGL surface.
    Uint32 flags = SDL_WINDOW_HIDDEN | (format ? SDL_WINDOW_OPENGL : 0);
    if (style == HOST_STYLE_WINDOWED)
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* sdl = nullptr;
    // The second attempt exists only for OpenGL windows and uses the reduced attributes. If it
    // succeeds, the text of the first failure still remains in last_error.
    for (int attempt = 0; attempt < (format ? 2 : 1) && !sdl; attempt++) {
        if (format)
            set_gl_attributes(format, attempt == 1);
        sdl = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, flags);
        if (!sdl)
            note_error("window");
    }
    if (!sdl)
        return nullptr;
    HostWindow* w = new HostWindow{ sdl, SDL_GetWindowID(sdl), proc, nullptr, style, format != nullptr };
    windows.push_back(w);
    // SDL sends text events only while text input is on, and translate_text depends on them.
    SDL_StartTextInput();
    // Full screen is entered after creation, so that the wanted mode is applied in the same way as
    // for a later switch.
    if (style == HOST_STYLE_FULLSCREEN)
        host_window_set_style(w, HOST_STYLE_FULLSCREEN);
    return w;
}

void host_window_destroy(HostWindow* window)
{
    if (!window)
        return;
    // Sent while the window still exists, so the procedure can use it. The queue lock must not be
    // held here: a procedure that posts would wait for it forever.
    HostMessage m = { HOST_MSG_DESTROY, 0, 0, host_time_ms() };
    dispatch(window, m);
    {
        // Other threads may be posting meanwhile. Entries left behind would make the pump call
        // through a deleted window.
        std::lock_guard<std::mutex> hold(posted_lock);
        for (auto it = posted.begin(); it != posted.end();)
            it = it->window == window ? posted.erase(it) : it + 1;
    }
    for (size_t i = 0; i < windows.size(); i++)
        if (windows[i] == window)
            windows.erase(windows.begin() + long(i));
    SDL_DestroyWindow(window->sdl);
    delete window;
}

// The pointer is good only until the next failure rewrites the text; copy it to keep it.
const char* host_window_error()
{
    return last_error.c_str();
}

void host_window_set_user(HostWindow* window, void* user)
{
    if (window)
        window->user = user;
}

void* host_window_user(HostWindow* window)
{
    return window ? window->user : nullptr;
}

void host_window_set_style(HostWindow* window, int style)
{
    if (!window)
        return;
    window->style = style;
    if (style == HOST_STYLE_FULLSCREEN) {
        // With a wanted mode the display itself is switched; without one the window just covers
        // the desktop. The mode is applied first because SDL reads it as it enters full screen.
        bool mode = wanted_mode_w > 0 && wanted_mode_h > 0;
        apply_wanted_mode(window);
        SDL_SetWindowFullscreen(window->sdl, mode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Leaving full screen comes first, since SDL does not change the border or resizing of a
        // full-screen window.
        SDL_SetWindowFullscreen(window->sdl, 0);
        SDL_SetWindowBordered(window->sdl, SDL_TRUE);
        SDL_SetWindowResizable(window->sdl, SDL_TRUE);
    }
}

void host_window_show(HostWindow* window, int how)
{
    if (!window)
        return;
    switch (how) {
    case HOST_SHOW_HIDE:
        SDL_HideWindow(window->sdl);
        break;
    case HOST_SHOW_NORMAL:
        SDL_ShowWindow(window->sdl);
        // Showing does not bring back a minimised window, so that takes a separate restore.
        if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(window->sdl);
        break;
    case HOST_SHOW_MAXIMIZED:
        SDL_ShowWindow(window->sdl);
        // A full-screen window is only shown, as it fills the display already.
        if (window->style == HOST_STYLE_WINDOWED)
            SDL_MaximizeWindow(window->sdl);
        break;
    case HOST_SHOW_MINIMIZED_QUIET:
        SDL_MinimizeWindow(window->sdl);
        break;
    default:
        break;
    }
}

void host_window_place(HostWindow* window, int x, int y, int width, int height)
{
    // In full screen the whole request is ignored, the position included.
    if (!window || window->style == HOST_STYLE_FULLSCREEN)
        return;
    SDL_SetWindowPosition(window->sdl, x, y);
    // A width or height of 0 or less moves the window and keeps its size.
    if (width > 0 && height > 0)
        SDL_SetWindowSize(window->sdl, width, height);
}

void host_window_foreground(HostWindow* window)
{
    if (!window)
        return;
    SDL_RaiseWindow(window->sdl);
    // Without a window manager (a bare X server) nobody else gives the window the focus.
    SDL_SetWindowInputFocus(window->sdl);
}

int host_window_drawable(HostWindow* window)
{
    if (!window)
        return 0;
    Uint32 f = SDL_GetWindowFlags(window->sdl);
    return (f & SDL_WINDOW_SHOWN) && !(f & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

int host_window_client_size(HostWindow* window, int* width, int* height)
{
    if (!window)
        return 0;
    int w = 0, h = 0;
    // An OpenGL surface is measured in pixels, which on a high-density display can differ from the
    // window's size in SDL units.
    if (window->gl_capable)
        SDL_GL_GetDrawableSize(window->sdl, &w, &h);
    else
        SDL_GetWindowSize(window->sdl, &w, &h);
    // An empty size counts as unknown, and the caller's values are left untouched.
    if (w <= 0 || h <= 0)
        return 0;
    *width = w;
    *height = h;
    return 1;
}

int host_window_outer_size(int, int width, int height, int* outer_w, int* outer_h)
{
    *outer_w = width;
    *outer_h = height;
    return 1;
}

int host_window_cursor(HostWindow* window, int* x, int* y)
{
    if (!window)
        return 0;
    // Over the window, the position its own pointer events gave. SDL's global query may
    // answer from a cache that only pointer-device input refreshes, so a warped pointer
    // (xdotool, a remote desktop) would be seen where it was at the last click.
    if (SDL_GetMouseFocus() == window->sdl) {
        SDL_GetMouseState(x, y);
        return 1;
    }
    // Elsewhere the position is worked out from desktop coordinates: a pointer at 500, 300 and a
    // window at 400, 250 give 100, 50. Left of or above the window the result is negative.
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(window->sdl, &wx, &wy);
    *x = gx - wx;
    *y = gy - wy;
    return 1;
}

unsigned long host_window_system_id(HostWindow* window)
{
    if (!window)
        return 0;
    SDL_SysWMinfo info;
    // SDL needs the version filled in before the query to know which layout of the structure the
    // caller uses.
    SDL_VERSION(&info.version);
    // The x11 member is meaningful only when SDL runs on X11, so a Wayland window yields 0.
    if (!SDL_GetWindowWMInfo(window->sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return (unsigned long)info.info.x11.window;
}

int host_window_post(HostWindow* window, uint32_t kind, uint32_t param1, uint32_t param2)
{
    if (!window)
        return 0;
    // Only queues, without calling the procedure, which is what lets other threads use it. The
    // message carries the time of posting, not of delivery.
    std::lock_guard<std::mutex> hold(posted_lock);
    posted.push_back({ window, { kind, param1, param2, host_time_ms() } });
    return 1;
}

intptr_t host_window_default(HostWindow* window, const HostMessage* message)
{
    // The mask keeps the 9 bits of scan code and extended bit: Alt+F4 arrives as 0x203E0001, and
    // what remains is 0x3E, the code of F4.
    bool alt_f4 = message->kind == HOST_MSG_SYS_KEY_DOWN
        && ((message->param2 >> HOST_KEY_DATA_SCAN_SHIFT) & 0x1FF) == 0x3E
        && (message->param2 & HOST_KEY_DATA_ALT);
    bool close_command = message->kind == HOST_MSG_SYS_COMMAND && message->param1 == HOST_COMMAND_CLOSE;
    if (alt_f4 || close_command) {
        HostMessage close = { HOST_MSG_CLOSE, 0, 0, message->time_ms };
        // Runs the window procedure again before this function returns, so a procedure that calls
        // here must cope with being re-entered. The close message keeps the time of the key or
        // command behind it.
        dispatch(window, close);
    }
    return 0;
}

void host_messages_pump()
{
    // Without video there are no events to fetch, and posted messages stay queued.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // Posted messages go first; only those already waiting, so a handler that posts
    // again cannot keep the pump busy.
    size_t n;
    {
        std::lock_guard<std::mutex> hold(posted_lock);
        n = posted.size();
    }
    for (size_t i = 0; i < n; i++) {
        Posted p;
        {
            std::lock_guard<std::mutex> hold(posted_lock);
            // The queue can be shorter than counted, because a handler that destroys a window
            // removes that window's entries.
            if (posted.empty())
                break;
            p = posted.front();
            posted.pop_front();
        }
        // The lock is released by now; handlers may post or destroy windows, and both take it.
        dispatch(p.window, p.message);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: translate_key(e.key); break;
        case SDL_TEXTINPUT: translate_text(e.text); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: translate_button(e.button); break;
        // Motion and wheel become relative input only, with no window message; host_window_cursor
        // gives the pointer's position.
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                host_input_mouse_motion(e.motion.xrel, e.motion.yrel, event_time(e.motion.timestamp));
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID)
                host_input_mouse_wheel(e.wheel.y, event_time(e.wheel.timestamp));
            break;
        case SDL_WINDOWEVENT: translate_window(e.window); break;
        default: break;
        }
    }
}

// ---- OpenGL -----------------------------------------------------------------------

int host_gl_choose_format(HostWindow* window, const HostPixelFormat* format)
{
    // The surface's format was fixed when the window was made; it is the only one.
    return window && window->gl_capable && format ? 1 : 0;
}

int host_gl_set_format(HostWindow* window, int index)
{
    // 1 is the only index host_gl_choose_format gives for a match, so no other is accepted.
    return window && window->gl_capable && index == 1;
}

HostGlContext* host_gl_context_create(HostWindow* window)
{
    if (!window)
        return nullptr;
    // The caller owns the result and frees it with host_gl_context_delete. SDL also makes the new
    // context current on this thread.
    SDL_GLContext c = SDL_GL_CreateContext(window->sdl);
    if (!c)
        note_error("OpenGL context");
    return static_cast<HostGlContext*>(c);
}

int host_gl_make_current(HostWindow* window, HostGlContext* context)
{
    if (!window)
        return 0;
    return SDL_GL_MakeCurrent(window->sdl, static_cast<SDL_GLContext>(context)) == 0;
}

void host_gl_context_delete(HostGlContext* context)
{
    if (context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

int host_gl_swap(HostWindow* window)
{
    if (!window)
        return 0;
    // SDL reports no result for a swap, so the 1 returned below says only that there was a window.
    SDL_GL_SwapWindow(window->sdl);
    return 1;
}

// ---- keys -------------------------------------------------------------------------

const char* host_key_name(int scan_code)
{
    for (const ScanPair& p : scan_table)
        if (p.set1 == scan_code) {
            // SDL names the physical key and not what the current layout types there: 0x1C gives
            // Return and 0x11C gives Keypad Enter.
            const char* name = SDL_GetScancodeName(p.sdl);
            return name ? name : "";
        }
    return "";
}
