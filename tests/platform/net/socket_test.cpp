/*
 * Tests the socket layer: WsaFromErrno maps errno values onto Windows Sockets numbers,
 * SocketErrorWords and BindCauseText turn these into text, and ApplyBufferSize tells when the
 * system cuts a buffer to its limit. OpenSocket, the option helpers, ConnectWithTimeout, SendAll
 * and PollOne are checked on loopback sockets, returning 0 on success and a mapped number on
 * failure. ListLocalInterfaces is checked against InterfaceIndexOf for the loopback interface.
 */
#include "platform/net/socket.h"
#include "platform/net/buffer_size.h"
#include "platform/net/local_interfaces.h"
#include "platform/net/socket_error.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// EPIPE maps to the same number as ECONNRESET, so a broken pipe reads as a reset connection.
TEST(SocketError, ErrnoMapsToWindowsNumbers) {
    struct Case {
        int err;
        int wsa;
    } cases[] = {
        {0, 0},
        {ECONNREFUSED, 10061},
        {ETIMEDOUT, 10060},
        {ECONNRESET, 10054},
        {EPIPE, 10054},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {EINVAL, 10022},
        {ENOBUFS, 10055},
        {ENOTCONN, 10057},
        {ECONNABORTED, 10053},
        {EAGAIN, 10035},
        {EAFNOSUPPORT, 10047},
        {EHOSTUNREACH, 10065},
    };
    for (const auto& c : cases) EXPECT_EQ(nv::WsaFromErrno(c.err), c.wsa) << c.err;
    // An errno with no Windows counterpart comes back unchanged.
    EXPECT_EQ(nv::WsaFromErrno(ENOENT), ENOENT);  // no counterpart: kept
}

