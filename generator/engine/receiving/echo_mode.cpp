/*
 * Echoes received data back to its sender through a ring of ECHO_SLOTS slots per row. QueueEcho
 * copies each chunk into the slot at EchoWriteIndex and advances it, dropping the chunk when that
 * slot is still full. SendEcho, when no echo is pending, gathers every full slot from
 * EchoReadIndex into GatherBuffers and marks the echo pending. It then pushes it with non-blocking
 * sends; a push that times out stays pending and resumes at EchoInFlightSent on the next call,
 * while a failure drops it and stores the error for LastEchoError.
 */
#include "generator/engine/receiving/echo_mode.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/log/trace.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"

namespace {

// Per thread, so each receiving thread reads back only its own failure; only a failed send sets
// it, and success leaves the old value.
thread_local int t_LastEchoError = 0;

enum class SendStep { Done, TimedOut, NoBuffers, Failed };

// Hands bytes [sent, total) of the gathered echo to the system, waiting for
// room at most ECHO_SEND_WAIT_MS in all. *waited tells whether it had to wait.
SendStep PushEcho(RecvContext& x, bool udp, int* error, bool* waited) {
    const int sock = x.Socket.load(std::memory_order_relaxed);
    const uint64_t start = nv::SystemMonotonicMs();
    *waited = false;
    for (;;) {
        ssize_t n;
        const uint8_t* p = x.GatherBuffers + x.EchoInFlightSent;
        const size_t left = x.EchoInFlightTotal - x.EchoInFlightSent;
        if (udp) {
            const sockaddr* to = x.IsIPv6 ? reinterpret_cast<const sockaddr*>(&x.PeerAddr6)
                                          : reinterpret_cast<const sockaddr*>(&x.PeerAddr4);
            const socklen_t len = x.IsIPv6 ? sizeof x.PeerAddr6 : sizeof x.PeerAddr4;
            n = sendto(sock, p, left, MSG_DONTWAIT | MSG_NOSIGNAL, to, len);
            if (n >= 0) n = static_cast<ssize_t>(left);  // a datagram goes whole or not at all
        } else {
            n = send(sock, p, left, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        if (n >= 0) {
            x.EchoInFlightSent += static_cast<size_t>(n);
            // A TCP send may take only part of the bytes; the loop sends the rest at once, without
            // waiting first.
            if (udp || x.EchoInFlightSent >= x.EchoInFlightTotal) return SendStep::Done;
            continue;
        }
        const int e = errno;
        if (e == EINTR) continue;
        if (e == ENOBUFS || e == ENOMEM) {
            *error = nv::WSAENOBUFS;
            return SendStep::NoBuffers;
        }
        if (e != EAGAIN && e != EWOULDBLOCK) {
            *error = nv::WsaFromErrno(e);
            return SendStep::Failed;
        }
        const uint64_t spent = nv::SystemMonotonicMs() - start;
        // The wait budget covers every wait since start: with a budget of 500 ms and 320 already
        // spent, the poll below waits at most 180 ms.
        if (spent >= ECHO_SEND_WAIT_MS) return SendStep::TimedOut;
        *waited = true;
        short revents = 0;
        const int r = nv::PollOne(sock, POLLOUT, static_cast<int>(ECHO_SEND_WAIT_MS - spent), &revents);
        if (r == 0) return SendStep::TimedOut;
        if (r < 0) {
            *error = nv::WsaFromErrno(-r);
            return SendStep::Failed;
        }
    }
}

// Gathers the full slots, oldest first, into the send-side buffer.
void GatherSlots(RecvContext& x) {
    size_t total = 0;
    int n = 0;
    // QueueEcho fills slots in ring order, so the full slots from the read index on are
    // contiguous; the first empty slot ends the gather.
    while (n < ECHO_SLOTS && x.EchoFull[x.EchoReadIndex]) {
        const int k = x.EchoReadIndex;
        const size_t len = x.EchoBufs[k].iov_len;
        std::memcpy(x.GatherBuffers + total, x.EchoBuffers[k], len);
        x.SendBufs[n].iov_base = x.GatherBuffers + total;
        x.SendBufs[n].iov_len = len;
        total += len;
        x.EchoFull[k] = 0;
        x.EchoReadIndex = (x.EchoReadIndex + 1) % ECHO_SLOTS;
        ++n;
    }
    x.EchoInFlightTotal = total;
    x.EchoInFlightSent = 0;
    // Everything that was queued is now in flight, so nothing counts as queued any more.
    x.EchoQueuedBytes = 0;
}

}  // namespace

namespace nv {

void QueueEcho(int c, uint32_t n, bool udp) {
    RecvContext& x = g_RecvContexts[c];
    const int k = x.EchoWriteIndex;
    // A still-full slot means the ring has wrapped onto data not yet sent. The chunk is dropped
    // and counted as one datagram for UDP, or as n bytes for TCP.
    if (x.EchoFull[k]) {
        WriteTrace(TRACE_EVENT, "NetVo :Echoer modes - Overrun in waiting queue for cnx %d", c + 1);
        g_RuntimeStatistics.RxCnx[c].DataNotEchoed.fetch_add(udp ? 1 : static_cast<int32_t>(n),
                                                             std::memory_order_relaxed);
        return;
    }
    // The chunk is taken from the first receive buffer, so this must run before the next receive
    // overwrites it.
    std::memcpy(x.EchoBuffers[k], x.RecvBuffers[0], n);
    x.EchoBufs[k].iov_len = n;
    x.EchoFull[k] = 1;
    x.EchoQueuedBytes += n;
    x.EchoWriteIndex = (k + 1) % ECHO_SLOTS;
}

bool EchoInFlight(const RecvContext& x) {
    return x.EchoPending != 0;
}

int LastEchoError() {
    return t_LastEchoError;
}

}  // namespace nv

uint8_t SendEcho(int c) {
    if (c < 0 || c >= 16) return 0;
    RecvContext& x = g_RecvContexts[c];
    const bool udp = nv::g_RxRows[c].Params.Protocol != nv::kProtocolTcp;
    const bool timing = g_GeneratorDebugLevel.load(std::memory_order_relaxed) & TRACE_TIMING;
    const uint64_t t0 = timing ? nv::MonotonicMs() : 0;
    // One echo in flight at a time: an unfinished one is completed before the
    // next is gathered.
    if (!x.EchoPending) {
        if (!x.EchoFull[x.EchoReadIndex]) return 1;  // nothing queued
        GatherSlots(x);
        x.EchoPending = 1;
    }
    if (udp)
        WriteTrace(TRACE_EVENT, "NetVo:echoing %d bytes in UDP for Cnx %d", int(x.EchoInFlightTotal), c + 1);
    // Stays true only if no push had to wait; FdWriteSeen is then set so that the next echo does
    // not wait for a writable report.
    bool atOnce = true;
    for (;;) {
        int error = 0;
        bool waited = false;
        const SendStep step = PushEcho(x, udp, &error, &waited);
        if (waited) atOnce = false;
        if (step == SendStep::Done) break;
        if (step == SendStep::NoBuffers) {
            // While the row is still receiving, a shortage of buffers is retried every 10 ms.
            // Otherwise 0 is returned with the echo left pending.
            if (!g_Receiving.load(std::memory_order_relaxed) || !x.InUse.load(std::memory_order_relaxed))
                return 0;
            nv::SleepMs(10);
            continue;
        }
        if (step == SendStep::TimedOut) {
            // The rest stays in flight; the next report that the socket can
            // send completes it.
            x.FdWriteSeen = 0;
            return 1;
        }
        // Failed.
        x.EchoPending = 0;
        x.EchoInFlightTotal = x.EchoInFlightSent = 0;
        // These errors mean the connection is gone, so the row stops being in use; other errors
        // only drop this echo.
        if (error == nv::WSAENETDOWN || error == nv::WSAECONNABORTED || error == nv::WSAECONNRESET ||
            error == nv::WSAENOTCONN)
            x.InUse.store(0, std::memory_order_relaxed);
        x.BytesReceived = 0;
        t_LastEchoError = error;
        return 0;
    }
    const size_t total = x.EchoInFlightTotal;
    x.EchoPending = 0;
    x.EchoInFlightTotal = x.EchoInFlightSent = 0;
    if (timing) {
        const uint64_t spent = nv::MonotonicMs() - t0;
        if (spent >= 1)
            WriteTrace(TRACE_TIMING, "NetVo:RTh send %d bytes in echo for cnx %d : %d ms", int(total), c + 1,
                       int(spent));
    }
    AddReceiverTx(c, static_cast<int32_t>(total));
    x.BytesReceived = 0;
    x.FdWriteSeen = atOnce ? 1 : 0;
    return 1;
}
