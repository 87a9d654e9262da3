/*
 * Binds unicast UDP receive sockets and keeps a mutex-guarded registry of each bound socket with
 * its address. Before a bind, every held entry whose binding overlaps the new one gets address
 * reuse, and the new socket gets it too. The new socket is recorded only if the bind succeeds, and
 * it is forgotten by socket before closing.
 */
#include "generator/engine/receiving/rx_udp_ports.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/net/socket.h"
#include "platform/net/socket_error.h"

namespace nv {
namespace {

struct HeldPort {
    int sock;
    sockaddr_storage addr;
};
std::mutex g_HeldLock;
std::vector<HeldPort> g_Held;

// The port stays in network byte order, which is fine because it is only compared for equality.
uint16_t PortOf(const sockaddr_storage& a) {
    return a.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(a).sin6_port
                                   : reinterpret_cast<const sockaddr_in&>(a).sin_port;
}

bool Unspecified(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET6)
        return IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr);
    return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr == htonl(INADDR_ANY);
}

// Whether two bindings of one family and port take the same datagrams.
bool Overlap(const sockaddr_storage& x, const sockaddr_storage& y) {
    if (x.ss_family != y.ss_family || PortOf(x) != PortOf(y)) return false;
    // An unspecified address overlaps every address on the same port.
    if (Unspecified(x) || Unspecified(y)) return true;
    if (x.ss_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(x).sin6_addr,
                           &reinterpret_cast<const sockaddr_in6&>(y).sin6_addr, sizeof(in6_addr)) == 0;
    return reinterpret_cast<const sockaddr_in&>(x).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(y).sin_addr.s_addr;
}

}  // namespace

int BindUnicastUdp(int sock, const sockaddr_storage& a) {
    std::lock_guard<std::mutex> g(g_HeldLock);
    bool shared = false;
    for (const HeldPort& h : g_Held) {
        if (!Overlap(h.addr, a)) continue;
        SetIntOption(h.sock, SOL_SOCKET, SO_REUSEADDR, 1);
        shared = true;
    }
    if (shared) SetIntOption(sock, SOL_SOCKET, SO_REUSEADDR, 1);
    const socklen_t len = a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    // When the bind fails, the socket is not recorded, but held sockets keep the reuse option that
    // was set above.
    if (bind(sock, reinterpret_cast<const sockaddr*>(&a), len) != 0) return LastSocketError();
    g_Held.push_back({sock, a});
    return 0;
}

void ReleaseUnicastUdp(int sock) {
    std::lock_guard<std::mutex> g(g_HeldLock);
    std::erase_if(g_Held, [sock](const HeldPort& h) { return h.sock == sock; });
}

}  // namespace nv
