#pragma once
// The accept decision of the TCP listeners.
#include <sys/socket.h>

inline constexpr int CF_ACCEPT = 0;
inline constexpr int CF_REJECT = 1;

// Chooses the receiver row for an incoming connection under g_AcceptLock:
// the first free fitting row bound to an interface, else the first free
// fitting row with "Undefined". caller/callee: the peer's and the local
// address of the connection. *row holds the listening row on entry and the
// chosen row (-1 none) on return. On CF_ACCEPT the chosen row's context is
// claimed and its record marks it active and receiving.
int TCPFilterProc(const sockaddr* caller, const sockaddr* callee, bool listenerIsIPv6, int* row);
