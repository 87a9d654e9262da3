#include "platform/rpc/peer_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using nv::rpc::FindTcpSocketOwner;

namespace {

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
    EXPECT_EQ(FindTcpSocketOwner(kTable, Addr("127.0.0.1", 0xD431), server), 1001u);
    EXPECT_EQ(FindTcpSocketOwner(kTable, Addr("127.0.0.1", 0xD432), server), 0u);  // lower-case hex
    // The server's own row and unknown sockets tell nothing about the peer.
    EXPECT_FALSE(FindTcpSocketOwner(kTable, Addr("127.0.0.1", 0xD433), server));
    EXPECT_FALSE(FindTcpSocketOwner(kTable, Addr("127.0.0.2", 0xD431), server));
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
    EXPECT_EQ(FindTcpSocketOwner(table6, Addr("127.0.0.1", 0xD431), Addr("127.0.0.1", 1003), true), 1002u);
    EXPECT_FALSE(FindTcpSocketOwner(table6, Addr("127.0.0.1", 0xD431), Addr("127.0.0.1", 1003), false));
}

// Only a listening socket that serves 127.0.0.1 on the port counts: on that
// address, on any address, or dual-stack; not a connection, another address
// or another port.
TEST(RpcPeerOwner, FindsTheListenerOfTheLoopbackPort) {
    using nv::rpc::FindLoopbackListenerOwner;
    EXPECT_EQ(FindLoopbackListenerOwner(kTable, 1003), 1000u);
    EXPECT_FALSE(FindLoopbackListenerOwner(kTable, 0xD431));  // connected, not listening
    const char* any =
        "title\n"
        "   0: 0200007F:2AFB 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1005        0 1 1 0\n"
        "   1: 00000000:2AFB 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1006        0 1 1 0\n";
    EXPECT_EQ(FindLoopbackListenerOwner(any, 11003), 1006u);
    const char* six =
        "title\n"
        "   0: 00000000000000000000000001000000:2AFB 00000000000000000000000000000000:0000 0A 0:0 0:0 0  "
        "1007 0\n"
        "   1: 00000000000000000000000000000000:2AFB 00000000000000000000000000000000:0000 0A 0:0 0:0 0  "
        "1008 0\n";
    EXPECT_EQ(FindLoopbackListenerOwner(six, 11003, true), 1008u);  // not ::1, but [::]
    EXPECT_FALSE(FindLoopbackListenerOwner(six, 11004, true));
}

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
    if (c6 >= 0) {
        int zero = 0;
        setsockopt(c6, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
        sockaddr_in6 a6{};
        a6.sin6_family = AF_INET6;
        a6.sin6_port = a.sin_port;
        inet_pton(AF_INET6, "::ffff:127.0.0.1", &a6.sin6_addr);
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
