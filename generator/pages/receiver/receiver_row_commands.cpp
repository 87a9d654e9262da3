// CReceiver: the row commands, the drag-copy of rows and the mouse over the
// row labels and the column headers (the shared algorithms are in
// row_commands.cpp). The page offers them only while the receiver is idle.
#include <QLabel>
#include <QMouseEvent>

#include "generator/config/context_record.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/painted_statics.h"
#include "generator/pages/connection/connection_page_rows.h"
#include "generator/pages/receiver/receiver.h"
#include "generator/pages/connection/row_commands.h"
#include "generator/resources/string_table.h"
#include "platform/ui/qtext.h"

namespace {

constexpr int kTcp = 0;
constexpr int kUdp = 1;
constexpr int kSctp = 3;
constexpr int32_t kGeneratorMode = 4;

bool ReceiverIdle() { return g_ReceiverIdle.load(std::memory_order_relaxed) == 1; }

}  // namespace

void CReceiver::OnCopyIPAddressToAll() { CopyAddressToAll(*this); }
void CReceiver::OnIncreaseAllPorts() { ShiftAllPorts(*this, +1); }
void CReceiver::OnDecreaseAllPorts() { ShiftAllPorts(*this, -1); }
void CReceiver::OnIncreaseUDPPorts() { ShiftProtocolPorts(*this, kUdp, +1); }
void CReceiver::OnDecreaseUDPPorts() { ShiftProtocolPorts(*this, kUdp, -1); }
void CReceiver::OnIncreaseTCPPorts() { ShiftProtocolPorts(*this, kTcp, +1); }
void CReceiver::OnDecreaseTCPPorts() { ShiftProtocolPorts(*this, kTcp, -1); }
void CReceiver::OnIncreaseSCTPPorts() { ShiftProtocolPorts(*this, kSctp, +1); }
void CReceiver::OnDecreaseSCTPPorts() { ShiftProtocolPorts(*this, kSctp, -1); }
void CReceiver::OnSelectSCTPForAll() { SelectProtocolForAll(*this, kSctp); }
void CReceiver::OnSelectUDPForAll() { SelectProtocolForAll(*this, kUdp); }
void CReceiver::OnSelectTCPForAll() { SelectProtocolForAll(*this, kTcp); }

// --- Mouse --------------------------------------------------------------------

void CReceiver::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && !RowCommandsLButtonDown(*this, e->position().toPoint())) {
        e->accept();
        return;
    }
    QDialog::mousePressEvent(e);
}

void CReceiver::mouseMoveEvent(QMouseEvent* e) {
    RowCommandsMouseMove(*this, e->position().toPoint());
    QDialog::mouseMoveEvent(e);
}

void CReceiver::InstallRowCommands() {
    // Moves over the page, its row labels and header arrows (which pass
    // them on) reach the feedback; the header fields forward theirs.
    setMouseTracking(true);
    for (CMyEdit* h : headers_) h->setMouseTracking(true);
    for (CArrow* a : arrows_) a->setMouseTracking(true);
    for (Row& row : rows_) row.label->setMouseTracking(true);
    RegisterRowCommandsPage(1, this);
}

void CReceiver::RemoveRowCommands() { UnregisterRowCommandsPage(1, this); }

// --- What the row commands do on this page -------------------------------------

CnxParameters& CReceiver::RcRecord(int row) { return RowRecord(row); }
QWidget* CReceiver::RcRowLabel(int row) { return rows_[Clamp(row)].label; }
CMyEdit* CReceiver::RcPortField(int row) { return rows_[Clamp(row)].port; }
CMyEdit* CReceiver::RcHeaderField(int area) { return headers_[area]; }
CArrow* CReceiver::RcHeaderArrow(int area) { return arrows_[area]; }
bool CReceiver::RcMouseToolsAllowed() { return ReceiverIdle(); }
bool CReceiver::RcRowClicksAllowed() { return ReceiverIdle(); }

// Every row takes part in a receiving run, from its start to its stop.
bool CReceiver::RcRowRuns(int) { return m_bReceiving != 0 || !ReceiverIdle(); }

void CReceiver::RcShowPort(int row) { SetPortText(row, QString::number(RowRecord(row).Port)); }

void CReceiver::RcReloadSkippingValidation() {
    m_bSkipRowValidation = 1;
    m_bRowsLoaded = 0;
    LoadFromContext();
    m_bRowsLoaded = 1;
}

void CReceiver::RcReloadValidating() {
    m_bSkipRowValidation = 0;
    m_bRowsLoaded = 0;
    LoadFromContext();
    m_bRowsLoaded = 1;
}

void CReceiver::RcCopyRow(int from, int to) {
    const CnxParameters& s = RowRecord(from);
    CnxParameters& t = RowRecord(to);
    nv::pages::CopyRowRecord(s, t);
    // The traffic description only matters to a row that generates.
    if (s.WorkingMode == kGeneratorMode) t.Generator = s.Generator;
    nv::pages::CopyRowInterfaces(m_RowData[from], m_RowData[to], m_Interfaces[from], m_Interfaces[to]);
}

void CReceiver::RcSetInterfaceTip(int row) {
    SetToolText(row + 1,
                QString::asprintf(LoadStringText(IDS_INTERFACE_TIP), row + 1) + nv::FromCp1252(RowDescription(row)));
}

void CReceiver::RcRowCopied(int row) {
    ShowAddressColour(row);
    SyncReadiness(row);
}

void CReceiver::RcRepaint() {
    ColourControls();
    update();
}
