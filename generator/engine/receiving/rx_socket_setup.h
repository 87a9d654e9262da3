#pragma once
// Pieces of socket set-up shared by the UDP receive thread, the TCP listener
// and the TCP connection threads: option and bind failure reports, bind
// addresses, type of service and time to live.
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "generator/engine/receiving/rx_context.h"

namespace nv {

// Error path E: the text is traced (level 1) and written as an ERROR line of
// the row in the receiver export.
void RxReportError(int row, const std::string& text);

// Bind failure (path B): text + cause (BindCauseText) traced and exported;
// the row shows status 2 ("the requested port is already used"), or, for a
// port that needs privileges, what to do about it.
void RxReportBindFailure(int row, const std::string& head, int wsaError, int port);

// printf into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// SO_SNDBUF and SO_RCVBUF with the buffer sizes of the live record, and
// SO_REUSEADDR when reuseAddress. False (after path E) when one was refused.
struct BufferOptionTexts {
    const char* SndFail;
    const char* RcvFail;
    const char* ReuseDone;
    const char* Applied;
};
bool ApplyRxBufferOptions(int sock, int row, const BufferOptionTexts& texts, bool reuseAddress);

// Scope of an IPv6 address by its kind (link-local, site-local, multicast).
uint32_t ScopeFor(const in6_addr& a, const RxInterface& itf, bool multicastIsLink);

// Time to live / hop limit of a row (nothing when ttl is 0).
void ApplyRxTtl(int sock, int row, bool ipv6, bool multicast, int32_t ttl);

// Type of service: IPv6 has none (traced); IPv4 reads IP_TOS (path E on a
// failure). DSCP marking itself belongs to the Generator mode.
void ApplyRxTos(int sock, int row, bool ipv6);

// Creates (anew) the received-data file of a File-mode row: its descriptor,
// kNoDestFile for a row that writes none, or -1 when it cannot be created,
// after the report: the trace (traceFormat: the text and the errno), the
// row's ERROR line and status "creation failed" with the reason in words,
// and the message box. A probe (at the start, on the user-interface thread)
// creates a missing file but empties none and never waits.
inline constexpr int kNoDestFile = -2;
int CreateRxDestFile(int row, const CnxParameters& params, const char* traceFormat, bool probe = false);

// CreateRxDestFile into x.DestFile; false when it cannot be created.
bool OpenRxDestFile(int row, RecvContext& x, const RxRowSetup& setup, const char* traceFormat);

// The automatic export check when a receive thread ends: no selected row is
// still receiving while the export is enabled -> "Export is enabled".
void RxExportEndCheck();

}  // namespace nv
