#pragma once
// Pieces shared by the files of the export library (not for other folders).
#include <cstdint>
#include <mutex>
#include <string>

#include "generator/statistics/export/export_file.h"

namespace nv {

// A page reaction decided under a file lock and delivered after it.
struct ExportNotice {
    bool stop = false;  // the side's export was stopped: stop operation and "Export is stopped"
    bool isReceiver = false;
    int32_t status = -1;  // a status for the page (lines lost, or written again), or none
    std::string message;  // shown unless nobody watches (also without a stop)
    void Deliver() const;
};

enum class WriteOutcome { Written, OverLimit, Failed };

// The write step of fExportWrite for a caller that holds the file's lock.
// Over the limit it closes the file and fills notice with the stop. A failed
// write loses the block and leaves the file open; the first failure of a
// spell of failures fills notice with a message that says so and with the
// page's "losing lines" status, and the first block written after the spell
// ends it (the page's status shows again what it showed before).
WriteOutcome WriteLocked(ExportFile& file, const std::string& text, int32_t maxSizeMB, bool isReceiver,
                         ExportNotice& notice);

std::unique_lock<std::mutex> LockExportFile(ExportFile& file);

// Calls the side's stop-export operation alone (an export stopped on request).
void NotifyExportStopped(bool isReceiver);

}  // namespace nv
