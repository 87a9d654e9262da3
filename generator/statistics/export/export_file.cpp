/*
 * Owns the sender and receiver export files and performs every open, append and close under each
 * file's own mutex. Reactions decided under that lock (stop the export, change the status, show a
 * message) are gathered in an ExportNotice. They are delivered through the installed
 * ExportPageEvents only after the lock is released. OpenExportFile closes any earlier descriptor,
 * opens the file for appending, checks the size limit and writes both headers through WriteLocked,
 * the same step that fExportWrite and the line writers use. Each side remembers its last open
 * failure, and a per-side flag keeps the open-failure message from repeating.
 */
#include "generator/statistics/export/export_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log/trace.h"
#include "generator/resources/string_table.h"
#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/export/export_columns.h"
#include "generator/statistics/export/export_internal.h"
#include "platform/text/fixed_text.h"
#include "platform/text/file_name.h"
#include "platform/text/user_file.h"

// Set to 1 after every failed open, whether or not a message went out. Only an open whose block
// has Armed set to 1 clears it again.
std::atomic<uint8_t> nv::g_SenderExportErrorShown{0};
std::atomic<uint8_t> nv::g_ReceiverExportErrorShown{0};

namespace nv {
namespace {

// Atomic so it can be installed and read from different threads without a lock. While it is null,
// every page reaction is skipped.
std::atomic<ExportPageEvents*> g_Events{nullptr};

std::mutex g_ClockLock;
// An empty function makes ExportNow fall back to the system clock. g_ClockLock guards both
// installing and calling it.
std::function<ExportTime()> g_Clock;

// Builds UTC fields from CLOCK_REALTIME. The milliseconds are the nanoseconds truncated, so
// 123,999,999 ns gives 123.
ExportTime SystemUtcNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    ExportTime e;
    e.Year = static_cast<uint16_t>(t.tm_year + 1900);
    e.Month = static_cast<uint16_t>(t.tm_mon + 1);
    e.Day = static_cast<uint16_t>(t.tm_mday);
    e.Hour = static_cast<uint16_t>(t.tm_hour);
    e.Minute = static_cast<uint16_t>(t.tm_min);
    e.Second = static_cast<uint16_t>(t.tm_sec);
    e.Milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    return e;
}

ExportParameters& SideBlock(bool isReceiver) { return isReceiver ? g_ReceiverExport : g_SenderExport; }

std::atomic<uint8_t>& SideErrorShown(bool isReceiver) {
    return isReceiver ? g_ReceiverExportErrorShown : g_SenderExportErrorShown;
}

ExportFile g_SenderFile;
ExportFile g_ReceiverFile;

}  // namespace

// Access to a file's lock and descriptor for the functions of this library.
class ExportFileAccess {
public:
    static std::mutex& Lock(ExportFile& f) { return f.lock_; }
    static int& Fd(ExportFile& f) { return f.fd_; }
    static bool& LosingLines(ExportFile& f) { return f.losingLines_; }
};

// The destructor closes a still-open descriptor without taking the lock, so no other thread may
// use the file at that point.
ExportFile::~ExportFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool ExportFile::IsOpen() const {
    std::lock_guard<std::mutex> g(lock_);
    return fd_ >= 0;
}

ExportFile& SenderExportFile() { return g_SenderFile; }
ExportFile& ReceiverExportFile() { return g_ReceiverFile; }

void SetExportPageEvents(ExportPageEvents* events) { g_Events.store(events); }

void SetExportClock(std::function<ExportTime()> clock) {
    std::lock_guard<std::mutex> g(g_ClockLock);
    g_Clock = std::move(clock);
}

// The installed clock runs while g_ClockLock is held, so it must not call SetExportClock or
// ExportNow itself; the mutex is not recursive.
ExportTime ExportNow() {
    {
        std::lock_guard<std::mutex> g(g_ClockLock);
        if (g_Clock) return g_Clock();
    }
    return SystemUtcNow();
}

