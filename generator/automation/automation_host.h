#pragma once
// What the automation server asks of the generator's window and pages. The
// shell implements it over the main dialog and the pages; every call comes on
// the GUI thread (through the dispatch's invoker), one command at a time.
// The defaults are those of a generator without pages.
#include <cstdint>
#include <string>
#include <string>

#include "common/automation/automation_result.h"

struct InterfaceSelection;

namespace nv {

class AutomationHost {
public:
    virtual ~AutomationHost() = default;

    // --- Scenario mode ---------------------------------------------------
    // The title, the main Start button asked to enable itself with enable,
    // and the top-level menu items 0, 1, 2, 3 and 5 (never 4) by position.
    virtual void ShowScenarioMode(bool /*enable*/) {}
    // The main dialog's handling of the enter and leave messages.
    virtual void EnterScenarioMode() {}
    virtual void LeaveScenarioMode(int /*stopped*/) {}

    // --- Sender part -----------------------------------------------------
    virtual bool IsAnySenderCnxStarted() { return false; }
    virtual void SenderUnitaryMode() {}
    // Row i of the context changed: its controls on the sender page take the
    // row's values; addressChanged re-validates the row with force.
    virtual void SenderRowChanged(int /*i*/, bool /*addressChanged*/) {}
    virtual bool SenderAddressInvalid(int /*i*/) { return false; }
    // Why row i's address was refused, in words; empty when unknown.
    virtual std::string SenderAddressRefusal(int /*i*/) { return {}; }
    virtual bool IsSenderCnxReady(int /*i*/) { return false; }
    // Why the last IsSenderCnxReady refused row i, in words; empty when
    // unknown.
    virtual std::string SenderRefusal(int /*i*/) { return {}; }
    // Starts idle connection i: 0, RES_CNX_CANNOT_START or RES_CNX_NO_RESOURCE.
    virtual int32_t StartSenderCnx(int /*i*/) { return RES_CNX_CANNOT_START; }
    // Toggles running connection i off.
    virtual void StopSenderCnx(int /*i*/) {}
    virtual void StopAllSenderCnx() {}
    virtual void SetCnxDuration(int /*i*/, int32_t /*seconds*/) {}
    // The connection's line on the sender statistics page and on the
    // read-only page.
    virtual void RefreshSenderCnx(int /*i*/) {}
    virtual bool SenderExportOpen() { return false; }
    // 0, RES_SENDER_STATS_FILE_ERROR or RES_SENDER_STATS_FILE_FULL.
    virtual int32_t StartSenderExport() { return RES_SENDER_STATS_FILE_ERROR; }
    virtual void StopSenderExport() {}
    // The page's export status: a state or request of export_file.h.
    virtual void SetSenderExportStatus(int32_t /*state*/) {}
    // The read-only sender page from the context and the run-time records.
    virtual void FillSenderPage() {}

    // --- Receiver part ---------------------------------------------------
    virtual bool Receiving() { return false; }
    // The receiver page from the context.
    virtual void ReloadReceiverPage() {}
    virtual void ValidateReceiverRow(int /*i*/) {}
    virtual bool ReceiverAddressInvalid(int /*i*/) { return false; }
    // Why row i's address was refused, in words; empty when unknown.
    virtual std::string ReceiverAddressRefusal(int /*i*/) { return {}; }
    // Starts every ready row and waits for each acknowledge.
    virtual void StartReceiving() {}
    virtual void StopReceiving() {}
    virtual bool ReceiverExportRunning() { return false; }
    virtual int32_t StartReceiverExport() { return RES_RECEIVER_STATS_FILE_ERROR; }
    virtual void StopReceiverExport() {}
    virtual void SetReceiverExportStatus(int32_t /*state*/) {}
    virtual void FillReceiverPage() {}
    virtual void UpdateReceiverRowStates() {}
    // The interface block of receiver row i (nullptr: the dispatch keeps one).
    virtual InterfaceSelection* ReceiverSelection(int /*i*/) { return nullptr; }

    // --- Both parts ------------------------------------------------------
    // Row i's interface changed: the pages re-check it.
    virtual void RefreshCnxPages(bool /*receiver*/, int /*i*/) {}
    // The statistics lists of the part rebuild their column headers.
    virtual void ColumnsChanged(bool /*sender*/) {}
    // File New of one part (newContext) or a partial load of the part from
    // path; failures leave the part's pending load error text.
    virtual void LoadContext(bool /*sender*/, bool /*newContext*/, const std::string& /*path*/) {}
};

}  // namespace nv
