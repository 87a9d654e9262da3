#pragma once
// The two statistics export files: opening (one session header and column
// header per open), closing, and size-checked appending.
//
// Each side's file is one ExportFile object, owned here and shared by the
// side's page (its export Start and Stop) and the engine threads (ERROR
// lines). Every open, close and write of a side runs under that side's own
// lock, so a close on the GUI thread never races a write from an engine
// thread. Page reactions (stop the export, show its status, show a message)
// go through ExportPageEvents and are called after the lock is released.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "generator/statistics/export/export_values.h"

namespace nv {

// One side's export file handle (the page's m_hExportFile).
class ExportFile {
public:
    ExportFile() = default;
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    bool IsOpen() const;

private:
    friend class ExportFileAccess;
    mutable std::mutex lock_;
    int fd_ = -1;
    bool losingLines_ = false;  // the last block could not be written (a spell of failures)
};

// The sender and receiver files.
ExportFile& SenderExportFile();
ExportFile& ReceiverExportFile();
inline ExportFile& SideExportFile(bool isReceiver) {
    return isReceiver ? ReceiverExportFile() : SenderExportFile();
}

// Export status shown by the pages: 0 disabled, 1 enabled, 2 running, 3 stopped,
// 4 losing lines (the file is open, its writes fail). The requests 5 to 7 are
// no state of their own (the pages' ExportStatusShown says what each shows).
inline constexpr int32_t kExportStatusDisabled = 0;
inline constexpr int32_t kExportStatusEnabled = 1;
inline constexpr int32_t kExportStatusStopped = 3;
inline constexpr int32_t kExportStatusLosingLines = 4;
inline constexpr int32_t kExportStatusWritesResumed = 5;        // a write went through again
inline constexpr int32_t kExportStatusEnabledUnlessStopped = 6;  // enabled, but a stop on a problem stays
inline constexpr int32_t kExportStatusTurnedOff = 7;             // disabled, but a stop on a problem stays

// What the export asks of the pages. Called from the GUI thread or from an
// engine thread (an ERROR line that finds the file over its size), never with
// an export lock held; an implementation hands GUI work to the GUI thread.
class ExportPageEvents {
public:
    virtual ~ExportPageEvents() = default;
    // The side's stop-export operation (its file is already closed here).
    virtual void OnStopExport(bool isReceiver) = 0;
    // The side's export status text (kExportStatusStopped: "Export is stopped").
    virtual void SetExportStatus(bool isReceiver, int32_t state) = 0;
    // An error message box titled "Netvolley V2 Zentrel".
    virtual void ShowExportMessage(const std::string& text) = 0;
    // Whether nobody watches (a start from the command line, a scenario
    // run): then no message is shown in a box.
    virtual bool NobodyWatches() const = 0;
    // A message that no box shows because nobody watches (the file reached
    // its maximum size, cannot be opened or written): kept where such a
    // run's messages are kept (the trace and the event log), so that the
    // run still tells why its export stopped.
    virtual void RecordUnshownMessage(const std::string& text) { (void)text; }
};

// Installs the page events (null: nothing is called, no message is shown).
void SetExportPageEvents(ExportPageEvents* events);

// The UTC time source of the export (tests install a fixed one; null
// restores the system clock).
void SetExportClock(std::function<ExportTime()> clock);
ExportTime ExportNow();

// Remembers, per side, that the open-failure message was shown in this run.
extern std::atomic<uint8_t> g_SenderExportErrorShown;
extern std::atomic<uint8_t> g_ReceiverExportErrorShown;

// Longest file name a side's parameter block holds (without terminator).
inline constexpr std::size_t kExportFileNameMax = 259;

// "file: reason" of the side's last open that failed (empty after one that
// worked): an automation answer carries it.
std::string LastExportOpenFailure(bool isReceiver);

// Message texts (strings 181 and 182); the first with the reason of errno
// (or refusal, platform/text/user_file.h) err after the file's name.
std::string ExportOpenErrorText(std::string_view fileName, int err);
std::string ExportMaxSizeText(std::string_view fileName);
// The message of a write that failed (errno err): lines are lost until the
// file can be written again, the export goes on.
std::string ExportWriteErrorText(std::string_view fileName, int err);

// Whether a file of sizeBytes is over maxSizeMB in the current unit system
// (MB of 1,000,000 bytes, or MiB of 1,048,576 bytes in binary units).
bool ExportSizeOverLimit(uint64_t sizeBytes, int32_t maxSizeMB);

// Closes the handle when it is open; it is closed afterwards in every case.
void CloseExportFile(ExportFile& file);

// Opens (or creates) the file for appending and writes the session header
// and the column header of the side's selected columns.
// 1: open; 0: cannot be opened or created (also a name longer than the
// field); 2: already over its maximum size. After 0 and 2 it is closed.
int32_t OpenExportFile(ExportFile& file, std::string_view fileName, bool isReceiver, int32_t maxSizeMB);
// The same with a name field of a parameter block: a field without a
// terminator is a name too long for it.
template <std::size_t N>
int32_t OpenExportFile(ExportFile& file, const char (&fileName)[N], bool isReceiver, int32_t maxSizeMB) {
    return OpenExportFile(file, std::string_view(fileName, strnlen(fileName, N)), isReceiver, maxSizeMB);
}

// Appends one block. True when written or when the file is closed; false
// when the size limit stopped the export or the write failed (the export
// then stays open and the block is lost). Failed writes come in spells (a
// full disk, until room is made): the first failure of each spell shows one
// message, and the page says that lines are lost until a block is written
// again.
bool fExportWrite(const std::string& text, ExportFile& file, int32_t maxSizeMB, bool isReceiver);

}  // namespace nv

using nv::CloseExportFile;
using nv::fExportWrite;
using nv::OpenExportFile;
