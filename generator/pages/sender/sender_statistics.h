#pragma once
// CSenderStatistics: the sender traffic and statistics page. It shows the 16
// sender connections in two lists, holds one Start/Stop button per
// connection, Start All and Stop All, Reset Display, Clear on Stop, Choose
// Columns and the statistics export group; it starts and stops the sender
// connections (StartStopCnx), runs the automatic-mode starter, refreshes the
// figures and writes the sender export lines.
//
// Every operation runs on the GUI thread. The send threads reach the page
// through its engine sink, which only posts; the automatic starter runs on
// its own thread and hands each start to the GUI thread.
#include <QPointer>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "generator/pages/sender/export_status.h"
#include "generator/pages/sender/sender_stats_links.h"
#include "platform/time/wait.h"

class CGradientProgressCtrl;
class CMetafile;
class CMyEdit;
class CMyListCtrl;
class CMyListCtrl2;
class CxSkinButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace nv {
class EngineEvents;
}

inline constexpr int kSenderCnxCount = 16;

class CSenderStatistics : public QWidget {
    Q_OBJECT
public:
    explicit CSenderStatistics(QWidget* parent = nullptr);
    ~CSenderStatistics() override;

    // Neighbours (not owned; null: nothing on that side).
    void SetParametersLink(SenderParametersLink* link) { params_ = link; }
    void SetHost(SenderStatsHost* host) { host_ = host; }
    void SetExportDialog(ExportDialogRunner* dialog) { exportDialog_ = dialog; }

    // The engine's start and stop of one connection (tests replace them):
    // start returns 0, 27 (no acknowledge) or 28 (no thread).
    std::function<int(int)> m_StartEngine;
    std::function<void(int)> m_StopEngine;
    // The millisecond clock of the run-duration timer.
    std::function<uint64_t()> m_Clock;

    // Start and stop (run on the GUI thread).
    int StartStopCnx(int i);
    void ResetCnxButton(int i);
    void OnStartAllConnections();
    void StartCnxThread();
    void OnStopAllConnections();
    // The starter runs (between StartCnxThread and its end).
    bool IsStarterRunning() const;
    // Ends the starter and joins it, waiting at most timeoutMs. True when no
    // starter thread is left.
    bool JoinStarter(int timeoutMs);

    // What the engine sink hands over (GUI thread).
    void SetStartStopCaption(int i, const QString& text);
    void EnableParametersRow(int i, bool enable);
    // Stop All enabled, in the running colours, while a connection is active.
    void UpdateStopAllButton();

    // Refresh.
    void RefreshCnx(int i);
    void RefreshAllCnx(bool force);
    void ResetForNewContext();
    // The sender part became idle (the main dialog's statistics group):
    // Clear on Stop enabled, Stop All disabled in the button face, Start All
    // enabled as given.
    void SetIdleLook(bool startAllEnabled);
    // The same, once nothing runs, together with export Parameters and the
    // sender parameters page's idle controls (the end of an automatic run).
    void RestoreIdleGroup();

    // Buttons and timer.
    void OnResetDisplay();
    void OnClearOnStop();
    void OnChooseColumns();
    void OnTimer();

    // Export.
    void OnExportParameters();
    void OnStartExport();
    int StartExport();
    void OnStopExport();
    void UpdateExportButtons();
    // A state or request of export_status.h.
    void SetExportStatus(int kind);

    uint8_t m_bExportOpen = 0;
    int32_t m_CnxDuration[kSenderCnxCount] = {};   // seconds, 0 = no limit
    int32_t m_CnxStartTime[kSenderCnxCount] = {};  // seconds of the clock at the start

    // Controls (for the neighbours that drive them and for tests).
    CMyListCtrl* StatsList() const { return list_; }
    CMyListCtrl2* AddressList() const { return addresses_; }
    CxSkinButton* StartButton(int i) const { return start_[i]; }
    CxSkinButton* StartAllButton() const { return startAll_; }
    CxSkinButton* StopAllButton() const { return stopAll_; }
    QPushButton* ResetDisplayButton() const { return resetDisplay_; }
    QCheckBox* ClearOnStopBox() const { return clearOnStop_; }
    QPushButton* ExportParamsButton() const { return exportParams_; }
    QPushButton* ExportStartButton() const { return exportStart_; }
    CxSkinButton* ExportStopButton() const { return exportStop_; }
    CMyEdit* ExportStatusField() const { return exportStatus_; }
    CGradientProgressCtrl* BusyBar() const { return busy_; }
    QLabel* UnitaryLabel() const { return unitaryLabel_; }
    QLabel* AutomaticLabel() const { return automaticLabel_; }
    CMetafile* Brace() const { return brace_; }
    QLabel* Heading(int s) const { return headings_[s]; }

    // The starter's wake-up (set by Stop All).
    nv::Event m_CnxThreadEvent{false, false};

    // Keeps tooltips off the Start buttons of SCTP rows.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // Buttons asked to change before start-up finished kept their first
    // state: a page that comes into view refreshes every row.
    void showEvent(QShowEvent* event) override;

private:
    friend class SenderStatsEvents;
    void BuildControls();
    void BuildButtonRow();
    void ApplyColours();
    void OnInitDialog();
    void SetRunningLook(CxSkinButton* b, bool running);
    void SetStartButtonLook(int i, bool running);
    void UpdateStopAllAndClearOnStop();
    void SetStartTooltip(int i);
    void WriteStartStopExportLine(int i);
    void AfterStartAcknowledged(int i);
    void ShowGivenUp(int i);
    void OnRowButton(int i);
    int StopPath(int i, int result);
    int EndStartStop(int i, int result);
    void EnableStartAll(bool enable);
    void EnableButton(QWidget* b, bool enable);
    int RowOfStartButton(const QObject* o) const;

    // The starter thread and its steps.
    void CnxThread();
    bool StarterScan();
    void StarterEnd();
    void JoinEndedStarter();

    SenderParametersLink* params_ = nullptr;
    SenderStatsHost* host_ = nullptr;
    ExportDialogRunner* exportDialog_ = nullptr;

    QGroupBox* frame_ = nullptr;
    CMyListCtrl* list_ = nullptr;
    CMyListCtrl2* addresses_ = nullptr;
    std::array<CxSkinButton*, kSenderCnxCount> start_{};
    CxSkinButton* startAll_ = nullptr;
    CxSkinButton* stopAll_ = nullptr;
    QPushButton* resetDisplay_ = nullptr;
    QCheckBox* clearOnStop_ = nullptr;
    QPushButton* chooseColumns_ = nullptr;
    QLabel* exportTitle_ = nullptr;
    QPushButton* exportParams_ = nullptr;
    QPushButton* exportStart_ = nullptr;
    CxSkinButton* exportStop_ = nullptr;
    CMyEdit* exportStatus_ = nullptr;
    CGradientProgressCtrl* busy_ = nullptr;
    QLabel* unitaryLabel_ = nullptr;
    QLabel* automaticLabel_ = nullptr;
    CMetafile* brace_ = nullptr;
    std::array<QLabel*, 7> headings_{};
    QTimer* timer_ = nullptr;

    // Which export status is shown.
    nv::pages::ExportStatusShown exportShown_;

    std::unique_ptr<nv::EngineEvents> events_;
    nv::EngineEvents* previousEvents_ = nullptr;
    std::thread starter_;
    std::atomic<bool> starterActive_{false};
};

// The page (null before it is built and after it ends).
extern QPointer<CSenderStatistics> pCSenderStatistics;
