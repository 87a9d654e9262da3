/*
 * Writes error entries to the event log and reports a trace file that cannot be opened. The source
 * name lives in a global that a mutex guards and that setters and readers share. MyReportEvent
 * registers the source for each single report and deregisters it afterwards, so no registration
 * outlives a call. Its failures go to the trace.
 */
#include "platform/log/report_event.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/log/trace.h"
#include "platform/eventlog/event_log.h"
#include "platform/text/user_file.h"

namespace {
// The lock matters because SetEventSourceName may run on one thread while a report reads the name
// on another.
std::mutex g_SourceLock;
std::string g_SourceName = "Netvolley V2 Zentrel";
}  // namespace

namespace nv {
void ReportDebugFileFailure(const std::string& program, const std::string& setting, const std::string& path,
                            int error) {
    const std::string text = program + " can't open its trace file (" + setting + ") '" + path + "' (" +
                             FileReason(error) + "): no trace is written in this run.";
    MyReportEvent(text.c_str());
    // The text goes to standard error only when that is a terminal; with a pipe, a file or a
    // closed descriptor it reaches only the event log.
    if (::isatty(STDERR_FILENO) == 1) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

void SetEventSourceName(const std::string& source) {
    std::lock_guard<std::mutex> guard(g_SourceLock);
    g_SourceName = source;
}
std::string EventSourceName() {
    std::lock_guard<std::mutex> guard(g_SourceLock);
    return g_SourceName;
}
}  // namespace nv

void MyReportEvent(const char* text) {
    nv::EventLogSink& log = nv::EventLog();
    // The copy keeps one name for register, report and deregister, even if the name is changed
    // meanwhile.
    std::string source = nv::EventSourceName();
    bool registered = log.RegisterSource(source);
    if (!registered) WriteTrace(TRACE_ERROR, "Could not register the event source.");
    nv::EventEntry entry{source, nv::EventType::Error, nv::kReportEventId, text ? text : ""};
    // A failed registration skips the report and traces two lines: the one above and the
    // LogLastError line.
    if (!registered || !log.Report(entry)) LogLastError("MyReportEvent");
    if (registered) log.DeregisterSource(source);
}