namespace {

constexpr int kStringCantOpenExportFile = 181;
constexpr int kStringExportFileFull = 182;

// A string of the table with its one "%s" replaced by a file name.
std::string StringWithName(int id, std::string_view fileName) {
    // Only the first "%s" is replaced; a text without one comes back unchanged.
    std::string text = LoadStringText(id);
    const std::size_t pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, fileName);
    return text;
}

}  // namespace

namespace {
std::mutex g_FailureLock;
std::string g_OpenFailure[2];  // sender, receiver

void SetOpenFailure(bool isReceiver, std::string text) {
    std::lock_guard<std::mutex> g(g_FailureLock);
    g_OpenFailure[isReceiver ? 1 : 0] = std::move(text);
}
}  // namespace

std::string LastExportOpenFailure(bool isReceiver) {
    std::lock_guard<std::mutex> g(g_FailureLock);
    return g_OpenFailure[isReceiver ? 1 : 0];
}

std::string ExportOpenErrorText(std::string_view fileName, int err) {
    // The system's reason follows the file's name, as in every file message.
    std::string text = LoadStringText(kStringCantOpenExportFile);
    // Matching the placeholder together with its closing quote lets the reason follow the quote:
    // '%s' becomes 'name' (reason). A text without that pattern is returned unchanged.
    const std::size_t pos = text.find("%s'");
    if (pos != std::string::npos) text.replace(pos, 3, std::string(fileName) + "' (" + FileReason(err) + ")");
    return text;
}

std::string ExportMaxSizeText(std::string_view fileName) { return StringWithName(kStringExportFileFull, fileName); }

std::string ExportWriteErrorText(std::string_view fileName, int err) {
    return "Netvolley V2 can't write to the export statistics file '" + std::string(fileName) + "' (" +
           FileReason(err) +
           "). Its lines are lost until the file can be written again; the export goes on.";
}

// The divisor follows the unit system: 1024 when g_GeneratorUsedUnit is nonzero, else 1000. For
// example, 5,300,000 bytes against a limit of 5 is 5.3 MB, which is over; in binary units it is
// about 5.05 MiB, also over. The test is strictly greater, so with a limit of 0 only an empty file
// passes.
bool ExportSizeOverLimit(uint64_t sizeBytes, int32_t maxSizeMB) {
    const double div = g_GeneratorUsedUnit.load(std::memory_order_relaxed) != 0 ? 1024.0 : 1000.0;
    const double q = static_cast<double>(sizeBytes) / div / div;
    return q > static_cast<double>(maxSizeMB);
}

// A stop first runs the side's stop operation and shows the stopped status. Any explicit status is
// applied after that, so it overrides the stopped one. A message goes to the record instead of a
// box when nobody watches.
void ExportNotice::Deliver() const {
    ExportPageEvents* ev = g_Events.load();
    if (ev == nullptr) return;
    if (stop) {
        ev->OnStopExport(isReceiver);
        ev->SetExportStatus(isReceiver, kExportStatusStopped);
    }
    if (status >= 0) ev->SetExportStatus(isReceiver, status);
    if (message.empty()) return;
    if (ev->NobodyWatches())
        ev->RecordUnshownMessage(message);
    else
        ev->ShowExportMessage(message);
}

void NotifyExportStopped(bool isReceiver) {
    if (ExportPageEvents* ev = g_Events.load()) ev->OnStopExport(isReceiver);
}

