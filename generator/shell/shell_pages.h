#pragma once
// The pages of the main dialog's chain that exist in this program, and the
// operations that the dialog asks of them (MainPageLinks over the concrete
// page classes). A slot whose page is not built yet keeps the dialog's empty
// placeholder, and the operations on it do nothing.
#include <QPointer>
#include <memory>
#include <string>

#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/sender/sender_stats_links.h"
#include "generator/pages/sender/sender_stats_page_view.h"
#include "generator/shell/main_page_links.h"

class CAutoReceiverStats;
class CAutoSenderStats;
class CNetvolleyDlg;
class CReceiver;
class CSenderParameters;
class CSenderStatistics;
class CThroughput;

class ShellExportEvents;
class ShellAutoSource;

class ShellPages : public MainPageLinks, public SenderStatsHost {
public:
    ShellPages();
    ~ShellPages() override;
    // The sender page's 16 address edits and its history (the receiver
    // page adds its own once it is built).
    void FillAutoCompleteTargets(AutoCompleteTargets& targets) override;
    ShellPages(const ShellPages&) = delete;
    ShellPages& operator=(const ShellPages&) = delete;

    // Gives the dialog the page factories and these links; before the event
    // loop runs.
    void Install(CNetvolleyDlg& dlg);

    // Receiver page. Its rows load with each selection holding the
    // addresses of its interface text.
    void ReceiverLoadFromContext() override;
    void ReceiverUpdateStartButton() override;
    void ReceiverAutoStartReceiving() override;
    bool ReceiverIsReceiving() const override;
    void ReceiverStartReceiving() override;
    void ReceiverStopReceiving() override;
    void ReceiverRefreshAllCnx() override;
    void ReceiverStopExport() override;
    void ReceiverSetExportStatus(int status) override;
    void ReceiverStartupFinished() override;
    void ReceiverUpdateColumns() override;
    void ReceiverSetRowPortAndProtocol(int row, const std::string& port, int protocol) override;
    ConnectionEditCommands* ReceiverEdit() override;

    void ThroughputRefreshFromContext() override;
    void RedrawGraph(bool erase) override;
    void ThroughputSettingsChanged() override;

    // Sender parameters page. Its rows load with each selection holding the
    // addresses of its interface text.
    void SenderParametersLoadFromContext() override;
    void OnUnitaryMode() override;
    void OnAutomaticMode() override;
    void SenderParametersIdle(bool automaticMode) override;
    ConnectionEditCommands* SenderParametersEdit() override;

    // Sender statistics page.
    void StartStopCnx(int cnx) override;
    void OpenArmedSenderExport() override;
    void StartCnxThread() override;
    void OnStartAllConnections() override;
    void OnStopAllConnections() override;
    void SenderRefreshAllCnx(bool all) override;
    void SenderStopExport() override;
    void SenderSetExportStatus(int status) override;
    void EnableSenderExportParameters(bool enable) override;
    void SenderStatisticsIdle(bool startAllEnabled) override;
    void EnableStartAll() override;
    void SenderResetForNewContext() override;
    void SenderStartupFinished() override;
    void CloseExportFiles() override;

    // The main dialog as the sender statistics page sees it.
    void EnableSenderStatsGroup(bool enable) override;
    bool IsSenderStatsGroupEnabled() const override;
    void SetStartBusy(bool busy) override;
    void UpdateScenarioRow(int row) override;
    void RowsRefreshed() override;

    // Read-only pages of scenario mode.
    void AutoSenderFillDialog() override;
    void AutoReceiverFillDialog() override;
    void AutoReceiverUpdateRowState(int row) override;
    void AutoReceiverUpdateAllRowStates() override;
    // The statistics lists of the part rebuild their column headers, the
    // read-only page's among them.
    void ColumnsChanged(bool sender);

    CSenderStatistics* SenderStatistics() const;
    CSenderParameters* SenderParameters() const;
    CAutoSenderStats* AutoSenderStats() const;
    CAutoReceiverStats* AutoReceiverStats() const;
    CReceiver* Receiver() const;
    PagesReadiness& Readiness() { return readiness_; }

private:
    QPointer<CNetvolleyDlg> dlg_;
    QPointer<CSenderParameters> senderParams_;
    QPointer<CReceiver> receiver_;
    // The pages' answers to the readiness checks, and the statistics page as
    // the parameters page changes it.
    PagesReadiness readiness_;
    SenderStatsPageView statsView_;
    QPointer<CThroughput> throughput_;
    QPointer<CSenderStatistics> senderStats_;
    std::unique_ptr<ExportDialogRunner> exportDialog_;
    std::unique_ptr<ShellExportEvents> exportEvents_;
    std::unique_ptr<ShellAutoSource> autoSource_;
    QPointer<CAutoSenderStats> autoSender_;
    QPointer<CAutoReceiverStats> autoReceiver_;
};
