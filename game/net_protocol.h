// net_protocol.h: the race protocol's wire format: message and reliable types, their
// lengths, little-endian fields, the password proof and the client-info text. Shared by
// the multiplayer client and anything else that speaks to a race server.
#pragma once
#include <cstddef>
#include <cstdint>

enum { NET_PROTOCOL_VERSION = 4, NET_DEFAULT_PORT = 19800 };

enum NetMessageType {
    NET_MSG_CONNECT = 0,
    NET_MSG_SERVER_FULL = 1,
    NET_MSG_ACCEPT = 2,
    NET_MSG_CLIENT_INFO = 3,
    NET_MSG_TRACK = 4,
    NET_MSG_TRACK_ACK = 5,
    NET_MSG_RIDER_INFO = 6,
    NET_MSG_BIKE_ACK = 7,
    NET_MSG_OWN_INFO = 8,
    NET_MSG_READY = 9,
    NET_MSG_TIMING = 10,
    NET_MSG_STATE = 11,
    NET_MSG_RESTART_REQUEST = 13,
    NET_MSG_RESTART = 14,
    NET_MSG_DISCONNECT = 15,
    NET_MSG_ERROR = 16,
    NET_MSG_RELIABLE = 17,
    NET_MSG_ACK = 18,
};

enum NetReliableType {
    NET_REL_CLIENT_INFO = 3,
    NET_REL_TEXT = 19,
    NET_REL_GATE_TIMES = 21,
    NET_REL_COMMAND = 24, // a server command such as "no_arcade"
};

enum {
    NET_DATAGRAM_MAX = 1023,       // bytes read of one datagram; the buffer adds a NUL
    NET_RELIABLE_MAX = 484,        // bytes of one queued reliable message
    NET_CLIENT_INFO_BUFFER = 982,  // client-info text of NET_MSG_CLIENT_INFO
    NET_RELIABLE_INFO_BUFFER = 465,// client-info text of NET_REL_CLIENT_INFO
    NET_STATE_OUT_BYTES = 60,      // our NET_MSG_STATE
    NET_STATE_HEADER_BYTES = 17,   // a server NET_MSG_STATE before its entries
    NET_STATE_ENTRY_BYTES = 47,
    NET_GATE_ENTRY_BYTES = 12,
    NET_GATE_HEADER_BYTES = 14,    // a NET_REL_GATE_TIMES datagram before its entries
    NET_RELIABLE_HEADER_IN = 6,    // type, sequence, subtype
    NET_RELIABLE_HEADER_OUT = 14,  // type, slot, session, sequence, subtype
};

// Every multi-byte field is an unsigned 32-bit little-endian value (engine/le32.h).

// The shortest datagram of each server message type whose fixed fields the client reads:
// 1 for a type without fields or with only a text, 0 for types the client ignores.
int net_message_min_length(int type);

// The 4 bytes that prove the password: RIPEMD-160 of its bytes followed by the session as
// 4 little-endian bytes, digest bytes 3, 2, 1, 0 in that order. Zeros without a password.
void net_password_proof(const char* password, uint32_t session, uint8_t proof[4]);

// ---- client info ---------------------------------------------------------------------------
// "%s|%s|%s|%s|%s\n%s\n%s" of bike, rider body, bike graphics, wheel graphics, helmet,
// number and name; when that would not fit size (length + 6 not below size) the short form
// "%s\n%s\n%s" of bike, number and name. Returns the length written (size > 0).
int net_format_client_info_text(char* out, int size, const char* bike, const char* rider_body,
                                const char* bike_graphics, const char* wheel_graphics,
                                const char* helmet, const char* number, const char* name);

// The parts of a client-info text. Graphics names are kept only when they are "@" data
// names that pass data_name_is_safe; any other counts as none (null). Texts are interned.
struct NetClientInfo {
    const char* bike;
    const char* rider_body;
    const char* bike_graphics;
    const char* wheel_graphics;
    const char* helmet;
    char number[4];          // the first three characters of the second line
    const char* name;
};
void net_split_client_info(const char* text, NetClientInfo* info);
