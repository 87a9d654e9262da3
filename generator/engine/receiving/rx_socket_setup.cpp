/*
 * Helpers that the receiver rows' socket and file setup share: message formatting, error reporting
 * to both the trace and the row's event page, socket options (buffer sizes, address reuse, TTL or
 * hop limit, TOS), the IPv6 scope zone of an address, the destination file of the file modes and
 * the end-of-export check. Failures of bind or file creation also write the row's runtime status
 * and clear its InUse flag. The buffer sizes are read from the live global context record.
 */
#include "generator/engine/receiving/rx_socket_setup.h"

#include <fcntl.h>
#include <netinet/ip.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/log/trace.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_events.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/buffer_size.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/file_name.h"
#include "platform/text/fixed_text.h"
#include "platform/text/user_file.h"

namespace nv {

// Formats into a 512-byte stack buffer; longer text is cut by vsnprintf, so the result is at most
// 511 characters.
std::string Format(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Each error goes to the trace at error level and, as the same text, to the error lines of row's
// event page.
void RxReportError(int row, const std::string& text) {
    WriteTrace(TRACE_ERROR, "%s", text.c_str());
    RxEvents().WriteErrorLine(row, text);
}

// After reporting, the row's status tells a refused privileged port, with the first unprivileged
// port as detail, apart from a port already in use; either way the row is marked not in use.
void RxReportBindFailure(int row, const std::string& head, int wsaError, int port) {
    RxReportError(row, head + BindCauseText(wsaError, port));
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[row];
    if (IsPrivilegedPortRefusal(wsaError, port)) {
        rt.StatusDetail.store(UnprivilegedPortStart(), std::memory_order_relaxed);
        rt.Status.store(RX_STATUS_PORT_PRIVILEGED, std::memory_order_relaxed);
    } else {
        rt.Status.store(RX_STATUS_PORT_USED, std::memory_order_relaxed);
    }
    rt.InUse.store(0, std::memory_order_relaxed);
}

// The send buffer is set first, then the receive buffer, then address reuse; the first failure is
// reported with its error code and ends the setup with false. A size that ApplyBufferSize reports
// as cut is noted on the row's page but is not a failure.
bool ApplyRxBufferOptions(int sock, int row, const BufferOptionTexts& t, bool reuseAddress) {
    // The live record may be edited on the user-interface thread meanwhile.
    const int snd =
        static_cast<int>(std::atomic_ref<uint32_t>(g_Context.SendBufferSize).load(std::memory_order_relaxed));
    const int rcv = static_cast<int>(
        std::atomic_ref<uint32_t>(g_Context.ReceiveBufferSize).load(std::memory_order_relaxed));
    std::string cut;
    if (int e = ApplyBufferSize(sock, SO_SNDBUF, snd, &cut)) {
        RxReportError(row, Format(t.SndFail, snd, e));
        return false;
    }
    if (!cut.empty()) RxEvents().WriteNoteLine(row, "NetVo:" + cut);
    if (int e = ApplyBufferSize(sock, SO_RCVBUF, rcv, &cut)) {
        RxReportError(row, Format(t.RcvFail, rcv, e));
        return false;
    }
    if (!cut.empty()) RxEvents().WriteNoteLine(row, "NetVo:" + cut);
    if (reuseAddress) {
        if (int e = SetIntOption(sock, SOL_SOCKET, SO_REUSEADDR, 1)) {
            RxReportError(row, Format("NetVo:setsockopt SO_REUSEADDR failed (%d)", e));
            return false;
        }
        WriteTrace(TRACE_EVENT, t.ReuseDone, row + 1);
    }
    WriteTrace(TRACE_DETAIL, t.Applied, rcv, snd, sock);
    return true;
}

// Picks the zone from the top bits: fe80::/10 (second byte & 0xC0 == 0x80) is link-local,
// fec0::/10 (== 0xC0) is site-local, and any ff00::/8 multicast address counts as link-scoped only
// when multicastIsLink is set. Every other address gets zone 0.
uint32_t ScopeFor(const in6_addr& a, const RxInterface& itf, bool multicastIsLink) {
    if (a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0x80) return itf.LinkZone;
    if (a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0xC0) return itf.SiteZone;
    if (multicastIsLink && a.s6_addr[0] == 0xFF) return itf.LinkZone;
    return 0;
}

void ApplyRxTtl(int sock, int row, bool ipv6, bool multicast, int32_t ttl) {
    // A TTL of 0 leaves the system default untouched.
    if (ttl == 0) return;
    struct Opt {
        int level, name;
        const char* fail;
        const char* done;
    };
    // One of four option and message pairs, chosen by address family and by multicast or unicast.
    const Opt o =
        ipv6 ? (multicast ? Opt{IPPROTO_IPV6, IPV6_MULTICAST_HOPS,
                                "NetVo:setsockopt IPV6_MULTICAST_HOPS for value %d failed (%d)",
                                "NetVo:setsockopt IPV6_MULTICAST_HOPS value %d "}
                          : Opt{IPPROTO_IPV6, IPV6_UNICAST_HOPS,
                                "NetVo:setsockopt IPV6_UNICAST_HOPS for value %d failed (%d)",
                                "NetVo:setsockopt IPV6_UNICAST_HOPS value %d"})
             : (multicast ? Opt{IPPROTO_IP, IP_MULTICAST_TTL,
                                "NetVo:setsockopt IP_MULTICAST_TTL for value %d failed (%d)",
                                "NetVo:setsockopt IP_MULTICAST_TTL value %d "}
                          : Opt{IPPROTO_IP, IP_TTL, "NetVo:setsockopt IP_TTL for value %d failed (%d)",
                                "NetVo:setsockopt IP_TTL value %d"});
    // A failure is reported on the row but does not stop the setup, since the function returns
    // nothing.
    if (int e = SetIntOption(sock, o.level, o.name, ttl))
        RxReportError(row, Format(o.fail, ttl, e));
    else
        WriteTrace(TRACE_SOCKOPT, o.done, ttl);
}

// For IPv4 only the current IP_TOS value is read, and a failed read is reported on the row.
void ApplyRxTos(int sock, int row, bool ipv6) {
    if (ipv6) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_TOS (flow label) not available for IPv6");
        return;
    }
    int tos = 0;
    if (int e = GetIntOption(sock, IPPROTO_IP, IP_TOS, &tos))
        RxReportError(row, Format("NetVo:Getsockopt IPPROTO_IP failed (%d)", e));
}

int CreateRxDestFile(int row, const CnxParameters& params, const char* traceFormat, bool probe) {
    const int32_t mode = params.WorkingMode;
    const std::string name(FieldText(params.DataFileName));
    // Rows in other working modes, or with no file name, get kNoDestFile rather than an error.
    if ((mode != kModeAbsorberFile && mode != kModeEchoerFile) || name.empty()) return kNoDestFile;
    // A probe empties no file; neither open waits for a FIFO's reader (a
    // FIFO, a device or a folder is refused with its reason).
    const int flags = probe ? O_WRONLY | O_CREAT : O_WRONLY | O_CREAT | O_TRUNC;
    const OpenedFile file = OpenUserFile(FileSystemName(name), flags, 0644);
    if (file.ok()) return file.fd;
    // On failure the row's status becomes creation failed with the errno as detail, the row is
    // marked not in use and a dialog shows the reason; -1 tells the caller to abort.
    const int err = file.error;
    const std::string text = Format("Can't create destination file '%s' (%s) - connection aborted", name.c_str(),
                                    FileReason(err).c_str());
    WriteTrace(TRACE_ERROR, traceFormat, text.c_str(), err);
    RxEvents().WriteErrorLine(row, "NetVo:" + text);
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[row];
    rt.StatusDetail.store(err, std::memory_order_relaxed);
    rt.Status.store(RX_STATUS_CREATION_FAILED, std::memory_order_relaxed);
    rt.InUse.store(0, std::memory_order_relaxed);
    RxEvents().ShowError(text, Format("Netvolley V2 Zentrel - Connection #%2.2d", row + 1));
    return -1;
}

bool OpenRxDestFile(int row, RecvContext& x, const RxRowSetup& setup, const char* traceFormat) {
    const int fd = CreateRxDestFile(row, setup.Params, traceFormat);
    if (fd == -1) return false;
    // kNoDestFile turns into -1 in the context, so only a real failure returns false.
    x.DestFile = fd == kNoDestFile ? -1 : fd;
    return true;
}

void RxExportEndCheck() {
    auto byte = [](uint8_t& b) { return std::atomic_ref<uint8_t>(b).load(std::memory_order_relaxed); };
    // Nothing happens unless auto export is on and the export page exists.
    if (!byte(g_ReceiverExport.AutoExport) || !RxEvents().PageExists()) return;
    // Any selected row that still receives keeps the export pending; only when none does is the
    // status set.
    for (int j = 0; j < 16; ++j) {
        if (byte(g_ReceiverExport.CnxSelected[j]) &&
            g_RuntimeStatistics.RxCnx[j].Receiving.load(std::memory_order_relaxed))
            return;
    }
    RxEvents().SetExportStatus(kExportStatusEnabledUnlessStopped);
}

}  // namespace nv
