/*
 * ShellPages registers factories that build the main dialog's pages on demand, and it keeps a
 * QPointer to each page it builds. Every forwarding method does nothing while its page is missing
 * or destroyed. Each new page gets the shared readiness answers, statistics view, export dialog or
 * scenario source. ShellExportEvents carries export callbacks from engine threads to the dialog's
 * thread, and ShellAutoSource lets the scenario pages read the connection pages, falling back to
 * the base class when a page is absent. Install must run before the factories are used, and the
 * destructor unregisters every global hook it set.
 */
#include "generator/shell/dialogs/config_autocomplete.h"
#include "generator/shell/shell_pages.h"

#include <QPushButton>

#include "generator/controls/gui_thread.h"
#include "generator/controls/skin_button.h"
#include "generator/controls/colored_controls.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/my_list_ctrl.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/pages/scenario/auto_pages_source.h"
#include "generator/pages/scenario/auto_receiver_stats.h"
#include "generator/pages/scenario/auto_sender_stats.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/export/export_sender_stats.h"
#include "generator/pages/sender/sender_statistics.h"
#include "generator/pages/sender/sender_stats_events.h"
#include "generator/shell/files/interface_addresses.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/qtext.h"
#include "generator/pages/graph/throughput.h"
#include "generator/shell/netvolley_dlg.h"
#include "generator/statistics/export/export_file.h"
#include "generator/settings/app_data.h"
#include "platform/log/trace.h"
#include "platform/ui/message_sink.h"
#include "platform/ui/qtext.h"

namespace {
// The bound, in milliseconds by its name, that joinWorkers passes to the starter join and to the
// stop of the send connections.
constexpr int kJoinTimeoutMs = 5000;
}  // namespace

// The export's reactions reach the pages on the GUI thread. From an engine
// thread they are posted, never waited for: a stop of the receiver joins the
// receive threads on the GUI thread.
class ShellExportEvents : public nv::ExportPageEvents {
public:
    // ShellPages builds this object with *this and owns it through exportEvents_, so pages_ stays
    // valid for the object's life.
    explicit ShellExportEvents(ShellPages& pages) : pages_(pages) {}
    // Until SetOwner runs, and again once the owner is destroyed, the QPointer is null and Post
    // drops every event.
    void SetOwner(QObject* owner) { owner_ = owner; }

    void OnStopExport(bool isReceiver) override {
        Post([this, isReceiver] {
            if (isReceiver) {
                pages_.ReceiverStopExport();
            } else {
                pages_.SenderStopExport();
            }
        });
    }
    void SetExportStatus(bool isReceiver, int32_t state) override {
        Post([this, isReceiver, state] {
            if (isReceiver) {
                pages_.ReceiverSetExportStatus(state);
            } else {
                pages_.SenderSetExportStatus(state);
            }
        });
    }
    // The text is captured by value because a queued call may run after the caller's string is
    // gone.
    void ShowExportMessage(const std::string& text) override {
        Post([text] { nv::ShowMessage(nv::FromCp1252(text), nv::MessageIcon::Error); });
    }
    // The global qualifier calls the free function of that name; an unqualified call would resolve
    // to this member and recurse.
    bool NobodyWatches() const override { return ::NobodyWatches(); }
    // Nobody watches a command-line start or a scenario run: the message goes
    // to the trace and the event log, as every message of such a run does.
    void RecordUnshownMessage(const std::string& text) override {
        // This skips Post and runs on the calling thread, since the unattended sink shows no
        // window.
        nv::MessageRequest r;
        r.title = nv::ProgramTitle();
        r.text = nv::FromCp1252(text);
        r.icon = nv::MessageIcon::Error;
        nv::UnattendedMessageSink().Show(r);
    }

private:
    template <typename F>
    void Post(F&& fn) {
        // The pointer is read once, so the null test and the thread test see the same owner.
        QObject* owner = owner_.data();
        if (!owner) return;
        // On the owner's thread the call runs at once; from any other thread it is queued to the
        // owner's event loop and the caller returns without waiting.
        if (nv::controls::OnOwnerThread(owner)) {
            fn();
        } else {
            QMetaObject::invokeMethod(owner, std::forward<F>(fn), Qt::QueuedConnection);
        }
    }