sockaddr_in Loopback4(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Reads the port the system chose for a socket bound to port 0, from either an IPv4 or an IPv6
// address.
uint16_t LocalPort(int fd) {
    sockaddr_storage s{};
    socklen_t l = sizeof s;
    getsockname(fd, reinterpret_cast<sockaddr*>(&s), &l);
    return ntohs(s.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
}

// Every error that maps to a Windows Sockets number has words (a trace or an
// export line never ends in a bare number), and so has an errno kept as it is.
TEST(SocketError, EveryErrorHasWords) {
    // Numbers the system has no description for are skipped; a text that begins with "Socket
    // error" counts as one without words.
    for (int err = 1; err < 134; ++err) {
        if (strerrordesc_np(err) == nullptr) continue;  // no such errno on this system
        const int wsa = nv::WsaFromErrno(err);
        EXPECT_NE(nv::SocketErrorWords(wsa).rfind("Socket error", 0), 0u) << err << " -> " << wsa;
    }
}

// The cause part of a bind failure: the four fixed texts, else the number
// and its words, and for a port that needs privileges what to do.
TEST(SocketError, BindCauseSaysWhyAndWhatToDo) {
    // Address in use gets its fixed text with no number; permission denied with port 0, or at the
    // unprivileged start, gets no advice.
    EXPECT_EQ(nv::BindCauseText(nv::WSAEADDRINUSE, 80),
              " cause : Only one usage of each socket address (protocol/network address/port) is normally "
              "permitted.");
    EXPECT_EQ(nv::BindCauseText(nv::WSAEACCES, 0), " cause 10013 : Permission denied.");
    EXPECT_EQ(nv::BindCauseText(nv::WSAEACCES, nv::UnprivilegedPortStart()),
              " cause 10013 : Permission denied.");
    // The advice for a privileged port is checked only where the system's unprivileged start lies
    // above 80.
    if (nv::UnprivilegedPortStart() > 80) {
        const std::string start = std::to_string(nv::UnprivilegedPortStart());
        EXPECT_EQ(
            nv::BindCauseText(nv::WSAEACCES, 80),
            " cause 10013 : Permission denied. Port 80 is below " + start +
                " (net.ipv4.ip_unprivileged_port_start): only a program with privileges may use it. Choose a "
                "port from " +
                start +
                " up, or give the program the capability cap_net_bind_service (setcap "
                "cap_net_bind_service+ep on it), or have net.ipv4.ip_unprivileged_port_start lowered "
                "(sysctl, "
                "as administrator).");
    }
    // 10048 + 1000 = 11048 has no fixed text, so the number is printed before its words.
    EXPECT_EQ(nv::BindCauseText(nv::WSAEADDRINUSE + 1000, 80).rfind(" cause 11048 : ", 0), 0u);
}

// A buffer above the system's limit is cut to it in silence: what was asked
// and what was given come back; a size within the limit gives nothing.
TEST(BufferSize, ACutIsToldAndASizeWithinTheLimitIsNot) {
    int limit = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
    // Skips when the limit is unreadable or implausibly large.
    if (limit <= 0 || limit > 100'000'000) GTEST_SKIP() << "no readable net.core.rmem_max";
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    std::string cut = "stale";
    // 65535 is within the limit: the call succeeds and empties cut, so the out string is
    // overwritten even when nothing was cut.
    EXPECT_EQ(nv::ApplyBufferSize(fd, SO_RCVBUF, 65535, &cut), 0);
    EXPECT_EQ(cut, "");
    // Asking 4096 bytes above the limit still succeeds, and cut names what was asked and what was
    // given.
    EXPECT_EQ(nv::ApplyBufferSize(fd, SO_RCVBUF, limit + 4096, &cut), 0);
    EXPECT_EQ(cut, nv::BufferCutText(SO_RCVBUF, limit + 4096, limit));
    EXPECT_EQ(cut, "SO_RCVBUF: " + std::to_string(limit + 4096) + " bytes asked, the system gave " +
                       std::to_string(limit) + " (its limit, net.core.rmem_max).");
    close(fd);
}

TEST(Socket, Ipv6SocketsAreIpv6OnlyAndOptionsReadBack) {
    int err = -1;
    int fd6 = nv::OpenSocket(AF_INET6, SOCK_DGRAM, 0, &err);
    if (fd6 < 0) GTEST_SKIP() << "no IPv6 here";
    EXPECT_EQ(err, 0);
    int v = 0;
    EXPECT_EQ(nv::GetIntOption(fd6, IPPROTO_IPV6, IPV6_V6ONLY, &v), 0);
    // OpenSocket sets IPv6 sockets to IPv6 only.
    EXPECT_EQ(v, 1);
    nv::CloseSocket(fd6);

    int fd = nv::OpenSocket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(nv::SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1), 0);
    EXPECT_EQ(nv::GetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, &v), 0);
    EXPECT_EQ(v, 1);
    // 0x2E << 2 is 46 × 4 = 184, which must read back unchanged.
    EXPECT_EQ(nv::SetIntOption(fd, IPPROTO_IP, IP_TOS, 0x2E << 2), 0);
    EXPECT_EQ(nv::GetIntOption(fd, IPPROTO_IP, IP_TOS, &v), 0);
    EXPECT_EQ(v, 184);
    // An unknown level and option give WSAENOPROTOOPT, and a bad descriptor WSAEBADF.
    EXPECT_EQ(nv::SetIntOption(fd, 9999, 9999, 1), nv::WSAENOPROTOOPT);
    nv::CloseSocket(fd);
    EXPECT_EQ(nv::SetIntOption(-1, SOL_SOCKET, SO_REUSEADDR, 1), nv::WSAEBADF);
}

TEST(Socket, ConnectToClosedPortIsRefused) {
    // A port that was just free: bind, read it, close.
    int probe = nv::OpenSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback4(0);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    uint16_t port = LocalPort(probe);
    nv::CloseSocket(probe);

    int fd = nv::OpenSocket(AF_INET, SOCK_STREAM, 0);
    a = Loopback4(port);
    EXPECT_EQ(nv::ConnectWithTimeout(fd, reinterpret_cast<sockaddr*>(&a), sizeof a, 5000),
              nv::WSAECONNREFUSED);
    nv::CloseSocket(fd);
}

