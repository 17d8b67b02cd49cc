// race_server.h: a small race server on the loopback interface for the client's tests,
// written from the race protocol: it accepts clients, announces a track, the other riders
// and the client's own start position, keeps the race time, relays rider states, answers
// reliable messages and can be told to restart, send errors and drop clients. The test
// drives it: one step per simulation step, or on a thread of its own with real time.
#pragma once
#include "engine/udp.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct RaceServerClient {
    UdpAddress address{};
    int slot = 0;
    uint32_t session = 0;
    std::string info;             // the client-info text it sent
    uint8_t proof[4] = {};        // the password proof it sent
    int racing = 0;               // sent READY: gets states
    uint32_t last_tick = 0;       // sim_tick of its newest state
    uint8_t frame[39] = {};
    int states = 0;               // state messages received
    uint32_t reliable_in = 0;     // next sequence number expected from it
    uint32_t reliable_out = 0;    // next sequence number sent to it
};

struct RaceServerReceived {
    int client;                   // index into clients, -1 before it was accepted
    std::vector<uint8_t> bytes;
    uint32_t server_time;         // when it arrived
};

struct RaceServerScript {
    int version = 4;
    std::vector<int> slots = { 3, 7, 5, 1, 2 }; // slots given to clients in order
    uint32_t session = 0x01020304;              // session of the first client, +1 each
    uint32_t race_id = 1;
    uint32_t duration_ticks = 10 * 60 * 128;
    uint32_t laps = 2;
    uint32_t countdown_ticks = 1664;
    uint8_t track_hash[20] = {};
    std::string track = "millbrook";
    int start_position_of_slot_plus = 0;        // start position = slot + this
    int warm_up = 0;                            // 1: start position 40
    int hold_own_info = 0;                      // 1: no rider or own info sent on acks
    int gather = 1;                             // riders with client info before a race
    int answer_ready = 1;                       // 0: never send the time (stay READY)
    int acknowledge = 1;                        // 0: reliable messages get no ACK
    int states_every = 4;                       // ticks between state messages
    int answer = 1;                             // 0: receive and record only
};

struct RaceServer {
    int socket = -1;
    int port = 0;
    RaceServerScript script;
    std::vector<RaceServerClient> clients;
    std::vector<RaceServerReceived> received;
    uint32_t server_time = 1;

    // The thread mode (race_server_start_thread): the server steps itself by the wall clock.
    std::thread thread;
    std::atomic<int> stop{ 0 };
};

// Opens the socket on 127.0.0.1 at a free port. 1 on success.
int race_server_open(RaceServer* server);
void race_server_close(RaceServer* server); // stops the thread too
// "127.0.0.1:PORT"
std::string race_server_address(const RaceServer* server);

// Handles everything pending, then advances the server time by one tick and sends the
// rider states due.
void race_server_step(RaceServer* server);
// Runs race_server_step 128 times a second on a thread until race_server_close.
void race_server_start_thread(RaceServer* server);

// Sends raw bytes to client i.
void race_server_send(RaceServer* server, int i, const std::vector<uint8_t>& bytes);
// A reliable message to client i with the given sequence number (-1: the next one).
void race_server_send_reliable(RaceServer* server, int i, int subtype,
                               const std::vector<uint8_t>& payload, long long sequence = -1);
// NET_MSG_TRACK with the script's values for client i.
void race_server_send_track(RaceServer* server, int i);

// The datagrams received of one type (all clients).
std::vector<RaceServerReceived> race_server_received(const RaceServer* server, int type);

// Little-endian helpers for building messages in tests.
void race_server_put_u32(std::vector<uint8_t>* bytes, uint32_t value);
uint32_t race_server_get_u32(const std::vector<uint8_t>& bytes, size_t offset);
