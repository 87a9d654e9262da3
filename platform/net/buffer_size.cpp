/*
 * Sets a socket's send or receive buffer size and reports when the system keeps less than asked.
 * Each such cut is traced every time. It goes to the event log once per distinct option, asked and
 * given triple in the process, and the text reaches the caller through cut. Failing to set the
 * option returns that error unchanged.
 */
#include "platform/net/buffer_size.h"

#include <sys/socket.h>

#include <mutex>
#include <set>
#include <tuple>

#include "platform/log/report_event.h"
#include "platform/log/trace.h"
#include "platform/net/socket.h"

namespace nv {

namespace {

// Told once per process: each row start would repeat it otherwise.
bool FirstTelling(int name, int asked, int given) {
    // The mutex keeps concurrent callers from racing on the set of triples already told.
    static std::mutex lock;
    static std::set<std::tuple<int, int, int>> told;
    std::lock_guard<std::mutex> g(lock);
    return told.emplace(name, asked, given).second;
}

}  // namespace

std::string BufferCutText(int name, int asked, int given) {
    // Any name other than SO_RCVBUF is worded as the send buffer.
    const bool receive = name == SO_RCVBUF;
    return std::string(receive ? "SO_RCVBUF: " : "SO_SNDBUF: ") + std::to_string(asked) +
           " bytes asked, the system gave " + std::to_string(given) + " (its limit, " +
           (receive ? "net.core.rmem_max" : "net.core.wmem_max") + ").";
}

int ApplyBufferSize(int fd, int name, int asked, std::string* cut) {
    if (cut) cut->clear();
    if (const int e = SetIntOption(fd, SOL_SOCKET, name, asked)) return e;
    int kept = 0;
    // When the size cannot be read back, the set is counted as done and nothing is reported.
    if (GetIntOption(fd, SOL_SOCKET, name, &kept) != 0) return 0;
    // Linux reports twice the size it keeps (the other half is its own).
    const int given = kept / 2;
    // Example: asked 1000000 and kept 425984 give given 212992, below asked, so the cut is
    // reported.
    if (given >= asked) return 0;
    const std::string text = BufferCutText(name, asked, given);
    WriteTrace(TRACE_ERROR, "NetVo:%s", text.c_str());
    if (FirstTelling(name, asked, given)) MyReportEvent(text.c_str());
    if (cut) *cut = text;
    return 0;
}

}  // namespace nv
