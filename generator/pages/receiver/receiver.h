#pragma once
// CReceiver: the "Receiver - Traffic + Statistics" tab page (dialog 130). Its
// 16 rows edit the 16 receiver rows of the live context record in place: the
// interface button, the source the row accepts ("Coming From"), the port and
// protocol it listens on, its working mode and the row button (the received
// data file, or the generator parameters). Below and beside the rows: the
// receiver statistics list, Start and Stop Receiving, Reset Display, Choose
// Columns and the statistics export group.
//
// The page starts and stops the receiver part as a whole, refreshes the
// receiver figures and writes the receiver export lines. Every operation runs
// on the GUI thread; the receive threads reach the page through its engine
// sink, which only posts. The marks that other threads read are copied into
// atomics (PagesReadiness).
#include <QCursor>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "generator/controls/ac_edit.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/connection/connection_edit_commands.h"
#include "generator/pages/connection/row_commands.h"
#include "generator/pages/sender/export_status.h"

class CArrow;
class CConfigCnx;
class CGradientProgressCtrl;
class CMyComboBox;
class CMyEdit;
class CMyListCtrl;
class CxSkinButton;
class ExportDialogRunner;
class PagesReadiness;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
struct CnxParameters;

namespace nv {
class ReceiverEvents;
}

// Set while the receiver part is stopped; the rows' drag-copy works only then.
extern std::atomic<uint8_t> g_ReceiverIdle;

class CReceiver : public QDialog, public ConnectionEditCommands, private RowCommandsPage {
    Q_OBJECT
public:
    explicit CReceiver(QWidget* parent = nullptr);
    // Stops the receiver part and joins its threads before the page goes.
    ~CReceiver() override;

    static constexpr int kRows = 16;

    // Neighbours (not owned; null: nothing on that side).
    void SetReadiness(PagesReadiness* readiness);
    void SetExportDialog(ExportDialogRunner* dialog) { exportDialog_ = dialog; }
    // What the page asks of the main dialog and the other pages; empty: nothing.
    std::function<void(bool all)> m_RefreshSenderStats;         // CSenderStatistics::RefreshAllCnx
    std::function<void(bool enable)> m_EnableReceiverStatsGroup;  // EnableReceiverStatsGroup
    std::function<void(int row)> m_UpdateScenarioRow;            // CAutoReceiverStats::UpdateRowState
    std::function<void()> m_RowsRefreshed;                       // the main dialog's totals follow the rows

    // The file dialog of Browse: (parent, title, start path) -> the chosen
    // path, empty when cancelled. Empty hook: QFileDialog.
    static std::function<QString(QWidget*, const QString&, const QString&)> s_AskFileName;
    // How the interface dialog runs once it is filled: returns its result.
    // Empty hook: exec().
    static std::function<int(CConfigCnx&)> s_RunConfigCnx;

    // --- Rows (receiver_rows.cpp) --------------------------------------------
    void LoadFromContext();
    void ValidateRow(int row, bool force);
    // Why the row's last judgement refused its address, in words ("Name or
    // service not known."); empty when it was not refused.
    std::string AddressRefusal(int row) const;
    void UpdateRowTooltip(int row);
    // The row names an interface: it is looked up again and the row judged
    // again (forced).
    void RefreshCnxInterface(int row);
    virtual void OnRevalidateAllRows();
    virtual void OnBrowseOrParameters(int row);
    virtual void OnProtocolChange(int row);
    virtual void OnPortChange(int row);
    virtual void OnWorkingModeChange(int row);
    virtual void OnSelectInterface(int row);

    // --- Start and stop (receiver_start_stop.cpp) ----------------------------
    void OnStartReceiving();
    void OnStopReceiving();
    bool WaitRecvStartAcknowledge(int row);
    void UpdateStartButton();
    void AutoStartReceiving();
    // Start-up has finished: the page's buttons, whose changes before that
    // were dropped, are decided again.
    void StartupFinished();

    // --- Refresh and export (receiver_export.cpp) ----------------------------
    void RefreshAllCnx();
    void RefreshCnx(int row);
    void OnExportParameters();
    void UpdateExportButtons();
    void OnStartExport();
    int StartExport();
    void OnStopExport();
    // A state or request of export_status.h.
    void SetExportStatus(int request);
    void OnChooseColumns();

    // --- Page ----------------------------------------------------------------
    void OnResetDisplay();
    void OnTimer();

