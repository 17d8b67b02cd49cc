// udp.h: the race protocol's one non-blocking UDP socket: resolving "host" or
// "host:port" texts into IPv4 addresses, sending and receiving datagrams. Every operation
// records the name of its error, or null, in udp_error_text; a call that would block is
// not an error. Main thread only.
#pragma once
#include "platform/host/host_udp.h"

struct UdpAddress {
    int length;               // 16 for IPv4, 0 when cleared
    HostInet4Address address;
};

// The name of the last socket error, or null (after success, a call that would block, or
// an interrupted one). Points at a constant string.
extern const char* udp_error_text;

// The error name of a socket error code; null for would-block and interrupted calls.
const char* udp_error_name(int code);

// Splits text at its last ':' when what follows reads as a decimal number ("%d"): the
// host is the part before and the port that number, truncated to 16 bits. Otherwise the
// host is the whole text and the port default_port. 0 when the host does not fit size.
int udp_split_address(const char* text, int default_port, char* host, int size, int* port);
// Clears *address and udp_error_text, then looks the host of text up and takes its first
// address. 1 on success; 0 when the lookup fails (udp_error_text stays null).
int udp_resolve(UdpAddress* address, const char* text, int default_port);
// 1 when both hold the same family, port and address.
int udp_address_equal(const UdpAddress* a, const UdpAddress* b);

int  udp_open();                                    // a non-blocking socket, or -1
int  udp_send_to(int socket, const void* data, int length, const UdpAddress* to); // -1: failed
// Datagram length, or -1: nothing pending (udp_error_text null) or an error. A datagram
// longer than size is dropped with "WSAEMSGSIZE".
int  udp_receive_from(int socket, void* buffer, int size, UdpAddress* from);
void udp_close(int socket);
// Stops the socket library when it was started; the next resolve or open starts it again.
// Sending or receiving meanwhile fails with "WSANOTINITIALISED".
void udp_cleanup();
int  udp_library_started(); // 1 between the first resolve or open and udp_cleanup
