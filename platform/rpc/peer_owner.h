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

}  // namespace nv::rpc