    uint8_t m_bReceiving = 0;
    uint8_t m_bRowsLoaded = 0;
    uint8_t m_bSkipRowValidation = 0;
    uint8_t m_bFirstRowAddressValid = 0;
    uint8_t m_bExportOpen = 0;
    int m_DragSource = -1;  // control id of the drag-copy source label
    int m_HighlightedHeader[3] = {-1, -1, -1};
    QCursor m_hCopyCursor;
    QCursor m_hSelectionCursor;
    QStringList m_AddressHistory;
    // The page state of each row and its interface choice.
    nv::ACEditRowData m_RowData[kRows];
    InterfaceSelection m_Interfaces[kRows];

    // The text of tooltip tool id (1..16 interface buttons, 17..32 row
    // buttons, 33..35 the three headers).
    QString ToolText(int toolId) const;
    // The row's description (its interface tooltip), Windows-1252.
    std::string RowDescription(int row) const;

    // Controls, for the neighbours and tests.
    QLabel* RowLabel(int r) const { return rows_[r].label; }
    QLabel* RowNumber(int r) const { return rows_[r].number; }
    QPushButton* InterfaceButton(int r) const { return rows_[r].interface; }
    CACEdit* Address(int r) const { return rows_[r].address; }
    CMyEdit* Port(int r) const { return rows_[r].port; }
    CMyComboBox* Protocol(int r) const { return rows_[r].protocol; }
    CMyComboBox* WorkingMode(int r) const { return rows_[r].mode; }
    CxSkinButton* RowButton(int r) const { return rows_[r].button; }
    CMyEdit* Header(int k) const { return headers_[k]; }
    CArrow* Arrow(int k) const { return arrows_[k]; }
    CMyListCtrl* StatsList() const { return list_; }
    QLabel* Heading(int s) const { return headings_[s]; }
    CxSkinButton* StartButton() const { return start_; }
    CxSkinButton* StopButton() const { return stop_; }
    QPushButton* ResetDisplayButton() const { return resetDisplay_; }
    QPushButton* ChooseColumnsButton() const { return chooseColumns_; }
    QPushButton* ExportParamsButton() const { return exportParams_; }
    QPushButton* ExportStartButton() const { return exportStart_; }
    CxSkinButton* ExportStopButton() const { return exportStop_; }
    CMyEdit* ExportStatusField() const { return exportStatus_; }
    CGradientProgressCtrl* BusyBar() const { return busy_; }

    // --- Row commands (Edit menu and header menus; receiver_row_commands.cpp) -
    void OnCopyIPAddressToAll() override;
    void OnIncreaseAllPorts() override;
    void OnDecreaseAllPorts() override;
    void OnIncreaseUDPPorts() override;
    void OnDecreaseUDPPorts() override;
    void OnIncreaseTCPPorts() override;
    void OnDecreaseTCPPorts() override;
    void OnIncreaseSCTPPorts() override;
    void OnDecreaseSCTPPorts() override;
    void OnSelectSCTPForAll() override;
    void OnSelectUDPForAll() override;
    void OnSelectTCPForAll() override;

protected:
    void accept() override {}  // Enter closes nothing
    void reject() override;    // Escape drops the drag-copy source
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    // Row label clicks (drag-copy), header menus and highlights.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    // What the row commands read and do on this page (receiver_row_commands.cpp).
    void InstallRowCommands();
    void RemoveRowCommands();
    QWidget* RcPage() override { return this; }
    bool RcIsReceiver() const override { return true; }
    ConnectionEditCommands& RcCommands() override { return *this; }
    CnxParameters& RcRecord(int row) override;
    nv::ACEditRowData& RcRowState(int row) override { return m_RowData[Clamp(row)]; }
    QWidget* RcRowLabel(int row) override;
    CMyEdit* RcPortField(int row) override;
    CMyEdit* RcHeaderField(int area) override;
    CArrow* RcHeaderArrow(int area) override;
    const QCursor* RcSelectionCursor() override { return &m_hSelectionCursor; }
    const QCursor* RcCopyCursor() override { return &m_hCopyCursor; }
    int& RcDragSource() override { return m_DragSource; }
    int* RcHighlightedHeaders() override { return m_HighlightedHeader; }
    bool RcFirstRowAddressValid() override { return m_bFirstRowAddressValid != 0; }
    bool RcMouseToolsAllowed() override;
    bool RcRowClicksAllowed() override;
    void RcShowPort(int row) override;
    bool RcChecksAllPortFields() const override { return true; }
    void RcReloadSkippingValidation() override;
    void RcReloadValidating() override;
    bool RcRowRuns(int row) override;
    bool RcRefusesTarget(int) override { return false; }
    void RcCopyRow(int from, int to) override;
    void RcValidateRow(int row) override { ValidateRow(row, false); }
    void RcSetInterfaceTip(int row) override;
    void RcRowCopied(int row) override;
    void RcRepaint() override;

