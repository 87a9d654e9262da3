/*
 * Carries the automation server's requests to the main dialog and its pages. Most methods find the
 * page they need through ShellPages or the dialog's links, and do nothing or return an error code
 * or empty value when that page or the dialog is not there. The dialog is held by a guarded
 * pointer set with SetDialog, so calls made before it exists or after it is destroyed are ignored.
 * MakeDispatch wraps this host in a dispatch whose jobs run through GuiInvoker::Call.
 */
#include "generator/shell/shell_automation_host.h"

#include <QAction>
#include <QMenuBar>

#include "generator/config/context_file.h"
#include "generator/config/context_record.h"
#include "generator/controls/skin_button.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/shell/netvolley_dlg.h"
#include "generator/shell/shell_pages.h"
#include "platform/text/file_name.h"
#include "platform/ui/gui_invoker.h"

// The pages are held by reference and must outlive this host.
ShellAutomationHost::ShellAutomationHost(ShellPages& pages) : pages_(pages) {}

void ShellAutomationHost::SetDialog(CNetvolleyDlg* dlg) { dlg_ = dlg; }

// Each job the dispatch receives is handed to GuiInvoker::Call, and that call's result is what the
// dispatch gets back.
std::unique_ptr<nv::GeneratorDispatch> ShellAutomationHost::MakeDispatch() {
    return std::make_unique<nv::GeneratorDispatch>(
        *this, [](const std::function<void()>& job) { return nv::GuiInvoker::Call(job); });
}

// --- Scenario mode ------------------------------------------------------------

void ShellAutomationHost::ShowScenarioMode(bool enable) {
    if (!dlg_) return;
    // The title is refreshed first, through the hook only when one is set.
    if (dlg_->updateWindowTitle) dlg_->updateWindowTitle();
    if (dlg_->startButton()) dlg_->startButton()->EnableWindow(enable);
    if (QMenuBar* bar = dlg_->menuBar()) {
        const QList<QAction*> top = bar->actions();
        // The bounds check skips any position the bar does not have, so a shorter menu bar simply
        // has fewer entries switched.
        for (int pos : {0, 1, 2, 3, 5})  // "&Automation Tool" (4) stays usable
            if (pos < top.size()) top[pos]->setEnabled(enable);
        // Repaints the bar so the new enabled states show.
        bar->update();
    }
}

void ShellAutomationHost::EnterScenarioMode() {
    if (dlg_) dlg_->OnEnterScenarioMode();
}

void ShellAutomationHost::LeaveScenarioMode(int stopped) {
    if (dlg_) dlg_->OnLeaveScenarioMode(stopped);
}

// --- Sender part ----------------------------------------------------------------

bool ShellAutomationHost::IsAnySenderCnxStarted() { return ::IsAnySenderCnxStarted(); }

void ShellAutomationHost::SenderUnitaryMode() { pages_.OnUnitaryMode(); }

void ShellAutomationHost::SenderRowChanged(int i, bool addressChanged) {
    CSenderParameters* params = pages_.SenderParameters();
    if (!params) return;
    // The whole page is reloaded from the context before the row is touched, so the row's ping
    // state and checks see its new values.
    params->LoadFromContext();
    // The ping state is recomputed from the context on every change: true exactly when the row's
    // protocol is 2.
    params->SetPingRow(i, g_Context.SenderCnx[i].Protocol == 2);
    // Only an address change revalidates the row and refreshes its statistics line.
    if (addressChanged) {
        params->ValidateRow(i, true);
        if (CSenderStatistics* stats = pages_.SenderStatistics()) stats->RefreshCnx(i);
    }
}

bool ShellAutomationHost::SenderAddressInvalid(int i) { return pages_.Readiness().IsSenderAddressInvalid(i); }

std::string ShellAutomationHost::SenderAddressRefusal(int i) {
    CSenderParameters* params = pages_.SenderParameters();
    return params ? params->AddressRefusal(i) : std::string();
}

bool ShellAutomationHost::IsSenderCnxReady(int i) { return ::IsSenderCnxReady(i); }

std::string ShellAutomationHost::SenderRefusal(int i) { return LastSenderRefusal(i); }

int32_t ShellAutomationHost::StartSenderCnx(int i) {
    CSenderStatistics* stats = pages_.SenderStatistics();
    // Without a statistics page the start is refused with RES_CNX_CANNOT_START.
    return stats ? stats->StartStopCnx(i) : RES_CNX_CANNOT_START;
}

void ShellAutomationHost::StopSenderCnx(int i) {
    // Uses the same StartStopCnx call as StartSenderCnx; its result is dropped here.
    if (CSenderStatistics* stats = pages_.SenderStatistics()) stats->StartStopCnx(i);
}

void ShellAutomationHost::StopAllSenderCnx() {
    if (CSenderStatistics* stats = pages_.SenderStatistics()) stats->OnStopAllConnections();
}

void ShellAutomationHost::SetCnxDuration(int i, int32_t seconds) {
    // i is used unchecked as an index into m_CnxDuration, so the caller must pass a valid row.
    if (CSenderStatistics* stats = pages_.SenderStatistics()) stats->m_CnxDuration[i] = seconds;
}

