#pragma once
// Socket helpers: every socket is close-on-exec, an AF_INET6 socket is IPv6
// only, sends never raise SIGPIPE and a stream send is completed to its last
// byte. Failures come back as Windows Sockets numbers (socket_error.h).
#include <sys/socket.h>
#include <cstddef>
#include <cstdint>

namespace nv {

inline constexpr int kInvalidSocket = -1;

// Creates a socket; on failure returns kInvalidSocket and *error (when given)
// gets the error number. AF_INET6 sockets get IPV6_V6ONLY=1.
int OpenSocket(int family, int type, int protocol, int* error = nullptr);

// Closes fd when it is valid.
void CloseSocket(int fd);

// Switches O_NONBLOCK. Returns 0 or the error number.
int SetNonBlocking(int fd, bool on);

// setsockopt / getsockopt of one 32-bit integer. Return 0 or the error number.
int SetIntOption(int fd, int level, int name, int value);
int GetIntOption(int fd, int level, int name, int* value);

// poll() of one descriptor, retried on EINTR. Returns 1 when something was
// reported (in *revents), 0 on time-out, or minus the error number.
int PollOne(int fd, short events, int timeoutMs, short* revents);

// PollOne that also watches stopFd (an event's descriptor, -1 for none):
// kPollStopped when stopFd became readable first.
inline constexpr int kPollStopped = 2;
int PollOneOrStop(int fd, short events, int stopFd, int timeoutMs, short* revents);

// Connects, waiting at most timeoutMs (negative: the system's own limit) for
// the outcome; the socket's blocking mode is kept. Returns 0 or the error
// number (WSAETIMEDOUT when the time ran out).
int ConnectWithTimeout(int fd, const sockaddr* to, socklen_t tolen, int timeoutMs);

// Sends all len bytes on a stream socket, or the one datagram to `to` (when
// given), waiting up to timeoutMs for room whenever the socket is full.
// *sent (when given) receives the bytes handed to the system. Returns 0 or the
// error number (WSAETIMEDOUT when no room came in time), or kSendStopped when
// stopFd (an event's descriptor, -1 for none) was signalled during a wait.
inline constexpr int kSendStopped = -1;
int SendAll(int fd, const void* data, std::size_t len, int timeoutMs, std::size_t* sent = nullptr,
            const sockaddr* to = nullptr, socklen_t tolen = 0, int stopFd = -1);

// Pending socket error (SO_ERROR) as an error number, 0 when none.
int PendingSocketError(int fd);

// Bytes of a stream socket's send queue that have not left yet (the peer's
// window holds them back); 0 when none or unknown.
int UnsentBytes(int fd);

}  // namespace nv
