// CReceiver: the row commands, the drag-copy of rows and the mouse over the
// row labels and the column headers (the shared algorithms are in
// row_commands.cpp). The page offers them only while the receiver is idle.
#include <QLabel>
#include <QMouseEvent>
#include <cstring>

#include "generator/config/context_record.h"
#include "generator/controls/my_edit.h"
#include "generator/controls/painted_statics.h"
#include "generator/pages/receiver.h"
#include "generator/pages/row_commands.h"
#include "generator/resources/string_table.h"
#include "platform/ui/qtext.h"

namespace {

// Each row command here hands the page itself to a shared algorithm, with a protocol value and a
// step of +1 or -1 where one is needed. The algorithms call back through the Rc methods to read
// and change rows, fields, labels and header arrows. They reload the page in one of two ways and
// repaint it. Mouse presses and moves are passed to the shared handlers before the dialog sees
// them. RegisterRowCommandsPage and UnregisterRowCommandsPage both take page number 1.
constexpr int kTcp = 0;
constexpr int kUdp = 1;
constexpr int kSctp = 3;
constexpr int32_t kGeneratorMode = 4;

// N is part of both array types, so arrays of different lengths do not compile. sizeof to is the
// whole array: a char[64] field copies all 64 bytes, including those after the terminator.
template <class T, std::size_t N>
void CopyField(T (&to)[N], const T (&from)[N]) {
    std::memcpy(to, from, sizeof to);
}

// True only while the flag is exactly 1. OnStopReceiving stores 1 and OnStartReceiving stores 0,
// so both mouse tools and row clicks are refused while receiving.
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
    // When RowCommandsLButtonDown returns false for a left press, the press is accepted and ends
    // here. Otherwise, and for every other button, the dialog's own handling runs.
    if (e->button() == Qt::LeftButton && !RowCommandsLButtonDown(*this, e->position().toPoint())) {
        e->accept();
        return;
    }
    QDialog::mousePressEvent(e);
}

void CReceiver::mouseMoveEvent(QMouseEvent* e) {
    // Every move reaches the row-command feedback first, then the dialog's default handling.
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
    // RemoveRowCommands must unregister with the same page number 1.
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

void CReceiver::RcShowPort(int row) { SetPortText(row, QString::number(RowRecord(row).Port)); }

// m_bRowsLoaded is 0 during the reload, so UpdateStartButton returns at once and cannot change the
// Start button while the rows are only half loaded. It is set back to 1 afterwards.
void CReceiver::RcReloadSkippingValidation() {
    m_bSkipRowValidation = 1;
    m_bRowsLoaded = 0;
    LoadFromContext();
    m_bRowsLoaded = 1;
}

// The same reload as above, except that m_bSkipRowValidation is cleared so the rows are validated.
void CReceiver::RcReloadValidating() {
    m_bSkipRowValidation = 0;
    m_bRowsLoaded = 0;
    LoadFromContext();
    m_bRowsLoaded = 1;
}

void CReceiver::RcCopyRow(int from, int to) {
    const CnxParameters& s = RowRecord(from);
    CnxParameters& t = RowRecord(to);
    CopyField(t.Address, s.Address);
    t.IpVersion = s.IpVersion;
    CopyField(t.Interface, s.Interface);
    t.Port = s.Port;
    t.Protocol = s.Protocol;
    CopyField(t.DataFileName, s.DataFileName);
    t.UseSourcePort = s.UseSourcePort;
    t.SourcePort = s.SourcePort;
    // The traffic description only matters to a row that generates.
    if (s.WorkingMode == kGeneratorMode) t.Generator = s.Generator;
    t.IsIPv6 = s.IsIPv6;
    t.IsMulticast = s.IsMulticast;
    t.IsBroadcast = s.IsBroadcast;
    t.SenderOff = s.SenderOff;
    t.WorkingMode = s.WorkingMode;
    t.MulticastDestination = s.MulticastDestination;

    // The description and the interface block, but not the IPv6 interface
    // index, which stays the target's own.
    const nv::ACEditRowData& sd = m_RowData[from];
    nv::ACEditRowData& td = m_RowData[to];
    CopyField(td.m_szDescription, sd.m_szDescription);
    td.m_InterfaceIPv4 = sd.m_InterfaceIPv4;
    CopyField(td.m_InterfaceIPv6, sd.m_InterfaceIPv6);
    CopyField(td.m_InterfaceIPv6Multicast, sd.m_InterfaceIPv6Multicast);
    CopyField(td.m_ZoneIndices, sd.m_ZoneIndices);
    // The interface selection follows the source too. SharesPort compares these addresses when the
    // start groups rows, so a copied row can join the source's group.
    const InterfaceSelection& si = m_Interfaces[from];
    InterfaceSelection& ti = m_Interfaces[to];
    ti.Ipv4Address = si.Ipv4Address;
    CopyField(ti.Ipv6Address, si.Ipv6Address);
    CopyField(ti.Ipv6Multicast, si.Ipv6Multicast);
    CopyField(ti.ZoneIndices, si.ZoneIndices);
}

void CReceiver::RcSetInterfaceTip(int row) {
    // The tool text index is offset by one. The tip shows the 1-based row number with the row's
    // description appended, converted from CP1252.
    SetToolText(row + 1,
                QString::asprintf(LoadStringText(IDS_INTERFACE_TIP), row + 1) + nv::FromCp1252(RowDescription(row)));
}

// Called for the target row after a copy, so its address colour and readiness match the copied
// values.
void CReceiver::RcRowCopied(int row) {
    ShowAddressColour(row);
    SyncReadiness(row);
}

// Recolours every control, then schedules a repaint of the page.
void CReceiver::RcRepaint() {
    ColourControls();
    update();
}
