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

bool LetThroughEchoReplies(int fd, bool ipv6, uint16_t identifier, uint16_t sequence) {
    // A load reads a 16-bit field as a big-endian number; the identifier and
    // the sequence go out low byte first, so their high bytes are at 5 and 7.
    const uint32_t typeAndCode = ipv6 ? uint32_t{ICMPV6_ECHO_REPLY} << 8 : uint32_t{ICMP_ECHO_REPLY} << 8;
    // The ICMP message starts after the IPv4 header (its length from the
    // header's low nibble); an ICMPv6 socket hands over the message alone.
    const uint16_t messageStart = ipv6 ? BPF_LDX | BPF_W | BPF_IMM : BPF_LDX | BPF_B | BPF_MSH;
    sock_filter code[] = {
        BPF_STMT(messageStart, 0),
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, typeAndCode, 0, 5),
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 5),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t{identifier} >> 8, 0, 3),
        BPF_STMT(BPF_LD | BPF_B | BPF_IND, 7),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t{sequence} >> 8, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    if (SetFilter(fd, code, static_cast<unsigned short>(sizeof code / sizeof code[0]))) return true;
    // Without a filter of its own the socket takes everything again, as
    // without the shut one of its opening.
    const int unused = 0;
    setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused);
    return false;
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