    ShellPages& pages_;
    QPointer<QObject> owner_;
};

// What the read-only pages read of the connection pages that exist.
class ShellAutoSource : public AutoPagesSource {
public:
    explicit ShellAutoSource(ShellPages& pages) : pages_(pages) {}

    // Each getter reads the live page's widget, or the base class default when the page is not
    // built. The row index is not checked here and indexes the page's rows directly.
    QString SenderDestinationText(int i) const override {
        CSenderParameters* params = pages_.SenderParameters();
        return params ? params->Destination(i)->text() : AutoPagesSource::SenderDestinationText(i);
    }
    QString SenderPortText(int i) const override {
        CSenderParameters* params = pages_.SenderParameters();
        return params ? params->Port(i)->text() : AutoPagesSource::SenderPortText(i);
    }
    // The pointer points into the page's row array and is valid only while the page lives; it is
    // null without the page.
    const nv::ACEditRowData* SenderRowData(int i) const override {
        CSenderParameters* params = pages_.SenderParameters();
        return params ? &params->m_RowData[i] : nullptr;
    }
    QString ReceiverWorkingModeText(int i) const override {
        CReceiver* receiver = pages_.Receiver();
        return receiver ? receiver->WorkingMode(i)->currentText() : AutoPagesSource::ReceiverWorkingModeText(i);
    }
    const nv::ACEditRowData* ReceiverRowData(int i) const override {
        CReceiver* receiver = pages_.Receiver();
        return receiver ? &receiver->m_RowData[i] : nullptr;
    }
    // False when no receiver page exists.
    bool Receiving() const override { return pages_.ReceiverIsReceiving(); }

private:
    ShellPages& pages_;
};

// The export events and the scenario source get *this before Install runs, but they reach the
// pages only after the factories have built them.
ShellPages::ShellPages()
    : exportDialog_(std::make_unique<ExportDialogExec>()),
      exportEvents_(std::make_unique<ShellExportEvents>(*this)),
      autoSource_(std::make_unique<ShellAutoSource>(*this)) {}

// Clearing the three global hooks here leaves none of them pointing at this object or its members
// once they are destroyed.
ShellPages::~ShellPages() {
    SenderStatsEvents::SetReceiverRowCheck({});
    SetReadinessPages(nullptr);
    nv::SetExportPageEvents(nullptr);
}

