#pragma once
// A loopback port for tests that must name one before they start a program.

namespace nvtest {

// A TCP port of 127.0.0.1 that nothing listens on right now (bound to port 0,
// read back, released). Between this call and its use another process may
// take it; tests use it only where the port must be named ahead.
int FreeLoopbackPort();

// The same for a UDP port of 127.0.0.1.
int FreeUdpLoopbackPort();

// Binds an IPv4 socket to 127.0.0.1 on a port the system chooses; the port,
// or 0 when the bind fails.
int BindLoopback(int fd);

}  // namespace nvtest
