#pragma once
// The download's shared flags and the failure reports that both the
// downloader and the listener use. Boxes go through the message sink with no
// owner window, titled with the program title.
#include <atomic>
#include <cstdint>

// A download started from the File downloading dialog is running.
extern std::atomic<uint8_t> g_bFtRunning;
// The download must stop or has failed.
extern std::atomic<uint8_t> g_bFtAbort;
// The download ended with the acknowledge sent.
extern std::atomic<uint8_t> g_bFtSuccess;

namespace nv::ft {
// An error box with string id (printf arguments already applied by callers
// that need them).
void ShowFtError(int id);
// The connection-failure box: 129 for the errors that mean the connection is
// gone (10050, 10053, 10054, 10057), 136 for a connection the system timed
// out (10060), else 130. err is a Windows Sockets number.
void ShowSendErrorBox(int err);
}  // namespace nv::ft

// g_bFtAbort := 1 and string 129.
void ReportConnectionClosed();
// g_bFtAbort := 1, the trace of err, then as ShowSendErrorBox.
void ReportSendError(int err);
