// host_udp.h: non-blocking IPv4 datagram sockets over POSIX for the race protocol, and
// name lookups. Failures come back as the socket error codes the game names (the classic
// socket-library numbers below), translated from errno here so no caller sees errno.
#pragma once
#include <cstdint>

// An IPv4 socket address laid out as the socket library has it: family, port in network
// byte order, the 4 address bytes, 8 zero bytes (16 bytes in all).
struct HostInet4Address {
    uint16_t family;   // HOST_AF_INET
    uint16_t port_be;  // network byte order
    uint8_t ip[4];
    uint8_t zero[8];
};

enum { HOST_AF_INET = 2, HOST_INET4_ADDRESS_BYTES = 16 };

// Socket error codes.
enum HostUdpError {
    HOST_UDP_OK = 0,
    HOST_UDP_EINTR = 10004,
    HOST_UDP_EFAULT = 10014,
    HOST_UDP_EINVAL = 10022,
    HOST_UDP_EWOULDBLOCK = 10035,
    HOST_UDP_EINPROGRESS = 10036,
    HOST_UDP_ENOTSOCK = 10038,
    HOST_UDP_EMSGSIZE = 10040,
    HOST_UDP_EOPNOTSUPP = 10045,
    HOST_UDP_ENETDOWN = 10050,
    HOST_UDP_ENETRESET = 10052,
    HOST_UDP_ECONNRESET = 10054,
    HOST_UDP_EISCONN = 10056,
    HOST_UDP_ESHUTDOWN = 10058,
    HOST_UDP_ETIMEDOUT = 10060,
    HOST_UDP_NOTINITIALISED = 10093,
    HOST_UDP_OTHER = 1,             // anything the table does not name
};

// The first IPv4 address of host (getaddrinfo, AF_INET). 1 on success, 0 when it fails.
int host_udp_lookup(const char* host, uint8_t ip[4]);

// A datagram socket in non-blocking mode, or -1 with *error set.
int host_udp_open(int* error);
// Bytes sent, or -1 with *error set.
int host_udp_send_to(int socket, const void* data, int length, const HostInet4Address* to,
                     int* error);
// Length of the next pending datagram, stored in buffer, with its sender in *from; -1 with
// *error set otherwise (HOST_UDP_EWOULDBLOCK when nothing is pending). A datagram longer
// than size is consumed and fails with HOST_UDP_EMSGSIZE.
int host_udp_receive_from(int socket, void* buffer, int size, HostInet4Address* from,
                          int* error);
void host_udp_close(int socket);
// The port the socket is bound to, in host byte order; 0 when unknown (a socket that has
// sent nothing yet is not bound).
int host_udp_local_port(int socket);
// Binds the socket to 127.0.0.1 on port (0: any free one). 1 on success.
int host_udp_bind_loopback(int socket, int port, int* error);
