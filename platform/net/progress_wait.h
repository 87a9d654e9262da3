#pragma once
// Waits and sends on a TCP connection that are bounded by the connection's
// progress rather than by a fixed time from their start: over a slow or
// congested link, where room in the send buffer comes only as the peer's
// acknowledgements return through a long queue, a transfer goes on as long
// as bytes move; a peer that takes nothing (or a link that carries nothing)
// still ends it after the bound.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace nv {

// A mark of what a TCP connection has carried so far: it changes whenever
// the peer acknowledges data (in order or selectively) and whenever data
// comes in (in order or out of order). Always 0 when the system does not
// tell (a socket that is not TCP).
uint64_t TcpProgressMark(int fd);

// A stop request looked at while waiting (empty: none).
using StopCheck = std::function<bool()>;

// How long one look lasts at most: a stop is seen within this time.
inline constexpr int kProgressSliceMs = 100;

enum class WaitEnd { Ready, TimedOut, Stopped, Failed };
struct ProgressWait {
    WaitEnd end = WaitEnd::TimedOut;
    short revents = 0;  // Ready: the events seen
    int error = 0;      // Failed: the Windows Sockets number
};

// Waits until fd reports one of events, or until idleMs have passed without
// any progress of the connection (TcpProgressMark unchanged), or until
// stop() holds.
ProgressWait PollWhileProgressing(int fd, short events, int idleMs, const StopCheck& stop = {});

// Sends all len bytes on a connected stream socket, waiting for room as long
// as the connection progresses: a byte taken by the system or acknowledged
// (or received) restarts the idleMs bound. *sent (when given) receives the
// bytes handed to the system. Returns 0, WSAETIMEDOUT when idleMs passed
// without progress, WSAEINTR when stop() held, or the error number.
int SendWhileProgressing(int fd, const void* data, std::size_t len, int idleMs, const StopCheck& stop = {},
                         std::size_t* sent = nullptr);

}  // namespace nv
