#include "platform/rpc/peer_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using nv::rpc::FindTcpSocketOwner;

namespace {

// The port goes through htons, so it matches the hex port that the table prints, for example
// 0xD431 as D431.
sockaddr_in Addr(const char* ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

const char* kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:03EB 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1 0\n"
    "   1: 0100007F:D431 0100007F:03EB 01 00000000:00000000 00:00000000 00000000  1001        0 2 1 0\n"
    "   2: 0100007F:03EB 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 3 1 0\n"
    "   3: 0100007F:d432 0100007f:03eb 01 00000000:00000000 00:00000000 00000000     0        0 4 1 0\n";

}  // namespace

TEST(RpcPeerOwner, FindsTheRowOfThePeerSocket) {
    const sockaddr_in server = Addr("127.0.0.1", 1003);
    // Row 1 matches because its local address is the peer and its remote address is the server.
    EXPECT_EQ(FindTcpSocketOwner(kTable, Addr("127.0.0.1", 0xD431), server), 1001u);
    // A uid of 0 still counts as found, which sets it apart from the misses below.
    EXPECT_EQ(FindTcpSocketOwner(kTable, Addr("127.0.0.1", 0xD432), server), 0u);  // lower-case hex
    // The server's own row and unknown sockets tell nothing about the peer.
    EXPECT_FALSE(FindTcpSocketOwner(kTable, Addr("127.0.0.1", 0xD433), server));
    // The port matches row 1 but the address does not, so nothing is found.
    EXPECT_FALSE(FindTcpSocketOwner(kTable, Addr("127.0.0.2", 0xD431), server));
    // With empty text, or with a row cut off before the uid column, there is nothing to read.
    EXPECT_FALSE(FindTcpSocketOwner("", Addr("127.0.0.1", 0xD431), server));
    EXPECT_FALSE(
        FindTcpSocketOwner("title\n   1: 0100007F:D431 0100007F:03EB 01", Addr("127.0.0.1", 0xD431), server));
}

TEST(RpcPeerOwner, FindsADualStackPeerAmongTheIpv6Sockets) {
    const char* table6 =
        "  sl  local_address                         remote_address                        st tx_queue "
        "rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:03EB 01 "
        "00000000:00000000 "
        "00:00000000 00000000  1002        0 5 1 0\n";
    // The IPv6 row holds the peer as an IPv4-mapped address; it is used only when the last
    // argument asks for IPv6 rows.
    EXPECT_EQ(FindTcpSocketOwner(table6, Addr("127.0.0.1", 0xD431), Addr("127.0.0.1", 1003), true), 1002u);
    EXPECT_FALSE(FindTcpSocketOwner(table6, Addr("127.0.0.1", 0xD431), Addr("127.0.0.1", 1003), false));
}

// Only a listening socket that takes 127.0.0.1 on the port counts, named by
// the address it holds: on that address, on any address, IPv4-mapped, or on
// "::"; not ::1, a connection, another address or another port.
TEST(RpcPeerOwner, FindsTheListenerOfTheLoopbackPortAndItsAddress) {
    using nv::rpc::FindLoopbackListener;
    // Builds one table row from a local address, a state and a uid, with a zero remote address; v6
    // below does the same with 32-digit IPv6 addresses.
    const auto v4 = [](const char* local, const char* st, int uid) {
        return std::string("   0: ") + local + " 00000000:0000 " + st +
               " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) + "        0 1 1 0\n";
    };
    const auto v6 = [](const char* local, const char* st, int uid) {
        return std::string("   0: ") + local + " 00000000000000000000000000000000:0000 " + st +
               " 00000000:00000000 00:00000000 00000000  " + std::to_string(uid) + "        0 1 1 0\n";
    };
    struct Case {
        std::string rows;
        bool six;
        const char* address;  // null: none
        // The expected owner; checked only when an address is expected.
        uid_t uid;
    };
    const Case cases[] = {
        {v4("0100007F:2AFB", "0A", 1000), false, "127.0.0.1", 1000},
        {v4("0100007f:2afb", "0A", 1001), false, "127.0.0.1", 1001},  // lower-case hex
        {v4("00000000:2AFB", "0A", 1002), false, "0.0.0.0", 1002},
        {v4("0200007F:2AFB", "0A", 1003) + v4("00000000:2AFB", "0A", 1004), false, "0.0.0.0", 1004},
        {v4("0100007F:2AFB", "01", 1005), false, nullptr, 0},  // connected, not listening
        {v4("0100007F:2AFC", "0A", 1006), false, nullptr, 0},  // another port
        {v6("0000000000000000FFFF00000100007F:2AFB", "0A", 1007), true, "::ffff:127.0.0.1", 1007},
        {v6("0000000000000000FFFF000000000000:2AFB", "0A", 1008), true, "::ffff:0.0.0.0", 1008},
        {v6("00000000000000000000000000000000:2AFB", "0A", 1009), true, "::", 1009},
        {v6("00000000000000000000000001000000:2AFB", "0A", 1010), true, nullptr, 0},  // ::1
        {v6("00000000000000000000000001000000:2AFB", "0A", 1011) +
             v6("00000000000000000000000000000000:2AFB", "0A", 1012),
         true, "::", 1012},
        {v6("0000000000000000FFFF00000100007F:2AFB", "0A", 1013), false, nullptr, 0},  // not an IPv4 row
        {"   0: 0100007F:2AFB 00000000:0000 0A 00000000:00000000 00:00000000 00000000  x 0\n", false, nullptr,
         0},
        {"   0: 0100007F:2AFB 00000000:0000 0A\n", false, nullptr, 0},
        {"", false, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Each case sits under a title line and is looked up on port 11003, which is 2AFB in the
        // rows; 2AFC is the next port.
        const auto found =
            FindLoopbackListener("  sl  local_address rem_address   st ...\n" + c.rows, 11003, c.six);
        if (!c.address) {
            // Google Test builds the message only when the check fails, so found->address is read
            // only when found holds a value.
            EXPECT_FALSE(found) << c.rows << found->address;
            continue;
        }
        ASSERT_TRUE(found) << c.rows;
        EXPECT_EQ(found->address, c.address) << c.rows;
        EXPECT_EQ(found->uid, c.uid) << c.rows;
    }
}

// Real sockets of this user: an IPv6-only socket on "::" and one on ::1
// are listed but take no connection on 127.0.0.1, so they hold nothing
// there. For them 127.0.0.1:port is bound first (not listening), so that no
// other program's listener can answer in their place.
TEST(RpcPeerOwner, TheListenerOfARealPortIsTheOneThatTakes127001) {
    struct Case {
        int family;
        const char* ip;
        // Passed to IPV6_V6ONLY for IPv6 sockets: 0 makes the socket dual-stack, 1 makes it take
        // IPv6 only.
        int v6only;
        const char* held;  // null: none
    };
    const Case cases[] = {
        {AF_INET, "127.0.0.1", 0, "127.0.0.1"},
        {AF_INET, "0.0.0.0", 0, "0.0.0.0"},
        {AF_INET6, "::", 0, "::"},     // dual-stack
        {AF_INET6, "::", 1, nullptr},  // IPv6 only
        {AF_INET6, "::1", 1, nullptr},
    };
    for (const Case& c : cases) {
        int l = -1, guard = -1;
        uint16_t port = 0;
        // Up to 20 tries to get a port that the case can bind; l stays -1 until a bind succeeds.
        for (int attempt = 0; attempt < 20 && l < 0; ++attempt) {
            if (!c.held) {
                guard = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in g = Addr("127.0.0.1", 0);
                socklen_t gn = sizeof g;
                ASSERT_EQ(bind(guard, reinterpret_cast<sockaddr*>(&g), sizeof g), 0);
                ASSERT_EQ(getsockname(guard, reinterpret_cast<sockaddr*>(&g), &gn), 0);
                port = ntohs(g.sin_port);
            }
            l = socket(c.family, SOCK_STREAM, 0);
            ASSERT_GE(l, 0);
            sockaddr_in6 a{};  // large enough for both
            socklen_t n = sizeof a;
            a.sin6_family = static_cast<sa_family_t>(c.family);
            a.sin6_port = htons(port);  // the same place in both
            if (c.family == AF_INET) {
                inet_pton(AF_INET, c.ip, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr);
                // An IPv4 bind passes only the length of sockaddr_in from the larger buffer.
                n = sizeof(sockaddr_in);
            } else {
                inet_pton(AF_INET6, c.ip, &a.sin6_addr);
                // The option is set before bind, while it can still change the socket.
                setsockopt(l, IPPROTO_IPV6, IPV6_V6ONLY, &c.v6only, sizeof c.v6only);
            }
            if (bind(l, reinterpret_cast<sockaddr*>(&a), n) != 0) {
                // errno is saved before close can overwrite it.
                const int error = errno;
                close(l);
                l = -1;
                if (guard >= 0) close(guard);
                // EADDRINUSE means the port was taken, so the loop tries again with a fresh guard;
                // any other error means this system lacks the address, and the case is skipped.
                if (error != EADDRINUSE) GTEST_SKIP() << c.ip << ": no such address here";
                continue;  // another program has the port on that address
            }
            ASSERT_EQ(listen(l, 4), 0);
            // The port that the kernel chose is read back; sin6_port sits where sin_port would be
            // for an IPv4 socket.
            ASSERT_EQ(getsockname(l, reinterpret_cast<sockaddr*>(&a), &n), 0);
            port = ntohs(a.sin6_port);
        }
        ASSERT_GE(l, 0) << c.ip;
        // LoopbackListenerOf looks the port up among this machine's live sockets.
        const auto found = nv::rpc::LoopbackListenerOf(port);
        if (c.held) {
            ASSERT_TRUE(found) << c.ip;
            EXPECT_EQ(found->address, c.held);
            // The listener was opened by this process, so its owner is the effective uid.
            EXPECT_EQ(found->uid, geteuid());
        } else {
            // As above, found->address is read only when the check fails, which is when found
            // holds a value.
            EXPECT_FALSE(found) << c.ip << " v6only " << c.v6only << ": " << found->address;
        }
        if (guard >= 0) close(guard);
        close(l);
    }
}

// Both ends of the connection belong to this process, so the owner of the accepted socket's peer
// is the effective uid.
TEST(RpcPeerOwner, RealLoopbackPeerIsOurselves) {
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Addr("127.0.0.1", 0);
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(l, 1), 0);
    socklen_t n = sizeof a;
    getsockname(l, reinterpret_cast<sockaddr*>(&a), &n);
    int c = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int s = accept(l, nullptr, nullptr);
    ASSERT_GE(s, 0);
    EXPECT_EQ(nv::rpc::PeerOwnerOfSocket(s), geteuid());
    close(s);
    close(c);

    // The same through a dual-stack IPv6 socket, when the system has IPv6.
    int c6 = socket(AF_INET6, SOCK_STREAM, 0);
    // Without IPv6 support the socket call fails, and this half of the test is skipped.
    if (c6 >= 0) {
        int zero = 0;
        // Dual-stack, so the client can reach the IPv4 listener through an IPv4-mapped address.
        setsockopt(c6, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        sockaddr_in6 a6{};
        a6.sin6_family = AF_INET6;
        // The IPv4 listener's port, already in network order, is copied as is.
        a6.sin6_port = a.sin_port;
        inet_pton(AF_INET6, "::ffff:127.0.0.1", &a6.sin6_addr);
        // If the connection cannot be made, the second check is skipped rather than failed.
        if (connect(c6, reinterpret_cast<sockaddr*>(&a6), sizeof a6) == 0) {
            int s6 = accept(l, nullptr, nullptr);
            ASSERT_GE(s6, 0);
            EXPECT_EQ(nv::rpc::PeerOwnerOfSocket(s6), geteuid());
            close(s6);
        }
        close(c6);
    }
    close(l);
}
