#include "tests/support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace nvtest {

namespace {

// The lowest port the system hands out on its own (to connecting sockets and
// to binds on port 0). A port below it is never taken for a moment by an
// outgoing connection of another test between this choice and its use.
int LowestEphemeralPort() {
    std::ifstream f("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0, high = 0;
    // Falls back to 32768 when the file cannot be read or its low bound is 2048 or less, so the
    // drawing range below always has room.
    if (f >> low >> high && low > 2048) return low;
    return 32768;
}

// Whether a socket of this type may bind the port on every address of both
// families right now.
bool FreeEverywhere(int type, int port) {
    const int v4 = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    const int v6 = ::socket(AF_INET6, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    sockaddr_in6 b{};
    b.sin6_family = AF_INET6;
    b.sin6_addr = in6addr_any;
    b.sin6_port = htons(static_cast<uint16_t>(port));
    const int one = 1;
    // IPV6_V6ONLY keeps the IPv6 bind off the IPv4 port, so the two binds test each family
    // separately instead of colliding with each other.
    if (v6 >= 0) ::setsockopt(v6, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    // A missing IPv6 socket (no IPv6 on the host) does not count against the port; a missing IPv4
    // socket does.
    const bool free = v4 >= 0 && ::bind(v4, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                      (v6 < 0 || ::bind(v6, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0);
    if (v4 >= 0) ::close(v4);
    if (v6 >= 0) ::close(v6);
    return free;
}

// A port below the system's own range, drawn at random so that tests running
// side by side rarely draw the same one, and free for both TCP and UDP.
int FreePort() {
    const int high = LowestEphemeralPort() - 1;
    // With the usual range starting at 32768, high is 32767 and low is 20767; a range starting at
    // 20000 gives 1024 to 19999.
    const int low = high > 22000 ? high - 12000 : 1024;
    // Seeded once per process, with the pid mixed in, so that processes started at the same moment
    // draw differently.
    static std::mt19937 gen(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    std::uniform_int_distribution<int> pick(low, high);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = pick(gen);
        if (FreeEverywhere(SOCK_STREAM, port) && FreeEverywhere(SOCK_DGRAM, port)) return port;
    }
    // 0 when none of the 200 draws was free.
    return 0;
}

}  // namespace

int BindLoopback(int fd) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port stays 0, so the system picks the port; getsockname then reads the chosen port back.
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // errno is saved across close so that the caller sees the connect failure.
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

bool PortHeld(int family, int type, int port) {
    const int s = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_storage a{};
    // The IPv4 length, replaced below for IPv6.
    socklen_t len = sizeof(sockaddr_in);
    if (family == AF_INET6) {
        const int one = 1;
        ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        auto& a6 = reinterpret_cast<sockaddr_in6&>(a);
        a6.sin6_family = AF_INET6;
        a6.sin6_addr = in6addr_any;
        a6.sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof a6;
    } else {
        auto& a4 = reinterpret_cast<sockaddr_in&>(a);
        a4.sin_family = AF_INET;
        a4.sin_addr.s_addr = htonl(INADDR_ANY);
        a4.sin_port = htons(static_cast<uint16_t>(port));
    }
    // Only EADDRINUSE counts as held; a bind refused for any other reason reports the port as not
    // held.
    const bool held = ::bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0 && errno == EADDRINUSE;
    ::close(s);
    return held;
}

std::set<int> ListeningTcpPorts(pid_t pid) {
    const std::string proc = pid == 0 ? "/proc/self" : "/proc/" + std::to_string(pid);
    std::set<std::string> own;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(proc + "/fd", ec)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(e.path(), linkError).string();
        // A socket link reads "socket:[N]"; substr(8, size - 9) keeps N, the inode, between the
        // brackets.
        if (!linkError && target.rfind("socket:[", 0) == 0) own.insert(target.substr(8, target.size() - 9));
    }
    std::set<int> ports;
    for (const char* table : {"/net/tcp", "/net/tcp6"}) {
        std::ifstream in(proc + table);
        std::string line;
        std::getline(in, line);  // headings
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const auto colon = local.rfind(':');
            // Fields are split on spaces, so the inode is the tenth; the local address ends in
            // ":PORT" in hex.
            if (colon == std::string::npos || state != "0A" || !own.count(inode)) continue;  // 0A: listening
            // Port parsed in base 16, e.g. "1F90" gives 8080.
            ports.insert(std::stoi(local.substr(colon + 1), nullptr, 16));
        }
    }
    return ports;
}

bool HaveIpv6Loopback() {
    const int s = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

int FreeLoopbackPort() { return FreePort(); }

int FreeUdpLoopbackPort() { return FreePort(); }

}  // namespace nvtest
