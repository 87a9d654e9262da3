#pragma once
// Who owns the other end of a loopback TCP connection. TCP carries no peer
// credentials, so the owner is looked up in the kernel's socket table
// (/proc/net/tcp), where the peer's socket appears with its user id.
#include <netinet/in.h>
#include <sys/types.h>

#include <optional>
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

// Finds, in the text of /proc/net/tcp (or, with six, /proc/net/tcp6), a
// socket that listens on port for 127.0.0.1 (on that address, on any
// address, or as a dual-stack socket) and returns its user id.
std::optional<uid_t> FindLoopbackListenerOwner(std::string_view procNetTcp, uint16_t port, bool six = false);

// The user id of the socket that listens on 127.0.0.1:port on this computer;
// nullopt when nothing listens there (or it cannot be told).
std::optional<uid_t> LoopbackListenerOwner(uint16_t port);

// Whether this computer lacks the address 127.0.0.1 (an IPv6-only host, or a
// loopback interface without its IPv4 address): nothing can be served on it.
bool LoopbackAddressMissing();

}  // namespace nv::rpc
