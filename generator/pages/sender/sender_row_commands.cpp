// CSenderParameters: the row commands, the drag-copy of rows and the mouse
// over the row labels and the column headers (the shared algorithms are in
// row_commands.cpp).
#include <QLabel>
#include <QMouseEvent>

#include "generator/config/context_record.h"
#include "generator/controls/my_edit.h"
#include "generator/engine/interfaces.h"
#include "generator/pages/connection/connection_page_rows.h"
#include "generator/pages/connection/readiness_pages.h"
#include "generator/pages/connection/row_commands.h"
#include "generator/pages/sender/sender_parameters.h"
#include "generator/pages/sender/sender_stats_view.h"
#include "generator/resources/string_table.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/ui/qtext.h"

namespace {

constexpr int kTcp = 0;
constexpr int kUdp = 1;
constexpr int kSctp = 3;

}  // namespace

void CSenderParameters::OnCopyIPAddressToAll() { CopyAddressToAll(*this); }
void CSenderParameters::OnIncreaseAllPorts() { ShiftAllPorts(*this, +1); }
void CSenderParameters::OnDecreaseAllPorts() { ShiftAllPorts(*this, -1); }
void CSenderParameters::OnIncreaseUDPPorts() { ShiftProtocolPorts(*this, kUdp, +1); }
void CSenderParameters::OnDecreaseUDPPorts() { ShiftProtocolPorts(*this, kUdp, -1); }
void CSenderParameters::OnIncreaseTCPPorts() { ShiftProtocolPorts(*this, kTcp, +1); }
void CSenderParameters::OnDecreaseTCPPorts() { ShiftProtocolPorts(*this, kTcp, -1); }
void CSenderParameters::OnIncreaseSCTPPorts() { ShiftProtocolPorts(*this, kSctp, +1); }
void CSenderParameters::OnDecreaseSCTPPorts() { ShiftProtocolPorts(*this, kSctp, -1); }
void CSenderParameters::OnSelectSCTPForAll() { SelectProtocolForAll(*this, kSctp); }
void CSenderParameters::OnSelectUDPForAll() { SelectProtocolForAll(*this, kUdp); }
void CSenderParameters::OnSelectTCPForAll() { SelectProtocolForAll(*this, kTcp); }

// --- Mouse --------------------------------------------------------------------

void CSenderParameters::OnLButtonDown(QPoint point) { RowCommandsLButtonDown(*this, point); }

void CSenderParameters::OnMouseMove(QPoint point) { RowCommandsMouseMove(*this, point); }

void CSenderParameters::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const QPoint point = e->position().toPoint();
        if (!RowCommandsLButtonDown(*this, point)) {
            e->accept();
            return;
        }
    }
    QDialog::mousePressEvent(e);
}

void CSenderParameters::mouseMoveEvent(QMouseEvent* e) {
    RowCommandsMouseMove(*this, e->position().toPoint());
    QDialog::mouseMoveEvent(e);
}

// --- What the row commands do on this page -------------------------------------

QWidget* CSenderParameters::RcRowLabel(int row) { return rows_[Clamp(row)].label; }

void CSenderParameters::RcShowPort(int row) { SetPortText(row, QString::number(RowRecord(row).Port)); }

void CSenderParameters::RcReloadSkippingValidation() {
    m_bSkipRowValidation = 1;
    LoadFromContext();
}

void CSenderParameters::RcReloadValidating() {
    LoadFromContext();
    m_bSkipRowValidation = 0;
}

// A row from its start until its send thread has ended (an SCTP row, which
// has no thread, from its start until its stop); while the sequential
// starter runs, any row may start at any moment.
bool CSenderParameters::RcRowRuns(int row) {
    const CnxRuntime& rt = g_RuntimeStatistics.Cnx[Clamp(row)];
    if (rt.Running.load(std::memory_order_relaxed) != 0) return true;
    if (rt.SctpStarted.load(std::memory_order_relaxed) != 0) return true;
    if (rt.State.load(std::memory_order_relaxed) != CNX_IDLE) return true;
    return std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(std::memory_order_relaxed) != 0;
}

bool CSenderParameters::RcRefusesTarget(int row) {
    const CnxRuntime& rt = g_RuntimeStatistics.Cnx[Clamp(row)];
    if (rt.Running.load(std::memory_order_relaxed) != 0) return true;
    if (rt.SctpStarted.load(std::memory_order_relaxed) != 0) return true;
    if (rt.State.load(std::memory_order_relaxed) == CNX_VOLUME_DONE) return true;
    // The sequential starter may start the target at any moment, and its
    // send thread reads the row while it would be overwritten.
    return std::atomic_ref<uint8_t>(g_CnxThreadRunning).load(std::memory_order_relaxed) != 0;
}

void CSenderParameters::RcCopyRow(int from, int to) {
    const CnxParameters& s = RowRecord(from);
    CnxParameters& t = RowRecord(to);
    nv::pages::CopyRowRecord(s, t);
    t.Generator = s.Generator;
    nv::pages::CopyRowInterfaces(m_RowData[from], m_RowData[to], g_SenderInterfaces[from], g_SenderInterfaces[to]);
    if (readiness_) readiness_->SetSenderAddressInvalid(to, false);
}

void CSenderParameters::RcSetInterfaceTip(int row) {
    const QString description = nv::FromCp1252(RowDescription(row));
    if (g_RuntimeStatistics.Cnx[Clamp(row)].State.load(std::memory_order_relaxed) == 0) {
        SetToolText(row + 1, QString::asprintf(LoadStringText(IDS_INTERFACE_TIP), row + 1) + description);
    } else {
        SetToolText(row + 1, description);
    }
}

void CSenderParameters::RcRowCopied(int row) {
    ShowAddressColour(row);
    if (stats_) stats_->RefreshCnx(row);
}

void CSenderParameters::RcRepaint() {
    ColourControls();
    update();
}
