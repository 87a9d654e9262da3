/*
 * Sends event entries to a sink, which is either a sink set by the program or a default built
 * once: a capture file named by NV_EVENTLOG_FILE, or syslog. The file sink writes each entry as
 * one escaped, tab-separated line via FormatEventLine, and ReadEventLogFile parses those lines
 * back. A recording sink keeps entries in memory and can be made to refuse them.
 */
#include "platform/eventlog/event_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <syslog.h>
#include <unistd.h>

namespace nv {

namespace {

int SyslogPriority(EventType t) {
    switch (t) {
        case EventType::Error: return LOG_ERR;
        case EventType::Warning: return LOG_WARNING;
        // Information, and any value outside the enum, maps to LOG_INFO.
        default: return LOG_INFO;
    }
}

class SyslogSink : public EventLogSink {
public:
    bool RegisterSource(const std::string& source) override {
        if (source.empty()) {
            errno = EINVAL;
            return false;
        }
        // Serializes re-registration, so ident_ is not replaced while another openlog reads it.
        std::lock_guard<std::mutex> guard(lock_);
        ident_ = source;  // openlog keeps the pointer
        openlog(ident_.c_str(), LOG_PID, LOG_USER);
        return true;
    }
    bool Report(const EventEntry& e) override {
        // The text goes in as an argument to "%s", so a '%' inside it is printed as it is. The id
        // is shown as eight hex digits.
        syslog(SyslogPriority(e.type), "[0x%08X] %s", e.eventId, e.text.c_str());
        return true;
    }
    void DeregisterSource(const std::string&) override { closelog(); }

private:
    std::mutex lock_;
    std::string ident_;
};

class FileSink : public EventLogSink {
public:
    explicit FileSink(std::string path) : path_(std::move(path)) {}
    bool RegisterSource(const std::string& source) override {
        if (source.empty()) {
            errno = EINVAL;
            return false;
        }
        // Opening and closing only checks that the file can be created or appended; the source
        // name is not otherwise used. A new file gets mode 0600.
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
    bool Report(const EventEntry& e) override {
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::string line = FormatEventLine(e);
        // One write per entry so that processes sharing the file do not mix lines.
        bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        // errno is kept across close, so a caller sees the write's error. A short write also
        // returns false.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return ok;
    }
    void DeregisterSource(const std::string&) override {}

private:
    std::string path_;
};

// The override is only stored and loaded here; the sink it points to must outlive its use through
// EventLog().
std::atomic<EventLogSink*> g_Override{nullptr};

EventLogSink& DefaultSink() {
    // Built once, on first use (the static initialization is thread-safe); later changes to the
    // environment variable have no effect. An unset or empty value selects syslog.
    static std::unique_ptr<EventLogSink> sink = [] () -> std::unique_ptr<EventLogSink> {
        const char* capture = std::getenv("NV_EVENTLOG_FILE");
        if (capture && capture[0]) return std::make_unique<FileSink>(capture);
        return std::make_unique<SyslogSink>();
    }();
    return *sink;
}

void AppendEscaped(std::string& out, const std::string& s) {
    for (char c : s) {
        // The backslash is doubled first so Unescape can tell escapes from literal ones, and real
        // tabs and newlines never split fields or lines.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out.push_back(c);
    }
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A lone trailing backslash is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(s[i]);
            continue;
        }
        char e = s[++i];
        out.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e);
    }
    return out;
}

}  // namespace

EventLogSink& EventLog() {
    EventLogSink* o = g_Override.load();
    return o ? *o : DefaultSink();
}

void SetEventLogSink(EventLogSink* sink) { g_Override.store(sink); }

bool RecordingEventLog::RegisterSource(const std::string&) {
    if (failRegister_) errno = EACCES;
    return !failRegister_;
}

bool RecordingEventLog::Report(const EventEntry& entry) {
    // FailRegistration(true) makes reports fail with EACCES too, before the lock is taken.
    if (failRegister_) {
        errno = EACCES;
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back(entry);
    return true;
}

std::vector<EventEntry> RecordingEventLog::entries() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Returns a copy under the lock, so tests can read while other threads report.
    return entries_;
}

std::string FormatEventLine(const EventEntry& e) {
    std::string line;
    AppendEscaped(line, e.source);
    char buf[32];
    // Type as a decimal number, id as eight uppercase hex digits: Warning with id 0x2A gives
    // "\t1\t0000002A\t".
    std::snprintf(buf, sizeof buf, "\t%d\t%08X\t", static_cast<int>(e.type), e.eventId);
    line += buf;
    AppendEscaped(line, e.text);
    line.push_back('\n');
    return line;
}

std::vector<EventEntry> ReadEventLogFile(const std::string& path) {
    std::vector<EventEntry> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t a = line.find('\t');
        std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        std::size_t c = b == std::string::npos ? b : line.find('\t', b + 1);
        // Lines with fewer than three tabs are skipped; a missing file yields an empty vector.
        if (c == std::string::npos) continue;
        EventEntry e;
        e.source = Unescape(line.substr(0, a));
        e.type = static_cast<EventType>(std::atoi(line.substr(a + 1, b - a - 1).c_str()));
        e.eventId = static_cast<uint32_t>(std::strtoul(line.substr(b + 1, c - b - 1).c_str(), nullptr, 16));
        // Everything after the third tab is text, so a tab left in it stays part of the text.
        e.text = Unescape(line.substr(c + 1));
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace nv
