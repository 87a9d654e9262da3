// The thread that serves one accepted TCP connection of a receiver row.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/log/trace.h"
#include "generator/engine/receiving/echo_mode.h"
#include "generator/engine/receiving/recv_path.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_events.h"
#include "generator/engine/receiving/rx_socket_setup.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
// Receives an Absorber connection makes at most per readiness report.
constexpr int kTcpReceivesPerReport = 16;
// While a stream comes in faster than an Absorber takes it, its thread is
// woken only once this much waits (less when the receive buffer is small):
// on a busy stream each wake-up costs the sending side more than the
// receives it leads to. The short wait bounds how long the end of a burst
// waits to be received.
constexpr int kBurstWakeBytes = 256 * 1024;
constexpr int kBurstWaitMs = 1;
}

namespace {

// One accepted connection as its thread sees it.
struct TcpConnection {
    TcpConnection(RecvContext& context, RxCnxRuntime& runtime) : x(context), c(context.Index), rt(runtime) {}
    RecvContext& x;
    int c;
    RxCnxRuntime& rt;
    nv::RxRowSetup row;
    int sock = -1;
    bool echo = false;      // an Echoer mode answers what it receives
    bool absorber = false;  // an Absorber mode only counts and checks
    bool burst = false;     // woken only once a burst's worth waits
    bool generated = false;  // the Generator mode has answered this connection
};

// The received-data file, the receive size, type of service and time to
// live. False when the file cannot be created.
bool SetUpConnection(TcpConnection& t) {
    RecvContext& x = t.x;
    if (!nv::OpenRxDestFile(t.c, x, t.row, "NetVo:Thrd RcvTCP %s (err %d)")) return false;
    if (x.DestFile >= 0)
        WriteTrace(TRACE_DETAIL, "NetVo:Thrd Destination file '%s' has been opened",
                   std::string(nv::FieldText(t.row.Params.DataFileName)).c_str());
    int chunk = g_TcpReceiverPacketSize.load(kRelaxed);
    if (chunk < 1 || chunk > RX_BUFFER_SIZE) chunk = RX_BUFFER_SIZE;
    x.RecvBufs[0].iov_len = static_cast<size_t>(chunk);
    nv::ApplyRxTos(t.sock, t.c, x.IsIPv6);
    nv::ApplyRxTtl(t.sock, t.c, x.IsIPv6, false, t.row.Params.Generator.Ttl);
    // A fresh connection can send (the first FD_WRITE report).
    x.FdWriteSeen = 1;
    nv::RxEvents().RefreshCnx(t.c);
    return true;
}

// Wakes the thread only once a burst's worth of the stream waits (at most a
// quarter of the receive buffer, so that the window never shrinks for it).
void RaiseWakeThreshold(TcpConnection& t) {
    int buffer = 0;
    if (nv::GetIntOption(t.sock, SOL_SOCKET, SO_RCVBUF, &buffer) != 0) return;
    const int bytes = std::min(kBurstWakeBytes, buffer / 4);
    if (bytes <= static_cast<int>(t.x.RecvBufs[0].iov_len)) return;
    t.burst = nv::SetIntOption(t.sock, SOL_SOCKET, SO_RCVLOWAT, bytes) == 0;
}

// Back to a wake-up for every byte: the burst is over.
void LowerWakeThreshold(TcpConnection& t) {
    nv::SetIntOption(t.sock, SOL_SOCKET, SO_RCVLOWAT, 1);
    t.burst = false;
}

// A report whose receives took two full receives or more found the stream
// queued: it comes faster than it is taken.
void FollowStreamPace(TcpConnection& t, uint64_t bytesBefore) {
    const uint64_t now = t.rt.RxBytes.load(kRelaxed);
    const uint64_t taken = now > bytesBefore ? now - bytesBefore : 0;
    if (t.absorber && !t.burst && taken >= 2 * t.x.RecvBufs[0].iov_len) RaiseWakeThreshold(t);
}

// What the receives of one readiness report led to.
enum class Report { GoOn, Closed, End };

// Receives what one readiness report announced. The Absorber modes take what
// is already there in several receives (each still one receive, counted as
// one packet); the modes that answer go back to their sends after one.
Report ReceiveReported(TcpConnection& t, short ev) {
    RecvContext& x = t.x;
    const bool absorber = t.absorber;
    // Receives already made in a batch are handed on before the next wait.
    for (int k = 0; (k < (absorber ? kTcpReceivesPerReport : 1) && (ev & (POLLIN | POLLERR | POLLHUP))) ||
                    nv::RxReceivesPending(t.c);
         ++k) {
        int error = 0;
        const nv::RxOutcome o = nv::RxReceiveOnce(t.c, &error);
        if (o == nv::RxOutcome::NothingYet) break;
        if (o == nv::RxOutcome::Closed) return Report::Closed;  // the peer closed: no status
        if (o == nv::RxOutcome::Failed) {
            WriteTrace(TRACE_ERROR, "NetVo:Thrd Ending : Receive is FALSE for cnx %d", t.c + 1);
            return Report::End;
        }
        // One generation per connection: once it has ended, the connection
        // is received until the sender closes it.
        if (o == nv::RxOutcome::Accounted && x.WorkingMode == nv::kModeGenerator && !t.generated) {
            t.generated = true;
            if (nv::RxGenerateFn generate = nv::RxGenerate()) generate(t.c);
            if (x.GenerationEnded) return Report::End;
        }
        if (!x.InUse.load(kRelaxed)) break;
    }
    return Report::GoOn;
}

bool Serving(const RecvContext& x) {
    return g_Receiving.load(kRelaxed) && x.InUse.load(kRelaxed);
}

// Serves the connection until the peer closes, an error or the inactivity
// limit ends it, or the receiver part stops.
void ServeConnection(TcpConnection& t) {
    RecvContext& x = t.x;
    uint64_t lastActivity = nv::MonotonicMs();
    while (Serving(x)) {
        short want = POLLIN;
        if (t.echo && (!x.FdWriteSeen || nv::EchoInFlight(x) || x.EchoQueuedBytes != 0)) want |= POLLOUT;
        pollfd fds[2] = {{t.sock, want, 0}, {nv::ReceiverWakeFd(), POLLIN, 0}};
        const int r = poll(fds, 2, t.burst ? kBurstWaitMs : TCP_RECEIVE_WAIT_MS);
        if (r < 0) {
            if (errno == EINTR) continue;
            WriteTrace(TRACE_ERROR, "NetVo:Thrd Recv TCP error %d for cnx %d", nv::LastSocketError(),
                       t.c + 1);
            return;
        }
        if (!Serving(x)) return;
        const short ev = fds[0].revents;
        if (ev == 0 && t.burst) {
            LowerWakeThreshold(t);  // what waits is received at once
            continue;
        }
        if (ev == 0) {
            const uint64_t idle = nv::MonotonicMs() - lastActivity;
            if (idle > static_cast<uint64_t>(g_TcpInactivityMs.load(kRelaxed))) {
                WriteTrace(TRACE_ERROR, "NetVo:Thrd Recv TCP Inactivity exceeded (%d ms) for cnx %d",
                           int(idle), t.c + 1);
                t.rt.Status.store(RX_STATUS_TCP_INACTIVITY, kRelaxed);
                return;
            }
            continue;
        }
        lastActivity = nv::MonotonicMs();
        const uint64_t bytesBefore = t.rt.RxBytes.load(kRelaxed);
        const Report got = ReceiveReported(t, ev);
        if (got == Report::End) return;
        FollowStreamPace(t, bytesBefore);
        if (ev & POLLOUT) x.FdWriteSeen = 1;
        if (t.echo && x.FdWriteSeen && (x.EchoQueuedBytes != 0 || nv::EchoInFlight(x))) {
            if (!SendEcho(t.c))
                WriteTrace(TRACE_ERROR, "NetVo:Thrd Echoer error WSAGetLastError : %d for cnx %d",
                           nv::LastEchoError(), t.c + 1);
        }
        if (got == Report::Closed) return;
    }
}

// Closes the connection and the files and hands the row back: the accept
// filter may give it the next connection.
void EndConnection(TcpConnection& t) {
    RecvContext& x = t.x;
    nv::FlushTcpStream(t.c);
    if (t.sock >= 0) {
        shutdown(t.sock, SHUT_RDWR);
        nv::CloseSocket(t.sock);
        WriteTrace(TRACE_ERROR, "NetVo:Thrd TCP socket %d has been closed", t.sock);
    }
    if (x.SourceFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Input file for cnx %d has been closed", t.c);
        close(x.SourceFile);
        x.SourceFile = -1;
    }
    if (x.DestFile >= 0) {
        WriteTrace(TRACE_ERROR, "NetVo:Thrd Output file for cnx %d has been closed", t.c);
        close(x.DestFile);
        x.DestFile = -1;
    }
    g_RecvThreadCount.fetch_sub(1, kRelaxed);
    {
        std::lock_guard<std::mutex> g(g_AcceptLock);
        x.Socket.store(-1, kRelaxed);
        x.InUse.store(0, kRelaxed);
        t.rt.Receiving.store(0, kRelaxed);
    }
    nv::RxEvents().WriteEventLine(t.c);
    if (nv::RxEvents().PageExists()) nv::RxEvents().RefreshCnx(t.c);
    nv::RxExportEndCheck();
}

}  // namespace

