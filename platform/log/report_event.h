#pragma once
// Error entries in the system event log for starts that nobody watches.
#include <string>

// Writes one error entry (event 0xE0070007) under the program's event
// source. A source that cannot be registered traces "Could not register the
// event source."; a refused report traces the LogLastError line of
// "MyReportEvent". Callers use no result.
void MyReportEvent(const char* text);

namespace nv {
// The event source of this program ("Netvolley V2 Zentrel" unless changed;
// the automation tool sets "Aut_NVV2").
void SetEventSourceName(const std::string& source);
std::string EventSourceName();
constexpr unsigned kReportEventId = 0xE0070007u;
}  // namespace nv
