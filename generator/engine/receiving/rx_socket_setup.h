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

// " cause : <text>" for the four named bind errors, " cause %d " otherwise.
std::string BindCause(int wsaError);

// Bind failure (path B): text + cause traced and exported; the row shows
// status 2 ("the requested port is already used") unless keepStatus.
void RxReportBindFailure(int row, const std::string& head, int wsaError, bool setStatus);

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

// Opens the received-data file of a File-mode row (created anew); false,
// after the trace and the message box, when it cannot be created.
bool OpenRxDestFile(int row, RecvContext& x, const RxRowSetup& setup, const char* traceFormat);

// The automatic export check when a receive thread ends: no selected row is
// still receiving while the export is enabled -> "Export is enabled".
void RxExportEndCheck();

}  // namespace nv