void RcvTCPThrd(RecvContext* xp) {
    if (!xp) return;
    TcpConnection t(*xp, g_RuntimeStatistics.RxCnx[xp->Index]);
    RecvContext& x = t.x;
    {
        std::lock_guard<std::mutex> g(g_AcceptLock);
        t.row = nv::g_RxRows[t.c];
    }
    t.rt.FirstHeaderSeen.store(0, kRelaxed);
    t.rt.Status.store(RX_STATUS_OK, kRelaxed);
    t.sock = x.Socket.load(kRelaxed);
    WriteTrace(TRACE_DETAIL, "Starting Recv TCP Thread handler for cnx %d socket %d", t.c + 1, t.sock);
    if (x.InUse.load(kRelaxed) != 1) {
        WriteTrace(TRACE_ERROR, "NetVo:Thrd Context %d is not allocated", t.c);
        // The connection is this thread's all the same: close it.
        std::lock_guard<std::mutex> g(g_AcceptLock);
        if (t.sock >= 0) nv::CloseSocket(t.sock);
        x.Socket.store(-1, kRelaxed);
        return;
    }
    g_RecvThreadCount.fetch_add(1, kRelaxed);
    x.RecvBufCount = 1;
    t.echo = x.WorkingMode == nv::kModeEchoer || x.WorkingMode == nv::kModeEchoerFile;
    t.absorber = x.WorkingMode == nv::kModeAbsorber || x.WorkingMode == nv::kModeAbsorberFile;
    if (SetUpConnection(t)) ServeConnection(t);
    EndConnection(t);
}
