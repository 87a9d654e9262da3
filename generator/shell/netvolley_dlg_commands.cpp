// The main dialog's commands: the Edit forwarders, the main Start and Stop
// buttons, the settings commands' after-steps, the stop asked by another
// instance, scenario mode and the ways the dialog closes.
#include <QCloseEvent>
#include <QTimer>

#include "generator/config/context_record.h"
#include "generator/controls/app_state.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/tab_ctrl.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/pages/checks/readiness.h"
#include "generator/pages/connection/connection_edit_commands.h"
#include "generator/resources/resource_ids.h"
#include "generator/resources/string_table.h"
#include "generator/settings/app_data.h"
#include "generator/shell/about_dlg.h"
#include "generator/shell/dialogs/config_display.h"
#include "generator/shell/netvolley_dlg.h"
#include "platform/log/trace.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

namespace {

constexpr uint32_t kStopFace = 0xFCFCF8;
constexpr uint32_t kStopText = 0x800000;

bool StarterRuns() { return std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(std::memory_order_relaxed) != 0; }

nv::MessageAnswer Ask(int stringId, nv::MessageIcon icon, nv::MessageButtons buttons, QWidget* owner) {
    return nv::ShowMessage(nv::FromCp1252(LoadStringText(stringId)), icon, buttons, owner);
}

}  // namespace

// --- Edit forwarders ---------------------------------------------------------

void CNetvolleyDlg::ForwardEdit(void (ConnectionEditCommands::*op)()) {
    // Tab 0 addresses the sender parameters page, every other tab the
    // receiver page; a page that does not exist takes nothing.
    const bool sender = tab_->currentIndex() == 0;
    if (!Page(sender ? PageSlot::SenderParameters : PageSlot::Receiver)) return;
    ConnectionEditCommands* target = sender ? Links().SenderParametersEdit() : Links().ReceiverEdit();
    if (target) (target->*op)();
}

void CNetvolleyDlg::OnCopyIPAddressToAll() { ForwardEdit(&ConnectionEditCommands::OnCopyIPAddressToAll); }
void CNetvolleyDlg::OnIncreaseAllPorts() { ForwardEdit(&ConnectionEditCommands::OnIncreaseAllPorts); }
void CNetvolleyDlg::OnDecreaseAllPorts() { ForwardEdit(&ConnectionEditCommands::OnDecreaseAllPorts); }
void CNetvolleyDlg::OnIncreaseUDPPorts() { ForwardEdit(&ConnectionEditCommands::OnIncreaseUDPPorts); }
void CNetvolleyDlg::OnDecreaseUDPPorts() { ForwardEdit(&ConnectionEditCommands::OnDecreaseUDPPorts); }
void CNetvolleyDlg::OnIncreaseTCPPorts() { ForwardEdit(&ConnectionEditCommands::OnIncreaseTCPPorts); }
void CNetvolleyDlg::OnDecreaseTCPPorts() { ForwardEdit(&ConnectionEditCommands::OnDecreaseTCPPorts); }
void CNetvolleyDlg::OnIncreaseSCTPPorts() { ForwardEdit(&ConnectionEditCommands::OnIncreaseSCTPPorts); }
void CNetvolleyDlg::OnDecreaseSCTPPorts() { ForwardEdit(&ConnectionEditCommands::OnDecreaseSCTPPorts); }
void CNetvolleyDlg::OnSelectSCTPForAll() { ForwardEdit(&ConnectionEditCommands::OnSelectSCTPForAll); }
void CNetvolleyDlg::OnSelectUDPForAll() { ForwardEdit(&ConnectionEditCommands::OnSelectUDPForAll); }
void CNetvolleyDlg::OnSelectTCPForAll() { ForwardEdit(&ConnectionEditCommands::OnSelectTCPForAll); }

// --- Main buttons ------------------------------------------------------------

