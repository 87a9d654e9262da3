/*
 * Holds the three download flags and the failure boxes. Both Report functions set g_bFtAbort
 * before showing anything, so the thread is already told to stop when the box appears.
 */
#include "generator/download/ft_reports.h"

#include "generator/resources/string_table.h"
#include "platform/log/trace.h"
#include "platform/net/socket_error.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

std::atomic<uint8_t> g_bFtRunning{0};
std::atomic<uint8_t> g_bFtAbort{0};
std::atomic<uint8_t> g_bFtSuccess{0};

namespace nv::ft {

void ShowFtError(int id) { nv::ShowMessage(nv::FromCp1252(LoadStringText(id)), nv::MessageIcon::Error); }

void ShowSendErrorBox(int err) {
    // Four errors show the connection-closed text and a system time-out shows the inactivity text.
    // Any other number shows the general connection error.
    switch (err) {
        case nv::WSAENETDOWN:
        case nv::WSAECONNABORTED:
        case nv::WSAECONNRESET:
        case nv::WSAENOTCONN: ShowFtError(IDS_FT_CONNECTION_CLOSED); break;
        // The system gave the connection up because the peer stopped
        // answering: a time-out, and the text says so.
        case nv::WSAETIMEDOUT: ShowFtError(IDS_FT_INACTIVITY_TIMEOUT); break;
        default: ShowFtError(IDS_FT_CONNECTION_ERROR); break;
    }
}

}  // namespace nv::ft

void ReportConnectionClosed() {
    g_bFtAbort.store(1);
    nv::ft::ShowFtError(IDS_FT_CONNECTION_CLOSED);
}

void ReportSendError(int err) {
    g_bFtAbort.store(1);
    WriteTrace(TRACE_ERROR, "NetVo:FT WsaSend failed cause %d", err);
    nv::ft::ShowSendErrorBox(err);
}
