#include "platform/rpc/peer_owner.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nv::rpc {
namespace {

// The kernel prints an address as the 32-bit word of its network-order bytes
// and the port in host order: "0100007F:1F90".
// An IPv6 address is printed as four such words; ::ffff:a.b.c.d has the
// words 0, 0, the word of bytes 00 00 ff ff, and the IPv4 word.
std::string Endpoint(const sockaddr_in& a, bool mapped6) {
    uint32_t word;
    std::memcpy(&word, &a.sin_addr, 4);
    const uint8_t mark[4] = {0, 0, 0xff, 0xff};
    uint32_t markWord;
    std::memcpy(&markWord, mark, 4);
    char text[48];
    if (mapped6)
        std::snprintf(text, sizeof text, "0000000000000000%08X%08X:%04X", markWord, word, ntohs(a.sin_port));
    else
        std::snprintf(text, sizeof text, "%08X:%04X", word, ntohs(a.sin_port));
    return text;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'f') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'f') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The uid of the first row of the table (after its title line) that match
// accepts, and that row's local address column; the columns are sl local
// rem st tx:rx tr:when retrnsmt uid ...
struct Row {
    uid_t uid;
    std::string local;
};
template <typename Match>
std::optional<Row> FirstRow(std::string_view table, Match match) {
    std::size_t pos = table.find('\n');  // skip the title line
    while (pos != std::string_view::npos && pos < table.size()) {
        std::size_t end = table.find('\n', pos + 1);
        std::string_view line = table.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1);
        pos = end;
        std::vector<std::string_view> cols;
        std::size_t i = 0;
        while (i < line.size() && cols.size() < 8) {
            while (i < line.size() && line[i] == ' ') ++i;
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ') ++j;
            if (j > i) cols.push_back(line.substr(i, j - i));
            i = j;
        }
        if (cols.size() < 8 || !match(cols)) continue;
        if (cols[7].size() > 10) return std::nullopt;
        uint64_t uid = 0;
        for (char c : cols[7]) {
            if (c < '0' || c > '9') return std::nullopt;
            uid = uid * 10 + static_cast<uint64_t>(c - '0');
        }
        if (uid > UINT32_MAX) return std::nullopt;
        return Row{static_cast<uid_t>(uid), std::string(cols[1])};
    }
    return std::nullopt;
}

template <typename Match>
std::optional<uid_t> FirstOwner(std::string_view table, Match match) {
    if (std::optional<Row> row = FirstRow(table, match)) return row->uid;
    return std::nullopt;
}

// Whether a connection to 127.0.0.1:port is taken (or at least not refused
// within a short time: a listener with a full queue does not answer).
bool LoopbackPortTakesConnections(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool taken = true;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS) {
            taken = false;
        } else {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t n = sizeof error;
            if (poll(&p, 1, 500) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &n) == 0 && error != 0)
                taken = false;
        }
    }
    close(fd);
    return taken;
}

std::optional<std::string> ReadTable(const char* path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<uid_t> FindTcpSocketOwner(std::string_view table, const sockaddr_in& peerLocal,
                                        const sockaddr_in& peerRemote, bool mapped6) {
    const std::string local = Endpoint(peerLocal, mapped6), remote = Endpoint(peerRemote, mapped6);
    return FirstOwner(table, [&](const std::vector<std::string_view>& cols) {
        return SameText(cols[1], local) && SameText(cols[2], remote);
    });
}

std::optional<LoopbackListener> FindLoopbackListener(std::string_view table, uint16_t port, bool six) {
    sockaddr_in loopback{}, any{};
    loopback.sin_family = any.sin_family = AF_INET;
    loopback.sin_port = any.sin_port = htons(port);
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct Candidate {
        std::string row;
        const char* address;
    };
    std::vector<Candidate> candidates;
    if (six) {
        char text[48];
        std::snprintf(text, sizeof text, "00000000000000000000000000000000:%04X", port);
        candidates = {{Endpoint(loopback, true), "::ffff:127.0.0.1"},
                      {Endpoint(any, true), "::ffff:0.0.0.0"},
                      {text, "::"}};
    } else {
        candidates = {{Endpoint(loopback, false), "127.0.0.1"}, {Endpoint(any, false), "0.0.0.0"}};
    }
    const auto candidateOf = [&](std::string_view local) -> const Candidate* {
        for (const Candidate& c : candidates)
            if (SameText(local, c.row)) return &c;
        return nullptr;
    };
    const std::optional<Row> row = FirstRow(table, [&](const std::vector<std::string_view>& cols) {
        return cols[3] == "0A" && candidateOf(cols[1]) != nullptr;  // TCP_LISTEN
    });
    if (!row) return std::nullopt;
    return LoopbackListener{row->uid, candidateOf(row->local)->address};
}

std::optional<LoopbackListener> LoopbackListenerOf(uint16_t port) {
    // Nothing takes 127.0.0.1:port, whatever the tables list on "::".
    if (!LoopbackPortTakesConnections(port)) return std::nullopt;
    for (bool six : {false, true}) {
        const std::optional<std::string> table = ReadTable(six ? "/proc/net/tcp6" : "/proc/net/tcp");
        if (!table) continue;
        if (auto listener = FindLoopbackListener(*table, port, six)) return listener;
    }
    return std::nullopt;
}

bool LoopbackAddressMissing() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool missing = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EADDRNOTAVAIL;
    close(fd);
    return missing;
}

int LoopbackConnectFault(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    // The route is looked up at once: a connect that cannot leave fails
    // here, without waiting for any answer.
    const int err = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
    close(fd);
    return err == ENETUNREACH || err == EHOSTUNREACH || err == EADDRNOTAVAIL ? err : 0;
}

std::optional<uid_t> PeerOwnerOfSocket(int fd) {
    sockaddr_in mine{}, peer{};
    socklen_t n = sizeof mine;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &n) != 0 || mine.sin_family != AF_INET)
        return std::nullopt;
    n = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) != 0 || peer.sin_family != AF_INET)
        return std::nullopt;
    // The peer's socket sees our end as its remote end. A dual-stack peer
    // socket is listed among the IPv6 sockets.
    for (bool mapped6 : {false, true}) {
        const std::optional<std::string> table = ReadTable(mapped6 ? "/proc/net/tcp6" : "/proc/net/tcp");
        if (!table) continue;
        if (auto owner = FindTcpSocketOwner(*table, peer, mine, mapped6)) return owner;
    }
    return std::nullopt;
}

}  // namespace nv::rpc