bool CNetvolleyDlg::Receiving() const { return Page(PageSlot::Receiver) && Links().ReceiverIsReceiving(); }

bool CNetvolleyDlg::SomethingRuns() const { return IsAnySenderCnxStarted() || StarterRuns() || Receiving(); }

void CNetvolleyDlg::OnStartSenderAndReceiver() {
    if (!Page(PageSlot::SenderStatistics) || !Page(PageSlot::Receiver)) return;
    MainPageLinks& links = Links();
    start_->EnableWindow(false);
    SetBusy(true);
    if (!Receiving() && IsAnyReceiverCnxReady()) links.ReceiverStartReceiving();
    if (CountSenderCnxReady() != 0 && g_Context.UnitaryMode != 0) links.OnStartAllConnections();
    if (!IsAnySenderCnxStarted() && g_Context.UnitaryMode == 0 && !StarterRuns() && CountSenderCnxReady() != 0)
        links.StartCnxThread();
    SetBusy(false);
    stop_->EnableWindow(true);
    stop_->SetFaceColor(kStopFace);
    stop_->SetTextColor(kStopText);
    stop_->update();
}

void CNetvolleyDlg::OnStopSenderAndReceiver() {
    const bool receiving = Receiving();
    const bool senderBusy = !IsSenderIdle();
    if (receiving && senderBusy) {
        SetBusy(true);  // both sides are about to stop
    } else {
        SetBusy(false);
        stop_->EnableWindow(false);
    }
    start_->EnableWindow(true);
    if (Page(PageSlot::SenderStatistics) && Page(PageSlot::Receiver)) {
        if (senderBusy) Links().OnStopAllConnections();
        if (receiving) Links().ReceiverStopReceiving();
    }
    SetBusy(false);
    start_->EnableWindow(true);
}

// --- Settings commands ---------------------------------------------------------

void CNetvolleyDlg::OnGeneralParameters() {
    // Window-modal; the after-steps run as the dialog ends, before any other
    // event, so no export line is written in the new units.
    auto* dialog = new CConfigDisplay(this, [this] { return Receiving(); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this](int) {
        // Whatever the answer: the exports stop and the graph takes the settings.
        if (Page(PageSlot::Receiver)) Links().ReceiverStopExport();
        if (Page(PageSlot::SenderStatistics)) Links().SenderStopExport();
        if (Page(PageSlot::Throughput)) Links().ThroughputSettingsChanged();
    });
    dialog->open();
}

void CNetvolleyDlg::OnFileDownloading() {
    // The file downloading dialog (its handler clears its own global when
    // the dialog ends).
    auto it = handlers_.find(ID_FILE_DOWNLOADING);
    if (it != handlers_.end() && it->second) it->second();
}