void ShellAutomationHost::RefreshSenderCnx(int i) {
    if (CSenderStatistics* stats = pages_.SenderStatistics()) stats->RefreshCnx(i);
    // The scenario row is updated even when no statistics page exists.
    pages_.UpdateScenarioRow(i);
}

bool ShellAutomationHost::SenderExportOpen() {
    CSenderStatistics* stats = pages_.SenderStatistics();
    return stats && stats->m_bExportOpen;
}

int32_t ShellAutomationHost::StartSenderExport() {
    CSenderStatistics* stats = pages_.SenderStatistics();
    // Without the page, the export fails with RES_SENDER_STATS_FILE_ERROR.
    return stats ? stats->StartExport() : RES_SENDER_STATS_FILE_ERROR;
}

void ShellAutomationHost::StopSenderExport() {
    if (CSenderStatistics* stats = pages_.SenderStatistics()) stats->OnStopExport();
}

void ShellAutomationHost::SetSenderExportStatus(int32_t state) {
    if (CSenderStatistics* stats = pages_.SenderStatistics()) stats->SetExportStatus(state);
}

void ShellAutomationHost::FillSenderPage() {
    if (dlg_) dlg_->Links().AutoSenderFillDialog();
}

// --- Receiver part --------------------------------------------------------------

bool ShellAutomationHost::Receiving() { return dlg_ && dlg_->Links().ReceiverIsReceiving(); }

void ShellAutomationHost::ReloadReceiverPage() {
    if (dlg_) dlg_->Links().ReceiverLoadFromContext();
}

bool ShellAutomationHost::ReceiverAddressInvalid(int i) { return pages_.Readiness().IsReceiverAddressInvalid(i); }

std::string ShellAutomationHost::ReceiverAddressRefusal(int i) {
    CReceiver* page = pages_.Receiver();
    return page ? page->AddressRefusal(i) : std::string();
}

void ShellAutomationHost::StartReceiving() {
    if (dlg_) dlg_->Links().ReceiverStartReceiving();
}

void ShellAutomationHost::StopReceiving() {
    if (dlg_) dlg_->Links().ReceiverStopReceiving();
}

void ShellAutomationHost::ValidateReceiverRow(int i) {
    if (CReceiver* page = pages_.Receiver()) page->ValidateRow(i, true);
}

bool ShellAutomationHost::ReceiverExportRunning() {
    CReceiver* page = pages_.Receiver();
    return page && page->m_bExportOpen != 0;
}

int32_t ShellAutomationHost::StartReceiverExport() {
    CReceiver* page = pages_.Receiver();
    // Without the receiver page, the export fails with RES_RECEIVER_STATS_FILE_ERROR.
    return page ? page->StartExport() : RES_RECEIVER_STATS_FILE_ERROR;
}

InterfaceSelection* ShellAutomationHost::ReceiverSelection(int i) {
    CReceiver* page = pages_.Receiver();
    // Rows outside 0 to 15, or no receiver page, give null; the pointer points into the page's own
    // array and is valid only while the page lives.
    return (page && i >= 0 && i < 16) ? &page->m_Interfaces[i] : nullptr;
}

void ShellAutomationHost::StopReceiverExport() {
    if (dlg_) dlg_->Links().ReceiverStopExport();
}

void ShellAutomationHost::SetReceiverExportStatus(int32_t state) {
    if (dlg_) dlg_->Links().ReceiverSetExportStatus(state);
}

void ShellAutomationHost::FillReceiverPage() {
    if (dlg_) dlg_->Links().AutoReceiverFillDialog();
}

void ShellAutomationHost::UpdateReceiverRowStates() {
    if (dlg_) dlg_->Links().AutoReceiverUpdateAllRowStates();
}

// --- Both parts -----------------------------------------------------------------

void ShellAutomationHost::RefreshCnxPages(bool receiver, int i) {
    // The receiver side revalidates and then refreshes the row on its one page; the sender side
    // does the same two steps on the parameters page and the statistics page, each only if that
    // page exists.
    if (receiver) {
        if (CReceiver* page = pages_.Receiver()) {
            page->ValidateRow(i, true);
            page->RefreshCnx(i);
        }
        return;
    }
    if (CSenderParameters* params = pages_.SenderParameters()) params->ValidateRow(i, true);
    if (CSenderStatistics* stats = pages_.SenderStatistics()) stats->RefreshCnx(i);
}

void ShellAutomationHost::ColumnsChanged(bool sender) { pages_.ColumnsChanged(sender); }

void ShellAutomationHost::LoadContext(bool sender, bool newContext, const std::string& path) {
    // A new context only calls the fileNew hook, when one is set; path and sender are then unused.
    if (newContext) {
        if (fileNew) fileNew();
        return;
    }
    // The path is converted to the file system's form before loading; the two true arguments and
    // sender pass straight to LoadContextFile.
    LoadContextFile(nv::FileSystemName(path).c_str(), true, true, sender);
}