namespace {

void CloseFd(int& fd) {
    // fd is left at -1 in every case, so a repeated close does nothing and IsOpen reports the file
    // as closed.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Writes all of text, completing short writes. On a failure whatever part
// of the block reached a regular file is taken back, so the file keeps whole
// blocks only.
bool WriteAll(int fd, const std::string& text, const struct stat& before, int& err) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // An interrupted write is retried. Any other error keeps errno for the caller's trace.
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        // A write that returns zero bytes is treated as a full disk, which stops the loop from
        // spinning.
        if (n == 0) {
            err = ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (done == text.size()) return true;
    // Truncating back to the size seen before the block only applies to a regular file; on other
    // descriptors the partial data stays.
    if (done > 0 && S_ISREG(before.st_mode)) {
        if (::ftruncate(fd, before.st_size) != 0) {
            // Nothing more can be done; the trace below reports the failure.
        }
    }
    return false;
}

}  // namespace

WriteOutcome WriteLocked(ExportFile& file, const std::string& text, int32_t maxSizeMB, bool isReceiver,
                         ExportNotice& notice) {
    int& fd = ExportFileAccess::Fd(file);
    // A closed file counts as Written, so writers after a stop simply do nothing.
    if (fd < 0) return WriteOutcome::Written;
    struct stat st {};
    // A failed fstat loses the block with only a trace. It neither closes the file nor touches the
    // losing-lines flag or the notice.
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        WriteTrace(TRACE_ERROR, "NetVo: fExportWrite %d bytes failed cause %d (x%x)", static_cast<int>(text.size()),
                   err, static_cast<unsigned>(err));
        return WriteOutcome::Failed;
    }
    // The size is checked before the block, not after it, so the last accepted block can carry the
    // file past the limit. The next write then closes the file.
    if (ExportSizeOverLimit(static_cast<uint64_t>(st.st_size), maxSizeMB)) {
        WriteTrace(TRACE_ERROR, "NetVo:The export stats file has reached the max size defined");
        // Closing under the lock means every later write from any thread sees fd -1 and returns
        // Written without writing.
        CloseFd(fd);
        notice.stop = true;
        notice.isReceiver = isReceiver;
        const ExportParameters& block = SideBlock(isReceiver);
        notice.message = ExportMaxSizeText(FieldText(block.FileName));
        return WriteOutcome::OverLimit;
    }
    int err = 0;
    bool& losing = ExportFileAccess::LosingLines(file);
    if (!WriteAll(fd, text, st, err)) {
        WriteTrace(TRACE_ERROR, "NetVo: fExportWrite %d bytes failed cause %d (x%x)", static_cast<int>(text.size()),
                   err, static_cast<unsigned>(err));
        // The block is lost and the file stays open for the next one; the
        // user learns of it once per spell of failures, not once per block.
        if (!losing) {
            losing = true;
            notice.isReceiver = isReceiver;
            notice.message = ExportWriteErrorText(FieldText(SideBlock(isReceiver).FileName), err);
            notice.status = kExportStatusLosingLines;
        }
        return WriteOutcome::Failed;
    }
    // An empty block proves nothing about the room on the disk.
    if (losing && !text.empty()) {
        // Clearing the flag arms the message again for the next spell of failures, and the resumed
        // status tells the page that writes go through.
        losing = false;
        WriteTrace(TRACE_ERROR, "NetVo: fExportWrite: the export file is written again");
        notice.isReceiver = isReceiver;
        notice.status = kExportStatusWritesResumed;
    }
    return WriteOutcome::Written;
}

// Returns the held lock so a caller can build and write several lines through WriteLocked. The
// caller must deliver its notice only after releasing the lock.
std::unique_lock<std::mutex> LockExportFile(ExportFile& file) {
    return std::unique_lock<std::mutex>(ExportFileAccess::Lock(file));
}

void CloseExportFile(ExportFile& file) {
    std::lock_guard<std::mutex> g(ExportFileAccess::Lock(file));
    CloseFd(ExportFileAccess::Fd(file));
}

// The notice is delivered after the guard's scope ends, so page callbacks never run under the file
// lock. The result is false both for an over-limit stop and for a failed write.
bool fExportWrite(const std::string& text, ExportFile& file, int32_t maxSizeMB, bool isReceiver) {
    ExportNotice notice;
    WriteOutcome r;
    {
        std::lock_guard<std::mutex> g(ExportFileAccess::Lock(file));
        r = WriteLocked(file, text, maxSizeMB, isReceiver, notice);
    }
    notice.Deliver();
    return r == WriteOutcome::Written;
}

