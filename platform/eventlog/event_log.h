#pragma once
// The system event log: syslog, behind an interface that tests replace.
//
// When the environment names a capture file (NV_EVENTLOG_FILE), entries are
// appended there instead of syslog, one line each, so that tests can read
// what real program processes reported.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nv {

enum class EventType : uint8_t { Error, Warning, Information };

struct EventEntry {
    std::string source;
    EventType type = EventType::Error;
    uint32_t eventId = 0;
    std::string text;
};

class EventLogSink {
public:
    virtual ~EventLogSink() = default;
    // Makes the source known; false when it cannot be (the report that
    // follows then fails too). errno tells why.
    virtual bool RegisterSource(const std::string& source) = 0;
    // Writes one entry; false (errno set) when it was refused.
    virtual bool Report(const EventEntry& entry) = 0;
    virtual void DeregisterSource(const std::string& source) = 0;
};

// The process's sink: the capture file when NV_EVENTLOG_FILE is set, else syslog.
EventLogSink& EventLog();
// Replaces the process's sink (tests); nullptr restores the default.
void SetEventLogSink(EventLogSink* sink);

// Keeps entries in memory (tests). Thread-safe.
class RecordingEventLog : public EventLogSink {
public:
    bool RegisterSource(const std::string& source) override;
    bool Report(const EventEntry& entry) override;
    void DeregisterSource(const std::string&) override {}
    std::vector<EventEntry> entries() const;
    void FailRegistration(bool fail) { failRegister_ = fail; }

private:
    mutable std::mutex lock_;
    std::vector<EventEntry> entries_;
    bool failRegister_ = false;
};

// The capture file's line form and its reader.
std::string FormatEventLine(const EventEntry& entry);
std::vector<EventEntry> ReadEventLogFile(const std::string& path);

}  // namespace nv
