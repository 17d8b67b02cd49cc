/*
 * Carries IPv4 datagrams over non-blocking sockets and turns errno values into HOST_UDP codes.
 * Sockets are plain file descriptors owned by the caller, who opens one, may bind it to loopback,
 * sends and receives, and closes it. Functions with an error argument set it on success as well as
 * on failure. Addresses and ports inside HostInet4Address stay in network byte order, while the
 * bind and local port functions use host order.
 */
#include "platform/host/host_udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

static_assert(sizeof(HostInet4Address) == HOST_INET4_ADDRESS_BYTES, "16-byte address");
static_assert(sizeof(sockaddr_in) == HOST_INET4_ADDRESS_BYTES, "sockaddr_in is 16 bytes");

namespace {

int error_from_errno(int e)
{
    switch (e) {
    case EINTR: return HOST_UDP_EINTR;
    case EAGAIN: return HOST_UDP_EWOULDBLOCK;
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, a second case label for it would not compile.
    case EWOULDBLOCK: return HOST_UDP_EWOULDBLOCK;
#endif
    case EFAULT: return HOST_UDP_EFAULT;
    case EINVAL: return HOST_UDP_EINVAL;
    case EINPROGRESS:
    case EALREADY: return HOST_UDP_EINPROGRESS;
    case ENOTSOCK:
    case EBADF: return HOST_UDP_ENOTSOCK;
    case EMSGSIZE: return HOST_UDP_EMSGSIZE;
    case EOPNOTSUPP: return HOST_UDP_EOPNOTSUPP;
    case ENETDOWN: return HOST_UDP_ENETDOWN;
    case ENETRESET: return HOST_UDP_ENETRESET;
    // A port-unreachable reply to an earlier datagram shows up on the next call.
    case ECONNRESET:
    case ECONNREFUSED: return HOST_UDP_ECONNRESET;
    case EISCONN: return HOST_UDP_EISCONN;
    case ESHUTDOWN:
    case EPIPE: return HOST_UDP_ESHUTDOWN;
    case ETIMEDOUT: return HOST_UDP_ETIMEDOUT;
    default: return HOST_UDP_OTHER;
    }
}

sockaddr_in to_sockaddr(const HostInet4Address* a)
{
    sockaddr_in s;
    memset(&s, 0, sizeof s);
    s.sin_family = AF_INET;
    // Already in network order, so it is copied without htons. The family above is set to AF_INET
    // whatever the caller's own field says.
    s.sin_port = a->port_be;
    memcpy(&s.sin_addr, a->ip, 4);
    return s;
}

} // namespace

int host_udp_lookup(const char* host, uint8_t ip[4])
{
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return 0;
    int ok = 0;
    // The first IPv4 answer wins. ip is left untouched when there is none, and the list is freed
    // either way.
    for (addrinfo* a = found; a; a = a->ai_next)
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            memcpy(ip, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, 4);
            ok = 1;
            break;
        }
    freeaddrinfo(found);
    return ok;
}

int host_udp_open(int* error)
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) {
        *error = error_from_errno(errno);
        return -1;
    }
    int flags = fcntl(s, F_GETFL, 0);
    // The existing flags are read first so that adding O_NONBLOCK keeps them. On failure errno is
    // translated before close, which may change it.
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        *error = error_from_errno(errno);
        close(s);
        return -1;
    }
    *error = HOST_UDP_OK;
    return s;
}

int host_udp_send_to(int socket, const void* data, int length, const HostInet4Address* to,
                     int* error)
{
    if (length < 0) {
        *error = HOST_UDP_EINVAL;
        return -1;
    }
    sockaddr_in s = to_sockaddr(to);
    ssize_t n = sendto(socket, data, size_t(length), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&s), sizeof s);
    if (n < 0) {
        *error = error_from_errno(errno);
        return -1;
    }
    *error = HOST_UDP_OK;
    return int(n);
}

int host_udp_receive_from(int socket, void* buffer, int size, HostInet4Address* from,
                          int* error)
{
    if (size < 0) {
        *error = HOST_UDP_EINVAL;
        return -1;
    }
    sockaddr_in s;
    memset(&s, 0, sizeof s);
    socklen_t len = sizeof s;
    // MSG_TRUNC makes the kernel report the datagram's real length, so an oversized one is
    // told apart from one that exactly fills the buffer.
    ssize_t n = recvfrom(socket, buffer, size_t(size), MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(&s), &len);
    // With no datagram waiting the call ends here at once, as -1 with HOST_UDP_EWOULDBLOCK. A
    // return of 0 is different: a real datagram that carries no data.
    if (n < 0) {
        *error = error_from_errno(errno);
        return -1;
    }
    // A 1400-byte datagram read into 512 bytes gives n = 1400 and is refused, with from left
    // unfilled. It has still left the socket's queue, so the next call gets the following
    // datagram.
    if (n > size) {
        *error = HOST_UDP_EMSGSIZE;
        return -1;
    }
    memset(from, 0, sizeof *from);
    from->family = HOST_AF_INET;
    from->port_be = s.sin_port;
    memcpy(from->ip, &s.sin_addr, 4);
    *error = HOST_UDP_OK;
    return int(n);
}

void host_udp_close(int socket)
{
    if (socket >= 0)
        close(socket);
}

int host_udp_local_port(int socket)
{
    sockaddr_in s;
    socklen_t len = sizeof s;
    // Gives 0 on failure and also for a socket that has no port yet.
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&s), &len) != 0)
        return 0;
    return ntohs(s.sin_port);
}

int host_udp_bind_loopback(int socket, int port, int* error)
{
    sockaddr_in s;
    memset(&s, 0, sizeof s);
    s.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, which host_udp_local_port can then report.
    s.sin_port = htons(uint16_t(port));
    s.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
        *error = error_from_errno(errno);
        return 0;
    }
    *error = HOST_UDP_OK;
    return 1;
}