void ShellPages::Install(CNetvolleyDlg& dlg) {
    // dlg_ is a QPointer, so the forwarding methods see null once the dialog is destroyed.
    dlg_ = &dlg;
    // A refusal text reaches the main dialog's status string of the connection.
    readiness_.SetStatusTextSink([this](int cnx, const std::string& text) {
        // The posted call holds its own QPointer and skips the write if the dialog is gone by the
        // time it runs; cnx is used as an index unchecked.
        QPointer<CNetvolleyDlg> d = dlg_;
        nv::GuiInvoker::Post([d, cnx, text] {
            if (d) d->m_CnxStatusText[cnx] = nv::FromCp1252(text);
        });
    });
    SetReadinessPages(&readiness_);
    // Each factory creates its page with new and returns the raw pointer to the dialog. The member
    // QPointer only observes the page and clears when it is destroyed.
    dlg.SetPageFactory(PageSlot::Receiver, [this] {
        receiver_ = new CReceiver();
        receiver_->SetReadiness(&readiness_);
        receiver_->SetExportDialog(exportDialog_.get());
        receiver_->m_RefreshSenderStats = [this](bool all) { SenderRefreshAllCnx(all); };
        receiver_->m_EnableReceiverStatsGroup = [this](bool enable) {
            if (dlg_) dlg_->EnableReceiverStatsGroup(enable);
        };
        receiver_->m_UpdateScenarioRow = [this](int row) { AutoReceiverUpdateRowState(row); };
        receiver_->m_RowsRefreshed = [this] { RowsRefreshed(); };
        // The check captures the page's QPointer by value, so it does nothing once the receiver
        // page is destroyed.
        SenderStatsEvents::SetReceiverRowCheck([page = receiver_](int row) {
            if (page) page->ValidateRow(row, true);
        });
        return receiver_.data();
    });
    dlg.SetPageFactory(PageSlot::SenderParameters, [this] {
        senderParams_ = new CSenderParameters();
        senderParams_->SetReadiness(&readiness_);
        senderParams_->SetStatsView(&statsView_);
        return senderParams_.data();
    });
    dlg.SetPageFactory(PageSlot::AutoReceiverStats, [this] {
        autoReceiver_ = new CAutoReceiverStats();
        autoReceiver_->SetSource(autoSource_.get());
        return autoReceiver_.data();
    });
    dlg.SetPageFactory(PageSlot::AutoSenderStats, [this] {
        autoSender_ = new CAutoSenderStats();
        autoSender_->SetSource(autoSource_.get());
        return autoSender_.data();
    });
    dlg.SetPageFactory(PageSlot::Throughput, [this] {
        throughput_ = new CThroughput();
        return throughput_.data();
    });
    dlg.SetPageFactory(PageSlot::SenderStatistics, [this] {
        senderStats_ = new CSenderStatistics();
        senderStats_->SetHost(this);
        // The link is taken when this page is built, so it is null unless the parameters page was
        // built first.
        senderStats_->SetParametersLink(senderParams_.data());
        senderStats_->SetExportDialog(exportDialog_.get());
        return senderStats_.data();
    });
    // The automatic starter ends before the send threads it may start.
    dlg.joinWorkers = [this] {
        if (senderStats_) senderStats_->JoinStarter(kJoinTimeoutMs);
        nv::StopAllSendCnxAndWait(kJoinTimeoutMs);
        nv::StopReceiving();
    };
    // The owner is set before the events are registered, so no export event can arrive while Post
    // would still drop it.
    dlg.SetPageLinks(this);
    exportEvents_->SetOwner(&dlg);
    nv::SetExportPageEvents(exportEvents_.get());
}

// --- Receiver page ------------------------------------------------------------

void ShellPages::ReceiverLoadFromContext() {
    if (!receiver_) return;
    // Each of the 16 interface selections is filled from the context's interface text before the
    // rows load, so a row's saved interface can be matched.
    for (int i = 0; i < 16; ++i)
        nv::SetInterfaceAddresses(nv::FieldText(g_Context.ReceiverCnx[i].Interface), receiver_->m_Interfaces[i]);
    // The flag is 0 during the load and 1 after it, so the page's own code can tell a load in
    // progress.
    receiver_->m_bRowsLoaded = 0;
    receiver_->LoadFromContext();
    receiver_->m_bRowsLoaded = 1;
}

void ShellPages::ReceiverUpdateStartButton() {
    if (receiver_) receiver_->UpdateStartButton();
}

void ShellPages::ReceiverAutoStartReceiving() {
    if (receiver_) receiver_->AutoStartReceiving();
}

// False when no receiver page exists.
bool ShellPages::ReceiverIsReceiving() const { return receiver_ && receiver_->m_bReceiving != 0; }

void ShellPages::ReceiverStartReceiving() {
    if (receiver_) receiver_->OnStartReceiving();
}

void ShellPages::ReceiverStopReceiving() {
    if (receiver_) receiver_->OnStopReceiving();
}

void ShellPages::ReceiverRefreshAllCnx() {
    if (receiver_) receiver_->RefreshAllCnx();
}

void ShellPages::ReceiverStopExport() {
    if (receiver_) receiver_->OnStopExport();
}

