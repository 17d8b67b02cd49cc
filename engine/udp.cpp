/*
 * Wraps the host's UDP calls so that a failure comes back as a result code plus a global error
 * name. The shared state is library_started and udp_error_text: resolving or opening raises the
 * flag, cleanup lowers it, and sending or receiving is refused while it is down. Addresses are
 * filled in by a resolve or a receive and can be handed back for sending, with the port held in
 * network byte order.
 */
#include "engine/udp.h"

#include <cstdio>
#include <cstring>

const char* udp_error_text = nullptr;

namespace {

int library_started = 0;

void start_library()
{
    // The host's sockets need no start-up; the flag keeps the library's life cycle
    // (cleanup, then the next resolve or open) visible to its callers.
    library_started = 1;
}

// Records the error name of code and returns -1, the failed operations' result.
int fail(int code)
{
    // The name is null for would-block and interrupted codes, so callers tell those from a real
    // failure by the text: the result is -1 either way.
    udp_error_text = udp_error_name(code);
    return -1;
}

} // namespace

const char* udp_error_name(int code)
{
    switch (code) {
    case HOST_UDP_OK:
    case HOST_UDP_EINTR:
    case HOST_UDP_EWOULDBLOCK: return nullptr;
    case HOST_UDP_EFAULT: return "WSAEFAULT";
    case HOST_UDP_EINVAL: return "WSAEINVAL";
    case HOST_UDP_EINPROGRESS: return "WSAEINPROGRESS";
    case HOST_UDP_ENOTSOCK: return "WSAENOTSOCK";
    case HOST_UDP_EMSGSIZE: return "WSAEMSGSIZE";
    case HOST_UDP_EOPNOTSUPP: return "WSAEOPNOTSUPP";
    case HOST_UDP_ENETDOWN: return "WSAENETDOWN";
    case HOST_UDP_ENETRESET: return "WSAENETRESET";
    case HOST_UDP_ECONNRESET: return "WSAECONNRESET";
    case HOST_UDP_EISCONN: return "WSAEISCONN";
    case HOST_UDP_ESHUTDOWN: return "WSAESHUTDOWN";
    case HOST_UDP_ETIMEDOUT: return "WSAETIMEDOUT";
    case HOST_UDP_NOTINITIALISED: return "WSANOTINITIALISED";
    default: return "Programmer too lazy error";
    }
}

int udp_split_address(const char* text, int default_port, char* host, int size, int* port)
{
    size_t host_length = strlen(text);
    int value = default_port;
    // "%d" stops at the first character that is not a digit, so "host:80x" still gives "host" and
    // 80, while "host:abc" stays whole as the host. The mask below wraps port 65537 to 1.
    if (const char* colon = strrchr(text, ':')) {
        int n;
        if (sscanf(colon + 1, "%d", &n) == 1) {
            host_length = size_t(colon - text);
            value = n;
        }
    }
    // One byte of size goes to the terminator, so the longest host is size - 1 characters. On
    // failure neither host nor *port is written.
    if (host_length + 1 > size_t(size))
        return 0;
    memcpy(host, text, host_length);
    host[host_length] = '\0';
    *port = value & 0xFFFF;
    return 1;
}

int udp_resolve(UdpAddress* address, const char* text, int default_port)
{
    memset(address, 0, sizeof *address);
    udp_error_text = nullptr;
    if (!library_started)
        start_library();
    char host[1024];
    int port = 0;
    if (!udp_split_address(text, default_port, host, int(sizeof host), &port))
        return 0;
    uint8_t ip[4];
    if (!host_udp_lookup(host, ip))
        return 0;
    address->length = HOST_INET4_ADDRESS_BYTES;
    address->address.family = HOST_AF_INET;
    // Stored byte by byte so the layout does not depend on the machine's own byte order: port 8080
    // (0x1F90) becomes 0x1F, 0x90.
    uint8_t* port_bytes = reinterpret_cast<uint8_t*>(&address->address.port_be);
    port_bytes[0] = uint8_t(port >> 8); // network byte order: high byte first
    port_bytes[1] = uint8_t(port);
    memcpy(address->address.ip, ip, 4);
    return 1;
}

int udp_address_equal(const UdpAddress* a, const UdpAddress* b)
{
    return a->length == b->length && a->address.family == b->address.family
        && a->address.port_be == b->address.port_be
        && memcmp(a->address.ip, b->address.ip, 4) == 0;
}

int udp_open()
{
    if (!library_started)
        start_library();
    int error = 0;
    int s = host_udp_open(&error);
    udp_error_text = s < 0 ? udp_error_name(error) : nullptr;
    return s;
}

int udp_send_to(int socket, const void* data, int length, const UdpAddress* to)
{
    if (!library_started)
        return fail(HOST_UDP_NOTINITIALISED);
    int error = 0;
    int n = host_udp_send_to(socket, data, length, &to->address, &error);
    if (n < 0)
        return fail(error);
    udp_error_text = nullptr;
    return n;
}

int udp_receive_from(int socket, void* buffer, int size, UdpAddress* from)
{
    if (!library_started)
        return fail(HOST_UDP_NOTINITIALISED);
    int error = 0;
    // Received into a local, so *from keeps its old value when the call fails.
    HostInet4Address sender;
    int n = host_udp_receive_from(socket, buffer, size, &sender, &error);
    if (n < 0)
        return fail(error);
    from->length = HOST_INET4_ADDRESS_BYTES;
    from->address = sender;
    udp_error_text = nullptr;
    return n;
}

void udp_close(int socket)
{
    host_udp_close(socket);
    udp_error_text = nullptr;
}

void udp_cleanup()
{
    // Touches no socket and leaves udp_error_text as it was; sockets still open need their own
    // udp_close, which does not look at the flag.
    library_started = 0;
}

int udp_library_started()
{
    return library_started;
}
