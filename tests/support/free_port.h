#pragma once
// A loopback port for tests that must name one before they start a program.
#include <sys/types.h>

#include <set>

namespace nvtest {

// A port that nothing uses right now, for TCP and UDP on every address. It
// lies below the system's ephemeral range, so no outgoing connection of
// another test takes it for a moment; tests running side by side draw at
// random. Tests use it only where the port must be named ahead.
int FreeLoopbackPort();

// The same, for a test that names a UDP port.
int FreeUdpLoopbackPort();

// Whether some socket holds the port (type SOCK_STREAM or SOCK_DGRAM) on
// the family's unspecified address: a bind of our own is refused as in use.
// What `ss -l` would list there.
bool PortHeld(int family, int type, int port);

// The TCP ports that sockets of process pid (0: this process) listen on,
// IPv4 and IPv6: what `ss -ltnp` lists for it. Another program's listener
// on the same port is not counted.
std::set<int> ListeningTcpPorts(pid_t pid = 0);

// Whether ::1 can be bound here (IPv6 present and not switched off).
bool HaveIpv6Loopback();

// Binds an IPv4 socket to 127.0.0.1 on a port the system chooses; the port,
// or 0 when the bind fails.
int BindLoopback(int fd);

// A TCP connection to 127.0.0.1 on the port: its socket, or -1 (errno set)
// when the connection is refused.
int ConnectLoopback(int port);

}  // namespace nvtest