void CNetvolleyDlg::OnAbout() {
    // Modal to the main window without a nested event loop.
    auto* about = new CAboutDlg(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

// --- Another instance, the automation server -----------------------------------

void CNetvolleyDlg::OnStopRequested() {
    WriteTrace(TRACE_EVENT, "Stop requested");
    if (Page(PageSlot::Receiver) && g_Receiving.load(std::memory_order_relaxed)) Links().ReceiverStopReceiving();
    // Whatever Stop All would stop: a live connection, a started row, or the
    // automatic mode's starter between two of its connections.
    if (Page(PageSlot::SenderStatistics) &&
        (IsAnySenderCnxActive() || IsAnySenderCnxStarted() || StarterRuns()))
        Links().OnStopAllConnections();
}

void CNetvolleyDlg::OnEnterScenarioMode() {
    {
        QSignalBlocker block(tab_);
        tab_->setCurrentIndex(1);
    }
    HideAllPages();
    m_nCurTab = 1;
    if (QWidget* page = SlotWidget(PageSlot::AutoSenderStats)) page->show();
    if (Page(PageSlot::AutoSenderStats)) Links().AutoSenderFillDialog();
    if (Page(PageSlot::AutoReceiverStats)) Links().AutoReceiverFillDialog();
    if (updateWindowTitle) updateWindowTitle();
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = 0;
    nv::controls::SetAutoCompleteEnabled(false);
    WriteTrace(TRACE_DETAIL, "PrepareNVV2ForExecution finished");
    SetBusy(false);
    start_->EnableWindow(true);
}

void CNetvolleyDlg::OnLeaveScenarioMode(int stopped) {
    const int t = m_nCurTab;
    {
        QSignalBlocker block(tab_);
        tab_->setCurrentIndex(t);
    }
    HideAllPages();
    if (QWidget* page = TabWidget(t, false)) {
        page->show();
        page->update();
    }
    if (updateWindowTitle) updateWindowTitle();
    if (CNetvolleyAppData* app = TheAppData()) app->m_bAutoCompleteEnabled = g_Context.AutoCompleteEnabled;
    nv::controls::SetAutoCompleteEnabled(g_Context.AutoCompleteEnabled != 0);
    WriteTrace(TRACE_DETAIL, "PrepareNVV2ForExecution finished");
    SetBusy(false);
    start_->EnableWindow(false);
    if (!stopped) return;
    OnStopSenderAndReceiver();
    MainPageLinks& links = Links();
    if (Page(PageSlot::SenderStatistics)) links.SenderStopExport();
    g_SenderExport.AutoExport = 0;
    if (Page(PageSlot::SenderStatistics)) links.SenderSetExportStatus(0);
    if (Page(PageSlot::Receiver)) links.ReceiverStopExport();
    g_ReceiverExport.AutoExport = 0;
    if (Page(PageSlot::Receiver)) links.ReceiverSetExportStatus(0);
}

// --- Closing --------------------------------------------------------------------

void CNetvolleyDlg::OnClose() {
    raise();
    activateWindow();
    auto exit = [this] {
        if (appExit)
            appExit();
        else
            close();
    };
    CNetvolleyAppData* app = TheAppData();
    if (app && app->m_bAutomaticModeOption) {
        if (Ask(157, nv::MessageIcon::Information, nv::MessageButtons::YesNo, this) == nv::MessageAnswer::Yes) exit();
        return;
    }
    if (!SomethingRuns()) {
        exit();
        return;
    }
    if (Ask(196, nv::MessageIcon::Information, nv::MessageButtons::YesNo, this) != nv::MessageAnswer::Yes) return;
    OnStopSenderAndReceiver();
    exit();
}

bool CNetvolleyDlg::OnSysCommandClose() {
    const bool ending = g_SessionEnding.load();
    CNetvolleyAppData* app = TheAppData();
    if (app && !app->StopFileReceiving(ending) && !ending) {
        Ask(IDS_DOWNLOAD_IN_PROGRESS_EXIT, nv::MessageIcon::Error, nv::MessageButtons::Ok, this);
        return false;
    }
    if (!ending) {
        if (app && app->m_bScenarioMode.load()) {
            if (Ask(157, nv::MessageIcon::Information, nv::MessageButtons::YesNo, this) != nv::MessageAnswer::Yes)
                return false;
        } else if (SomethingRuns()) {
            if (Ask(196, nv::MessageIcon::Information, nv::MessageButtons::YesNo, this) != nv::MessageAnswer::Yes)
                return false;
            OnStopSenderAndReceiver();
        }
    }
    // A cancelled save keeps the dialog, and with it its clock.
    if (canClose && !canClose()) return false;
    EndDialog(QDialog::Rejected);
    return true;
}

void CNetvolleyDlg::CloseOnEndSignal() {
    g_SessionEnding.store(true);
    // A box or dialog open over the window goes unanswered first, so that
    // no nested loop keeps the window's own from ending.
    nv::DismissModalWindows(this);
    if (SomethingRuns()) OnStopSenderAndReceiver();
    OnSysCommandClose();
}
