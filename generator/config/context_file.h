#pragma once
// Reading and writing context files, and the replacement of the live record
// that goes with a load.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/config/context_validate.h"

namespace nv {

inline constexpr std::size_t kContextFileMax = 250000;  // at most this much is read

// What the rest of the program does around a context load. The shell
// implements it; every operation has a do-nothing default so that tools and
// tests can load without windows.
class ContextHost {
public:
    virtual ~ContextHost() = default;
    virtual void SetBusy(bool /*busy*/) {}
    // After the busy flag is cleared: the main Start and Stop buttons follow
    // the connections again.
    virtual void UpdateMainButtons() {}
    virtual bool ScenarioRunning() const { return false; }
    // After SetContextDefaults filled g_Context: the whole statistics area,
    // the receiving flag and the file-download stop request back to their
    // initial state.
    virtual void OnContextDefaults() {}
    // Closes the statistics export files of both parts that are open.
    virtual void CloseExportFiles() {}
    // Puts the run-time records of the sender or receiver connections back to
    // "no value yet".
    virtual void ResetSenderRuntime() {}
    virtual void ResetReceiverRuntime() {}
    virtual void SetAutoCompleteEnabled(bool /*enabled*/) {}
    // Reloads the pages from g_Context: the receiver page and/or the sender
    // parameters page (with their interface addresses), then the sender
    // statistics and throughput pages.
    virtual void ReloadPages(bool /*senderRows*/, bool /*receiverRows*/) {}
    virtual void UpdateWindowTitle() {}
    virtual void AddToRecentFileList(const std::string& /*path*/) {}
    // Starts the file-download listener when it is stopped.
    virtual void RestartFileReceiver() {}
    // An error box with no owner, the program title and the error icon.
    virtual void ShowError(const std::string& /*text*/) {}
    // A box with no owner, the program title and the warning icon: what a
    // load that succeeded had to replace.
    virtual void ShowWarning(const std::string& /*text*/) {}
    // The pending error text of an automation load of one part.
    virtual void SetPendingLoadError(bool /*senderPart*/, const std::string& /*text*/) {}
};

// The host used by LoadContextFile and SetContextDefaults; nullptr = none.
void SetContextHost(ContextHost* host);
ContextHost& CurrentContextHost();

// Path of the current context file; "" = none.
std::string ContextPath();
void SetContextPath(const std::string& path);

enum class ContextLoadError { None, Read, Size, Version };

// Checks the size and the version word of the bytes of a context file,
// converts an older layout and validates the result into out; fixes (when
// given) receives the values the validation replaced.
ContextLoadError ParseContextBytes(const uint8_t* data, std::size_t size, ContextRecord& out,
                                   std::vector<ContextFix>* fixes = nullptr);

// LoadContextFile on bytes already read (the path names them in messages).
// Returns true when the record was applied.
bool LoadContextBytes(const uint8_t* data, std::size_t size, const std::string& path, bool interactive,
                      bool partial, bool senderPart);

// Writes the record to path through a temporary file in the same folder that
// is renamed over the old file; on failure the old file is left as it was and
// error gets the system's text.
bool WriteContextFile(const std::string& path, const ContextRecord& rec, std::string* error = nullptr);

// Writes g_Context to path; on success g_SavedContext := g_Context.
bool SaveContext(const std::string& path, std::string* error = nullptr);

// g_Context differs from g_SavedContext in any byte.
bool HasUnsavedChanges();

// g_SavedContext := g_Context.
void MarkContextSaved();

}  // namespace nv

// Reads a context file into the live record: all of it, or (partial) only the
// sender or the receiver part. Failures are reported by the interactive flag:
// a message box (none while a scenario runs), or trace and event log; a
// partial load (the automation's) gives them to the part's pending automation
// text whether a scenario runs or not. A load that had to replace values
// tells which, once: a box when interactive, else (and while a scenario runs,
// the load having succeeded) trace and event log.
void LoadContextFile(const char* path, bool interactive, bool partial, bool senderPart);
