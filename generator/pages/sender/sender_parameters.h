#pragma once
// CSenderParameters: the "Sender - Parameters" tab page (dialog 132). Its 16
// rows edit the 16 sender rows of the live context record in place: the
// interface button (local interface, IP version, source port), destination,
// protocol, port, the file that keeps the data received back, and the
// traffic generator (its parameters in the Unitary Mode, On/Off in the
// Automatic Mode). The page resolves and judges each row's destination and
// keeps the row's marks and description, which the readiness checks, the
// statistics lists and the statistics page read.
//
// Every operation runs on the GUI thread; EnableRow from another thread is
// handed to it in call order. The marks that other threads read are copied
// into atomics (PagesReadiness, IsRowOn).
#include <QCursor>
#include <QDialog>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "generator/controls/ac_edit.h"
#include "generator/engine/address.h"
#include "generator/pages/connection/connection_edit_commands.h"
#include "generator/pages/connection/row_commands.h"
#include "generator/pages/sender/sender_stats_links.h"

class CArrow;
class CConfigCnx;
class CMetafile;
class CMyButton;
class CMyComboBox;
class CMyEdit;
class CMyListCtrl2;
class PagesReadiness;
class QLabel;
class QPushButton;
class SenderStatsView;
struct CnxParameters;

class CSenderParameters : public QDialog,
                          public SenderParametersLink,
                          public ConnectionEditCommands,
                          private RowCommandsPage {
    Q_OBJECT
public:
    explicit CSenderParameters(QWidget* parent = nullptr);
    ~CSenderParameters() override;

    static constexpr int kRows = 16;

    // Neighbours (not owned; null: nothing on that side).
    void SetReadiness(PagesReadiness* readiness);
    void SetStatsView(SenderStatsView* view) { stats_ = view; }

    // The file dialog of Browse: (parent, title, start path) -> the chosen
    // path, empty when cancelled. Empty hook: QFileDialog.
    static std::function<QString(QWidget*, const QString&, const QString&)> s_AskFileName;
    // How the interface dialog runs once it is filled: returns its result.
    // Empty hook: exec().
    static std::function<int(CConfigCnx&)> s_RunConfigCnx;

    // --- Operations other parts call ---------------------------------------
    void LoadFromContext();
    void ValidateRow(int row, bool force) override;
    // Any thread: from another thread the call runs on the GUI thread, in
    // the order of the calls.
    void EnableRow(int row, bool enable) override;
    void EnableRowControls(int row, bool enable);
    void ApplyMode(bool unitary) override;
    // A row that names an interface looks it up again, then the row is
    // judged again (forced) and its statistics row refreshed, at once.
    void RefreshCnxInterface(int row) override;
    // While marked, texts the program writes into the row's destination
    // open no suggestion list.
    void MarkNoSuggestion(int row, bool mark) override;
    void OnUnitaryMode();
    void OnAutomaticMode();
    void SetPingRow(int row, bool ping);
    void ShowGeneratorType(int row);
    virtual void RowUpdateHook(int /*row*/) {}
    void OnRevalidateAllRows();

    // --- Row commands (Edit menu and header menus; sender_row_commands.cpp) ---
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
    // Left-button press and mouse move at a point of the page (the drag-copy
    // of rows, the header menus and highlights); the header fields forward
    // theirs here.
    void OnLButtonDown(QPoint point);
    void OnMouseMove(QPoint point);

    // --- Handlers ------------------------------------------------------------
    void OnSelectInterface(int row);
    void OnBrowseFile(int row);
    void OnGeneratorParameters(int row);
    void OnAutomaticParameters();
    void OnAutomaticOnOff(int row);
    void OnDestinationKillFocus(int row);
    void OnDestinationEnter(int row);
    void OnAddressChanged(int row);
    void OnPortChange(int row);
    void OnProtocolChange(int row);
    void OnFileNameChange(int row);
    void OnFileNameKillFocus(int row);

    // --- What the neighbours read --------------------------------------------
    // The row's On/Off choice (any thread).
    bool IsRowOn(int row) const override { return rowOn_[Clamp(row)].load(std::memory_order_relaxed); }
    std::string RowDescription(int row) const override;
    bool IsAddressInvalid(int row) const override { return m_RowData[Clamp(row)].m_bAddressInvalid != 0; }
    // Why the row's address was refused at its last judgement, in words
    // ("Name or service not known."); empty for an address that stands.
    std::string AddressRefusal(int row) const;
    void SetDragCopyAllowed(bool allowed) override { m_bDragCopyAllowed = allowed ? 1 : 0; }
    void EnableModeRadios(bool enable) override;
    void EnableAutomaticParameters(bool enable) override;
    void SetWaitCursor(bool wait) override;

    uint8_t m_bDragCopyAllowed = 0;
    uint8_t m_bSkipRowValidation = 0;
    uint8_t m_bFirstRowAddressValid = 0;
    int m_DragSource = -1;  // control id of the drag-copy source label
    int m_HighlightedHeader[3] = {-1, -1, -1};
    QCursor m_hCopyCursor;
    QCursor m_hSelectionCursor;
    QStringList m_AddressHistory;
    // The page state of each row.
    nv::ACEditRowData m_RowData[kRows];

    // The text of tooltip tool id (1..16 interface buttons, 17 "[P]", 18..20
    // the three headers).
    QString ToolText(int toolId) const;

    // Controls, for the neighbours and tests.
    QLabel* RowLabel(int r) const { return rows_[r].label; }
    QPushButton* InterfaceButton(int r) const { return rows_[r].interface; }
    CACEdit* Destination(int r) const { return rows_[r].destination; }
    CMyComboBox* Protocol(int r) const { return rows_[r].protocol; }
    CMyEdit* Port(int r) const { return rows_[r].port; }
    CMyEdit* FileName(int r) const { return rows_[r].file; }
    QPushButton* Browse(int r) const { return rows_[r].browse; }
    CMyEdit* GeneratorType(int r) const { return rows_[r].type; }
    QPushButton* Parameters(int r) const { return rows_[r].parameters; }
    CMyComboBox* OnOff(int r) const { return rows_[r].onOff; }
    CMyButton* UnitaryRadio() const { return unitary_; }
    CMyButton* AutomaticRadio() const { return automatic_; }
    QPushButton* AutoParametersButton() const { return autoParameters_; }
    CMyEdit* Header(int k) const { return headers_[k]; }

protected:
    void accept() override {}  // Enter closes nothing
    void reject() override {}  // Escape closes nothing
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    // What the row commands read and do on this page.
    QWidget* RcPage() override { return this; }
    bool RcIsReceiver() const override { return false; }
    ConnectionEditCommands& RcCommands() override { return *this; }
    CnxParameters& RcRecord(int row) override { return RowRecord(row); }
    nv::ACEditRowData& RcRowState(int row) override { return m_RowData[Clamp(row)]; }
    QWidget* RcRowLabel(int row) override;
    CMyEdit* RcPortField(int row) override { return rows_[Clamp(row)].port; }
    CMyEdit* RcHeaderField(int area) override { return headers_[area]; }
    CArrow* RcHeaderArrow(int area) override { return arrows_[area]; }
    const QCursor* RcSelectionCursor() override { return &m_hSelectionCursor; }
    const QCursor* RcCopyCursor() override { return &m_hCopyCursor; }
    int& RcDragSource() override { return m_DragSource; }
    int* RcHighlightedHeaders() override { return m_HighlightedHeader; }
    bool RcFirstRowAddressValid() override { return m_bFirstRowAddressValid != 0; }
    bool RcMouseToolsAllowed() override { return m_bDragCopyAllowed != 0; }
    bool RcRowClicksAllowed() override { return true; }
    void RcShowPort(int row) override;
    bool RcChecksAllPortFields() const override { return false; }
    void RcReloadSkippingValidation() override;
    void RcReloadValidating() override;
    bool RcRowRuns(int row) override;
    bool RcRefusesTarget(int row) override;
    void RcCopyRow(int from, int to) override;
    void RcValidateRow(int row) override { ValidateRow(row, false); }
    void RcSetInterfaceTip(int row) override;
    void RcRowCopied(int row) override;
    void RcRepaint() override;

    struct Row {
        QLabel* label = nullptr;
        QPushButton* interface = nullptr;
        CACEdit* destination = nullptr;
        CMyComboBox* protocol = nullptr;
        CMyEdit* port = nullptr;
        CMyEdit* file = nullptr;
        QPushButton* browse = nullptr;
        CMyEdit* type = nullptr;
        QPushButton* parameters = nullptr;
        CMyComboBox* onOff = nullptr;
    };

    static int Clamp(int row) { return row < 0 ? 0 : (row >= kRows ? kRows - 1 : row); }
    CnxParameters& RowRecord(int row) const;
    bool Running(int row) const;

    // Construction and initialisation steps.
    void BuildControls();
    void BuildHeader();
    void BuildRow(int r);
    void NameRowFields(int r);
    void BuildModeControls();
    void ConnectRow(int r);
    void OnInitDialog();
    void ColourControls();

    // Steps of ValidateRow.
    std::string DescribeDestination(int row, int version, std::string* separator);
    void StoreHistory(int row);
    void SetAddressInvalid(int row, bool invalid);
    void ShowAddressColour(int row);
    void SetToolText(int toolId, const QString& text);
    void EnableRowOnGui(int row, bool enable);
    void SetHeaderTips(bool on);
    void SetAutoComplete(bool enabled);
    void SetPortText(int row, const QString& text);
    void WriteDestination(int row, const QString& text);
    int RowOf(QObject* watched) const;
    void ProposeIfIPv6(int row, bool markWasSet);

    // The last lookup of each row's destination that found an address: a
    // judgement of the same text, port and version takes it again instead of
    // asking the name server (a Start, a context reload, an automation line
    // that leaves the address as it is). The send thread looks the name up
    // afresh for each start.
    struct LastLookup {
        std::string key;
        bool found = false;
        ResolvedAddress address;
        std::string resolution;
        std::string failure;  // the resolver's reason when not found
    };
    std::array<LastLookup, kRows> lookups_{};
    const LastLookup& LookUpDestination(int row, const std::string& text, const std::string& port,
                                        int version);

    std::array<Row, kRows> rows_{};
    CMyEdit* headers_[3] = {};  // 1933, 1327, 1328
    CArrow* arrows_[3] = {};    // 1860, 1861, 1862
    CMetafile* brace_ = nullptr;
    CMyListCtrl2* stripes_[2] = {};
    CMyButton* unitary_ = nullptr;
    CMyButton* automatic_ = nullptr;
    QPushButton* autoParameters_ = nullptr;
    QLabel* titles_[4] = {};  // 1234, 1235, 1317, 1329
    QString toolTexts_[21];
    std::array<std::atomic<bool>, kRows> rowOn_{};
    bool inHeaderTips_ = false;
    PagesReadiness* readiness_ = nullptr;
    SenderStatsView* stats_ = nullptr;
};

// The page (null before the main dialog made it and after it went).
extern CSenderParameters* pCSenderParameters;
