/*
 * The screen steers the network client through shared state: connecting leaves an address in
 * net_connect_address, and disconnecting changes net_state. Drawing reads net_socket to choose the
 * button's label and net_peers to fill the rider table. The Server field, the remembered addresses
 * and server_history_index belong together: paging copies history into the field, and connecting
 * puts the field's text at the front of the history.
 */
#include "frontend/menu_multiplayer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/font.h"
#include "engine/msg.h"
#include "frontend/menu_chooser.h"
#include "frontend/menu_input.h"
#include "frontend/menu_race.h"
#include "game/menu_state.h"
#include "game/net_client.h"
#include "game/race_setup.h"
#include "game/settings.h"
#include "sim/race.h"
#include "sim/sim_world.h"

int server_history_index = -1;

namespace {

SettingButton connect_button = { "Connect", {} };
SettingButton restart_button = { "Request Restart", {} };

// The client connects to the address kept here, so that editing the field while it
// connects changes nothing.
char connect_address[SETTING_TEXT_MAX + 1];

// These values index items and are compared with menu_highlight, so they must follow the order of
// that table.
enum { BACK_ITEM = 0, CONNECT_ITEM = 1, RESTART_ITEM = 2, SERVER_ITEM = 3, ITEMS = 4 };
constexpr float TITLE_Y = -1.125f;

const MenuItem items[ITEMS] = {
    { MENU_ITEM_BUTTON, &menu_button_back, 0, -3.125f, menu_button_width, 0, 0 },
    { MENU_ITEM_BUTTON, &connect_button, 0, -4.5f, menu_button_width, 0, 0 },
    { MENU_ITEM_BUTTON, &restart_button, 0, -5.875f, menu_button_width, 0, 0 },
    { MENU_ITEM_TEXT, &settings.server_name, 5.333333f, -8.75f, 32, 0, 0.1875f },
};

// The rider table: its corner, the bars' extent and the columns (x, width) from the corner.
constexpr float TABLE_X = 1.333333f, TABLE_Y = -11.125f, BAR_X0 = 0.5f, BAR_X1 = 39.5f;
struct Column {
    float x, w;
};
// Each column starts where the one before it ends, and the last ends at 20 + 19.5 = 39.5, which is
// BAR_X1.
constexpr Column SLOT = { 0.5f, 3.5f }, PING = { 4, 4 }, NUMBER = { 8, 4 }, BIKE = { 12, 8 }, NAME = { 20, 19.5f };
const float white[4] = { 1, 1, 1, 1 };
const float header_bar[4] = { 0, 0, 0, 0.25f };
const float light_bar[4] = { 1, 1, 1, 0.25f };

bool online()
{
    return race_net.net_socket >= 0;
}

void centred(const Column& c, float y, const char* text)
{
    // Text wider than its column gives a negative offset and overhangs both sides equally.
    menu_draw_text_at(c.x + (c.w - text_width(text)) / 2, y, 1, white, text, 1);
}

// Every rider on the server, the local one included, with its ping, number, bike and name.
void draw_riders()
{
    menu_fill_rect(header_bar, BAR_X0, 0, BAR_X1, 1);
    centred(SLOT, 0, "Slot");
    centred(PING, 0, "Ping");
    centred(NUMBER, 0, "No.");
    centred(BIKE, 0, "Bike");
    centred(NAME, 0, "Name");
    float y = 0;
    int row = 0;
    char text[32];
    for (int m = 0; m < MAX_RIDERS; m++) {
        // Only occupied places move y and row, so gaps in the line-up leave no blank rows, while
        // the Slot column still shows the real index.
        const int v = net_peers.net_line_up[m];
        if (v != LINEUP_HUMAN && v != LINEUP_REMOTE)
            continue;
        y -= 1;
        // The first rider's row stays plain and the second gets the light bar, alternating from
        // there.
        if (row++ % 2 == 1)
            menu_fill_rect(light_bar, BAR_X0, y, BAR_X1, y + 1);
        snprintf(text, sizeof text, "%d", m);
        centred(SLOT, y, text);
        // Ticks taken as unsigned, as the server counts them; milliseconds truncated.
        const long long ms = (long long)(double(uint32_t(net_peers.peer_ping[m])) * sim_step * 1000);
        snprintf(text, sizeof text, "%lld", ms);
        centred(PING, y, text);
        centred(NUMBER, y, net_peers.peer_number[m]);
        centred(BIKE, y, net_peers.peer_bike[m] ? net_peers.peer_bike[m] : "");
        menu_draw_text_at(NAME.x, y, 1, white, net_peers.peer_name[m] ? net_peers.peer_name[m] : "", 1);
    }
}

void copy_into_field(const char* text)
{
    SettingText& f = settings.server_name;
    // Longer text is cut to max_length characters and stays terminated.
    snprintf(f.buffer, size_t(f.max_length) + 1, "%s", text);
}

// Page Up goes back through the remembered servers, Page Down forward again; an entry
// already in the field is skipped, an empty one ends the way back.
void page_history(int key)
{
    int& i = server_history_index;
    char (*history)[SERVER_HISTORY_MAX + 1] = settings.server_history;
    SettingText& f = settings.server_name;
    if (menu_key_is(key, menu_keys.menu_key_page_up)) {
        i = i + 1 < SERVER_HISTORY_COUNT ? i + 1 : SERVER_HISTORY_COUNT - 1;
        // With A and B remembered and A in the field, the first Page Up goes straight to B, since
        // showing A would change nothing visible.
        if (i == 0 && history[0][0] && strcmp(history[0], f.buffer) == 0)
            i = 1;
        // Stepping back leaves the index on the last filled entry, or at -1 when the history is
        // empty; the field keeps its text.
        if (!history[i][0])
            i--;
        else
            copy_into_field(history[i]);
    } else if (menu_key_is(key, menu_keys.menu_key_page_down)) {
        // Page Down on the newest entry only ends paging; the text stays in the field.
        if (i == 0) {
            i = -1;
        } else if (i > 0) {
            i--;
            copy_into_field(history[i]);
        }
    } else {
        return;
    }
    // The copied text may be shorter than the old one, and the cursor must not stay beyond its
    // end.
    const int length = int(strlen(f.buffer));
    if (f.cursor > length)
        f.cursor = length;
}

void connect()
{
    const char* text = settings.server_name.buffer;
    char (*history)[SERVER_HISTORY_MAX + 1] = settings.server_history;
    // The settings file keeps remembered servers one character shorter than the field.
    char entry[SERVER_HISTORY_MAX + 1];
    // The bounded length leaves room for the terminator in entry when the field holds a longer
    // address.
    const size_t n = strnlen(text, SERVER_HISTORY_MAX);
    memcpy(entry, text, n);
    entry[n] = 0;
    // Only the newest entry is compared: connecting to A, B and then A again stores A twice. An
    // empty address is not remembered.
    if (entry[0] && strcmp(entry, history[0]) != 0) {
        // The ranges overlap, so this has to be memmove. Entries shift down by one and the oldest
        // drops out.
        memmove(history[1], history[0], sizeof history[0] * (SERVER_HISTORY_COUNT - 1));
        memcpy(history[0], entry, n + 1);
        // The shift gives the old entries new positions, so paging starts over from the front.
        server_history_index = -1;
    }
    // The connection gets the field's text, not the shortened history entry.
    snprintf(connect_address, sizeof connect_address, "%s", text);
    // The pointer outlives this call, which is why it refers to a buffer of static lifetime.
    net_connect_address = connect_address;
    menu_open(MENU_NONE);
}

void disconnect()
{
    if (net_client.net_state != NET_STATE_CONNECTING) {
        // The client keeps sending the disconnect until the server answers.
        net_client.net_state = NET_STATE_DISCONNECTING;
        // The menu stays open here, and the socket is left for the client to finish with.
        return;
    }
    msg_post("Disconnected\n");
    net_client_go_offline();
}

void request_restart()
{
    // The message appears only when the send reports success, and the send is tried only while
    // racing online. The menu closes in either case.
    if (online() && net_client.net_state == NET_STATE_RACING && net_send_restart_request())
        msg_post("Requesting restart\n");
    menu_open(MENU_NONE);
}

} // namespace

