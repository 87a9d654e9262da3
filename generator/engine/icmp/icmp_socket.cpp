#include "generator/engine/icmp/icmp_socket.h"

#include <errno.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>

#include "generator/engine/icmp/icmp_message.h"
#include "generator/engine/sending/send_status_texts.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"

namespace nv {
namespace {

std::atomic<IcmpSocketChoice> g_choice{IcmpSocketChoice::Automatic};

const char* const kRawMissing =
    "raw ICMP sockets need the CAP_NET_RAW capability (grant it to the program with "
    "\"setcap cap_net_raw+ep\")";

std::string PingMissing() {
    std::string range;
    std::ifstream in("/proc/sys/net/ipv4/ping_group_range");
    if (in) {
        long lo = 0, hi = 0;
        if (in >> lo >> hi) range = " (now " + std::to_string(lo) + " " + std::to_string(hi) + ")";
    }
    return "ping sockets are not open to the user's groups: net.ipv4.ping_group_range" + range +
           " must include one of them";
}

bool IsPermissionError(int wsa) { return wsa == WSAEACCES; }

int ProtocolOf(int family) { return family == AF_INET6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP); }

// An ICMP socket carries one family only, so IPV6_V6ONLY has no meaning for
// it (and a raw socket refuses the option).
int OpenIcmp(int family, int type, int* err) {
    const int fd = socket(family, type | SOCK_CLOEXEC, ProtocolOf(family));
    *err = fd < 0 ? LastSocketError() : 0;
    // Room for a few replies of the largest size whatever the system's
    // default, so that one reply always finds its place.
    const int bytes = kIcmpReceiveBuffer;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    return fd;
}

bool SetFilter(int fd, sock_filter* code, unsigned short length) {
    const sock_fprog program{length, code};
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

// A raw socket starts closed: nothing is queued for it before its first
// request, and what slipped in between its creation and the filter is
// dropped.
void ShutRawSocket(int fd) {
    sock_filter none[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
    if (!SetFilter(fd, none, 1)) return;
    uint8_t scrap[64];
    while (recv(fd, scrap, sizeof scrap, MSG_DONTWAIT | MSG_TRUNC) >= 0) {
    }
}

}  // namespace

void SetIcmpSocketChoice(IcmpSocketChoice choice) { g_choice.store(choice, std::memory_order_relaxed); }
IcmpSocketChoice GetIcmpSocketChoice() { return g_choice.load(std::memory_order_relaxed); }

IcmpSocketResult OpenIcmpSocket(int family) {
    IcmpSocketResult r;
    const IcmpSocketChoice choice = GetIcmpSocketChoice();
    const bool tryRaw = choice == IcmpSocketChoice::Automatic || choice == IcmpSocketChoice::RawOnly;
    const bool tryPing = choice == IcmpSocketChoice::Automatic || choice == IcmpSocketChoice::PingOnly;
    std::string missing;
    if (tryRaw) {
        int err = 0;
        const int fd = OpenIcmp(family, SOCK_RAW, &err);
        if (fd >= 0) {
            ShutRawSocket(fd);
            r.fd = fd;
            r.kind = IcmpSocketKind::Raw;
            return r;
        }
        r.error = err;
        missing = IsPermissionError(err) ? kRawMissing
                                         : "the system refused a raw ICMP socket (error " + std::to_string(err) + ")";
        r.lacks.push_back(missing);
    }
    if (tryPing) {
        int err = 0;
        const int fd = OpenIcmp(family, SOCK_DGRAM, &err);
        if (fd >= 0) {
            r.fd = fd;
            r.kind = IcmpSocketKind::Ping;
            r.error = 0;
            return r;
        }
        r.error = err;
        const std::string ping = IsPermissionError(err)
                                     ? PingMissing()
                                     : "the system refused a ping socket (error " + std::to_string(err) + ")";
        missing = missing.empty() ? ping : missing + ", and " + ping;
        r.lacks.push_back(ping);
    }
    if (!tryRaw && !tryPing) {
        r.error = WSAEACCES;
        missing = std::string(kRawMissing) + ", and " + PingMissing();
        r.lacks = {kRawMissing, PingMissing()};
    }
    r.missing = missing;
    return r;
}

std::string IcmpSocketFailureText(const IcmpSocketResult& result) {
    std::string text = SendStatusText(kStrCantCreatePingSocket);
    if (!result.missing.empty()) {
        std::string m = result.missing;
        m[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(m[0])));
        text += " " + m + ".";
    }
    return text;
}

std::string IcmpSocketMissingText(const IcmpSocketResult& result) {
    std::string text;
    for (const std::string& lack : result.lacks) {
        if (lack.empty()) continue;
        if (!text.empty()) text += "\n";
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(lack[0])));
        text += lack.substr(1) + ".";
    }
    return text;
}