int32_t OpenExportFile(ExportFile& file, std::string_view fileName, bool isReceiver, int32_t maxSizeMB) {
    const std::string name(fileName);
    enum class Result { Open, CannotOpen, OverLimit } result = Result::Open;
    int err = 0;
    ExportNotice notice;
    ExportNotice writeNotice;  // a header write that failed
    {
        std::lock_guard<std::mutex> g(ExportFileAccess::Lock(file));
        int& fd = ExportFileAccess::Fd(file);
        // Any earlier descriptor is closed first, even if the new open then fails.
        CloseFd(fd);
        int newFd = -1;
        // Oversized or NUL-containing names are refused with ENAMETOOLONG before any open. For
        // example, a 260-character name fails because kExportFileNameMax is 259.
        if (name.size() > kExportFileNameMax || name.find('\0') != std::string::npos) {
            err = ENAMETOOLONG;
        } else {
            const OpenedFile opened = OpenUserFile(FileSystemName(name), O_WRONLY | O_CREAT | O_APPEND);
            newFd = opened.fd;
            err = opened.error;
        }
        if (newFd < 0) {
            result = Result::CannotOpen;
        } else {
            struct stat st {};
            // A file whose size cannot be read is treated as over its limit: it is closed and 2 is
            // returned.
            if (::fstat(newFd, &st) != 0 || ExportSizeOverLimit(static_cast<uint64_t>(st.st_size), maxSizeMB)) {
                ::close(newFd);
                result = Result::OverLimit;
            } else {
                fd = newFd;
                // Each new open starts a fresh spell, so a failure on its first write shows a
                // message again.
                ExportFileAccess::LosingLines(file) = false;
                const ExportParameters& block = SideBlock(isReceiver);
                ExportColumnFlags columns{};
                for (int j = 0; j < kExportColumns; ++j) columns[static_cast<std::size_t>(j)] = block.ColumnSelected[j];
                // Two writes, each behind its own size test: a file the
                // session header takes past its maximum gets no column
                // header, and the export stops as over its size.
                ExportNotice headerNotice;
                for (const std::string& head :
                     {FormatSessionHeader(isReceiver, ExportNow()), FormatColumnHeader(isReceiver, columns)}) {
                    if (WriteLocked(file, head, maxSizeMB, isReceiver, headerNotice) == WriteOutcome::OverLimit) {
                        result = Result::OverLimit;  // the file is closed
                        break;
                    }
                }
                // A stop from a header write is dropped here because the over-limit branch below
                // delivers its own stop and message. Other header notices, such as a failed
                // write's message, are kept.
                writeNotice = headerNotice.stop ? ExportNotice{} : headerNotice;
            }
        }
    }

    ExportPageEvents* ev = g_Events.load();
    // Every open records its outcome, so an open that works or is over its limit clears the text
    // LastExportOpenFailure returns.
    SetOpenFailure(isReceiver, result == Result::CannotOpen ? FileAndReason(name, err) : std::string());
    if (result == Result::CannotOpen) {
        WriteTrace(TRACE_ERROR, "NetVo:Can't open export file '%s' (err %d)", name.c_str(), err);
        if (ev) {
            ev->OnStopExport(isReceiver);
            ev->SetExportStatus(isReceiver, kExportStatusStopped);
        }
        const std::string text = ExportOpenErrorText(name, err);
        ExportParameters& block = SideBlock(isReceiver);
        std::atomic<uint8_t>& shown = SideErrorShown(isReceiver);
        // Armed acts as a one-shot: while it is 1, the failure is reported even if it was reported
        // before, and it is cleared below.
        if (block.Armed == 1) shown.store(0);
        if (ev && shown.load() == 0) {
            if (ev->NobodyWatches())
                ev->RecordUnshownMessage(text);
            else
                ev->ShowExportMessage(text);
        }
        shown.store(1);
        block.Armed = 0;
        return 0;
    }
    if (result == Result::OverLimit) {
        WriteTrace(TRACE_ERROR, "NetVo:The export stats file %s has reached the max size defined", name.c_str());
        notice.stop = true;
        notice.isReceiver = isReceiver;
        notice.message = ExportMaxSizeText(name);
        notice.Deliver();
        return 2;
    }
    // On success, any failed header write's message and losing-lines status are delivered now, and
    // 1 is returned even though a header may be missing.
    writeNotice.Deliver();
    return 1;
}

}  // namespace nv
