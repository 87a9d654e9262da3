#pragma once
// Error entries in the system event log for starts that nobody watches.
#include <string>

// Writes one error entry (event 0xE0070007) under the program's event
// source. A source that cannot be registered traces "Could not register the
// event source."; a refused report traces the LogLastError line of
// "MyReportEvent". Callers use no result.
void MyReportEvent(const char* text);

namespace nv {
// A trace file that the level asks for (bit 0x10000) and that cannot be
// opened, told once: in the event log, and on standard error when that is a
// terminal (a start from a shell). program: the program's name as its
// messages begin; setting: the settings value that names the file; error:
// as OpenDebugFile gives it.
void ReportDebugFileFailure(const std::string& program, const std::string& setting, const std::string& path,
                            int error);

// The event source of this program ("Netvolley V2 Zentrel" unless changed;
// the automation tool sets "Aut_NVV2").
void SetEventSourceName(const std::string& source);
std::string EventSourceName();
constexpr unsigned kReportEventId = 0xE0070007u;
}  // namespace nv