IcmpSocketKind IcmpSocketKindOf(int fd) {
    int type = 0;
    if (GetIntOption(fd, SOL_SOCKET, SO_TYPE, &type) != 0) return IcmpSocketKind::None;
    if (type == SOCK_RAW) return IcmpSocketKind::Raw;
    if (type == SOCK_DGRAM) return IcmpSocketKind::Ping;
    return IcmpSocketKind::None;
}

bool LetThroughEchoReplies(int fd, bool ipv6, uint16_t identifier, uint16_t sequence, uint16_t count) {
    // The identifier and the sequence go out low byte first: each is put
    // together from its two bytes (a 16-bit load would read them swapped).
    // Scratch cells: 0 the message start, 1 a high byte, 2 the identifier.
    const uint32_t typeAndCode = ipv6 ? uint32_t{ICMPV6_ECHO_REPLY} << 8 : uint32_t{ICMP_ECHO_REPLY} << 8;
    const uint32_t difference = static_cast<uint16_t>(identifier - sequence);
    // The ICMP message starts after the IPv4 header (its length from the
    // header's low nibble); an ICMPv6 socket hands over the message alone.
    const uint16_t messageStart = ipv6 ? BPF_LDX | BPF_W | BPF_IMM : BPF_LDX | BPF_B | BPF_MSH;
    constexpr uint8_t kAccept = 26, kRefuse = 27;
    sock_filter code[] = {
        BPF_STMT(messageStart, 0),                                            // 0
        BPF_STMT(BPF_STX, 0),                                                 // 1
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 0),                                // 2: type and code
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, typeAndCode, 0, kRefuse - 4),     // 3
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 5),                                // 4: identifier
        BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 8),                               // 5
        BPF_STMT(BPF_ST, 1),                                                  // 6
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 4),                                // 7
        BPF_STMT(BPF_LDX | BPF_MEM, 1),                                       // 8
        BPF_STMT(BPF_ALU | BPF_OR | BPF_X, 0),                                // 9
        BPF_STMT(BPF_ST, 2),                                                  // 10
        BPF_STMT(BPF_ALU | BPF_SUB | BPF_K, identifier),                      // 11: one of the next count?
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xFFFF),                          // 12
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, count, kRefuse - 14, 0),          // 13
        BPF_STMT(BPF_LDX | BPF_MEM, 0),                                       // 14: sequence
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 7),                                // 15
        BPF_STMT(BPF_ALU | BPF_LSH | BPF_K, 8),                               // 16
        BPF_STMT(BPF_ST, 1),                                                  // 17
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 6),                                // 18
        BPF_STMT(BPF_LDX | BPF_MEM, 1),                                       // 19
        BPF_STMT(BPF_ALU | BPF_OR | BPF_X, 0),                                // 20
        BPF_STMT(BPF_MISC | BPF_TAX, 0),                                      // 21
        BPF_STMT(BPF_LD | BPF_MEM, 2),                                        // 22: the pair's own step?
        BPF_STMT(BPF_ALU | BPF_SUB | BPF_X, 0),                               // 23
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xFFFF),                          // 24
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, difference, kAccept - 26, kRefuse - 26),  // 25
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),                               // 26
        BPF_STMT(BPF_RET | BPF_K, 0),                                         // 27
    };
    static_assert(sizeof code / sizeof code[0] == kRefuse + 1);
    if (SetFilter(fd, code, static_cast<unsigned short>(sizeof code / sizeof code[0]))) return true;
    // Without a filter of its own the socket takes everything again, as
    // without the shut one of its opening.
    const int unused = 0;
    setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused);
    return false;
}

void DrainIcmpQueue(int fd) {
    uint8_t scrap[64];
    for (int k = 0; k < kIcmpQueueDrainLimit; ++k)
        if (recv(fd, scrap, sizeof scrap, MSG_DONTWAIT | MSG_TRUNC) < 0) return;
}

bool PingSocketIdentifier(int fd, uint8_t out[2]) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
    uint16_t port = 0;
    if (a.ss_family == AF_INET)
        port = reinterpret_cast<const sockaddr_in&>(a).sin_port;
    else if (a.ss_family == AF_INET6)
        port = reinterpret_cast<const sockaddr_in6&>(a).sin6_port;
    else
        return false;
    if (port == 0) return false;
    // The kernel writes the port's bytes, in network order, as they are.
    std::memcpy(out, &port, 2);
    return true;
}

}  // namespace nv