void ShellPages::ReceiverSetExportStatus(int status) {
    if (receiver_) receiver_->SetExportStatus(status);
}

void ShellPages::ReceiverStartupFinished() {
    if (receiver_) receiver_->StartupFinished();
}

void ShellPages::ReceiverUpdateColumns() {
    if (receiver_ && receiver_->StatsList()) receiver_->StatsList()->UpdateColumns();
}

void ShellPages::ReceiverSetRowPortAndProtocol(int row, const std::string& port, int protocol) {
    // A row outside 0 to 15, or a missing page, leaves everything unchanged.
    if (!receiver_ || row < 0 || row >= 16) return;
    // Each change is followed by its own handler, port first, then protocol, and the row is
    // validated once at the end.
    receiver_->Port(row)->setText(nv::FromCp1252(port));
    receiver_->OnPortChange(row);
    receiver_->Protocol(row)->setCurrentIndex(protocol);
    receiver_->OnProtocolChange(row);
    receiver_->ValidateRow(row, false);
}

ConnectionEditCommands* ShellPages::ReceiverEdit() { return receiver_.data(); }

CReceiver* ShellPages::Receiver() const { return receiver_.data(); }

void ShellPages::ThroughputRefreshFromContext() {
    if (throughput_) throughput_->RefreshFromContext();
}

void ShellPages::RedrawGraph(bool erase) {
    if (throughput_) throughput_->RedrawGraph(erase);
}

void ShellPages::ThroughputSettingsChanged() {
    if (throughput_) throughput_->OnSettingsChanged();
}

// --- Sender parameters page -------------------------------------------------

void ShellPages::SenderParametersLoadFromContext() {
    if (!senderParams_) return;
    for (int i = 0; i < 16; ++i)
        nv::SetInterfaceAddresses(nv::FieldText(g_Context.SenderCnx[i].Interface), g_SenderInterfaces[i]);
    senderParams_->LoadFromContext();
}

void ShellPages::OnUnitaryMode() {
    if (senderParams_) senderParams_->OnUnitaryMode();
}

void ShellPages::OnAutomaticMode() {
    if (senderParams_) senderParams_->OnAutomaticMode();
}

void ShellPages::SenderParametersIdle(bool automaticMode) {
    if (!senderParams_) return;
    senderParams_->EnableAutomaticParameters(automaticMode);
    senderParams_->SetDragCopyAllowed(true);
    senderParams_->EnableModeRadios(true);
}

ConnectionEditCommands* ShellPages::SenderParametersEdit() { return senderParams_.data(); }

// --- Sender statistics page -------------------------------------------------

void ShellPages::StartStopCnx(int cnx) {
    if (senderStats_) senderStats_->StartStopCnx(cnx);
}

void ShellPages::OpenArmedSenderExport() {
    // The export opens only when the page exists, its export is not already open and the sender
    // export setting asks for automatic export.
    if (senderStats_ && !senderStats_->m_bExportOpen && g_SenderExport.AutoExport) senderStats_->OnStartExport();
}

void ShellPages::StartCnxThread() {
    if (senderStats_) senderStats_->StartCnxThread();
}

void ShellPages::OnStartAllConnections() {
    if (senderStats_) senderStats_->OnStartAllConnections();
}

void ShellPages::OnStopAllConnections() {
    if (senderStats_) senderStats_->OnStopAllConnections();
}

void ShellPages::SenderRefreshAllCnx(bool all) {
    if (senderStats_) senderStats_->RefreshAllCnx(all);
}

void ShellPages::SenderStopExport() {
    if (senderStats_) senderStats_->OnStopExport();
}

void ShellPages::SenderSetExportStatus(int status) {
    if (senderStats_) senderStats_->SetExportStatus(status);
}

void ShellPages::EnableSenderExportParameters(bool enable) {
    // The statistics page's export parameters button is assumed to exist once the page does.
    if (senderStats_) senderStats_->ExportParamsButton()->setEnabled(enable);
}

