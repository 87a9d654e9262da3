#pragma once
// The unicast UDP ports this instance holds. A unicast receive socket binds
// without address reuse, so no other socket of the machine can share its
// port (this platform would let two sockets that both ask for reuse share
// it, and one of them would receive nothing). Only this instance's own rows
// of one port on overlapping addresses (the unspecified address and one
// address) are let share it: both sockets then allow reuse.
#include <sys/socket.h>

namespace nv {

// Binds sock (a datagram socket of a unicast row) to a. 0 on success, else
// the socket error of the bind.
int BindUnicastUdp(int sock, const sockaddr_storage& a);

// Forgets sock before it is closed.
void ReleaseUnicastUdp(int sock);

}  // namespace nv
