// The thread that serves one accepted TCP connection of a receiver row.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
}

void RcvTCPThrd(RecvContext* xp) {
    if (!xp) return;
    RecvContext& x = *xp;
    const int c = x.Index;
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[c];
    nv::RxRowSetup row;
    {
        std::lock_guard<std::mutex> g(g_AcceptLock);
        row = nv::g_RxRows[c];
    }
    rt.FirstHeaderSeen.store(0, kRelaxed);
    rt.Status.store(RX_STATUS_OK, kRelaxed);
    const int sock = x.Socket.load(kRelaxed);
    WriteTrace(TRACE_DETAIL, "Starting Recv TCP Thread handler for cnx %d socket %d", c + 1, sock);
    if (x.InUse.load(kRelaxed) != 1) {
        WriteTrace(TRACE_ERROR, "NetVo:Thrd Context %d is not allocated", c);
        // The connection is this thread's all the same: close it.
        std::lock_guard<std::mutex> g(g_AcceptLock);
        if (sock >= 0) nv::CloseSocket(sock);
        x.Socket.store(-1, kRelaxed);
        return;
    }
    g_RecvThreadCount.fetch_add(1, kRelaxed);
    x.RecvBufCount = 1;
    const bool echo = x.WorkingMode == nv::kModeEchoer || x.WorkingMode == nv::kModeEchoerFile;
    do {
        if (!nv::OpenRxDestFile(c, x, row, "NetVo:Thrd RcvTCP %s (err %d)")) break;
        if (x.DestFile >= 0)
            WriteTrace(TRACE_DETAIL, "NetVo:Thrd Destination file '%s' has been opened",
                       std::string(nv::FieldText(row.Params.DataFileName)).c_str());
        int chunk = g_TcpReceiverPacketSize.load(kRelaxed);
        if (chunk < 1 || chunk > RX_BUFFER_SIZE) chunk = RX_BUFFER_SIZE;
        x.RecvBufs[0].iov_len = static_cast<size_t>(chunk);
        nv::ApplyRxTos(sock, c, x.IsIPv6);
        nv::ApplyRxTtl(sock, c, x.IsIPv6, false, row.Params.Generator.Ttl);
        // A fresh connection can send (the first FD_WRITE report).
        x.FdWriteSeen = 1;
        nv::RxEvents().RefreshCnx(c);
        uint64_t lastActivity = nv::MonotonicMs();

        for (;;) {
            if (!g_Receiving.load(kRelaxed) || !x.InUse.load(kRelaxed)) break;
            short want = POLLIN;
            if (echo && (!x.FdWriteSeen || nv::EchoInFlight(x) || x.EchoQueuedBytes != 0)) want |= POLLOUT;
            pollfd fds[2] = {{sock, want, 0}, {nv::ReceiverWakeFd(), POLLIN, 0}};
            const int r = poll(fds, 2, TCP_RECEIVE_WAIT_MS);
            if (r < 0) {
                if (errno == EINTR) continue;
                WriteTrace(TRACE_ERROR, "NetVo:Thrd Recv TCP error %d for cnx %d", nv::LastSocketError(),
                           c + 1);
                break;
            }
            if (!g_Receiving.load(kRelaxed) || !x.InUse.load(kRelaxed)) break;
            const short ev = fds[0].revents;
            if (ev == 0) {
                const uint64_t idle = nv::MonotonicMs() - lastActivity;
                if (idle > static_cast<uint64_t>(g_TcpInactivityMs.load(kRelaxed))) {
                    WriteTrace(TRACE_ERROR, "NetVo:Thrd Recv TCP Inactivity exceeded (%d ms) for cnx %d",
                               int(idle), c + 1);
                    rt.Status.store(RX_STATUS_TCP_INACTIVITY, kRelaxed);
                    break;
                }
                continue;
            }
            lastActivity = nv::MonotonicMs();
            bool closed = false;
            // The Absorber modes take what is already there in several
            // receives per report (each still one receive, counted as one
            // packet); the modes that answer go back to their sends after one.
            const bool absorber = x.WorkingMode == nv::kModeAbsorber || x.WorkingMode == nv::kModeAbsorberFile;
            bool end = false;
            for (int k = 0; k < (absorber ? kTcpReceivesPerReport : 1) && (ev & (POLLIN | POLLERR | POLLHUP)); ++k) {
                int error = 0;
                const nv::RxOutcome o = nv::RxReceiveOnce(c, &error);
                if (o == nv::RxOutcome::NothingYet) break;
                if (o == nv::RxOutcome::Closed) {
                    closed = true;  // the peer closed: no status
                    break;
                } else if (o == nv::RxOutcome::Failed) {
                    WriteTrace(TRACE_ERROR, "NetVo:Thrd Ending : Receive is FALSE for cnx %d", c + 1);
                    end = true;
                    break;
                } else if (o == nv::RxOutcome::Accounted && x.WorkingMode == nv::kModeGenerator) {
                    if (nv::RxGenerateFn generate = nv::RxGenerate()) generate(c);
                    if (x.GenerationEnded) {
                        end = true;
                        break;
                    }
                }
                if (!x.InUse.load(kRelaxed)) break;
            }
            if (end) break;
            if (ev & POLLOUT) x.FdWriteSeen = 1;
            if (echo && x.FdWriteSeen && (x.EchoQueuedBytes != 0 || nv::EchoInFlight(x))) {
                if (!SendEcho(c))
                    WriteTrace(TRACE_ERROR, "NetVo:Thrd Echoer error WSAGetLastError : %d for cnx %d",
                               nv::LastEchoError(), c + 1);
            }
            if (closed) break;
        }
    } while (false);

    nv::FlushTcpStream(c);
    if (sock >= 0) {
        shutdown(sock, SHUT_RDWR);
        nv::CloseSocket(sock);
        WriteTrace(TRACE_ERROR, "NetVo:Thrd TCP socket %d has been closed", sock);
    }
    if (x.SourceFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Input file for cnx %d has been closed", c);
        close(x.SourceFile);
        x.SourceFile = -1;
    }
    if (x.DestFile >= 0) {
        WriteTrace(TRACE_ERROR, "NetVo:Thrd Output file for cnx %d has been closed", c);
        close(x.DestFile);
        x.DestFile = -1;
    }
    g_RecvThreadCount.fetch_sub(1, kRelaxed);
    {
        // Hand the row back: the accept filter may give it the next connection.
        std::lock_guard<std::mutex> g(g_AcceptLock);
        x.Socket.store(-1, kRelaxed);
        x.InUse.store(0, kRelaxed);
        rt.Receiving.store(0, kRelaxed);
    }
    if (nv::RxEvents().PageExists()) nv::RxEvents().RefreshCnx(c);
    nv::RxExportEndCheck();
}
