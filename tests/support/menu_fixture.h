// menu_fixture.h: the menus as their tests start them: a 1024 x 768 view, the keyboard's
// menu keys with the left mouse button's own code (without a window there is no
// "cursor-left" alias), no cursor yet seen, and the drawing going to a sink.
#pragma once

struct MenuSink;

// Opens screen with item 0 highlighted, game_clock at clock, and sets the sink.
void test_menu_start(int screen, const MenuSink* sink, double clock);