TEST(Socket, SendAllCompletesLargeStreamWritesAndReportsReset) {
    int lst = nv::OpenSocket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback4(0);
    ASSERT_EQ(bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(lst, 1), 0);
    a = Loopback4(LocalPort(lst));
    int fd = nv::OpenSocket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(nv::ConnectWithTimeout(fd, reinterpret_cast<sockaddr*>(&a), sizeof a, 5000), 0);
    int peer = accept(lst, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // A 4096-byte send buffer forces many partial writes, so SendAll must loop until all 3,000,000
    // bytes are out; filling with i × 7 makes lost or reordered bytes show in the comparison.
    nv::SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, 4096);  // force many short writes

    std::vector<char> data(3'000'000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    std::string got;
    std::thread reader([&] {
        char buf[65536];
        for (;;) {
            ssize_t n = read(peer, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    std::size_t sent = 0;
    EXPECT_EQ(nv::SendAll(fd, data.data(), data.size(), 10'000, &sent), 0);
    EXPECT_EQ(sent, data.size());
    // Shutting the write side lets the reader see end of stream, so its loop ends and join
    // returns.
    shutdown(fd, SHUT_WR);
    reader.join();
    EXPECT_EQ(got.size(), data.size());
    EXPECT_EQ(got, std::string(data.begin(), data.end()));

    // After the peer is gone with unread data, a send reports a reset, not SIGPIPE.
    linger lg{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close(peer);
    int r = 0;
    // The first sends after the peer's reset may still succeed, so up to 100 tries are made until
    // one reports the reset.
    for (int i = 0; i < 100 && r == 0; ++i) r = nv::SendAll(fd, "abc", 3, 1000);
    EXPECT_EQ(r, nv::WSAECONNRESET);
    nv::CloseSocket(fd);
    nv::CloseSocket(lst);
}

TEST(Socket, DatagramGoesWholeToItsDestination) {
    int rx = nv::OpenSocket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback4(0);
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    a = Loopback4(LocalPort(rx));
    int tx = nv::OpenSocket(AF_INET, SOCK_DGRAM, 0);
    // 1460 bytes go to an explicit destination in one datagram; recv gets all 1460 bytes, and the
    // zero-timeout poll after it finds no second datagram.
    std::string msg(1460, 'q');
    std::size_t sent = 0;
    EXPECT_EQ(nv::SendAll(tx, msg.data(), msg.size(), 1000, &sent, reinterpret_cast<sockaddr*>(&a), sizeof a),
              0);
    EXPECT_EQ(sent, msg.size());
    short rev = 0;
    ASSERT_EQ(nv::PollOne(rx, POLLIN, 5000, &rev), 1);
    char buf[2000];
    EXPECT_EQ(recv(rx, buf, sizeof buf, 0), 1460);
    EXPECT_EQ(nv::PollOne(rx, POLLIN, 0, &rev), 0);
    nv::CloseSocket(tx);
    nv::CloseSocket(rx);
}

TEST(LocalInterfaces, ListsLoopbackWithItsIndex) {
    std::vector<nv::LocalInterface> list;
    ASSERT_TRUE(nv::ListLocalInterfaces(&list));
    bool found = false;
    for (const auto& i : list) {
        if (!i.loopback) continue;
        found = true;
        EXPECT_EQ(i.index, nv::InterfaceIndexOf(i.name));
        EXPECT_NE(i.index, 0u);
        bool has127 = false;
        for (auto a : i.ipv4) has127 = has127 || (ntohl(a.s_addr) >> 24) == 127;
        EXPECT_TRUE(has127 || i.ipv4.empty());
    }
    EXPECT_TRUE(found);
    // An unknown name gives 0, which a real interface never has, as the check on the loopback
    // index shows.
    EXPECT_EQ(nv::InterfaceIndexOf("no-such-interface-x"), 0u);
}

}  // namespace
