// host_window.h: the one game window over SDL2 with its OpenGL context, the display's
// modes and full-screen switches, and the window messages that the platform layer's window
// procedure receives (keys as PC set-1 scan codes, characters, buttons, close, focus, size).
// What the messages mean to the game is the window procedure's business, not this layer's.
#pragma once
#include <cstdint>

struct HostWindow;
struct HostGlContext;

// ---- messages ---------------------------------------------------------------------
enum HostMessageKind : uint32_t {
    HOST_MSG_SIZE = 1,         // param2: width in the low 16 bits, height in the high 16
    HOST_MSG_KEY_DOWN,         // param2: key data, see HOST_KEY_DATA_*
    HOST_MSG_KEY_UP,
    HOST_MSG_SYS_KEY_DOWN,     // a key pressed with Alt held (Ctrl not held), Alt itself or F10
    HOST_MSG_SYS_KEY_UP,
    HOST_MSG_CHAR,             // param1: the character, 0-255
    HOST_MSG_SYS_CHAR,         // a character typed with Alt held
    HOST_MSG_LBUTTON_DOWN,     // param2: client x in the low 16 bits, y in the high 16
    HOST_MSG_LBUTTON_UP,
    HOST_MSG_MBUTTON_DOWN,
    HOST_MSG_MBUTTON_UP,
    HOST_MSG_RBUTTON_DOWN,
    HOST_MSG_RBUTTON_UP,
    HOST_MSG_CLOSE,            // the user asked the window to close
    HOST_MSG_DESTROY,          // sent by host_window_destroy before the window goes
    HOST_MSG_ACTIVATE,         // param1: 1 activated, 0 deactivated
    HOST_MSG_PAINT,
    HOST_MSG_ERASE_BACKGROUND,
    HOST_MSG_FRAME_PAINT,
    HOST_MSG_SYS_COMMAND,      // param1: HOST_COMMAND_*
    HOST_MSG_ENTER_SIZE_MOVE,
    HOST_MSG_EXIT_SIZE_MOVE,
    HOST_MSG_PRIVATE = 0x8000, // 0x8000-0xBFFF: the program's own, sent with host_window_post
};

enum : uint32_t {
    HOST_COMMAND_CLOSE = 1,
    HOST_COMMAND_SCREEN_SAVE = 2,
    HOST_COMMAND_MONITOR_POWER = 3,
};

// Key data: bits 0-15 repeat count (1), bits 16-24 the set-1 scan code with the
// extended-key bit (0x100), bit 29 Alt held, bit 30 key was down before, bit 31 released.
enum : uint32_t {
    HOST_KEY_DATA_SCAN_SHIFT = 16,
    HOST_KEY_DATA_ALT = 1u << 29,
    HOST_KEY_DATA_WAS_DOWN = 1u << 30,
    HOST_KEY_DATA_RELEASED = 1u << 31,
};

struct HostMessage {
    uint32_t kind;
    uint32_t param1;
    uint32_t param2;
    uint64_t time_ms; // host_time_ms() clock at the moment the input happened
};

// The window procedure; its result is 0 unless a message says otherwise.
typedef intptr_t (*HostWindowProc)(HostWindow* window, const HostMessage* message);

// ---- display ----------------------------------------------------------------------
struct HostDisplayMode {
    int width, height, bits, refresh_hz;
};

int host_display_current(HostDisplayMode* mode);           // the desktop mode; 0 when unknown
int host_display_mode(int index, HostDisplayMode* mode);   // 0 past the last mode
// Remembers the mode that full-screen windows switch the display to; 1 when the display
// has a mode at least that large.
int host_display_change(int width, int height);
void host_display_restore();                               // back to the desktop mode

// ---- window -----------------------------------------------------------------------
enum HostWindowStyle { HOST_STYLE_WINDOWED = 0, HOST_STYLE_FULLSCREEN = 1 };
enum HostShow { HOST_SHOW_HIDE, HOST_SHOW_NORMAL, HOST_SHOW_MAXIMIZED, HOST_SHOW_MINIMIZED_QUIET };

struct HostPixelFormat {
    int colour_bits, alpha_bits, depth_bits, stencil_bits, accum_bits;
    int double_buffer;
};

int host_window_register_class(const char* class_name, HostWindowProc proc); // 1 when done
// Creates the window (hidden) with an OpenGL-capable surface asking for format; when no
// surface matches, tries once more without stencil, accumulation and alpha. Width and
// height are the client size. Null on failure (host_window_error says why).
HostWindow* host_window_create(const char* class_name, const char* title, int style,
                               int width, int height, const HostPixelFormat* format);
// Sends HOST_MSG_DESTROY to the procedure, then destroys the window.
void host_window_destroy(HostWindow* window);
const char* host_window_error(); // the last failure's text

// All of these ignore a null window.
void  host_window_set_user(HostWindow* window, void* user);
void* host_window_user(HostWindow* window);
void  host_window_set_style(HostWindow* window, int style);
void  host_window_show(HostWindow* window, int how);
// Moves and sizes the window; in the full-screen style the size is the display mode's.
void  host_window_place(HostWindow* window, int x, int y, int width, int height);
void  host_window_foreground(HostWindow* window); // raise and take the keyboard focus
int   host_window_drawable(HostWindow* window);   // 0 when hidden or minimised
int   host_window_client_size(HostWindow* window, int* width, int* height); // 1 when known
// The client size grown by the style's frame (SDL sizes are client sizes already).
int   host_window_outer_size(int style, int width, int height, int* outer_w, int* outer_h);
int   host_window_cursor(HostWindow* window, int* x, int* y); // pointer in client pixels
unsigned long host_window_system_id(HostWindow* window); // the X11 window, 0 when none

// Queues a private message for the window; it is dispatched by the next pump.
int host_window_post(HostWindow* window, uint32_t kind, uint32_t param1, uint32_t param2);
// The system's default handling of a message (Alt+F4 becomes HOST_MSG_CLOSE).
intptr_t host_window_default(HostWindow* window, const HostMessage* message);
// Dispatches every waiting message of the calling thread: posted ones first, then input.
void host_messages_pump();

// ---- OpenGL -----------------------------------------------------------------------
int  host_gl_choose_format(HostWindow* window, const HostPixelFormat* format); // index or 0
int  host_gl_set_format(HostWindow* window, int index);                        // 1 or 0
HostGlContext* host_gl_context_create(HostWindow* window);                     // null on failure
int  host_gl_make_current(HostWindow* window, HostGlContext* context);         // null: none
void host_gl_context_delete(HostGlContext* context);
int  host_gl_swap(HostWindow* window); // presents the back buffer; 1 on success

// ---- keys -------------------------------------------------------------------------
// The system's name of a set-1 scan code (0-0x1FF, extended bit 0x100), "" when none.
const char* host_key_name(int scan_code);
