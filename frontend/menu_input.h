// menu_input.h: how keys and the mouse reach the open screen: one entry for every key
// press (and the frame loop's drag), the hover test run once a frame, and the rules every
// screen follows for moving the highlight and for activating an item. Esc, the Chat key
// and binding capture are the input dispatch's before anything reaches here. Main thread.
#pragma once

struct MenuItem;
struct SettingChoice;

// One key or character press for the open screen, or MENU_KEY_DRAG; nothing while
// menu_input_blocked is set.
void menu_input(int key);
// The mouse-over test: the first item whose stored rectangle holds the cursor becomes the
// highlight, when the cursor moved and no binding is being captured.
void menu_hover();
// Forgets the cursor position the last hover saw (tests start from a clean slate).
void menu_hover_reset();

// ---- the rules ------------------------------------------------------------------------
// Up and down move menu_highlight within 0 .. count - 1.
void menu_rule_move(int key, int count);
// 1 when the key activates an item with that rectangle: enter, keypad enter, space, or the
// mouse button with the cursor strictly inside it.
int menu_rule_activates(int key, const int hit[4]);
// 1 when the key opens the list chooser from a highlighted choice that offers it: enter,
// keypad enter, space, or the mouse button wherever the cursor is.
int menu_rule_opens_chooser(int key);
// A choice steps forward when activated or on right, back on left, wrapping; 1 on a step.
int menu_rule_choice(SettingChoice* c, int key);
// Moves the highlight, then hands the key to the highlighted item: 1 when it was a button
// or choice that the key activated or stepped (the screen then acts on menu_highlight).
int menu_items_input(const MenuItem* items, int count, int key);
