#include "generator/engine/receiving/rx_socket_setup.h"

#include <netinet/ip.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "platform/log/trace.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_events.h"
#include "generator/statistics/export/export_file.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"

namespace nv {

std::string Format(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

void RxReportError(int row, const std::string& text) {
    WriteTrace(TRACE_ERROR, "%s", text.c_str());
    RxEvents().WriteErrorLine(row, text);
}

std::string BindCause(int wsaError) {
    switch (wsaError) {
        case WSAEINVAL:
            return " cause : An invalid argument was supplied.";
        case WSAEADDRINUSE:
            return " cause : Only one usage of each socket address (protocol/network address/port) is "
                   "normally "
                   "permitted.";
        case WSAEADDRNOTAVAIL:
            return " cause : The requested address is not valid in its context.";
        case WSAENETDOWN:
            return " cause : A socket operation encountered a dead network.";
        default:
            return Format(" cause %d ", wsaError);
    }
}

void RxReportBindFailure(int row, const std::string& head, int wsaError, bool setStatus) {
    RxReportError(row, head + BindCause(wsaError));
    if (setStatus) {
        RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[row];
        rt.Status.store(RX_STATUS_PORT_USED, std::memory_order_relaxed);
        rt.InUse.store(0, std::memory_order_relaxed);
    }
}

bool ApplyRxBufferOptions(int sock, int row, const BufferOptionTexts& t, bool reuseAddress) {
    // The live record may be edited on the user-interface thread meanwhile.
    const int snd =
        static_cast<int>(std::atomic_ref<uint32_t>(g_Context.SendBufferSize).load(std::memory_order_relaxed));
    const int rcv = static_cast<int>(
        std::atomic_ref<uint32_t>(g_Context.ReceiveBufferSize).load(std::memory_order_relaxed));
    if (int e = SetIntOption(sock, SOL_SOCKET, SO_SNDBUF, snd)) {
        RxReportError(row, Format(t.SndFail, snd, e));
        return false;
    }
    if (int e = SetIntOption(sock, SOL_SOCKET, SO_RCVBUF, rcv)) {
        RxReportError(row, Format(t.RcvFail, rcv, e));
        return false;
    }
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

uint32_t ScopeFor(const in6_addr& a, const RxInterface& itf, bool multicastIsLink) {
    if (a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0x80) return itf.LinkZone;
    if (a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0xC0) return itf.SiteZone;
    if (multicastIsLink && a.s6_addr[0] == 0xFF) return itf.LinkZone;
    return 0;
}

void ApplyRxTtl(int sock, int row, bool ipv6, bool multicast, int32_t ttl) {
    if (ttl == 0) return;
    struct Opt {
        int level, name;
        const char* fail;
        const char* done;
    };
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
    if (int e = SetIntOption(sock, o.level, o.name, ttl))
        RxReportError(row, Format(o.fail, ttl, e));
    else
        WriteTrace(TRACE_SOCKOPT, o.done, ttl);
}

void ApplyRxTos(int sock, int row, bool ipv6) {
    if (ipv6) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_TOS (flow label) not available for IPv6");
        return;
    }
    int tos = 0;
    if (int e = GetIntOption(sock, IPPROTO_IP, IP_TOS, &tos))
        RxReportError(row, Format("NetVo:Getsockopt IPPROTO_IP failed (%d)", e));
}

void RxExportEndCheck() {
    auto byte = [](uint8_t& b) { return std::atomic_ref<uint8_t>(b).load(std::memory_order_relaxed); };
    if (!byte(g_ReceiverExport.AutoExport) || !RxEvents().PageExists()) return;
    for (int j = 0; j < 16; ++j) {
        if (byte(g_ReceiverExport.CnxSelected[j]) &&
            g_RuntimeStatistics.RxCnx[j].Receiving.load(std::memory_order_relaxed))
            return;
    }
    RxEvents().SetExportStatus(kExportStatusEnabledUnlessStopped);
}

}  // namespace nv