    struct Row {
        QLabel* label = nullptr;
        QLabel* number = nullptr;
        QPushButton* interface = nullptr;
        CACEdit* address = nullptr;
        CMyEdit* port = nullptr;
        CMyComboBox* protocol = nullptr;
        CMyComboBox* mode = nullptr;
        CxSkinButton* button = nullptr;
    };

    static int Clamp(int row) { return row < 0 ? 0 : (row >= kRows ? kRows - 1 : row); }
    static bool Valid(int row) { return row >= 0 && row < kRows; }
    bool LawsAllow(int i, int32_t* reason) const;
    CnxParameters& RowRecord(int row) const;

    // Construction and initialisation (receiver.cpp).
    void BuildControls();
    void BuildHeader();
    void BuildRow(int r);
    void NameRowFields(int r);
    void BuildButtons();
    void BuildExportGroup();
    void ConnectRow(int r);
    void OnInitDialog();
    void ColourControls();
    void SetToolText(int toolId, const QString& text);
    void SetHeaderTips(bool on);
    int RowOf(QObject* watched) const;
    void SetWaitCursor(bool wait);
    void SetAutoComplete(bool enabled);
    // Asks the main dialog's Start button to enable or disable itself.
    void RequestMainStart(bool enable);
    // A skin button in the running colours, or in the button face.
    static void SetRunningLook(CxSkinButton* b, bool running);

    // Steps of the rows (receiver_rows.cpp).
    std::string DescribeAddress(int row, int version, std::string* separator);
    std::string InterfacePart(int row, const std::string& separator) const;
    void StoreHistory(int row);
    void SetAddressInvalid(int row, bool invalid);
    void ShowAddressColour(int row);
    void SyncReadiness(int row);
    void WriteAddress(int row, const QString& text);
    void SetPortText(int row, const QString& text);
    void ProposeIfIPv6(int row, bool markWasSet);
    void OnAddressKillFocus(int row);
    void OnAddressEnter(int row);
    std::string InterfaceSummary(int row);

    // Steps of the start (receiver_start_stop.cpp).
    void EnableRowControls(int row, bool enable);
    void StartRows();
    void GroupLaterRows(int i);
    bool PrepareRow(int row);
    void StartRowThread(int i);
    bool SharesPort(int i, int j, int protocol) const;

    std::array<Row, kRows> rows_{};
    // The resolver's words for each row's last refused address.
    std::array<std::string, kRows> addressFailures_{};
    CMyEdit* headers_[3] = {};  // 1230, 1231, 1232
    CArrow* arrows_[3] = {};    // 1868, 1869, 1870
    QLabel* titles_[4] = {};    // 1995, 1994, 1396, 1397
    std::array<QLabel*, 7> headings_{};  // 1954..1958 bound, two spare
    CMyListCtrl* list_ = nullptr;
    CxSkinButton* start_ = nullptr;
    CxSkinButton* stop_ = nullptr;
    QPushButton* resetDisplay_ = nullptr;
    QPushButton* chooseColumns_ = nullptr;
    QGroupBox* exportGroup_ = nullptr;
    QPushButton* exportParams_ = nullptr;
    QPushButton* exportStart_ = nullptr;
    CxSkinButton* exportStop_ = nullptr;
    CMyEdit* exportStatus_ = nullptr;
    nv::pages::ExportStatusShown exportShown_;  // which export status is shown
    CGradientProgressCtrl* busy_ = nullptr;
    QTimer* timer_ = nullptr;
    QString toolTexts_[36];

    PagesReadiness* readiness_ = nullptr;
    ExportDialogRunner* exportDialog_ = nullptr;
    std::unique_ptr<nv::ReceiverEvents> events_;
    nv::ReceiverEvents* previousEvents_ = nullptr;
};

// The page (null before the main dialog made it and after it went).
extern QPointer<CReceiver> pCReceiver;
