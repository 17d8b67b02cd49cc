// The UDP socket wrapper on the loopback interface: address texts, lookups, datagrams,
// error names and the socket library's life cycle.
#include "engine/udp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The port is held high byte first, so it is put together from single bytes and the result doesn't
// depend on the machine's byte order: 2000 is stored as 0x07, 0xD0 and gives 7 << 8 | 0xD0 = 2000.
int port_of(const UdpAddress& a)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&a.address.port_be);
    return p[0] << 8 | p[1];
}

// A socket bound to a loopback port, with its address.
struct BoundSocket {
    int socket = -1;
    UdpAddress address{};
    // Binding to port 0 lets the system pick a free port, so tests don't collide with a port in
    // use. The chosen port is read back and resolved into the address that clients send to. The
    // checks are EXPECT because ASSERT returns from the function, which a constructor doesn't
    // allow.
    BoundSocket()
    {
        socket = udp_open();
        int error = 0;
        EXPECT_EQ(host_udp_bind_loopback(socket, 0, &error), 1);
        std::string text = "127.0.0.1:" + std::to_string(host_udp_local_port(socket));
        EXPECT_EQ(udp_resolve(&address, text.c_str(), 1), 1);
    }
    ~BoundSocket() { udp_close(socket); }
};

// A colon separates a port only when a number follows it; otherwise the whole text is the host and
// the default 19800 is used. Out-of-range numbers keep their low 16 bits: 70000 becomes 4464 and
// -1 becomes 65535.
TEST(UdpAddress, HostAndPortSplitAtTheLastColonBeforeANumber)
{
    struct Case { const char* text; const char* host; int port; } cases[] = {
        { "example:2000", "example", 2000 },
        { "example:abc", "example:abc", 19800 },
        { "a:b:7", "a:b", 7 },
        { "h", "h", 19800 },
        { "h:", "h:", 19800 },
        { "h:70000", "h", 70000 & 0xFFFF }, // truncated to 16 bits
        { "h:12x", "h", 12 },               // "%d" reads the leading number
        { "h:-1", "h", 0xFFFF },
        { "", "", 19800 },
    };
    for (const Case& c : cases) {
        char host[64];
        // No case expects -1, so a call that leaves the port unwritten fails the comparison.
        int port = -1;
        ASSERT_EQ(udp_split_address(c.text, 19800, host, sizeof host, &port), 1) << c.text;
        EXPECT_STREQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
    // "abcd" needs five bytes with its terminator. The split reports 0 instead of handing back a
    // shortened host name.
    char tiny[3];
    int port = 0;
    EXPECT_EQ(udp_split_address("abcd:1", 1, tiny, sizeof tiny, &port), 0);
}

TEST(UdpAddress, LoopbackNamesResolveWithTheirPorts)
{
    struct Case { const char* text; int port; } cases[] = {
        { "127.0.0.1", 19800 }, { "127.0.0.1:2000", 2000 }, { "localhost:7", 7 },
    };
    for (const Case& c : cases) {
        UdpAddress a;
        // The fill makes bytes that udp_resolve doesn't write visible, above all in the padding
        // that must be zero.
        memset(&a, 0x55, sizeof a);
        ASSERT_EQ(udp_resolve(&a, c.text, 19800), 1) << c.text;
        // 16 bytes are the family (2), the port (2), the IPv4 address (4) and the zero padding
        // (8).
        EXPECT_EQ(a.length, 16);
        EXPECT_EQ(a.address.family, HOST_AF_INET);
        EXPECT_EQ(port_of(a), c.port) << c.text;
        const uint8_t loopback[4] = { 127, 0, 0, 1 };
        EXPECT_EQ(memcmp(a.address.ip, loopback, 4), 0) << c.text;
        const uint8_t zero[8] = {};
        EXPECT_EQ(memcmp(a.address.zero, zero, 8), 0);
        EXPECT_EQ(udp_error_text, nullptr);
    }
    UdpAddress a;
    EXPECT_EQ(udp_resolve(&a, "", 1), 0); // no name: nothing is looked up
    EXPECT_EQ(a.length, 0);
    EXPECT_EQ(udp_error_text, nullptr);
}

// A receive with nothing waiting returns -1 like a failure does; only the null udp_error_text
// tells the two apart. The first receive also shows that the socket doesn't block, since nothing
// has been sent yet.
TEST(UdpSocket, DatagramsTravelAndAnEmptyReceiveIsNoError)
{
    BoundSocket server;
    int client = udp_open();
    ASSERT_GE(client, 0);
    char buffer[64];
    UdpAddress from{};
    EXPECT_EQ(udp_receive_from(server.socket, buffer, sizeof buffer, &from), -1);
    EXPECT_EQ(udp_error_text, nullptr);

    EXPECT_EQ(udp_send_to(client, "hello", 5, &server.address), 5);
    EXPECT_EQ(udp_error_text, nullptr);
    EXPECT_EQ(udp_receive_from(server.socket, buffer, sizeof buffer, &from), 5);
    EXPECT_EQ(memcmp(buffer, "hello", 5), 0);
    EXPECT_EQ(from.length, 16);
    // The client was never bound, so the system gives it a port at its first send. Its local port
    // is therefore compared only after that send.
    EXPECT_EQ(port_of(from), host_udp_local_port(client));

    // The reply goes back to the sender's address as received; a second datagram from the
    // same socket carries the same address.
    EXPECT_EQ(udp_send_to(server.socket, "ok", 2, &from), 2);
    UdpAddress back{};
    EXPECT_EQ(udp_receive_from(client, buffer, sizeof buffer, &back), 2);
    EXPECT_TRUE(udp_address_equal(&back, &server.address));
    udp_close(client);
}

// The 1500-byte datagram doesn't fit the 1023-byte buffer. The call must fail with a named error
// rather than pass off the first 1023 bytes as a whole message.
TEST(UdpSocket, ADatagramLargerThanTheBufferFailsWithMessageSize)
{
    BoundSocket server;
    int client = udp_open();
    std::string big(1500, 'x');
    EXPECT_EQ(udp_send_to(client, big.data(), int(big.size()), &server.address), 1500);
    EXPECT_EQ(udp_send_to(client, "next", 4, &server.address), 4);
    char buffer[1023];
    UdpAddress from{};
    EXPECT_EQ(udp_receive_from(server.socket, buffer, sizeof buffer, &from), -1);
    EXPECT_STREQ(udp_error_text, "WSAEMSGSIZE");
    // The oversized datagram is gone; the next one follows.
    EXPECT_EQ(udp_receive_from(server.socket, buffer, sizeof buffer, &from), 4);
    EXPECT_EQ(udp_error_text, nullptr);
    // A datagram exactly the buffer's size is whole.
    EXPECT_EQ(udp_send_to(client, big.data(), 1023, &server.address), 1023);
    EXPECT_EQ(udp_receive_from(server.socket, buffer, sizeof buffer, &from), 1023);
    udp_close(client);
}

// Interrupted and would-block codes have no name because they count as no error. The last case
// gives the shared text for other codes.
TEST(UdpSocket, ErrorsAreNamedAndCleanupThenOpenStartsAgain)
{
    struct Case { int code; const char* name; } cases[] = {
        { HOST_UDP_EINTR, nullptr }, { HOST_UDP_EWOULDBLOCK, nullptr },
        { HOST_UDP_EFAULT, "WSAEFAULT" }, { HOST_UDP_EINVAL, "WSAEINVAL" },
        { HOST_UDP_EINPROGRESS, "WSAEINPROGRESS" }, { HOST_UDP_ENOTSOCK, "WSAENOTSOCK" },
        { HOST_UDP_EMSGSIZE, "WSAEMSGSIZE" }, { HOST_UDP_EOPNOTSUPP, "WSAEOPNOTSUPP" },
        { HOST_UDP_ENETDOWN, "WSAENETDOWN" }, { HOST_UDP_ENETRESET, "WSAENETRESET" },
        { HOST_UDP_ECONNRESET, "WSAECONNRESET" }, { HOST_UDP_EISCONN, "WSAEISCONN" },
        { HOST_UDP_ESHUTDOWN, "WSAESHUTDOWN" }, { HOST_UDP_ETIMEDOUT, "WSAETIMEDOUT" },
        { HOST_UDP_NOTINITIALISED, "WSANOTINITIALISED" },
        { HOST_UDP_OTHER, "Programmer too lazy error" },
    };
    for (const Case& c : cases) {
        const char* name = udp_error_name(c.code);
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.code;
        else
            EXPECT_EQ(name, nullptr) << c.code;
    }

    // A socket that does not exist.
    char buffer[8];
    UdpAddress from{};
    UdpAddress to{};
    ASSERT_EQ(udp_resolve(&to, "127.0.0.1:9", 1), 1);
    EXPECT_EQ(udp_receive_from(987654, buffer, sizeof buffer, &from), -1);
    EXPECT_STREQ(udp_error_text, "WSAENOTSOCK");

    int s = udp_open();
    ASSERT_GE(s, 0);
    // The library is shut down while the socket is still open, so the send must fail on the
    // library's state although the descriptor was opened properly.
    udp_cleanup();
    EXPECT_EQ(udp_library_started(), 0);
    EXPECT_EQ(udp_send_to(s, "x", 1, &to), -1);
    EXPECT_STREQ(udp_error_text, "WSANOTINITIALISED");
    udp_close(s);
    // Opening a socket is enough to start the library again, and the earlier error text is gone by
    // the time it returns.
    s = udp_open();
    EXPECT_GE(s, 0);
    EXPECT_EQ(udp_library_started(), 1);
    EXPECT_EQ(udp_error_text, nullptr);
    EXPECT_EQ(udp_receive_from(s, buffer, sizeof buffer, &from), -1);
    EXPECT_EQ(udp_error_text, nullptr);
    udp_close(s);
}

} // namespace
