// menu_state.h: which menu screen is open, its highlighted item, and what the frame loop
// hands the menus each frame (the cursor, the fixed menu keys) and takes back (the quit
// request). The screens themselves draw and act in frontend/; the multiplayer client and
// the input dispatch read and set this from here.
#pragma once

struct SettingKeyBinding;
struct TalcWindow;

enum MenuScreen {
    MENU_NONE = -1, // riding or watching
    MENU_MAIN = 0,
    MENU_NEW_RACE = 1,
    MENU_LIST_CHOOSER = 2,
    MENU_PLAYBACK = 3,
    MENU_SERIES_LIST = 4,
    MENU_SERIES = 5,
    MENU_TIME_TRIAL = 6,
    MENU_BIKE_SETUP = 7,
    MENU_SUSPENSION = 8,
    MENU_STABILITY = 9,
    MENU_CONTROLS = 10,
    MENU_GRAPHICS = 11,
    MENU_MULTIPLAYER = 12,
    MENU_CONSOLE = 15,
    MENU_QUIT = 17,
    MENU_SCREEN_LIMIT = 18, // screen numbers are below this
};

// The code with which the frame loop reports a cursor move while the mouse button is held.
enum { MENU_KEY_DRAG = 16 };

// The event codes of the fixed menu keys, in the order main binds them; 0 is a key that
// did not resolve and matches no event.
struct MenuKeys {
    int menu_key_up, menu_key_down, menu_key_left, menu_key_right;
    int menu_key_enter, menu_key_keypad_enter, menu_key_esc, menu_key_pause;
    int menu_key_mouse, menu_key_mouse_right; // "cursor-left" and "cursor-right"
    int menu_key_page_up, menu_key_page_down;
};

struct MenuState {
    int menu_screen;        // MenuScreen
    int menu_highlight;     // the open screen's highlighted item; 0 after every change
    int menu_input_blocked; // set when the screen changed; cleared by the frame loop
    SettingKeyBinding* menu_key_capture; // the binding waiting for a key, or null
    int cursor_x, cursor_y; // window pixels, y down, read by the frame loop each frame
    int quit_requested;     // set by the quit screen; the frame loop then ends
};

extern MenuState menu_state;
extern MenuKeys menu_keys;

// 1 when the event code key is the menu key code; a key that did not resolve (0) is never
// pressed.
int menu_key_is(int key, int code);

// Resolves the fixed menu keys by name ("up", ..., "cursor-left", ...) for the window.
void menu_keys_bind(TalcWindow* window);
// Opens a screen (or MENU_NONE) with its first item highlighted.
void menu_open(int screen);
