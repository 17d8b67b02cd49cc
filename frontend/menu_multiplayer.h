// menu_multiplayer.h: the Multiplayer screen: it hands the race server's address to the
// multiplayer client or asks it to leave, asks the server to restart the race, keeps the
// last sixteen addresses for paging back into the Server field, and, while racing
// online, lists the riders on the server. The connection itself is net_client.h's.
// Main thread only.
#pragma once

#include "frontend/menu_screens.h"

// The history entry last copied into the Server field by paging; -1: not paging.
extern int server_history_index;
extern const MenuScreenTable menu_multiplayer_table;

void menu_draw_multiplayer();
void menu_input_multiplayer(int key);