const MenuScreenTable menu_multiplayer_table = { items, ITEMS, menu_draw_multiplayer, menu_input_multiplayer };

void menu_draw_multiplayer()
{
    connect_button.label = online() ? "Disconnect" : "Connect";
    menu_draw_backdrop();
    MenuPen pen;
    menu_begin_space(MENU_GRID, 0, 0, &pen);
    menu_draw_title("Multiplayer", &pen);
    menu_draw_items(items, ITEMS, &pen, 0, TITLE_Y);
    if (online() && net_client.net_state == NET_STATE_RACING) {
        // After menu_draw_items the pen stands at the last item, so the table's corner is reached
        // relative to it: -11.125 + 8.75 = -2.375 in y.
        const MenuItem& last = items[ITEMS - 1];
        menu_move(&pen, TABLE_X - last.x, TABLE_Y - last.y);
        draw_riders();
    }
    menu_end_space();
}

void menu_input_multiplayer(int key)
{
    // Runs before menu_items_input can move the highlight, so the key applies to the item that was
    // lit when it was pressed.
    if (menu_state.menu_highlight == SERVER_ITEM)
        page_history(key);
    if (!menu_items_input(items, ITEMS, key))
        return;
    switch (menu_state.menu_highlight) {
    case BACK_ITEM: menu_open(MENU_MAIN); break;
    case CONNECT_ITEM:
        if (online())
            disconnect();
        else
            connect();
        break;
    case RESTART_ITEM: request_restart(); break;
    }
}