void ShellPages::SenderStatisticsIdle(bool startAllEnabled) {
    if (!senderStats_) return;
    senderStats_->SetIdleLook(startAllEnabled);
    // This forward repeats the page check, so it is a no-op without the page.
    EnableSenderExportParameters(true);
}

void ShellPages::EnableStartAll() {
    if (senderStats_) senderStats_->StartAllButton()->EnableWindow(true);
}

void ShellPages::SenderResetForNewContext() {
    if (senderStats_) senderStats_->ResetForNewContext();
}

void ShellPages::SenderStartupFinished() {
    if (senderStats_) senderStats_->UpdateStopAllButton();
}

CSenderStatistics* ShellPages::SenderStatistics() const { return senderStats_.data(); }

CSenderParameters* ShellPages::SenderParameters() const { return senderParams_.data(); }

void ShellPages::CloseExportFiles() {
    // The files; the pages' open flags stay as they are.
    if (nv::SenderExportFile().IsOpen()) {
        CloseExportFile(nv::SenderExportFile());
        WriteTrace(TRACE_ERROR, "Sender export file has been closed");
    }
    if (nv::ReceiverExportFile().IsOpen()) {
        CloseExportFile(nv::ReceiverExportFile());
        WriteTrace(TRACE_ERROR, "Receiver export file has been closed");
    }
}

void ShellPages::EnableSenderStatsGroup(bool enable) {
    if (dlg_) dlg_->EnableSenderStatsGroup(enable);
}

// False without the dialog.
bool ShellPages::IsSenderStatsGroupEnabled() const { return dlg_ && dlg_->m_bSenderGroupEnabled != 0; }

void ShellPages::SetStartBusy(bool busy) {
    if (dlg_) dlg_->SetBusy(busy);
}

void ShellPages::RowsRefreshed() {
    if (dlg_) dlg_->RequestStatsGroupsRefresh();
}

void ShellPages::UpdateScenarioRow(int row) {
    if (autoSender_) autoSender_->UpdateRow(row);
}

// --- Read-only pages of scenario mode ------------------------------------------

CAutoSenderStats* ShellPages::AutoSenderStats() const { return autoSender_.data(); }

CAutoReceiverStats* ShellPages::AutoReceiverStats() const { return autoReceiver_.data(); }

void ShellPages::AutoSenderFillDialog() {
    if (autoSender_) autoSender_->FillDialog();
}

void ShellPages::AutoReceiverFillDialog() {
    if (autoReceiver_) autoReceiver_->FillDialog();
}

void ShellPages::AutoReceiverUpdateRowState(int row) {
    if (autoReceiver_) autoReceiver_->UpdateRowState(row);
}

void ShellPages::AutoReceiverUpdateAllRowStates() {
    if (autoReceiver_) autoReceiver_->UpdateAllRowStates();
}

void ShellPages::ColumnsChanged(bool sender) {
    if (sender) {
        // The statistics page's list is updated only if it has one, while the scenario page's list
        // is used unchecked.
        if (senderStats_ && senderStats_->StatsList()) senderStats_->StatsList()->UpdateColumns();
        if (autoSender_) autoSender_->StatsList()->UpdateColumns();
        return;
    }
    ReceiverUpdateColumns();
    if (autoReceiver_) autoReceiver_->StatsList()->UpdateColumns();
}

void ShellPages::FillAutoCompleteTargets(AutoCompleteTargets& targets) {
    // Entries for a missing page are left as the caller set them.
    if (receiver_) {
        for (int r = 0; r < 16; ++r) targets.receiverEdits[static_cast<std::size_t>(r)] = receiver_->Address(r);
        targets.receiverHistory = &receiver_->m_AddressHistory;
    }
    if (!senderParams_) return;
    for (int r = 0; r < 16; ++r) targets.senderEdits[static_cast<std::size_t>(r)] = senderParams_->Destination(r);
    targets.senderHistory = &senderParams_->m_AddressHistory;
}
