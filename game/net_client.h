// net_client.h: the multiplayer client. Once per simulation step it connects to the race
// server named by net_connect_address, walks the handshake to racing, sends its rider's
// state every fourth tick, applies the other riders' states and keeps a reliable queue of
// messages that are resent until acknowledged. Everything received is checked against its
// type's length and every value against its range before it is used. Main thread only.
#pragma once
#include "engine/udp.h"
#include "game/net_protocol.h"
#include "game/net_race_link.h"

#include <cstdint>

// The type of the message the client keeps sending in each state.
enum NetClientState {
    NET_STATE_CONNECTING = 0,
    NET_STATE_SENDING_INFO = 3,
    NET_STATE_TRACK_ACKED = 5,
    NET_STATE_BIKES_ACKED = 7,
    NET_STATE_READY = 9,
    NET_STATE_RACING = 11,
    NET_STATE_RESTARTING = 14,
    NET_STATE_DISCONNECTING = 15,
};

enum {
    NET_NO_SLOT = 40,               // own slot, start position and rider-info slot: none
    NET_MAX_DATAGRAMS_PER_STEP = 256,
    NET_FAKE_LAG_ENTRIES = 1024,
    NET_TICK_LIMIT = 1 << 30,       // tick counts from the server stay below this
    NET_GATE_INDEX_LIMIT = 65536,   // gate indices of received gate times stay below this
    NET_LAPS_LIMIT = 32767,         // laps whose gate arithmetic stays within an int
};

// A queued reliable message, already framed (type 17 and its header). Only the head of
// the queue is ever in flight.
struct ReliableMessage {
    double resend_time;             // game_clock seconds; 0: at the next step
    ReliableMessage* next;
    uint32_t sequence;
    int length;                     // bytes
    uint8_t bytes[NET_RELIABLE_MAX];
};

// The session of one connection: every value returns to its offline state (the
// initial values below) when the server drops us. The socket, our slot and our start
// position, which the simulation reads too, are kept in race_net (sim/race.h).
struct NetClient {
    UdpAddress net_server_address{};
    NetClientState net_state = NET_STATE_CONNECTING;
    uint32_t net_session = 0;
    int net_race_id = 0;
    int net_race_duration = 0;           // ticks, 0: decided by laps
    int net_race_laps = 0;
    int net_start_countdown = 0;         // ticks
    const char* net_track_folder = nullptr; // one of track_folders
    uint8_t net_track_hash[20] = {};
    int net_rider_info_slot = NET_NO_SLOT; // the last rider info taken
    int net_server_time = 0;             // the newest server time received, ticks
    int net_server_tick = 0;             // the server's time extrapolated by one per step; 0: none
    double net_handshake_time = 0;       // game_clock of the last state-message send
    int net_gates_sent = 0;
    uint32_t net_reliable_seq_out = 0;
    uint32_t net_reliable_seq_in = 0;
    ReliableMessage* net_reliable_queue = nullptr; // head; owned, freed with the session
    int net_info_changed = 0;            // set by Bike Setup: send our client info again
    int net_no_arcade = 0;
};

// Per slot: the riders as their client info gives them (interned texts; graphics null when
// none or refused), their timing, and the line-up handed to race set-up. Cleared for each
// race the server announces. Each peer's newest rider tick is race_net.peer_last_tick.
struct NetPeers {
    const char* peer_bike[MAX_RIDERS];
    char peer_number[MAX_RIDERS][4];
    const char* peer_name[MAX_RIDERS];
    const char* peer_rider_body[MAX_RIDERS];
    const char* peer_helmet[MAX_RIDERS];
    const char* peer_bike_graphics[MAX_RIDERS];
    const char* peer_wheel_graphics[MAX_RIDERS];
    int peer_ping[MAX_RIDERS];           // ticks
    int net_line_up[MAX_RIDERS];
};

extern NetPeers net_peers;
extern NetClient net_client;

// What the command line asks of the client.
extern const char* net_connect_address; // "host:port"; null: offline
extern const char* net_password;        // null: none
extern double net_fake_lag;             // seconds added to every datagram, 0..1
extern int net_fake_loss;               // percent of datagrams dropped, 0..100
// The four above back to null, null, 0, 0.
void net_client_reset_options();

// The per-step entry: does nothing while net_connect_address is null.
void net_client_step();
// Reads and handles the pending datagrams, at most NET_MAX_DATAGRAMS_PER_STEP.
void net_receive();
// Handles one datagram from the server; data holds length bytes and a NUL after them.
void net_handle_datagram(const uint8_t* data, int length);

void net_send_client_info();
void net_send_state();
// Sends NET_MSG_RESTART_REQUEST (the Multiplayer screen's Request Restart); 1 when it went
// out, else the failure is posted.
int  net_send_restart_request();
// Sends NET_MSG_DISCONNECT once (shut-down and leaving the server for another race); 1
// when it went out.
int  net_send_disconnect();
// Appends a reliable message of subtype with length payload bytes to the queue.
void net_queue_reliable(int subtype, const void* payload, int length);
void net_queue_text(const char* line); // a chat line

// Our client-info text into buffer (size bytes, short form when the long one does not fit).
int  net_format_client_info(char* buffer, int size);
void net_parse_client_info(int slot, const char* text);

// Leaving the server before a race of our own: the disconnect datagram and "Disconnecting"
// when a socket is open (a failed send is posted instead), then offline as below.
void net_client_leave_server();
// Closes the socket and puts every session value (race_net's included) back to its
// offline state; the reliable queue is freed and net_connect_address cleared.
void net_client_go_offline();
// The state's name without its prefix ("RACING"), for probes and logs.
const char* net_state_name(int state);
