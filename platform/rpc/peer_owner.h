#pragma once
// Who owns the other end of a loopback TCP connection. TCP carries no peer
// credentials, so the owner is looked up in the kernel's socket table
// (/proc/net/tcp), where the peer's socket appears with its user id.
#include <netinet/in.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace nv::rpc {

// Finds, in the text of /proc/net/tcp, the socket whose local end is
// peerLocal and whose remote end is peerRemote, and returns its user id.
// With mapped6, the text is /proc/net/tcp6 and the peer is a dual-stack
// socket that sees both ends as IPv4-mapped IPv6 addresses.
std::optional<uid_t> FindTcpSocketOwner(std::string_view procNetTcp, const sockaddr_in& peerLocal,
                                        const sockaddr_in& peerRemote, bool mapped6 = false);

// The user id that owns the peer socket of a connected IPv4 socket fd on this
// computer; nullopt when it cannot be told.
std::optional<uid_t> PeerOwnerOfSocket(int fd);

// A socket that listens on a port for 127.0.0.1: its owner, and the address
// it is bound to as the kernel lists it: "127.0.0.1", "0.0.0.0" (every IPv4
// address), "::ffff:127.0.0.1", "::ffff:0.0.0.0" (the same through an IPv6
// socket) or "::" (every address, IPv4 too when the socket is dual-stack).
struct LoopbackListener {
    uid_t uid = 0;
    std::string address;
};

// Finds, in the text of /proc/net/tcp (or, with six, /proc/net/tcp6), the
// first socket that listens on port on one of those addresses. A socket of
// any other address (::1 among them) is not one: it never takes 127.0.0.1.
std::optional<LoopbackListener> FindLoopbackListener(std::string_view procNetTcp, uint16_t port,
                                                     bool six = false);

// The socket that listens on 127.0.0.1:port on this computer; nullopt when
// nothing takes a connection there (or it cannot be told). The IPv4 table
// is read first; "::" counts only when 127.0.0.1:port takes a connection,
// since an IPv6-only socket on "::" is listed the same as a dual-stack one.
std::optional<LoopbackListener> LoopbackListenerOf(uint16_t port);

// Whether this computer lacks the address 127.0.0.1 (an IPv6-only host, or a
// loopback interface without its IPv4 address): nothing can be served on it.
bool LoopbackAddressMissing();

// Why no connection can reach 127.0.0.1:port at all: the errno of a connect
// that the network refuses before any program could answer (ENETUNREACH,
// EHOSTUNREACH or EADDRNOTAVAIL, as when the loopback interface is down);
// 0 when the connect gets through, or is refused by nobody listening.
int LoopbackConnectFault(uint16_t port);

}  // namespace nv::rpc
